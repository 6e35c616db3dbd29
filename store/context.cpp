// Evaluation contexts, the execution stack, the debugger hook and the per-statement poll.
#include "store/context.h"

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "interobj_util.h"
#include "interp.h"
#include "regcode.h"
#include "store/interobj.h"
#include "store/storeapp.h"

namespace {

// These four decide whether the hook is raised. Code that changes one so that the answer may
// differ must call UpdateHookFlags() afterwards, because the statement loop tests only
// g_execHookFlags.
DebugHook* g_hook = nullptr;
int g_enablers = 0;
int g_hookScope = HOOK_EVERY;
int g_armedFrames = 0;  // frames of armed procedures on the stack
// Statements counted up to the last poll; those since then are still in g_pollCountdown.
unsigned long long g_statements = 0;

// The lowest usable address of this thread's stack (0 when the system cannot tell).
uintptr_t StackFloor() {
  typedef void(WINAPI * Limits)(PULONG_PTR, PULONG_PTR);
  // Looked up by name once, so that the program also starts on a Windows whose kernel32 does not
  // export the function.
  static Limits fn =
      (Limits)(void*)GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetCurrentThreadStackLimits");
  if (!fn) return 0;
  ULONG_PTR low = 0, high = 0;
  fn(&low, &high);
  return (uintptr_t)low;
}

void UpdateHookFlags() {
  // With HOOK_ARMED the hook stays silent until an armed procedure is on the stack. A hook that
  // asks for enabling also needs at least one live DebugEnabler.
  const bool inScope = g_hookScope == HOOK_EVERY || (g_hookScope == HOOK_ARMED && g_armedFrames > 0);
  g_execHookFlags = g_hook && inScope && (!g_hook->onlyWhenEnabled() || g_enablers > 0) ? 1 : 0;
}

}  // namespace

int g_execHookFlags = 0;
// The innermost frame; the others follow through caller. Null when no procedure runs.
StackFrame* g_frameTop = nullptr;
int g_frameDepth = 0;
uintptr_t g_stackBase = 0, g_stackLimit = 0;

// Basic recursion ends with an error while enough stack is left to report it: 256 KB.
bool StackLowSlow() {
  const uintptr_t base = ThreadStackBase();
  const uintptr_t floor = StackFloor();
  g_stackBase = base;
  // The stack grows downwards, so the limit lies above the floor: a floor of 0x100000 gives
  // 0x140000. An unknown floor gives 0, which no address is below, and leaves kMaxCallDepth as the
  // check in FrameScope.
  g_stackLimit = floor ? floor + 256 * 1024 : 0;
  return (uintptr_t)__builtin_frame_address(0) < g_stackLimit;
}

void ThrowCallsTooDeep() { throw StoreException("Out of stack space: procedure calls nested too deeply."); }

// Called from FrameScope's destructor, so an exception of the hook must not get out and is
// dropped. Block frames are not reported.
void FrameLeftHook(StackFrame& frame) {
  if (g_execHookFlags && g_hook && frame.kind != FRM_BLOCK) {
    FlushHeldRegs();
    try {
      g_hook->procedureLeft(frame);
    } catch (...) {
    }
  }
}

// Unlike FrameLeftHook, lets an exception of the hook through to the caller.
void FrameReturnHook(StackFrame& frame) {
  if (g_execHookFlags && g_hook && frame.kind != FRM_BLOCK) {
    FlushHeldRegs();
    g_hook->procedureReturning(frame);
  }
}

// --- Context ---------------------------------------------------------------------------

Context::Context() : obj_(nullptr), flags_(0) {}

Context::Context(const InterObj& obj, int flags) : obj_(obj.get()), flags_(flags) {
  if (obj_) obj_->ref();
}

Context::Context(InterObjRep* obj, int flags) : obj_(obj), flags_(flags) {
  if (obj_) obj_->ref();
}

// Takes the frame's object with a reference but the frame itself as a bare pointer, so the context
// must not be used after the frame is gone.
Context::Context(StackFrame& frame) : obj_(frame.me), flags_(1), frame_(&frame) {
  if (obj_) obj_->ref();
}

Context::~Context() {
  if (obj_) obj_->unref();
}

// --- ExecutionStack -----------------------------------------------------------------------

StackFrame* ExecutionStack::top() {
  FlushHeldRegs();
  return g_frameTop;
}
int ExecutionStack::activeFrames() { return g_frameDepth; }

// Searches from the innermost frame outwards, so the latest frame of that kind is found. Null when
// there is none.
StackFrame* ExecutionStack::activeFrame(int kind) {
  FlushHeldRegs();
  for (StackFrame* f = g_frameTop; f; f = f->caller)
    if (f->kind == kind) return f;
  return nullptr;
}

// Resets the scope to every procedure, so a narrower scope has to be set after the hook, not
// before.
void ExecutionStack::setHook(DebugHook* hook) {
  g_hook = hook;
  g_hookScope = HOOK_EVERY;
  UpdateHookFlags();
}

void ExecutionStack::setHookScope(int scope) {
  g_hookScope = scope;
  UpdateHookFlags();
}

int ExecutionStack::hookScope() { return g_hookScope; }
bool ExecutionStack::hookRaised() { return g_execHookFlags != 0; }

DebugHook* ExecutionStack::hook() { return g_hook; }
void ExecutionStack::setTypedCode(bool on) { g_typedCode = on; }
bool ExecutionStack::typedCode() { return g_typedCode; }

unsigned long long ExecutionStack::statements() {
  // Adds the statements since the last poll. With kPollEvery at 1000 and the countdown at 400, for
  // example, that is 600 more than g_statements.
  return g_statements + (unsigned long long)(kPollEvery - g_pollCountdown);
}

// --- DebugHook ----------------------------------------------------------------------------

DebugHook::~DebugHook() {
  // Unregisters a hook that is destroyed while still set; otherwise the next statement would call
  // a dead object. Another hook that has since taken its place is left alone.
  if (g_hook == this) ExecutionStack::setHook(nullptr);
}
void DebugHook::procedureEntered(StackFrame&) {}
void DebugHook::procedureReturning(StackFrame&) {}
void DebugHook::procedureLeft(StackFrame&) {}
int DebugHook::stop(StackFrame&) { return 0; }
int DebugHook::onlyWhenEnabled() const { return 0; }
void DebugHook::runEnded() {}
void DebugHook::exceptionRaised(StackFrame&, StoreException&) {}
int DebugHook::userBreak(StackFrame&) { return 0; }

// Raises the count for its lifetime. Enablers may nest: the hook flag can drop only when the last
// one is gone.
DebugEnabler::DebugEnabler() : saved_(0) {
  ++g_enablers;
  UpdateHookFlags();
}

DebugEnabler::~DebugEnabler() {
  --g_enablers;
  UpdateHookFlags();
}

bool DebugEnabler::inScope() { return g_enablers > 0; }

void ExecHookStatement(StackFrame& frame, int line) {
  if (!g_hook) return;
  FlushHeldRegs();
  g_hook->statement(frame, line);
}

int g_pollCountdown = kPollEvery;

// Books the statements run since the last poll and restarts the countdown before polling, so the
// count stays right when the poll throws. A call ahead of time books only the part already run.
void ExecPollNow() {
  g_statements += (unsigned long long)(kPollEvery - g_pollCountdown);
  g_pollCountdown = kPollEvery;
  FlushHeldRegs();  // a break may stop in the debugger
  try {
    StoreApplication::App()->PollUserBreak();
  } catch (PauseExecution&) {
    // An attached debugger takes the break over: it stops at the next statement.
    if (!g_hook || !g_frameTop || !g_hook->userBreak(*g_frameTop)) throw;
  }
}

void ExecHookException(StackFrame& frame, StoreException& e) {
  if (!g_hook) return;
  FlushHeldRegs();
  g_hook->exceptionRaised(frame, e);
}

// --- ValueStack ------------------------------------------------------------------------------

namespace {

struct Chunk {
  char* base;
  size_t size;
  size_t used;  // of the chunks before the one in use
};
// Chunks up to chunk_ are in use and later ones are spares. A chunk in use never moves, since
// frames hold pointers into it; only the small records in the vector do.
std::vector<Chunk> g_chunks;
const size_t kChunkBytes = 256 * 1024;

}  // namespace

char* ValueStack::base_ = nullptr;
size_t ValueStack::size_ = 0;
size_t ValueStack::used_ = 0;
size_t ValueStack::chunk_ = 0;

// Goes back to the position of a mark. Later chunks are kept, so that calls going back and forth
// over a chunk's end do not allocate each time. A mark made before the first chunk existed fits
// the start of chunk 0.
void ValueStack::releaseChunk(const Mark& m) {
  if (g_chunks.empty()) return;
  chunk_ = m.chunk;
  base_ = g_chunks[chunk_].base;
  size_ = g_chunks[chunk_].size;
  used_ = m.used;
}

void* ValueStack::takeChunk(size_t bytes) {
  // On to the next chunk (chunks after the current one are unused), made or made larger.
  if (!g_chunks.empty()) g_chunks[chunk_].used = used_;
  size_t next = g_chunks.empty() ? 0 : chunk_ + 1;
  if (next < g_chunks.size() && g_chunks[next].size < bytes) {
    // A spare that is too small goes, together with all after it. For 300 KB with a spare of 256
    // KB, the spare is freed and a chunk of exactly 300 KB is made.
    for (size_t i = next; i < g_chunks.size(); ++i) std::free(g_chunks[i].base);
    g_chunks.erase(g_chunks.begin() + (long)next, g_chunks.end());
  }
  if (next >= g_chunks.size()) {
    size_t size = bytes > kChunkBytes ? bytes : kChunkBytes;
    // Reserved before the malloc, so that push_back cannot throw and lose the new memory. If
    // malloc fails, chunk_ and base_ still describe the old chunk.
    g_chunks.reserve(next + 1);
    char* base = static_cast<char*>(std::malloc(size));
    if (!base) throw std::bad_alloc();
    g_chunks.push_back(Chunk{base, size, 0});
  }
  chunk_ = next;
  base_ = g_chunks[next].base;
  size_ = g_chunks[next].size;
  used_ = bytes;
  return base_;
}

// --- FrameScope ------------------------------------------------------------------------------

FrameScope::FrameScope(StackFrame& frame, ProcCode& code, Entry entry)
    : frame_(frame),
      n_(code.slotCount()),
      mark_(ValueStack::mark()),
      numeric_(code.numericFrame()),
      armed_(code.debugArmed()) {
  // Checked before anything is taken from the value stack, so this error has nothing to undo.
  if (g_frameDepth >= kMaxCallDepth || StackLow()) ThrowCallsTooDeep();
  // One piece holds n_ cells and behind them n_ pointers. Code reaches a variable through vars[i],
  // which points to the frame's own cell or to a static one.
  cells_ = static_cast<ValueCell*>(ValueStack::take((size_t)n_ * (sizeof(ValueCell) + sizeof(ValueCell*))));
  ValueCell** vars = reinterpret_cast<ValueCell**>(cells_ + n_);
  frame.vars = vars;
  frame.code = &code;
  if (const ValueCell* t = code.frameTemplate()) {
    // Plain empty values: one copy, no counts.
    std::memcpy(static_cast<void*>(cells_), t, (size_t)n_ * sizeof(ValueCell));
    for (int i = 0; i < n_; ++i) vars[i] = &cells_[i];
    // Comes after the loop, which points every variable to a cell of the frame; the statics are
    // redirected from there.
    PointStatics(code, vars);
  } else {
    // All cells are made clearable first, because CellInitType may throw halfway and the handler
    // then clears all n_ of them.
    for (int i = 0; i < n_; ++i) cells_[i].init();
    try {
      for (int i = 0; i < n_; ++i) {
        const SlotInfo& s = code.slot(i);
        if (s.statik >= 0) {
          // The frame's own cell stays unused here. Clearing the frame therefore never touches the
          // static's value, which lasts from call to call.
          vars[i] = code.staticCell(s.statik);
        } else {
          vars[i] = &cells_[i];
          CellInitType(cells_[i], s.type, s.array);
        }
      }
    } catch (...) {
      for (int i = 0; i < n_; ++i) cells_[i].clear();
      ValueStack::release(mark_);
      throw;
    }
  }
  if (entry == kEnterNow) enter();
}

// Puts the frame on top of the chain. The first frame of a run also signals busy and remembers it,
// so that the same frame ends the run in pop().
void FrameScope::enter() {
  StackFrame& frame = frame_;
  frame.caller = g_frameTop;
  if (!g_frameTop) {
    busy_ = true;
    StoreApplication::SignalBusy();
  }
  g_frameTop = &frame;
  ++g_frameDepth;
  entered_ = true;
  // Only the step from 0 to 1 can change the flag. It has to happen before the test below, or the
  // entry of the first armed procedure would go unreported.
  if (armed_ && g_armedFrames++ == 0) UpdateHookFlags();
  if (g_execHookFlags && g_hook && frame.kind != FRM_BLOCK) {
    // No destructor runs for a constructor that throws: a failing hook pops the frame here.
    FlushHeldRegs();
    try {
      g_hook->procedureEntered(frame);
    } catch (...) {
      pop();
      throw;
    }
  }
}

// The hook hears of the end while the frame is still on the stack and its variables are alive;
// pop() then takes both away.
FrameScope::~FrameScope() {
  if (entered_ && g_execHookFlags) FrameLeftHook(frame_);
  pop();
}

// Undoes enter() if it ran, then frees the cells, then ends the run if this frame began it. Frames
// must go in reverse order of entry, since the top is simply set back to the caller.
void FrameScope::pop() {
  if (entered_) {
    g_frameTop = frame_.caller;
    --g_frameDepth;
    entered_ = false;
    // armed_ was copied when the frame was made, so this matches the increment in enter() even if
    // the code's armed state has changed since.
    if (armed_ && --g_armedFrames == 0) UpdateHookFlags();
  }
  if (!numeric_)
    for (int i = 0; i < n_; ++i) cells_[i].clear();
  // Must follow the clearing: the memory is open to the next frame from here on.
  ValueStack::release(mark_);
  if (busy_) {
    // Reset first, so that the run is ended only once.
    busy_ = false;
    StoreApplication::SignalNotBusy();
    if (g_hook) {
      // Also while an error unwinds the run: what the hook does must not throw from here.
      try {
        g_hook->runEnded();
      } catch (...) {
      }
    }
    // Procedures removed while the run used them go now: none of their frames is left.
    StoreFreeRetiredFields();
  }
}

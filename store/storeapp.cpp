// StoreApplication: the default operations and the static entry points.
#include "store/storeapp.h"

#include <exception>

#include "utils/orvanellog.h"
#include "parserlink.h"
#include "store/groups.h"
#include "store/iinterobj.h"
#include "store/interobj.h"
#include "store/objectstore.h"
#include "store/storeexcept.h"
#include "store/value.h"

namespace {

// Keeps the one current application object and sends the static calls to its virtual methods,
// whose defaults here do nothing or a simple minimum. Change notices end in NotifyEditors, which
// calls Refresh on the ObjectEditorMgr object; some pass through Deferrable first, which holds
// them back while a batch is open. A refresh that cannot go out because an exception is passing
// stays marked in g_heldRefresh until a batch ends or SendHeldNotices runs. The batch depth
// belongs to the application object, but the refresh marks and the other settings are shared by
// the whole file.
StoreApplication* g_app = nullptr;
StoreApplication::MessageBoxHook g_boxHook = nullptr;
int g_handleExceptions = 1;
int g_busyThreshold = 1000;
long g_autoBusy = 1;
int g_busyDepth = 0;
void (*g_idle)() = nullptr;

// The application used while no program registered one.
class DefaultApplication : public StoreApplication {};

// Text output of Print when nothing else prints: the debugger's output.
class DebugOutput : public Printable {
 public:
  void Print(short v) override { out(std::to_string(v)); }
  void Print(long v) override { out(std::to_string(v)); }
  // std::to_string formats like %f, with six decimals: 1.5 is printed as 1.500000.
  void Print(float v) override { out(std::to_string(v)); }
  void Print(double v) override { out(std::to_string(v)); }
  void Print(const char* t) override { out(t ? t : ""); }
  // The check comes before the cast, since a negative count turned into size_t would ask for a
  // huge string.
  void PrintSpace(int n) override { out(std::string(n > 0 ? (size_t)n : 0, ' ')); }
  void PrintTab(int) override { out("\t"); }
  void PrintSeparator(PrintSepType s) override {
    if (s == PrintSepZone) out("\t");
  }
  void PrintDone(PrintSepType s) override {
    if (s == PrintSepEndOfLine) out("\n");
  }

 private:
  void out(const std::string& s) { OutputDebugStringA(s.c_str()); }
};

int g_pendingRefresh = 0;
// A refresh that waits to be sent outside a batch (see SendHeldNotices).
bool g_heldRefresh = false;
// Not a reference: the record keeps nothing alive (not even the memory a weak
// reference keeps); the object forgets it when it is dropped.
InterObjRep* g_lastRenamed = nullptr;

// Sends "Refresh(code)" to the developer tools' object editor manager when present.
// While an exception passes (a notice from a destructor on its way) no Basic may run:
// nothing it throws could leave. The editors then get a full refresh later.
void NotifyEditors(int code) {
  if (std::uncaught_exceptions() > 0) {
    g_heldRefresh = true;
    return;
  }
  InterObjRep* mgr = ObjectStore::findStatic("ObjectEditorMgr");
  if (!mgr) return;
  Value* v = mgr->evalIMember("Refresh", (long)code, nullptr, InterObjRep::kEvalQuiet);
  if (v) v->unref();
}

// 0: no batch open; 1: a batch is open; 2: a batch is open and holds a refresh.
void Deferrable(StoreApplication*, int code) {
  if (g_pendingRefresh > 0) {
    // The code itself is not kept: two notices with 2 and one with 7 inside a batch leave just
    // this mark, and its end sends a single 13.
    g_pendingRefresh = 2;
    return;
  }
  NotifyEditors(code);
}

}  // namespace

// The object built last becomes the current one, even if another was registered before.
StoreApplication::StoreApplication() : flags(0) { g_app = this; }

StoreApplication::~StoreApplication() {
  // An object that a later one has replaced must not clear the pointer of its successor.
  if (g_app == this) g_app = nullptr;
}

StoreApplication* StoreApplication::App() {
  if (!g_app) {
    static DefaultApplication* def = nullptr;
    if (!def) def = new DefaultApplication;  // registers itself
    // Needed on a second fallback: the default object exists by then, so its constructor does not
    // run again to register it.
    g_app = def;
  }
  return g_app;
}

// --- virtual defaults ---------------------------------------------------------------------

int StoreApplication::ReportStoreError(StoreException& e) {
  // An exception already marked as handled gets no second box; the result is 1 either way.
  if (e.userHandled(-1)) return 1;
  std::string text = StoreErrorBoxText(e);
  MessageBoxV(nullptr, text.c_str(), e.className(), MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
  return 1;
}

// Batches hold back the deferrable refreshes; the end sends one refresh 13 if any was held.
void StoreApplication::BeginNotifyBatch() {
  // Only the outermost call sets the state. A nested one must not put a 2 back to 1, or the held
  // refresh would be lost.
  if (batchDepth_++ == 0) g_pendingRefresh = 1;
}
void StoreApplication::EndNotifyBatch() {
  // An end without a begin is ignored. After two begins the first end only lowers the depth from 2
  // to 1, and the second one goes on to send.
  if (batchDepth_ == 0 || --batchDepth_ > 0) return;
  bool pending = g_pendingRefresh == 2 || g_heldRefresh;
  // Both marks are cleared before the call, because NotifyEditors sets g_heldRefresh again while
  // an exception passes; clearing it afterwards would drop that refresh.
  g_pendingRefresh = 0;
  g_heldRefresh = false;
  if (pending) NotifyEditors(13);
}
void StoreApplication::NotifyObjectDestroyed() { Deferrable(this, 2); }
// Codes 3, 5, 9, 14 and 15 go out at once even inside a batch; only 2, 7 and 8 can be held.
void StoreApplication::NotifyObjectRenamed() { NotifyEditors(3); }
void StoreApplication::NotifyEmbedAdded() { Deferrable(this, 7); }
void StoreApplication::NotifyEmbedRemoved() { Deferrable(this, 8); }
void StoreApplication::NotifyEmbedRenamed() { NotifyEditors(9); }
void StoreApplication::NotifyPropertyRemoved() { NotifyEditors(5); }
void StoreApplication::UnloadModuleForms(int) {}
void StoreApplication::NotifyModuleUnloaded() { NotifyEditors(15); }
void StoreApplication::NotifyModuleLoaded() { NotifyEditors(14); }

InterObjRep* StoreApplication::LastRenamedObject() { return g_lastRenamed; }
void StoreApplication::SetLastRenamedObject(InterObjRep* obj) { g_lastRenamed = obj; }

Printable* StoreApplication::FindPrintTarget() {
  if (InterObjRep* dbg = ObjectStore::findStatic("Debug"))
    if (IInterObj* n = dbg->ROCDataPtr(0))
      if (Printable* p = n->printable()) return p;
  // Made on first need and never deleted, so the result is never null and the caller does not own
  // it.
  static DebugOutput* out = new DebugOutput;
  return out;
}

void StoreApplication::ShowStatus(const char*) {}
void StoreApplication::SetSplashStatus(int) {}
void StoreApplication::RequestQuit() { PostQuitMessage(0); }
void StoreApplication::EnableCtl3dAutosubclass(int) {}
void StoreApplication::ShowBusyCursorIfBusy() {}
void StoreApplication::SetBusyCursor() {}
void StoreApplication::SignalBusyV() { ++g_busyDepth; }
void StoreApplication::SignalNotBusyV() {
  // The depth stays at 0 on a surplus call, so the next SignalBusyV still brings it to 1.
  if (g_busyDepth > 0) --g_busyDepth;
}
void StoreApplication::EnableAutoBusy(long on) { g_autoBusy = on; }
int StoreApplication::AutoBusyEnabledV() { return g_autoBusy ? 1 : 0; }
void StoreApplication::SetBusyThreshold(int ms) { g_busyThreshold = ms; }
int StoreApplication::GetBusyThreshold() { return g_busyThreshold; }
void StoreApplication::PollUserBreak() {}

int StoreApplication::MessageBoxV(HWND owner, const char* text, const char* caption, unsigned style) {
  // The hook replaces the logging entirely, and it is not told the owner window.
  if (g_boxHook) return g_boxHook(text, caption, style);
  std::string line = std::string(caption ? caption : "") + ": " + (text ? text : "");
  OrvanelLog(line.c_str());
  (void)owner;
  // Nobody is asked here, so the answer is IDOK whatever buttons the style names.
  return IDOK;
}

ObjectStore* StoreApplication::NewModuleStore(OCLStorage* storage) { return new ObjectStore(storage); }
int StoreApplication::Unnamed1() { return 1; }
// Text object files go through the parser library (0 when it is missing).
int StoreApplication::ReadTextObjectFile(const char* file, InterObjRep* target) {
  typedef int (*ReadFn)(const char*, InterObjRep*, int);
  // The cast must match the parser's real signature; the compiler cannot check it.
  auto read = reinterpret_cast<ReadFn>(ParserEntry("ParserReadTextObjects"));
  if (!read) return 0;
  return read(file, target, 1);
}

// Module m's top-level objects, collected in a group of the temporary module.
int StoreApplication::WriteTextObjectFile(const char* file, int module) {
  typedef void (*WriteFn)(const char*, int, InterObjRep*);
  auto write = reinterpret_cast<WriteFn>(ParserEntry("ParserWriteTextObjects"));
  if (!write) return 0;
  PrimInterObj group(iGroup::PO_GetObject(), ObjectStore::kTempModule, 1);
  // The cast keeps the low 8 bits, so the module number has to lie within 0 to 255.
  ObjectStore::GetStaticObjects((unsigned char)module, group.get(), 1);
  write(file, 0, group.get());
  // 1 says that the writer was found and called; it returns nothing that could tell how the
  // writing went.
  return 1;
}
void StoreApplication::TextModuleOpening(unsigned char, const char*) {}
const char* StoreApplication::GetTextResourceFileV() { return nullptr; }
int StoreApplication::WriteTextResourceV(const void*, long, int) { return 0; }
void* StoreApplication::ReadTextResourceV(const char*, long, long& len, int) {
  len = 0;
  return nullptr;
}

void StoreApplication::PumpMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  // Runs once the queue is empty, when every handler dispatched by this loop has returned.
  InterObjRep::DeleteObjects();
}

void StoreApplication::SetIdleCallbackV(void (*fn)()) { g_idle = fn; }
void StoreApplication::SetIdleCallbackHWND(HWND) {}
void StoreApplication::ForgetIdleCallbackHWND(HWND) {}
HWND StoreApplication::SuperHWNDV() { return nullptr; }
void StoreApplication::ActivateObjectWindow(InterObjRep*) {}
InterObjRep* StoreApplication::ActiveWindowObject() { return nullptr; }
int StoreApplication::GetCurrentMessageLoopIndexV() { return 0; }
void StoreApplication::SetMessageLoopGotoV(int) {}

// --- static entry points ---------------------------------------------------------------------

int StoreApplication::MessageBox(HWND owner, const char* text, const char* caption, unsigned style) {
  return App()->MessageBoxV(owner, text, caption, style);
}

void StoreApplication::HandleException(StoreException& e) {
  // Throw is virtual, so the exception goes on as its own class, and nothing below runs.
  if (!g_handleExceptions) e.Throw();
  if (e.userHandled(-1)) return;  // shown already (the debugger's trap box)
  App()->ReportStoreError(e);
  // Marked after the report, so that handling the same exception again returns early.
  e.userHandled(1);
}

int StoreApplication::HandleExceptions(int on) {
  int prev = g_handleExceptions;
  g_handleExceptions = on;
  return prev;
}

void StoreApplication::SetIdleCallback(void (*fn)()) { App()->SetIdleCallbackV(fn); }
HWND StoreApplication::SuperHWND() { return App()->SuperHWNDV(); }
int StoreApplication::AutoBusyEnabled() { return App()->AutoBusyEnabledV(); }
void StoreApplication::SignalBusy() { App()->SignalBusyV(); }
void StoreApplication::SignalNotBusy() { App()->SignalNotBusyV(); }
void StoreApplication::CheckBusySignal() { App()->ShowBusyCursorIfBusy(); }
void StoreApplication::PollUserBreakNow() { App()->PollUserBreak(); }
int StoreApplication::GetCurrentMessageLoopIndex() { return App()->GetCurrentMessageLoopIndexV(); }
void StoreApplication::SetMessageLoopGoto(int index) { App()->SetMessageLoopGotoV(index); }
void StoreApplication::AlterMessageLoop(int) {}
void* StoreApplication::ReadTextResource(const char* file, long id, long& len, int kind) {
  return App()->ReadTextResourceV(file, id, len, kind);
}
int StoreApplication::WriteTextResource(const void* data, long len, int kind) {
  return App()->WriteTextResourceV(data, len, kind);
}
const char* StoreApplication::GetTextResourceFile() { return App()->GetTextResourceFileV(); }

void StoreApplication::BatchNotifies(int open) {
  if (open)
    App()->BeginNotifyBatch();
  else
    App()->EndNotifyBatch();
}

// Closes a batch like EndNotifyBatch but sends nothing: a refresh held by the outermost batch
// moves to g_heldRefresh and waits there.
void StoreApplication::DropNotifyBatch() {
  StoreApplication* app = App();
  if (app->batchDepth_ == 0 || --app->batchDepth_ > 0) return;
  if (g_pendingRefresh == 2) g_heldRefresh = true;
  g_pendingRefresh = 0;
}

bool StoreApplication::NoticeHeld() { return g_heldRefresh; }

void StoreApplication::SendHeldNotices() {
  // While a batch is open nothing is sent, because EndNotifyBatch looks at g_heldRefresh as well.
  if (!g_heldRefresh || g_pendingRefresh > 0) return;
  g_heldRefresh = false;
  NotifyEditors(13);
}

// Returns the former hook so that the caller can put it back; null brings back the logging.
StoreApplication::MessageBoxHook StoreApplication::SetMessageBoxHook(MessageBoxHook hook) {
  MessageBoxHook prev = g_boxHook;
  g_boxHook = hook;
  return prev;
}

// Objects of this class can be nested: the inner one finds 0 and restores 0, and only the
// outermost brings back the setting found at the start.
SuspendAutoBusy::SuspendAutoBusy() : was_(StoreApplication::AutoBusyEnabled()) {
  StoreApplication::App()->EnableAutoBusy(0);
}
SuspendAutoBusy::~SuspendAutoBusy() { StoreApplication::App()->EnableAutoBusy(was_); }

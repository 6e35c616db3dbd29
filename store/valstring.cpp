// Counted strings handed to Basic.
#include "store/valstring.h"

#include <new>
#include <cstdio>
#include <cstring>

#include <windows.h>

#include "utils/xexception.h"
#include "copybytes.h"

namespace {

// No string passes 2 GB: its length stays a valid count on every target.
const size_t kMaxLength = 0x7FFFFFF0;

// A long text's bytes get address space of their own: reserved beyond the text when it is
// made to grow (a loop appending to it), committed as it grows. Appending then never
// moves it within the reservation, so its bytes are neither copied again nor written into
// fresh pages again at each step; every new page costs the system a fault, and faults
// dominate building a long text when the whole text moves each time it outgrows its block.
const size_t kLongText = 64 * 1024;         // capacities from this many bytes
const size_t kLongReserve = 3;              // a growing text reserves this many times its room
const size_t kLongReserveMost = 64u << 20;  // ... and at most this much beyond it
const size_t kPage = 4096;
const size_t kGranule = 64 * 1024;  // the system's unit of reservation

// A long text's block: its reserved and committed sizes. The record itself is a pooled
// block (so a long text is counted, and its allocation can be made to fail, like any
// other); the region's lead points to it.
struct LongBlock {
  size_t reserved;
  size_t committed;
};
const size_t kLongLead = 16;  // keeps the bytes aligned as the heap's blocks are
static_assert(sizeof(LongBlock*) <= kLongLead, "the record's address fits the lead");

size_t RoundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }
char* LongBaseOf(char* data) { return data - kLongLead; }
LongBlock* LongBlockOf(char* data) { return *reinterpret_cast<LongBlock**>(LongBaseOf(data)); }

// Released blocks kept for the next long texts, as the heap keeps freed blocks: a fresh
// block's pages each cost a fault when first written, a kept one's were paid for. A few
// blocks of moderate size are kept, the most recently released first.
struct KeptBlock {
  char* base;
  size_t reserved;
  size_t committed;
};
const int kKeptMost = 4;
const size_t kKeptLargest = 4u << 20;  // committed bytes of a block worth keeping
KeptBlock kept[kKeptMost];
int keptCount;

// The smallest kept block that reserves at least want bytes; false: none.
bool TakeKept(size_t want, KeptBlock& out) {
  int best = -1;
  for (int i = 0; i < keptCount; ++i)
    if (kept[i].reserved >= want && (best < 0 || kept[i].reserved < kept[best].reserved)) best = i;
  if (best < 0) return false;
  out = kept[best];
  kept[best] = kept[--keptCount];
  return true;
}

void Keep(char* base, size_t reserved, size_t committed) {
  if (committed > kKeptLargest) {
    VirtualFree(base, 0, MEM_RELEASE);
    return;
  }
  if (keptCount == kKeptMost) {  // the oldest goes
    VirtualFree(kept[0].base, 0, MEM_RELEASE);
    for (int i = 1; i < kKeptMost; ++i) kept[i - 1] = kept[i];
    --keptCount;
  }
  kept[keptCount++] = KeptBlock{base, reserved, committed};
}

// Bytes for capacity (plus the terminating zero) with room reserved to grow to about
// grow bytes; throws bad_alloc.
char* LongAllocate(size_t capacity, size_t grow) {
  LongBlock* b = static_cast<LongBlock*>(PoolAllocator::operator new(sizeof(LongBlock)));
  const size_t need = kLongLead + capacity + 1;
  const size_t want = RoundUp(need > kLongLead + grow + 1 ? need : kLongLead + grow + 1, kGranule);
  KeptBlock k{};
  if (!TakeKept(want, k)) {
    k.reserved = want;
    k.base = static_cast<char*>(VirtualAlloc(nullptr, want, MEM_RESERVE, PAGE_NOACCESS));
    if (!k.base && want > RoundUp(need, kGranule)) {  // no room for the growth: the text alone
      k.reserved = RoundUp(need, kGranule);
      k.base = static_cast<char*>(VirtualAlloc(nullptr, k.reserved, MEM_RESERVE, PAGE_NOACCESS));
    }
  }
  const size_t commit = RoundUp(need, kPage);
  if (k.base && commit > k.committed) {
    if (VirtualAlloc(k.base, commit, MEM_COMMIT, PAGE_READWRITE)) {
      k.committed = commit;
    } else {
      VirtualFree(k.base, 0, MEM_RELEASE);
      k.base = nullptr;
    }
  }
  if (!k.base) {
    PoolAllocator::operator delete(b);
    throw std::bad_alloc();
  }
  b->reserved = k.reserved;
  b->committed = k.committed;
  *reinterpret_cast<LongBlock**>(k.base) = b;
  return k.base + kLongLead;
}

void LongFree(char* data) {
  LongBlock* b = LongBlockOf(data);
  Keep(LongBaseOf(data), b->reserved, b->committed);
  PoolAllocator::operator delete(b);
}

}  // namespace

// Short texts live in the rep's own block; a longer buffer comes from the pooled
// allocator like the rep itself (the pools serve up to a couple of hundred bytes without
// the heap); a long one has a block of its own (LongAllocate). grows: the text is made
// to be appended to.
void ValStringRep::allocate(size_t capacity, bool grows) {
  if (capacity <= kInlineCapacity) {
    data_ = inline_;
    capacity = kInlineCapacity;  // all of it: a short text can be written over in place
  } else if (capacity < kLongText) {
    data_ = static_cast<char*>(PoolAllocator::operator new(capacity + 1));
  } else {
    size_t grow = 0;
    if (grows) {
      const size_t most = capacity > kMaxLength - kLongReserveMost ? kMaxLength : capacity + kLongReserveMost;
      grow = capacity < most / kLongReserve ? capacity * kLongReserve : most;
    }
    data_ = LongAllocate(capacity, grow);
  }
  capacity_ = capacity;
}

bool ValStringRep::growLong(size_t need) {
  if (capacity_ < kLongText || need > kMaxLength) return false;
  LongBlock* b = LongBlockOf(data_);
  const size_t room = b->reserved - kLongLead - 1;  // the most the block can hold
  if (need > room) return false;
  // Commit half as much again as asked, so that appending commits now and then.
  size_t capacity = need + need / 2;
  if (capacity > room || capacity < need) capacity = room;
  const size_t commit = RoundUp(kLongLead + capacity + 1, kPage);
  if (commit > b->committed) {
    if (!VirtualAlloc(LongBaseOf(data_), commit, MEM_COMMIT, PAGE_READWRITE)) return false;
    b->committed = commit;
  }
  capacity_ = capacity;
  return true;
}

void ValStringRep::assign(const char* bytes, size_t length) {
  allocate(length, false);
  CopyBytes(data_, bytes, length);
  data_[length] = 0;
  length_ = length;
}

ValStringRep::ValStringRep() { assign("", 0); }
ValStringRep::ValStringRep(const char* text) {
  if (!text) text = "";
  assign(text, std::strlen(text));
}
ValStringRep::ValStringRep(const char* bytes, size_t length) {
  if (!bytes) length = 0;
  assign(bytes, length);
}
ValStringRep::ValStringRep(const std::string& text) { assign(text.data(), text.size()); }
ValStringRep::~ValStringRep() {
  if (data_ == inline_) return;
  if (capacity_ >= kLongText)
    LongFree(data_);
  else
    PoolAllocator::operator delete(data_);
}

ValStringRep::ValStringRep(size_t length, size_t capacity, Uninitialized) {
  if (length > kMaxLength) throw std::bad_alloc();
  if (capacity > kMaxLength) capacity = kMaxLength;
  if (capacity < length) capacity = length;
  allocate(capacity, capacity > length);
  data_[length] = 0;
  length_ = length;
}

namespace {

// The shared reps of the empty text and of each byte: built in place in static storage
// when the library loads (no pooled block, so nothing of theirs is ever counted as in
// use) and never destroyed; each holds one count of its own.
alignas(ValStringRep) unsigned char sharedStore[257][sizeof(ValStringRep)];
ValStringRep* sharedReps[257];

struct SharedInit {
  SharedInit() {
    for (int i = 0; i <= 256; ++i) {
      char b = (char)i;
      ValStringRep* r =
          i == 256 ? new (sharedStore[i]) ValStringRep("", 0) : new (sharedStore[i]) ValStringRep(&b, 1);
      r->ref();
      sharedReps[i] = r;
    }
  }
} sharedInit;

}  // namespace

ValStringRep* ValStringRep::Shared(const char* bytes, size_t length) {
  if (!bytes || length == 0) return sharedReps[256];
  return sharedReps[(unsigned char)bytes[0]];
}

void ValStringRep::freeText() {
  if (!onlyCount()) {  // weak references, or a wrong count (which unref asserts)
    unref();
    return;
  }
  // The destructor called by name is not dispatched; the general way (finish, drop, the
  // deleting destructor) costs as much as the rest of a short concatenation.
  this->ValStringRep::~ValStringRep();
  Allocator::operator delete(this);
}

ValStringRep* ValStringRep::makeUninitialized(size_t length, size_t capacity) {
  return new ValStringRep(length, capacity, Uninitialized());
}

void ValStringRep::appendInPlace(const char* bytes, size_t n) {
  UTILS_ASSERT(length_ + n <= capacity_);
  CopyBytes(extendInPlace(n), bytes, n);
}

// Callers fill the bytes at once (concatenation) or read a file into them; the zero fill
// keeps a short read from exposing stale memory.
ValStringRep* ValStringRep::makeBuffer(size_t length) {
  ValStringRep* r = new ValStringRep(length, length, Uninitialized());
  std::memset(r->data_, 0, length);
  return r;
}

ValStringRep* ValStringRep::readFile(const char* path) {
  if (!path) return nullptr;
  FILE* f = std::fopen(path, "rb");
  if (!f) return nullptr;
  ValStringRep* r = nullptr;
  if (std::fseek(f, 0, SEEK_END) == 0) {
    long size = std::ftell(f);
    if (size >= 0 && std::fseek(f, 0, SEEK_SET) == 0) {
      r = makeBuffer((size_t)size);
      if (std::fread(r->data_, 1, (size_t)size, f) != (size_t)size) {
        delete r;
        r = nullptr;
      }
    }
  }
  std::fclose(f);
  return r;
}

ValStringRep* ValStringRep::ShareCopy(ValStringRep* rep) {
  ValStringRep* copy = new ValStringRep(rep->c_str(), rep->length());
  copy->ref();
  return copy;
}

// ValString

ValString::ValString(const char* text) : rep_(text ? new ValStringRep(text) : nullptr) {
  if (rep_) rep_->ref();
}
ValString::ValString(const char* bytes, size_t length) : rep_(new ValStringRep(bytes, length)) {
  rep_->ref();
}
ValString::ValString(const std::string& text) : rep_(new ValStringRep(text)) { rep_->ref(); }
ValString::ValString(ValStringRep* rep) : rep_(rep ? ValStringRep::Share(rep) : nullptr) {}
ValString::ValString(const ValString& o) : rep_(o.rep_ ? ValStringRep::Share(o.rep_) : nullptr) {}
ValString::~ValString() {
  if (rep_) rep_->unref();
}

ValString& ValString::operator=(const ValString& o) {
  ValStringRep* shared = o.rep_ ? ValStringRep::Share(o.rep_) : nullptr;
  if (rep_) rep_->unref();
  rep_ = shared;
  return *this;
}

ValString& ValString::operator=(ValString&& o) noexcept {
  if (this != &o) {
    ValStringRep* old = rep_;
    rep_ = o.rep_;
    o.rep_ = nullptr;
    if (old) old->unref();
  }
  return *this;
}

ValString& ValString::operator=(const char* text) { return *this = ValString(text); }

const char* ValString::c_str() const { return rep_ ? rep_->c_str() : ""; }
size_t ValString::length() const { return rep_ ? rep_->length() : 0; }

bool ValString::operator==(const ValString& o) const {
  size_t n = length();
  return n == o.length() && std::memcmp(c_str(), o.c_str(), n) == 0;
}

ValString ValString::operator+(const ValString& o) const {
  size_t a = length(), b = o.length();
  ValStringRep* r = ValStringRep::makeBuffer(a + b);
  std::memcpy(r->buffer(), c_str(), a);
  std::memcpy(r->buffer() + a, o.c_str(), b);
  return ValString(r);
}

std::string MakePrintableString(const char* text) {
  std::string out;
  if (!text) return out;
  bool open = false;  // inside a quoted run
  bool any = false;
  for (const unsigned char* p = (const unsigned char*)text; *p; ++p) {
    if (*p < 32 || *p == 127) {
      if (open) out += '"';
      open = false;
      char buf[16];
      std::snprintf(buf, sizeof buf, "Chr$(%u)", *p);
      if (any) out += " & ";
      out += buf;
    } else {
      if (!open) {
        if (any) out += " & ";
        out += '"';
        open = true;
      }
      if (*p == '"' || *p == '^') out += (char)*p;  // doubled: "" and ^^ read as one
      out += (char)*p;
    }
    any = true;
  }
  if (open) out += '"';
  if (!any) out = "\"\"";
  return out;
}

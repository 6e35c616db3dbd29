// OwnData: a set of addresses under a lock (OLE may release objects on any thread).
#include "owndata.h"

#include <set>

#include "guiobjects1/clipformat.h"

namespace {

struct Registry {
  Registry() { ::InitializeCriticalSection(&lock); }
  CRITICAL_SECTION lock;
  std::set<const IDataObject*> live;
};

// Never destroyed: data objects may go after the library's statics (at unload).
Registry& TheRegistry() {
  static Registry* r = new Registry;
  return *r;
}

struct Locked {
  explicit Locked(Registry& r) : reg(r) { ::EnterCriticalSection(&reg.lock); }
  ~Locked() { ::LeaveCriticalSection(&reg.lock); }
  Registry& reg;
};

}  // namespace

namespace OwnData {

void Enter(const IDataObject* data) {
  Locked l(TheRegistry());
  l.reg.live.insert(data);
}

void Leave(const IDataObject* data) {
  Locked l(TheRegistry());
  l.reg.live.erase(data);
}

bool Holds(const IDataObject* data) {
  if (!data) return false;
  Locked l(TheRegistry());
  return l.reg.live.count(data) != 0;
}

bool IsReference(const FORMATETC& format) {
  const FORMATETC& refs = ProcessFormat::s_fmt.format;
  return format.cfFormat == refs.cfFormat && (format.tymed & refs.tymed);
}

bool MayTake(const IDataObject* source, const FORMATETC& format) {
  return !IsReference(format) || Holds(source);
}

}  // namespace OwnData

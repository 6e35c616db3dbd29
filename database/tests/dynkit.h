// What the Dynaset's tests share: the store up with ovdb and the test kind library
// published as the store publishes them, named Dynasets and memory databases in a test
// module, the test log, and Basic run with its printed lines captured.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <string>
#include <vector>

#include "basicrunner.h"
#include "capturedprint.h"
#include "dbkit.h"
#include "database/idbase.h"
#include "database/idynaset.h"
#include "memorydb.h"
#include "testkit/storekit.h"
#include "store/interobj.h"
#include "store/objectstore.h"
#include "store/storeapp.h"
#include "store/storeexcept.h"
#include "store/valstring.h"

namespace dynkit {

using storekit::Bytes;
using storekit::LoadBytes;
using storekit::SaveBytes;

using dbkit::Text;

// dbkit's application, with Print without an object captured for Basic runs.
class RecordingApp : public dbkit::RecordingApp {
 public:
  Printable* FindPrintTarget() override { return &CapturedPrint::Target(); }
};

inline RecordingApp& App() { return storekit::StartStore<RecordingApp>(); }

// ovdb and the test kind library published once.
inline void Publish() {
  static bool done = [] {
    App();
    ObjectStore::PublishObjectDLL("ovdb_testkind");
    return true;
  }();
  (void)done;
}

inline unsigned char TestModule() {
  static unsigned char m = ObjectStore::CreateModule("dynaset_test");
  return m;
}

// A named object of class className in the test module (kept for the process).
inline InterObjRep* NewObject(const char* className, const char* name) {
  Publish();
  return storekit::KeptObject(TestModule(), ObjectStore::find(className), name);
}

inline iDynaset* NewDynaset(const char* name) { return iDynaset::Native(NewObject("Dynaset", name)); }

inline HookedDynaset* NewHooked(const char* name) {
  return dynamic_cast<HookedDynaset*>(NewObject("HookedDynaset", name)->ROCDataPtr(0));
}

inline InterObjRep* NewMemoryDatabase(const char* name) { return NewObject("MemoryDatabase", name); }

// The Value of a Dynaset store object ("<Nothing>" for none).
inline std::string ValueOf(InterObjRep* obj) {
  iDynaset* d = iDynaset::Native(obj);
  return d ? Text(d->pdGetValue()) : "<Nothing>";
}

// The log since the last call, emptied.
inline std::vector<std::string> TakeLog() {
  std::vector<std::string> log;
  log.swap(TestLog());
  return log;
}

// A string as the stream writes it: its 32-bit length with the terminating zero, the
// characters and the zero.
inline void PutText(Bytes& b, const std::string& text) {
  uint32_t n = (uint32_t)text.size() + 1;
  for (int i = 0; i < 4; ++i) b.push_back((uint8_t)(n >> (8 * i)));
  for (char c : text) b.push_back((uint8_t)c);
  b.push_back(0);
}

// The ObjectLoadFailed text of loading b into d, or "" when it loads.
inline std::string LoadError(iDynaset* d, const Bytes& b) {
  try {
    LoadBytes(*d, b);
  } catch (ObjectLoadFailed& e) {
    return e.what();
  }
  return "";
}

// The store error a call raises, or "" when it raises none.
template <class F>
std::string StoreErrorOf(F call) {
  try {
    call();
  } catch (StoreException& e) {
    return e.what();
  }
  return "";
}

}  // namespace dynkit

// What the text sources' tests share: ovdb published, named DelimitedAscii, FixedAscii
// and Dynaset objects, files written into a temporary folder, Basic run with its
// printed lines answered, and the golden files' folder.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "database/idelimdb.h"
#include "database/ifixeddb.h"
#include "database/textsrc.h"
#include "dynkit.h"
#include "testkit/testkit.h"

#ifndef OVDB_TEST_DATA
#error OVDB_TEST_DATA names the folder of the golden files
#endif

namespace textkit {

using dynkit::StoreErrorOf;
using dynkit::Text;

inline void Publish() {
  static bool done = [] {
    dynkit::App();
    ObjectStore::PublishObjectDLL("ovdb");
    return true;
  }();
  (void)done;
}

inline InterObjRep* NewObject(const char* className, const std::string& name) {
  Publish();
  return storekit::KeptObject(dynkit::TestModule(), ObjectStore::find(className), name.c_str());
}

inline iDelimitedDBase* NewDelimited(const std::string& name) {
  return iDelimitedDBase::Native(NewObject("DelimitedAscii", name));
}
inline iFixedDBase* NewFixed(const std::string& name) {
  return iFixedDBase::Native(NewObject("FixedAscii", name));
}
inline iDynaset* NewDynaset(const std::string& name) { return iDynaset::Native(NewObject("Dynaset", name)); }

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), (std::streamsize)bytes.size());
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

inline std::string Golden(const std::string& name) {
  return ReadFile(std::string(OVDB_TEST_DATA) + "\\golden\\" + name);
}

// Runs the statements; answers what they printed, or "error: " and the error's text.
inline std::string Basic(const std::string& statements) {
  CapturedPrint printed;
  BasicOutcome out = BasicRunner::RunStatements(statements);
  if (!out.ok) return printed.text() + "error: " + out.error;
  return printed.text();
}

}  // namespace textkit

// What the text sources' tests share: ovdb published, named DelimitedAscii, FixedAscii
// and Dynaset objects, files written into a temporary folder, Basic run with its
// printed lines answered, and the golden files' folder.
#pragma once

#include <windows.h>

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

// The folder of the running test program (where ovrun.exe is built too).
inline std::string ProgramFolder() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string p = path;
  return p.substr(0, p.find_last_of("\\/"));
}

// Copies the file name of samples/ into dir; false when it could not.
inline bool CopySample(const testkit::TestDataDir& dir, const std::string& name) {
  std::string samples = std::string(OVDB_TEST_DATA) + "\\..\\..\\samples\\";
  return CopyFileA((samples + name).c_str(), dir.File(name).c_str(), FALSE) != 0;
}

// Copies the sample sampleFile and its data file from samples/ into dir and runs
// "ovrun sampleFile -app app" there; answers the exit code (99 when it did not end).
inline DWORD RunSample(const testkit::TestDataDir& dir, const std::string& sampleFile, const std::string& dataFile,
                       const std::string& app) {
  for (const std::string& name : {sampleFile, dataFile})
    if (!CopySample(dir, name)) return 98;
  std::string line = "\"" + ProgramFolder() + "\\ovrun.exe\" " + sampleFile + " -app " + app;
  STARTUPINFOA si = {sizeof si};
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, dir.Path().c_str(), &si, &pi))
    return 97;
  DWORD waited = WaitForSingleObject(pi.hProcess, 60000);
  if (waited != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 99);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return waited == WAIT_OBJECT_0 ? code : 99;
}

// Writes the program text as file in dir and runs "ovrun file -app app" there, each box
// it shows answered with its default button; answers what the run did.
inline testkit::ProcessOutcome RunProgram(const testkit::TestDataDir& dir, const std::string& file,
                                          const std::string& text, const std::string& app) {
  WriteFile(dir.File(file), text);
  testkit::ProcessBoxes boxes;
  return boxes.Run("\"" + ProgramFolder() + "\\ovrun.exe\" " + file + " -app " + app, 60000, dir.Path().c_str());
}

// The boxes a run showed, "caption: text" one a line.
inline std::string Boxes(const testkit::ProcessOutcome& out) {
  std::string all;
  for (const testkit::AnsweredBox& b : out.boxes) all += b.caption + ": " + b.text + "\n";
  return all;
}

}  // namespace textkit

// samples/csvdemo.obo run by ovrun on a copy of samples/people.csv: the file afterwards
// and the exit code (the rows walked).
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "testkit/testkit.h"
#include "textkit.h"

namespace {

std::string ProgramFolder() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string p = path;
  return p.substr(0, p.find_last_of("\\/"));
}

TEST(CsvDemo, WalksChangesAddsAndWritesTheFile) {
  testkit::TestDataDir dir("ovdb_csvdemo");
  std::string samples = std::string(OVDB_TEST_DATA) + "\\..\\..\\samples\\";
  ASSERT_TRUE(CopyFileA((samples + "csvdemo.obo").c_str(), dir.File("csvdemo.obo").c_str(), FALSE));
  ASSERT_TRUE(CopyFileA((samples + "people.csv").c_str(), dir.File("people.csv").c_str(), FALSE));
  std::string line = "\"" + ProgramFolder() + "\\ovrun.exe\" csvdemo.obo -app CsvDemo";
  STARTUPINFOA si = {sizeof si};
  PROCESS_INFORMATION pi = {};
  ASSERT_TRUE(
      CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, dir.Path().c_str(), &si, &pi));
  DWORD waited = WaitForSingleObject(pi.hProcess, 60000);
  if (waited != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 99);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  ASSERT_EQ(WAIT_OBJECT_0, waited);
  EXPECT_EQ(3u, code);
  EXPECT_EQ(textkit::Golden("csvdemo_people.csv"), textkit::ReadFile(dir.File("people.csv")));
}

}  // namespace

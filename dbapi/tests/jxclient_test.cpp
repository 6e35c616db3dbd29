// samples/jxclient run as a process on the test data source: its output against a
// golden text, long and NULL values, and the exit codes and messages of its failures.
#include "testkit/testkit.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifndef DBAPI_TEST_DATA
#error DBAPI_TEST_DATA names the folder of the golden files
#endif

namespace {

std::string programFolder() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string p = path;
  return p.substr(0, p.find_last_of("\\/"));
}

// The file's text with "\r\n" read as "\n".
std::string textOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  std::string text = s.str(), out;
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
  return out;
}

struct ClientRun {
  DWORD exitCode = 0xFFFFFFFF;
  std::string out, err;
};

// Runs jxclient with the arguments (each quoted), its output and error streams into
// files of dir.
ClientRun runClient(const testkit::TestDataDir& dir, const std::vector<std::string>& args) {
  ClientRun run;
  std::string line = "\"" + programFolder() + "\\jxclient.exe\"";
  for (const std::string& a : args) line += " \"" + a + "\"";
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  std::string outPath = dir.File("out.txt"), errPath = dir.File("err.txt");
  HANDLE out = CreateFileA(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
  HANDLE err = CreateFileA(errPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = out;
  si.hStdError = err;
  PROCESS_INFORMATION pi = {};
  if (CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, dir.Path().c_str(), &si, &pi)) {
    if (WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &run.exitCode);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  CloseHandle(out);
  CloseHandle(err);
  run.out = textOf(outPath);
  run.err = textOf(errPath);
  return run;
}

size_t lineCount(const std::string& text) {
  size_t n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

const char kDsn[] = "DSN=OrvanelTest";

TEST(JxClient, CustomersAgainstTheGoldenText) {
  testkit::TestDataDir dir("dbapi_jxclient_customers");
  ClientRun run = runClient(dir, {kDsn, "SELECT cust_id, name, city FROM customers ORDER BY cust_id"});
  EXPECT_EQ(run.exitCode, 0u) << run.err;
  EXPECT_EQ(run.out, textOf(std::string(DBAPI_TEST_DATA) + "/golden/jxclient_customers.txt"));
  EXPECT_EQ(run.err, "");
}

TEST(JxClient, EveryRowOfATableAndItsValues) {
  testkit::TestDataDir dir("dbapi_jxclient_rows");
  ClientRun run = runClient(dir, {kDsn, "SELECT id, label, amount FROM numbered ORDER BY id"});
  EXPECT_EQ(run.exitCode, 0u) << run.err;
  EXPECT_EQ(lineCount(run.out), 301u);
  EXPECT_NE(run.out.find("\n300\trow 300\t"), std::string::npos);
}

TEST(JxClient, NullAndLongValuesPrintWhole) {
  testkit::TestDataDir dir("dbapi_jxclient_values");
  // Row 2 of alltypes holds NULLs, printed as nothing.
  ClientRun run = runClient(dir, {kDsn, "SELECT id, c_char, c_varchar FROM alltypes ORDER BY id"});
  EXPECT_EQ(run.exitCode, 0u) << run.err;
  EXPECT_EQ(run.out, "id\tc_char\tc_varchar\n1\tfixed\tvariable\n2\t\t\n");
  // 100,000 characters, beyond what one value call and one 16-bit length hold: read in
  // pieces and printed whole.
  run = runClient(dir, {kDsn, "SELECT id, body FROM longtext"});
  EXPECT_EQ(run.exitCode, 0u) << run.err;
  std::string expected = "id\tbody\n1\t";
  for (int i = 0; i < 50000; ++i) expected += "ab";
  expected += "\n";
  EXPECT_EQ(run.out.size(), expected.size());
  EXPECT_TRUE(run.out == expected) << run.out.substr(0, 200);
}

TEST(JxClient, FailuresEndWithTheLibrarysMessageAndExitCode) {
  testkit::TestDataDir dir("dbapi_jxclient_failures");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    DWORD exitCode;
    const char* inMessage;  // a part of what stderr says
  } cases[] = {
      // The driver manager's own text differs between builds (the 32-bit one gives none).
      {"missing data source", {"DSN=NoSuchOrvanelSource", "SELECT 1"}, 1, "jxConnect failed"},
      {"refused statement", {kDsn, "SELEKT cust_id FROM customers"}, 1, "syntax error"},
      {"missing table", {kDsn, "SELECT * FROM no_such_table"}, 1, "no_such_table"},
      {"no arguments", {}, 2, "usage: jxclient CONNECT SQL"},
      {"one argument", {kDsn}, 2, "usage: jxclient CONNECT SQL"},
  };
  for (const Case& c : cases) {
    ClientRun run = runClient(dir, c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.name << "\n" << run.err;
    EXPECT_NE(run.err.find(c.inMessage), std::string::npos) << c.name << "\n" << run.err;
    if (c.exitCode == 1) {
      EXPECT_NE(run.err.find("failed with status"), std::string::npos) << c.name;
    }
  }
}

}  // namespace

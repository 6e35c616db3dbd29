// Shared by the tests of JXLIB.dll's exports: "JXLIB.INI" for one case with the library
// started afresh on it, connections, the records behind handles (read from the task's
// table, so that no call is traced) with the current row's values, and whole files read
// back.
#pragma once

#include "dbapi/jxlib.h"

#include "libhandle.h"

#include "dbsql/sqlquery.h"
#include "dbutil/jxpertask.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

inline std::string windowsFile(const char* name) {
  char dir[MAX_PATH];
  GetWindowsDirectoryA(dir, sizeof dir);
  return std::string(dir) + "\\" + name;
}

inline std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// "JXLIB.INI" for one case (null: none), with the library started afresh on it and
// ended again at the end of the case.
class Library {
 public:
  explicit Library(const char* settings = nullptr) : path_(windowsFile("JXLIB.INI")) {
    jxLibTerm();
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, path_.c_str());
    DeleteFileA(path_.c_str());
    if (settings) std::ofstream(path_, std::ios::binary) << settings;
    EXPECT_EQ(jxLibInit(), 0);
  }
  ~Library() {
    jxLibTerm();
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, path_.c_str());
    DeleteFileA(path_.c_str());
  }

 private:
  std::string path_;
};

inline cmg_capabilities* engineOf(int16_t hdbc) {
  lib_handle* record = nullptr;
  if (blbConvertHdbc(hdbc, &record) || !record) return nullptr;
  return record->engine;
}

inline lib_handle* recordOf(int16_t handle) {
  lib_task* task = static_cast<lib_task*>(mdsGetPerTaskData(PTD_API_TASK));
  uint16_t h = static_cast<uint16_t>(handle);
  if (!task || h == 0 || h >= task->slotCount) return nullptr;
  return task->handles[h];
}

inline sql_qry* queryOf(int16_t hstmt) {
  lib_handle* r = recordOf(hstmt);
  return r ? static_cast<sql_qry*>(r->statement) : nullptr;
}

// The value of column (1-based) of the current row as text, as the engine's column
// record holds it.
inline std::string valueOf(int16_t hstmt, uint16_t column) {
  sql_qry* q = queryOf(hstmt);
  if (!q || q->columnCount < column) return "<no query>";
  const sql_qry_fld* f = q->columns[column - 1];
  if (f->valueLength < 0) return "<null>";
  return std::string(reinterpret_cast<const char*>(f->value), static_cast<size_t>(f->valueLength));
}

// The select options' random fetching and forward fetching.
const uint32_t kRandomSelect = 2;
const uint32_t kForwardSelect = 1;

// A connection for one scope, with select options when they are not 0. A connection that
// is not required (a server the machine may lack) leaves the failure to its caller.
struct Connection {
  explicit Connection(const std::string& connect = "DSN=OrvanelTest",
                      uint32_t selectOptions = kRandomSelect, bool required = true) {
    hdbc = jxConnect(connect.c_str());
    if (required) {
      EXPECT_GT(hdbc, 0) << jxErrMsg();
    }
    if (hdbc > 0 && selectOptions) {
      EXPECT_EQ(jxSetSelectOptions(hdbc, selectOptions), 0);
    }
  }
  ~Connection() { jxDisconnect(hdbc); }
  cmg_capabilities* engine() const { return engineOf(hdbc); }
  int16_t hdbc = 0;
};

// Shared by the tests of JXLIB.dll's exports: "JXLIB.INI" for one case with the library
// started afresh on it, the engine records behind handles, and whole files read back.
#pragma once

#include "dbapi/jxlib.h"

#include "libhandle.h"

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

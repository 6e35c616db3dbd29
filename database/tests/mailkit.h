// What the mail tests share: a profile and its mail folder in a temporary folder (made
// current through OV_MAPI_PROFILE), the call log of our provider, and the provider as
// this process loaded it.
#pragma once

#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/testkit.h"

namespace mailkit {

// The address book every profile of the tests has: two names share "Ba".
const char* const kBook =
    "[AddressBook]\r\n"
    "Ann Archer=ann@local\r\n"
    "Bob Baker=bob@local\r\n"
    "Bea Banks=bea@local\r\n"
    "Far Away=far@elsewhere\r\n";

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

inline void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), (std::streamsize)bytes.size());
}

// A profile of user Ann Archer over a mail folder of dir; current while it lives.
class MailProfile {
 public:
  explicit MailProfile(const std::string& name, const std::string& extra = "")
      : dir_("mail_" + name), profile_(dir_.File("profile.ini")), log_(dir_.File("calls.log")) {
    WriteAll(profile_, "[Profile]\r\nFolder=" + Folder() +
                           "\r\nUserName=Ann Archer\r\nAddress=ann@local\r\n" + extra + kBook);
    SetEnvironmentVariableA("OV_MAPI_PROFILE", profile_.c_str());
    SetEnvironmentVariableA("OV_MAPI_LOG", log_.c_str());
  }
  ~MailProfile() {
    SetEnvironmentVariableA("OV_MAPI_PROFILE", nullptr);
    SetEnvironmentVariableA("OV_MAPI_LOG", nullptr);
  }
  std::string Folder() const { return dir_.File("mail"); }
  std::string Inbox() const { return Folder() + "\\inbox"; }
  std::string Outbox() const { return Folder() + "\\outbox"; }
  const std::string& ProfilePath() const { return profile_; }
  std::string File(const std::string& name) const { return dir_.File(name); }
  // The files of a box ("*.eml").
  std::vector<std::string> Messages(const std::string& box) const {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((box + "\\*.eml").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return names;
    do names.push_back(found.cFileName);
    while (FindNextFileA(h, &found));
    FindClose(h);
    return names;
  }
  // The calls logged since the last time, as "<function> <flags> <result>" lines.
  std::vector<std::string> TakeCalls() {
    std::vector<std::string> lines;
    std::istringstream in(ReadAll(log_));
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    DeleteFileA(log_.c_str());
    return lines;
  }

 private:
  testkit::TestDataDir dir_;
  std::string profile_;
  std::string log_;
};

// The folder of the running program.
inline std::string ProgramFolder() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string p = path;
  return p.substr(0, p.find_last_of("\\/"));
}

// The path of the mapi32.dll this process has loaded, or "".
inline std::string LoadedMapiPath() {
  HMODULE m = GetModuleHandleA("mapi32.dll");
  char path[MAX_PATH] = {};
  if (!m || !GetModuleFileNameA(m, path, MAX_PATH)) return "";
  return path;
}

inline bool SameFolder(const std::string& file, const std::string& folder) {
  std::string dir = file.substr(0, file.find_last_of("\\/"));
  return lstrcmpiA(dir.c_str(), folder.c_str()) == 0;
}

}  // namespace mailkit

// A temporary folder tree the file list tests list, made fresh for each program: files
// as programs make them (the archive bit), a read-only one and one with no attribute at
// all (which the default listing shows too), a hidden and a system file (which it does
// not), a file whose name is bracketed like a folder entry, two subfolders (the second
// with twenty files). The current folder is the tree's root while the tree lives.
#pragma once

#include <windows.h>

#include <string>

namespace filetree {

// The bits of a file as a program makes it, and of a read-only one.
const DWORD kListed = FILE_ATTRIBUTE_ARCHIVE;
const DWORD kReadOnly = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY;

inline bool MakeFile(const std::string& path, DWORD attributes) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return SetFileAttributesA(path.c_str(), attributes) != 0;
}

// Makes every folder of an absolute path, long ones included (through the wide calls).
inline bool MakeFolders(const std::string& path) {
  for (size_t at = 3; at <= path.size(); ++at) {
    if (at < path.size() && path[at] != '\\') continue;
    std::wstring w = L"\\\\?\\" + std::wstring(path.begin(), path.begin() + (long)at);
    if (!CreateDirectoryW(w.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
  }
  return true;
}

inline bool MakeLongFile(const std::string& path) {
  std::wstring w = L"\\\\?\\" + std::wstring(path.begin(), path.end());
  HANDLE h = CreateFileW(w.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return SetFileAttributesW(w.c_str(), kListed) != 0;
}

// Deletes a folder (a "\\?\" path) and everything in it, read-only files included.
inline void Remove(const std::wstring& folder) {
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &entry);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = entry.cFileName;
      if (name == L"." || name == L"..") continue;
      std::wstring path = folder + L"\\" + name;
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        Remove(path);
      } else {
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path.c_str());
      }
    } while (FindNextFileW(find, &entry));
    FindClose(find);
  }
  RemoveDirectoryW(folder.c_str());
}

class Tree {
 public:
  Tree() {
    char temp[MAX_PATH] = "";
    GetTempPathA(MAX_PATH, temp);
    root_ = std::string(temp) + "ovflt" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount());
    ok_ = MakeFolders(root_) && MakeFolders(root_ + "\\sub1") && MakeFolders(root_ + "\\sub2") &&
          MakeFile(root_ + "\\a.bas", kListed) && MakeFile(root_ + "\\b.txt", kReadOnly) &&
          MakeFile(root_ + "\\[notes].txt", kListed) && MakeFile(root_ + "\\plain.txt", FILE_ATTRIBUTE_NORMAL) &&
          MakeFile(root_ + "\\hidden.txt", FILE_ATTRIBUTE_HIDDEN | kListed) &&
          MakeFile(root_ + "\\sys.txt", FILE_ATTRIBUTE_SYSTEM | kListed);
    for (int i = 0; ok_ && i < 20; ++i) ok_ = MakeFile(Sub2() + "\\f" + std::to_string(10 + i) + ".txt", kListed);
    char cwd[MAX_PATH] = "";
    GetCurrentDirectoryA(MAX_PATH, cwd);
    was_ = cwd;
    ok_ = ok_ && SetCurrentDirectoryA(root_.c_str());
  }
  ~Tree() {
    SetCurrentDirectoryA(was_.c_str());
    Remove(L"\\\\?\\" + std::wstring(root_.begin(), root_.end()));
  }
  bool ok() const { return ok_; }
  const std::string& Root() const { return root_; }
  std::string Sub1() const { return root_ + "\\sub1"; }
  std::string Sub2() const { return root_ + "\\sub2"; }

 private:
  std::string root_, was_;
  bool ok_ = false;
};

// The tree every test of a program shares.
inline Tree& TheTree() {
  static Tree tree;
  return tree;
}

// Basic's text of a string literal.
inline std::string Quoted(const std::string& s) {
  std::string q = "\"";
  for (char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

}  // namespace filetree

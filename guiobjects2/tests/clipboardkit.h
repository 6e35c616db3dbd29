// A second program that holds the clipboard open (oviui1's test peer, iwxferobj_peer.exe,
// built beside the tests), and the clipboard's text read back.
#pragma once

#include <windows.h>

#include <cstring>
#include <string>

namespace clipboardkit {

// The clipboard's text, "" without; "<closed>" when it cannot be opened.
inline std::string ClipboardText() {
  if (!OpenClipboard(nullptr)) return "<closed>";
  std::string text;
  if (HANDLE h = GetClipboardData(CF_TEXT))
    if (const char* p = static_cast<const char*>(GlobalLock(h))) {
      text = p;
      GlobalUnlock(h);
    }
  CloseClipboard();
  return text;
}

// Puts text alone on the clipboard; false when it cannot be opened.
inline bool PutText(const char* text) {
  if (!OpenClipboard(nullptr)) return false;
  EmptyClipboard();
  size_t n = strlen(text) + 1;
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, n);
  memcpy(GlobalLock(mem), text, n);
  GlobalUnlock(mem);
  SetClipboardData(CF_TEXT, mem);
  CloseClipboard();
  return true;
}

// A second program (oviui1's test peer) that opens the clipboard and holds it until
// released; its exit code is 0 when it held it.
class ClipboardHolder {
 public:
  ClipboardHolder(const ClipboardHolder&) = delete;
  ClipboardHolder& operator=(const ClipboardHolder&) = delete;
  ClipboardHolder() : name_("OrvanelClipHold" + std::to_string(GetCurrentProcessId())) {
    held_ = CreateEventA(nullptr, TRUE, FALSE, (name_ + "-held").c_str());
    done_ = CreateEventA(nullptr, TRUE, FALSE, (name_ + "-done").c_str());
    char path[MAX_PATH];
    std::string dir(path, GetModuleFileNameA(nullptr, path, MAX_PATH));
    std::string cmd = "\"" + dir.substr(0, dir.find_last_of('\\') + 1) + "iwxferobj_peer.exe\" hold " + name_;
    STARTUPINFOA si = {sizeof si};
    started_ = CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi_) != 0;
  }
  ~ClipboardHolder() {
    Release();
    CloseHandle(held_);
    CloseHandle(done_);
  }
  // Whether the peer holds the clipboard now (a busy emulated lane may take long to start it).
  bool Holding() { return started_ && WaitForSingleObject(held_, 120000) == WAIT_OBJECT_0; }
  // Lets the clipboard go and waits for the peer's end; its exit code.
  DWORD Release() {
    if (!started_) return 99;
    SetEvent(done_);
    WaitForSingleObject(pi_.hProcess, 30000);
    GetExitCodeProcess(pi_.hProcess, &code_);
    CloseHandle(pi_.hThread);
    CloseHandle(pi_.hProcess);
    started_ = false;
    return code_;
  }

 private:
  std::string name_;
  HANDLE held_ = nullptr, done_ = nullptr;
  PROCESS_INFORMATION pi_ = {};
  bool started_ = false;
  DWORD code_ = 99;
};

}  // namespace clipboardkit

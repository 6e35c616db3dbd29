// What the no-printer tests share: the user's default printer setting ("Device" under
// the Windows key), changed for a case and put back at the end of the scope.
#pragma once

#include <windows.h>

#include <string>

namespace printerkit {

const char kWindowsKey[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows";

// The user's default printer setting, put back as it was at the end of the scope.
class DefaultPrinterSetting {
 public:
  DefaultPrinterSetting() {
    char buffer[1024] = "";
    DWORD size = sizeof buffer, type = 0;
    had_ = RegGetValueA(HKEY_CURRENT_USER, kWindowsKey, "Device", RRF_RT_REG_SZ, &type, buffer, &size) ==
           ERROR_SUCCESS;
    if (had_) saved_ = buffer;
  }
  ~DefaultPrinterSetting() {
    if (had_)
      Set(saved_);
    else
      Remove();
  }
  DefaultPrinterSetting(const DefaultPrinterSetting&) = delete;
  DefaultPrinterSetting& operator=(const DefaultPrinterSetting&) = delete;

  bool Had() const { return had_; }
  // The setting as it was when the scope began ("" when there was none).
  const std::string& Saved() const { return saved_; }
  void Remove() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kWindowsKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    RegDeleteValueA(key, "Device");
    RegCloseKey(key);
  }
  void Set(const std::string& value) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kWindowsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
      return;
    RegSetValueExA(key, "Device", 0, REG_SZ, (const BYTE*)value.c_str(), (DWORD)value.size() + 1);
    RegCloseKey(key);
  }

 private:
  bool had_ = false;
  std::string saved_;
};

}  // namespace printerkit

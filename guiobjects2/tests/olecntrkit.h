// What the tests of the "Ole" control share: the test shape registered for the run, a
// module file registered as the test module's control store with a form holding one
// "Ole" control, the control storages read back from a copy of the file, the picture
// read back by pixels, and the answers to the Insert Object dialog.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "controlkit.h"
#include "guiobjects2/iwolecntr.h"
#include "olecls/oclstorage.h"
#include "testkit/inputfeed.h"
#include "testshapereg.h"
#include "winlib/dc.h"

namespace olecntrkit {

using namespace controlkit;

constexpr unsigned long kCreate = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr unsigned long kOpenMode = STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_TRANSACTED;

inline std::vector<std::wstring> Elements(IStorage* stg) {
  std::vector<std::wstring> names;
  IEnumSTATSTG* e = nullptr;
  if (!stg || FAILED(stg->EnumElements(0, nullptr, 0, &e))) return names;
  STATSTG st;
  while (e->Next(1, &st, nullptr) == S_OK) {
    names.push_back(st.pwcsName);
    CoTaskMemFree(st.pwcsName);
  }
  e->Release();
  std::sort(names.begin(), names.end());
  return names;
}

// A module file's control storage is open exclusively while it is registered: its
// contents are read from a copy of the file, taken after a commit.
struct FileCopy {
  FileCopy(OCLStorage* file, const std::string& path) : copy(path + ".copy") {
    if (file) file->storage()->Commit(STGC_DEFAULT);
    CopyFileA(path.c_str(), copy.c_str(), FALSE);
    stg = new OCLStorage(copy.c_str(), 0, STGM_READ | STGM_SHARE_EXCLUSIVE);
  }
  ~FileCopy() {
    delete stg;
    DeleteFileA(copy.c_str());
  }
  std::string copy;
  OCLStorage* stg;
};

// The elements of control storage name in a module file.
inline std::vector<std::wstring> ControlElements(OCLStorage* file, const std::string& path, const wchar_t* name) {
  FileCopy c(file, path);
  if (!c.stg->is()) return {};
  IStorage* store = nullptr;
  if (FAILED(c.stg->storage()->OpenStorage(L"OleControlStore", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr,
                                           0, &store)))
    return {};
  std::vector<std::wstring> out;
  IStorage* one = nullptr;
  if (SUCCEEDED(store->OpenStorage(name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &one))) {
    out = Elements(one);
    one->Release();
  }
  store->Release();
  return out;
}

// The control storages of a module file.
inline std::vector<std::wstring> ControlStorages(OCLStorage* file, const std::string& path) {
  FileCopy c(file, path);
  if (!c.stg->is()) return {};
  IStorage* store = nullptr;
  if (FAILED(c.stg->storage()->OpenStorage(L"OleControlStore", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr,
                                           0, &store)))
    return {};
  std::vector<std::wstring> out = Elements(store);
  store->Release();
  out.erase(std::remove(out.begin(), out.end(), std::wstring(L"NumberOfOleControls")), out.end());
  return out;
}

inline void WriteShapeFile(const std::string& path, COLORREF color) {
  testshape::Contents c = {testshape::kMagic, DWORD(color), testshape::kWidth, testshape::kHeight};
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  DWORD n = 0;
  WriteFile(h, &c, sizeof c, &n, nullptr);
  CloseHandle(h);
}


// Child-window visitors for the Insert Object dialog (stdcall callbacks).
inline BOOL CALLBACK CollectListBox(HWND child, LPARAM lp) {
  char cls[32] = "";
  GetClassNameA(child, cls, sizeof cls);
  if (lstrcmpiA(cls, "ListBox") == 0) reinterpret_cast<std::vector<HWND>*>(lp)->push_back(child);
  return TRUE;
}

struct TextSearch {
  const char* text;
  const char* cls;
  HWND found;
};

inline BOOL CALLBACK FindChild(HWND child, LPARAM lp) {
  auto* f = reinterpret_cast<TextSearch*>(lp);
  char cls[32] = "", t[128] = "";
  GetClassNameA(child, cls, sizeof cls);
  if (f->cls && lstrcmpiA(cls, f->cls) != 0) return TRUE;
  GetWindowTextA(child, t, sizeof t);
  std::string plain;
  for (const char* p = t; *p; ++p)
    if (*p != '&') plain += *p;
  if (f->text && plain.rfind(f->text, 0) != 0) return TRUE;
  f->found = child;
  return FALSE;
}

inline HWND Child(HWND box, const char* text, const char* cls = nullptr) {
  TextSearch f = {text, cls, nullptr};
  EnumChildWindows(box, FindChild, reinterpret_cast<LPARAM>(&f));
  return f.found;
}

// Selects the shape's user type in the dialog's class list.
inline int ChooseShape(HWND box) {
  std::vector<HWND> lists;
  EnumChildWindows(box, CollectListBox, reinterpret_cast<LPARAM>(&lists));
  for (HWND list : lists)
    if (testkit::SelectItem(box, GetDlgCtrlID(list), testshape::kFullType)) break;
  return 0;
}

// A module of the store with its own module file registered as its control store.
struct OtherModule {
  OtherModule(const std::string& p, const char* name) : m(ObjectStore::CreateModule(name)), path(p) {
    file = new OCLStorage(path.c_str(), 1, kCreate);
    IWOleCntr::newModule(m, *file);
  }
  ~OtherModule() {
    if (m == 254) return;
    if (IWOleCntr::hasModule(m)) IWOleCntr::delModule(m);
    delete file;
    ObjectStore::UnloadModule(m, 1);
  }
  unsigned char m;
  std::string path;
  OCLStorage* file;
};

// A module file registered as the control store of the test module, and a form there
// with one "Ole" control.
class OleControl : public testing::Test {
 protected:
  void SetUp() override {
    Published();
    ASSERT_TRUE(reg_.ok());
    path_ = dir_.File(Unique("module") + ".ovm");
    openModule(true);
    form = FormWith(Unique("OleForm"), "Ole", "Ole1", {"DblClick"});
    ASSERT_NE(nullptr, form);
    ole = Embedded<IWOleCntr>(form, "Ole1");
    ASSERT_NE(nullptr, ole);
    form->imMove(0, 0, 9000, 6000);
    form->imShow();
    AppPump();
    ASSERT_NE(nullptr, ole->HWindow);
    // 320 x 160 pixels: larger than the shape (192 x 96).
    ole->imMove(120, 120, 4800, 2400);
  }
  void TearDown() override {
    if (ole) ole->UnloadOleObject();
    if (form && form->HWindow) ShowWindow(form->HWindow, SW_HIDE);
    closeModule();
  }
  unsigned char module() const { return TestModule(); }
  void openModule(bool create) {
    file_ = new OCLStorage(path_.c_str(), 1, create ? kCreate : kOpenMode);
    ASSERT_TRUE(file_->is());
    IWOleCntr::newModule(module(), *file_);
  }
  // Writes the count, commits and closes the file.
  void closeModule() {
    if (!file_) return;
    if (IWOleCntr::hasModule(module())) {
      IWOleCntr::writeModule(module());
      IWOleCntr::delModule(module());
    }
    file_->storage()->Commit(STGC_DEFAULT);
    delete file_;
    file_ = nullptr;
  }
  void create(IWOleCntr* c = nullptr) {
    c = c ? c : ole;
    c->SetClassName(testshape::kProgId);
    c->ReplaceObject(IWOleCntr::kEmpty, nullptr);
    ASSERT_NE(nullptr, c->OleObject());
  }
  // Draws the control into a fresh memory DC of its client size (grey first) and reads
  // row y back.
  std::vector<COLORREF> PaintedRow(IWOleCntr* c, int y) {
    RECT client;
    GetClientRect(c->HWindow, &client);
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bm = CreateCompatibleBitmap(screen, client.right, client.bottom);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(mem, bm);
    FillRect(mem, &client, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    HGDIOBJ palette = GetCurrentObject(mem, OBJ_PAL);
    {
      TDC dc(mem);
      TRect r(client);
      c->Paint(dc, true, r);
    }
    EXPECT_EQ(palette, GetCurrentObject(mem, OBJ_PAL)) << "the DC's palette is put back";
    std::vector<COLORREF> row;
    for (int x = 0; x < client.right; ++x) row.push_back(GetPixel(mem, x, y));
    SelectObject(mem, old);
    DeleteObject(bm);
    DeleteDC(mem);
    return row;
  }
  COLORREF PaintedAt(IWOleCntr* c, int x, int y) {
    std::vector<COLORREF> row = PaintedRow(c, y);
    return x >= 0 && size_t(x) < row.size() ? row[size_t(x)] : CLR_INVALID;
  }

  TestShapeRegistration reg_;
  testkit::TestDataDir dir_{"olecntr"};
  std::string path_;
  OCLStorage* file_ = nullptr;
  IWForm* form = nullptr;
  IWOleCntr* ole = nullptr;
};

}  // namespace olecntrkit

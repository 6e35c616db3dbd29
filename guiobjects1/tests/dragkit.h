// What the drag-and-drop tests share: a published window under a parent with Basic
// handlers and a log, data objects of text, numbers as Basic prints them.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <cstdio>
#include <string>

#include "guiobjects1/clipformat.h"
#include "guiobjects1/iwwindow.h"
#include "guiobjects1/iwxferobj.h"
#include "iwwindow_kit.h"

namespace dragkit {

using namespace windowkit;

// A published window (200 x 100 pixels at 30, 40) under a parent window (hidden unless
// asked), embedded in a Basic object that holds its handlers (none when handlers is
// empty) and a log.
class DragWindow {
 public:
  DragWindow(const char* name, const std::string& handlers) {
    TestApp();
    BasicOutcome out;
    EXPECT_TRUE(runner_.compile("Dim evLog As String\n" + handlers, out)) << out.error;
    store_ = NewWindow(name);
    runner_.object()->addEmbed(store_);
    window()->Attr.Style = WS_CHILD | WS_VISIBLE;
    window()->Attr.X = 30;
    window()->Attr.Y = 40;
    window()->Attr.W = 200;
    window()->Attr.H = 100;
    window()->SetParent(holder_.window());
    window()->Create();
  }
  ~DragWindow() {
    if (window()) window()->SetParent(nullptr);
  }
  IWWindow* window() const { return IWWindow::Native(store_); }
  InterObjRep* store() const { return store_; }
  HWND parent() const { return holder_.window()->HWindow; }
  std::string log() const { return TextOf(runner_.object()->evalIMember("evLog", nullptr)); }
  // A point of the window's client area in screen pixels.
  POINT screen(int x, int y) const {
    POINT p = {x, y};
    ClientToScreen(window()->HWindow, &p);
    return p;
  }

 private:
  HiddenParent holder_;
  BasicRunner runner_;
  InterObjRep* store_;
};

// A data object offering text (count 1 for the caller).
inline IWXferObj* TextData(const std::string& text) {
  STGMEDIUM m = {};
  ClipFormat::CopyToHGlobalMedium(m, (unsigned)text.size() + 1, text.c_str());
  return new IWXferObj(CfText::s_fmt.format, m, nullptr);
}

// How many formats a data object offers.
inline int OfferedCount(IDataObject* data) {
  IEnumFORMATETC* e = nullptr;
  if (FAILED(data->EnumFormatEtc(DATADIR_GET, &e)) || !e) return -1;
  int n = 0;
  FORMATETC f;
  while (e->Next(1, &f, nullptr) == S_OK) {
    if (f.ptd) CoTaskMemFree(f.ptd);
    ++n;
  }
  e->Release();
  return n;
}

inline std::string Number(float v) {
  char b[32];
  std::snprintf(b, sizeof b, "%g", (double)v);
  return b;
}

}  // namespace dragkit

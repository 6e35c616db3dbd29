// What the debugger dialogs' tests share: the code editor kit's application and editor,
// a Basic object with loops and calls to stop in, and dialog controls read and driven by
// messages from inside a BoxAnswerer's fill.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "codeeditkit.h"
#include "devkit.h"
#include "store/field.h"
#include "store/interobj.h"
#include "store/objectstore.h"
#include "testkit/testkit.h"

namespace dbgdialogkit {

// Text lines of the procedures (from 0, the header first): Loop6's "Count = Count + 1"
// is line 3; Outer calls Middle calls Inner, whose first statement is line 1; Both calls
// Outer, then Loop6.
inline const char* Objects() {
  return "Type DbgDlg\n"
         "  Dim Count As Long\n"
         "  Dim Hits As Long\n"
         "  Dim Total As Long\n"
         "  Sub Loop6()\n"
         "    Dim i As Long\n"
         "    For i = 1 To 6\n"
         "      Count = Count + 1\n"
         "    Next i\n"
         "  End Sub\n"
         "  Sub Inner(ByVal n As Long)\n"
         "    Total = Total + n\n"
         "  End Sub\n"
         "  Sub Middle(ByVal n As Long)\n"
         "    Inner n * 2\n"
         "  End Sub\n"
         "  Sub Outer()\n"
         "    Middle 5\n"
         "  End Sub\n"
         "  Sub Both()\n"
         "    Outer\n"
         "    Loop6\n"
         "  End Sub\n"
         "End Type\n";
}

// The store, the application of the code editor's kit and the object, once.
inline InterObjRep* Load() {
  static InterObjRep* obj = [] {
    codeeditkit::TheApp();
    std::string error;
    testkit::BoxAnswerer boxes;  // a reader's error box must not wait for a person
    EXPECT_TRUE(devkit::ReadObjects(Objects(), &error)) << error;
    return ObjectStore::find("DbgDlg");
  }();
  return obj;
}

inline MethodField* Proc(const char* name) { return dynamic_cast<MethodField*>(Load()->findField(name)); }
inline long Member(const char* name) { return std::stol(devkit::TextOf(Load(), name)); }

// A button pressed as its click tells the dialog.
inline void Press(HWND box, int id) {
  ::SendMessageA(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(::GetDlgItem(box, id)));
}
inline void Select(HWND box, int list, int index) {
  HWND item = ::GetDlgItem(box, list);
  ::SendMessageA(item, LB_SETCURSEL, WPARAM(index), 0);
  ::SendMessageA(box, WM_COMMAND, MAKEWPARAM(list, LBN_SELCHANGE), LPARAM(item));
}
inline std::vector<std::string> Lines(HWND box, int list) {
  std::vector<std::string> out;
  HWND item = ::GetDlgItem(box, list);
  int n = int(::SendMessageA(item, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    std::string text(size_t(::SendMessageA(item, LB_GETTEXTLEN, WPARAM(i), 0)) + 1, '\0');
    int got = int(::SendMessageA(item, LB_GETTEXT, WPARAM(i), LPARAM(&text[0])));
    text.resize(size_t(got > 0 ? got : 0));
    out.push_back(text);
  }
  return out;
}
inline int Selection(HWND box, int list) { return int(::SendDlgItemMessageA(box, list, LB_GETCURSEL, 0, 0)); }
inline bool Checked(HWND box, int id) { return ::IsDlgButtonChecked(box, id) == BST_CHECKED; }
inline bool Enabled(HWND box, int id) { return ::IsWindowEnabled(::GetDlgItem(box, id)) != 0; }
inline bool Visible(HWND box, int id) { return ::IsWindowVisible(::GetDlgItem(box, id)) != 0; }
// Whether the focus is in the edit box id with its whole text selected.
inline bool FocusedAndSelected(HWND box, int id) {
  HWND item = ::GetDlgItem(box, id);
  DWORD from = 0, to = 0;
  ::SendMessageA(item, EM_GETSEL, WPARAM(&from), LPARAM(&to));
  return ::GetFocus() == item && from == 0 && int(to) == ::GetWindowTextLengthA(item);
}
// The texts of the boxes answered with caption.
inline std::vector<std::string> Texts(const testkit::BoxAnswerer& boxes, const char* caption) {
  std::vector<std::string> out;
  for (const testkit::AnsweredBox& b : boxes.Boxes())
    if (b.caption == caption) out.push_back(b.text);
  return out;
}

}  // namespace dbgdialogkit

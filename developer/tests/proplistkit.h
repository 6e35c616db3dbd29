// What the property sheet's tests share: a test module whose objects have simple,
// embedded (two deep), reference, inherited, array, Basic-property and external
// properties; a native side with external properties; a top-level window holding a
// sheet that records the notifications it hears.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "developer/propertylist.h"
#include "devkit.h"
#include "store/iinterobj.h"
#include "store/interobj.h"
#include "store/value.h"
#include "store/valuecell.h"
#include "testkit/testkit.h"
#include "winlib/window.h"

namespace proplistkit {

// External properties: "Speed" (a number), "Broken" (raises a store error), "Partner"
// (an object, given), and one of a 200-character name.
class ExtNative : public IInterObj {
 public:
  explicit ExtNative(InterObjRep* partner) : IInterObj(nullptr), partner_(partner) {}
  static std::string LongName() { return std::string(200, 'L'); }
  using IInterObj::eval;
  void PO_Load(IStream*) override {}
  void PO_Save(IStream*, int) override {}
  int getExtPropertyCount() override { return 4; }
  void getExtPropertyName(int i, RWCString& out) override {
    static const std::string names[] = {"Speed", "Broken", "Partner", LongName()};
    out = names[i].c_str();
  }
  Value* eval(const char* name, unsigned char, const ValueList*, int* found) override {
    ValueCell c;
    c.init();
    if (found) *found = 1;
    if (std::string(name) == "Broken") throw StoreException("The property cannot be read.");
    if (std::string(name) == "Partner")
      return Counted(new DirectValue<InterObj, kTypeObject>(InterObj(partner_)));
    if (std::string(name) == "Speed" || name == LongName())
      c.setLong(42);
    else {
      if (found) *found = 0;
      return nullptr;
    }
    Value* v = Value::FromCell(c);
    c.clear();
    return Counted(v);
  }
  static Value* Counted(Value* v) {
    v->ref();
    return v;
  }

 private:
  InterObjRep* partner_;
};

inline const char* ModuleText() {
  return "Type PlBase\n"
         "  Dim Inherited As Long\n"
         "End Type\n"
         "Type PlTarget\n"
         "  Dim Size As Long\n"
         "  Function Tag() As String\n    Tag = \"PlTarget\"\n  End Function\n"
         "End Type\n"
         "Type PlShown From PlBase\n"
         "  Dim Count As Long\n"
         "  Dim Title As String\n"
         "  Dim Numbers(3) As Long\n"
         "  Dim Link As PlTarget\n"
         "  Type Outer\n"
         "    Dim OuterVal As Long\n"
         "    Type Inner\n"
         "      Dim InnerVal As Long\n"
         "    End Type\n"
         "  End Type\n"
         "  Type Hollow\n"
         "  End Type\n"
         "  Property Bad Get GetBad As Long\n"
         "  Function GetBad() As Long\n"
         "    Throw Oops\n"
         "  End Function\n"
         "End Type\n"
         "Type PlGroups\n"
         "  Dim B As PlTarget\n"
         "  Type A\n"
         "    Dim X As Long\n"
         "  End Type\n"
         "  Dim Z As Long\n"
         "End Type\n"
         "Type PlExt\n  Dim Own As Long\nEnd Type\n";
}

// The module read once; PlExt gets its native side.
inline void LoadModule() {
  static bool done = [] {
    devkit::Publish();
    std::string error;
    bool ok = devkit::ReadObjects(ModuleText(), &error);
    EXPECT_TRUE(ok) << error;
    BasicOutcome out = devkit::RunBasic(
        "PlShown.Count = 7\nPlShown.Title = \"hello\"\nPlShown.Link = PlTarget\nPlShown.Inherited = 3");
    EXPECT_TRUE(out.ok) << out.error;
    if (InterObjRep* ext = ObjectStore::find("PlExt"))
      ext->attachNative(new ExtNative(ObjectStore::find("PlTarget")));
    return ok;
  }();
  (void)done;
}

inline InterObjRep* Obj(const char* name) { return ObjectStore::find(name); }

struct Heard {
  int id;
  uint code;
  HWND from;
};

// A borderless top-level window at a fixed place holding the sheet (and an edit that
// takes the focus on notification 8, as the property editor's value box does).
class THost : public TWindow {
 public:
  THost() : TWindow(nullptr, "property sheet test") {
    Attr.Style = WS_POPUP | WS_VISIBLE;
    Attr.X = 40;
    Attr.Y = 40;
    Attr.W = 420;
    Attr.H = 260;
    sheet = new TPropertyList(this, kSheetId, nullptr);
    sheet->Attr.X = 0;
    sheet->Attr.Y = 0;
    sheet->Attr.W = 400;
    sheet->Attr.H = 220;
  }
  void SetupWindow() override {
    TWindow::SetupWindow();
    edit = ::CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 225, 400, 22, HWindow,
                             HMENU(INT_PTR(kEditId)), nullptr, nullptr);
  }
  LRESULT EvCommand(uint id, HWND ctl, uint code) override {
    if (id == kSheetId) {
      heard.push_back({int(id), code, ctl});
      if (code == TPropertyList::kNotifyChar) ::SetFocus(edit);
      return 0;
    }
    return TWindow::EvCommand(id, ctl, code);
  }
  std::vector<uint> Codes() const {
    std::vector<uint> out;
    for (const Heard& h : heard) out.push_back(h.code);
    return out;
  }

  enum { kSheetId = 1046, kEditId = 77 };
  TPropertyList* sheet;
  HWND edit = nullptr;
  std::vector<Heard> heard;
};

inline void Pump() {
  MSG msg;
  for (int i = 0; i < 3; ++i) {
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageA(&msg);
    }
    ::Sleep(10);
  }
}

// Paints every pending part of window now.
inline void PaintNow(HWND window) {
  ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Pump();
}

// The screen point of a client point of window.
inline POINT ScreenOf(HWND window, int x, int y) {
  POINT p{x, y};
  ::ClientToScreen(window, &p);
  return p;
}

}  // namespace proplistkit

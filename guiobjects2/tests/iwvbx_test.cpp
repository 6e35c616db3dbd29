// "Vbx" on forms with the test control file "OVTEST.VBX" (class "Meter"): binding and
// filling the host, names that never bind, the control's properties from Basic as the
// control sees them, its events through real messages, the extension lists, the mirrored
// properties, the stream block and the text unload.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "controlkit.h"
#include "guiobjects2/iwvbx.h"
#include "vbx/vbxloader.h"
#include "vbxtestctl.h"

namespace {

using namespace controlkit;

VbxLibrary& Lib() { return IWVbx::Library(); }

const char kHandlers[] =
    "  Sub V_MouseDown(button As Integer, shift As Integer, x As Single, y As Single)\n"
    "    Events = Events & \"MouseDown \" & button & \" \" & shift & \" \" & x & \" \" & y & \",\"\n"
    "  End Sub\n"
    "  Sub V_Click()\n    Events = Events & \"Click,\"\n  End Sub\n"
    "  Sub V_Message(text As String)\n    Events = Events & \"Message \" & Len(text) & \",\"\n  End Sub\n"
    "  Sub V_Precise(amount As Double)\n    Events = Events & \"Precise \" & amount & \",\"\n  End Sub\n"
    "  Sub V_Label(text As String)\n    Events = Events & \"Label \" & text & \",\"\n  End Sub\n"
    "  Sub V_Change(value As Integer, total As Long, ratio As Single)\n"
    "    Events = Events & \"Change \" & value & \" \" & total & \" \" & ratio & \",\"\n"
    "  End Sub\n";

// A shown form with a Vbx "V" of 80 by 30 pixels naming file and cls.
IWForm* VbxForm(const std::string& name, const std::string& file = "OVTEST.VBX",
                const std::string& cls = "Meter") {
  IWForm* f = FormWith(name, "Vbx", "V", {}, kHandlers);
  IWVbx* v = Embedded<IWVbx>(f, "V");
  if (!v) return nullptr;
  v->pdSetVBXFileName(file.c_str());
  v->pdSetVBXClassName(cls.c_str());
  Place(f, "V");
  f->imShow();
  return f;
}

// Runs Basic statements; "" or the error's text.
std::string Try(const std::string& statements) {
  BasicOutcome out = BasicRunner::CompileAndRun("Sub S()\n" + statements + "\nEnd Sub\n", "S");
  return out.ok ? "" : out.error;
}

std::string Text(const std::string& expression) { return RunBasicValue(expression, "String"); }

template <class T>
T Raw(HCTL hctl, int index, int element = -1) {
  T v{};
  if (element >= 0)
    EXPECT_EQ(VBXERR_NONE, Lib().VBXGetArrayProp(hctl, index, &v, element));
  else
    EXPECT_EQ(VBXERR_NONE, Lib().VBXGetProp(hctl, index, &v));
  return v;
}

std::string RawText(HCTL hctl, const char* name) {
  HSZ h = 0;
  if (Lib().VBXGetPropByName(hctl, name, &h) != VBXERR_NONE) return "<error>";
  char text[256] = "";
  Lib().VBXGetCStringBuf(h, text, sizeof text);
  Lib().VBXDestroyCString(h);
  return text;
}

TEST(Vbx, IsPublishedUnderControlWithItsMembers) {
  Published();
  InterObjRep* proto = ObjectStore::find("Vbx");
  ASSERT_NE(nullptr, proto);
  EXPECT_STREQ("Orvanel.Vbx", proto->progId());
  EXPECT_EQ(ObjectStore::find("Control"), proto->parent());
  for (const char* f : {"Name", "Caption", "BackColor", "ForeColor", "Enabled", "Visible", "MousePointer",
                        "VBXFileName", "VBXClassName", "HCtl", "Refresh", "AddItem", "RemoveItem", "TextUnload"})
    EXPECT_TRUE(proto->definesField(f)) << f;
  for (const char* e : {"GotFocus", "LostFocus", "KeyDown", "KeyUp", "KeyPress"})
    EXPECT_NE(nullptr, proto->findEventDef(e)) << e;
  ASSERT_TRUE(Lib().complete) << "the library's file: " << VbxLibrary::FileNameFor(GetVersion());
}

// The control fills the host, draws in the colours Basic gives it and follows the host's
// size.
TEST(Vbx, BindsFillingTheHostAndFollowsItsSize) {
  IWForm* f = VbxForm("VbxBind");
  ASSERT_NE(nullptr, f);
  IWVbx* v = Embedded<IWVbx>(f, "V");
  ASSERT_NE(nullptr, v);
  ASSERT_NE(0u, v->hctl());
  EXPECT_EQ(std::to_string((long)v->hctl()), RunBasicValue("VbxBind.V.HCtl"));
  HWND c = Lib().VBXGetHwnd(v->hctl());
  ASSERT_TRUE(IsWindow(c));
  EXPECT_EQ(v->HWindow, GetParent(c));
  RECT host, ctl;
  GetClientRect(v->HWindow, &host);
  GetWindowRect(c, &ctl);
  MapWindowPoints(nullptr, v->HWindow, (POINT*)&ctl, 2);
  EXPECT_EQ(0, ctl.left);
  EXPECT_EQ(0, ctl.top);
  EXPECT_EQ(host.right, ctl.right);
  EXPECT_EQ(host.bottom, ctl.bottom);
  EXPECT_EQ(80, ctl.right);
  EXPECT_EQ(std::string(v->Title ? v->Title : ""), RawText(v->hctl(), "CtlName"));  // named after the host

  RunBasic("VbxBind.V.BackColor = 65280\nVbxBind.V.ForeColor = 255\nVbxBind.V.Max = 100\nVbxBind.V.Value = 50");
  SetWindowPos(f->HWindow, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  AppPump(120);
  testkit::Image shot = testkit::Capture(c);
  ASSERT_EQ(80, shot.width);
  EXPECT_EQ(RGB(255, 0, 0), shot.Pixel(10, 15));
  EXPECT_EQ(RGB(0, 255, 0), shot.Pixel(70, 15));

  v->imMove(0, 0, 200.0f * IWScreen::TwipsPerPixelX(), 60.0f * IWScreen::TwipsPerPixelY());
  AppPump();
  GetClientRect(c, &ctl);
  EXPECT_EQ(200, ctl.right);
  EXPECT_EQ(60, ctl.bottom);
  f->imUnload();
  EXPECT_EQ(0u, v->hctl());
  EXPECT_FALSE(IsWindow(c));
}

// Names that never bind: the host stays a plain window, and a file or class that does not
// load is reported through the store with the library's text while the form still loads.
TEST(Vbx, NamesThatDoNotBind) {
  struct Case {
    const char* what;
    std::string file, cls;
    const char* report;  // null: nothing reported
  } cases[] = {
      {"no file name", "", "Meter", nullptr},
      {"no class name", "OVTEST.VBX", "", nullptr},
      {"a missing file", "NOSUCHFILE.VBX", "Meter", "The control file cannot be loaded"},
      {"a missing class", "OVTEST.VBX", "Gauge", "No such control class in the file"},
      {"a file name of 5,000 characters", std::string(5000, 'x'), "Meter", "cannot be loaded"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string form = "VbxUnbound" + std::to_string(++n);
    size_t reports = App().reports.size();
    IWForm* f = VbxForm(form, c.file, c.cls);
    ASSERT_NE(nullptr, f);
    IWVbx* v = Embedded<IWVbx>(f, "V");
    ASSERT_NE(nullptr, v);
    EXPECT_NE(nullptr, v->HWindow);
    EXPECT_EQ("0", RunBasicValue(form + ".V.HCtl"));
    EXPECT_EQ(std::to_string(c.file.size()), RunBasicValue("Len(" + form + ".V.VBXFileName)"));
    RunBasic(form + ".V.Caption = \"Plain\"");
    EXPECT_EQ("Plain", Text(form + ".V.Caption"));
    EXPECT_EQ("Plain", std::string(v->Title));
    if (c.report) {
      ASSERT_EQ(reports + 1, App().reports.size());
      EXPECT_NE(std::string::npos, App().reports.back().find(c.report)) << App().reports.back();
    } else {
      EXPECT_EQ(reports, App().reports.size());
    }
    EXPECT_EQ(0, v->getExtPropertyCount());
    EXPECT_NE("", Try("Dim x As Integer\nx = " + form + ".V.Level"));
    f->imUnload();
  }
}

// Each of the control's types from Basic: what Basic reads after the assignment and what
// the control holds.
TEST(Vbx, PropertiesOfEveryTypeAsTheControlSeesThem) {
  IWForm* f = VbxForm("VbxProps");
  ASSERT_NE(nullptr, f);
  IWVbx* v = Embedded<IWVbx>(f, "V");
  ASSERT_NE(0u, v->hctl());
  HCTL h = v->hctl();
  struct Row {
    const char* assign;
    const char* read;
    const char* reads;
    long raw;  // the control's value (numbers)
    int index, element;
  } rows[] = {
      {"Value = 1.5", "Value", "2", 2, kMeterValue, -1},  // the store's conversion of 1.5
      {"Value = -7", "Value", "-7", -7, kMeterValue, -1},
      {"Max = 70000", "Max", "70000", 70000, kMeterMax, -1},
      {"Style = 2", "Style", "2", 2, kMeterStyle, -1},
      {"Level = 299", "Level", "43", 299, kMeterLevel, -1},  // the host keeps the low byte
      {"Picture = 3", "Picture", "3", 3, kMeterPicture, -1},
      {"Marks(3) = 9", "Marks(3)", "9", 9, kMeterMarks, 3},
      {"Marks(7) = -2", "Marks(7)", "-2", -2, kMeterMarks, 7},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.assign);
    EXPECT_EQ("", Try(std::string("VbxProps.V.") + r.assign));
    EXPECT_EQ(r.reads, Text(std::string("VbxProps.V.") + r.read));
    if (r.index == kMeterMax)
      EXPECT_EQ(r.raw, Raw<int32_t>(h, r.index, r.element));
    else
      EXPECT_EQ(r.raw, Raw<int16_t>(h, r.index, r.element));
  }
  EXPECT_EQ(0, Raw<int16_t>(h, kMeterMarks, 2));  // one element written, not the array

  EXPECT_EQ("", Try("VbxProps.V.Ratio = 0.25"));
  EXPECT_EQ("0.25", Text("VbxProps.V.Ratio"));
  EXPECT_EQ(0.25f, Raw<float>(h, kMeterRatio));
  EXPECT_EQ("", Try("VbxProps.V.CtlName = \"Gadget\""));
  EXPECT_EQ("Gadget", Text("VbxProps.V.CtlName"));
  EXPECT_EQ("Gadget", RawText(h, "CtlName"));
  EXPECT_EQ("1.0", Text("VbxProps.V.Version"));

  // What the control refuses and what the host does not carry: errors with reasons.
  struct Bad {
    const char* statements;
    const char* error;
  } bad[] = {
      {"Dim s As String\ns = VbxProps.V.Text", "VBX Bstr values not handled yet"},
      {"VbxProps.V.Marks(20) = 1", "Index out of range: 'Marks'"},
      {"Dim n As Integer\nn = VbxProps.V.Marks(-3)", ": 'Marks'"},
      {"VbxProps.V.Version = \"2.0\"", "The property is read-only: 'Version'"},
      {"VbxProps.V.Style = 9", "Invalid value: 'Style'"},
      {"VbxProps.V.Value = \"many\"", "many"},
      {"VbxProps.V.NoSuchThing = 1", "NoSuchThing"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.statements);
    std::string error = Try(b.statements);
    EXPECT_NE(std::string::npos, error.find(b.error)) << error;
  }
  EXPECT_EQ(2, Raw<int16_t>(h, kMeterStyle));  // the refused writes left the control alone
  EXPECT_EQ("1.0", RawText(h, "Version"));

  // An array without an element gives no value.
  EXPECT_NE("", Try("Dim n As Integer\nn = VbxProps.V.Marks"));

  // A type the library never answers for its own files: the store's "no value".
  VBXGetPropType_fn real = Lib().VBXGetPropType;
  for (int type : {0, 14}) {
    static int forced;
    forced = type;
    Lib().VBXGetPropType = [](HCTL, int) -> int { return forced; };
    std::string error = Try("Dim n As Integer\nn = VbxProps.V.Value");
    Lib().VBXGetPropType = real;
    EXPECT_NE(std::string::npos, error.find("nothing has been assigned")) << type << ": " << error;
  }
  f->imUnload();
}

// The control's events through real messages to its window, raised by name on the host.
TEST(Vbx, EventsArriveWithConvertedArguments) {
  IWForm* f = VbxForm("VbxEvents");
  ASSERT_NE(nullptr, f);
  IWVbx* v = Embedded<IWVbx>(f, "V");
  ASSERT_NE(0u, v->hctl());
  HWND c = Lib().VBXGetHwnd(v->hctl());
  ClearLog(f);
  PostMessageA(c, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 20));
  PostMessageA(c, WM_LBUTTONUP, 0, MAKELPARAM(10, 20));
  AppPump();
  float x = 0, y = 0;
  v->Pixels2Units(TPoint(10, 20), x, y);  // the host's scale units
  char down[80];
  snprintf(down, sizeof down, "MouseDown 1 0 %g %g,Click,", (double)x, (double)y);
  EXPECT_EQ(down, Events(f));

  ClearLog(f);
  std::string longText(300, 'm');
  SendMessageA(c, kMeterFireMessage, 0, (LPARAM)longText.c_str());
  SendMessageA(c, kMeterFirePrecise, 0, (LPARAM)67108869);  // 16777217.25: not a Single
  SendMessageA(c, kMeterFireLabel, 0, (LPARAM) "plain words");
  RunBasic("VbxEvents.V.Value = 5\nVbxEvents.V.Max = 70000\nVbxEvents.V.Ratio = 0.5");
  SendMessageA(c, kMeterFireChange, 0, 0);
  EXPECT_EQ("Message 255,Precise 16777217.25,Label plain words,Change 5 70000 0.5,", Events(f));

  // Notifications the host does not read: another control's, an event the control lacks,
  // a wrong argument count, no block.
  ClearLog(f);
  int16_t button = 1, shift = 0, px = 3, py = 4;
  void* args[] = {&py, &px, &shift, &button};  // the last argument first
  VbxEventBlock good = {sizeof(VbxEventBlock), v->hctl(), 0, kMeterMouseDown, "MouseDown", 4, args};
  struct Forged {
    const char* what;
    WPARAM hctl;
    VbxEventBlock block;
    bool null;
  } forged[] = {
      {"another handle", v->hctl() + 1, good, false},
      {"event past the table", v->hctl(), {sizeof(VbxEventBlock), v->hctl(), 0, 40, "MouseDown", 4, args}, false},
      {"negative event", v->hctl(), {sizeof(VbxEventBlock), v->hctl(), 0, -1, "MouseDown", 4, args}, false},
      {"two arguments short", v->hctl(), {sizeof(VbxEventBlock), v->hctl(), 0, kMeterMouseDown, "MouseDown", 2, args},
       false},
      {"no block", v->hctl(), good, true},
  };
  for (Forged& g : forged) {
    SCOPED_TRACE(g.what);
    EXPECT_EQ(0, SendMessageA(v->HWindow, VBX_EVENT_MESSAGE, g.hctl, g.null ? 0 : (LPARAM)&g.block));
  }
  EXPECT_EQ("", Events(f));
  EXPECT_NE(0, SendMessageA(v->HWindow, VBX_EVENT_MESSAGE, v->hctl(), (LPARAM)&good));
  v->Pixels2Units(TPoint(3, 4), x, y);
  snprintf(down, sizeof down, "MouseDown 1 0 %g %g,", (double)x, (double)y);
  EXPECT_EQ(down, Events(f));
  f->imUnload();
}

// What the tools learn of the control: its own events and their parameters, its
// properties; nothing while unbound.
TEST(Vbx, ExtensionListsOfTheBoundControl) {
  IWForm* f = VbxForm("VbxLists");
  ASSERT_NE(nullptr, f);
  IWVbx* v = Embedded<IWVbx>(f, "V");
  ASSERT_NE(0u, v->hctl());
  EXPECT_EQ(kMeterEventCount, v->eventCount());
  RWCString list("Own\n");
  v->getExtEventList(list);
  EXPECT_STREQ("Own\nChange\nMessage\nPrecise\nLabel\n", list.data());
  RWCString proto;
  int type = 77;
  EXPECT_EQ(1, v->getExtEventProto("Message", proto, type));
  EXPECT_STREQ("(Text As String)", proto.data());
  EXPECT_EQ(1, v->getExtEventProto("MouseDown", proto, type));
  EXPECT_STREQ("(Button As Integer, Shift As Integer, X As Single, Y As Single)", proto.data());
  EXPECT_EQ(0, v->getExtEventProto("Unknown", proto, type));
  EXPECT_STREQ("()", proto.data());
  EXPECT_EQ(77, type);
  EXPECT_EQ(kMeterPropCount, v->getExtPropertyCount());
  RWCString name;
  v->getExtPropertyName(kMeterLevel, name);
  EXPECT_STREQ("Level", name.data());
  EXPECT_EQ(1, v->hasExtProperty("Marks"));
  EXPECT_EQ(0, v->hasExtProperty("Nope"));

  f->imUnload();  // the window and the binding go
  EXPECT_EQ(0, v->getExtPropertyCount());
  EXPECT_EQ(0, v->hasExtProperty("Marks"));
  RWCString none;
  v->getExtEventList(none);
  EXPECT_EQ(0u, none.length());
}

// The mirrored properties write the window, then the control; they read the control
// while it is bound and the window otherwise.
TEST(Vbx, MirroredPropertiesBoundAndUnbound) {
  IWForm* f = VbxForm("VbxMirror");
  ASSERT_NE(nullptr, f);
  IWVbx* v = Embedded<IWVbx>(f, "V");
  ASSERT_NE(0u, v->hctl());
  HCTL h = v->hctl();
  RunBasic(
      "VbxMirror.V.Caption = \"Cap\"\nVbxMirror.V.BackColor = 1193046\nVbxMirror.V.ForeColor = 6636321\n"
      "VbxMirror.V.Enabled = False\nVbxMirror.V.MousePointer = 2");
  EXPECT_STREQ("Cap", v->Title);
  EXPECT_EQ("Cap", RawText(h, "Caption"));
  EXPECT_EQ(0x123456, Raw<int32_t>(h, kMeterBackColor));
  EXPECT_EQ(0x654321, Raw<int32_t>(h, kMeterForeColor));
  EXPECT_EQ(0, Raw<int16_t>(h, kMeterEnabled));
  EXPECT_FALSE(IsWindowEnabled(v->HWindow));
  EXPECT_EQ(2, Raw<int16_t>(h, kMeterMousePointer));
  RunBasic("VbxMirror.V.Enabled = True");

  // The control changed behind the host's back: the bound host reads the control.
  Lib().VBXSetPropByName(h, "Caption", (LONG_PTR) "FromControl");
  Lib().VBXSetPropByName(h, "BackColor", 0x0000AA);
  Lib().VBXSetPropByName(h, "Visible", 0);
  Lib().VBXSetPropByName(h, "CtlName", (LONG_PTR) "Inner");
  struct Read {
    const char* expression;
    const char* bound;
  } reads[] = {
      {"VbxMirror.V.Caption", "FromControl"}, {"VbxMirror.V.BackColor", "170"}, {"VbxMirror.V.Visible", "0"},
      {"VbxMirror.V.Name", "Inner"},          {"VbxMirror.V.Enabled", "-1"},
  };
  for (const Read& r : reads) EXPECT_EQ(r.bound, Text(r.expression)) << r.expression;

  f->imUnload();  // unbound: the window's own values
  EXPECT_EQ("Cap", Text("VbxMirror.V.Caption"));
  EXPECT_EQ(std::to_string(0x123456), Text("VbxMirror.V.BackColor"));
  EXPECT_EQ("V", Text("VbxMirror.V.Name"));
  EXPECT_EQ("0", Text("VbxMirror.V.HCtl"));
  EXPECT_EQ("0", RunBasicValue("VbxMirror.V.AddItem(0, \"x\")"));
}

TEST(Vbx, MethodsReachTheBoundControl) {
  IWForm* f = VbxForm("VbxMethods");
  ASSERT_NE(nullptr, f);
  IWVbx* v = Embedded<IWVbx>(f, "V");
  ASSERT_NE(0u, v->hctl());
  RunBasic("Dim r As Integer\nr = VbxMethods.V.AddItem(0, \"one\")\nr = VbxMethods.V.AddItem(1, \"two\")");
  EXPECT_EQ(2, Lib().VBXGetItemCount(v->hctl()));
  RunBasic("Dim r As Integer\nr = VbxMethods.V.RemoveItem(0)");
  EXPECT_EQ(1, Lib().VBXGetItemCount(v->hctl()));
  char text[16] = "";
  Lib().VBXGetItemTextBuf(v->hctl(), 0, text, sizeof text);
  EXPECT_STREQ("two", text);
  int paints = Lib().VBXGetPaintCount(v->hctl());
  RunBasic("VbxMethods.V.Refresh");
  AppPump();
  EXPECT_LT(paints, Lib().VBXGetPaintCount(v->hctl()));
  f->imUnload();
}

// The block keeps the control's block and the two names, none of the control's values;
// the text unload writes the names.
TEST(Vbx, TheBlockKeepsOnlyTheNames) {
  Published();
  Owned<IWVbx> v(new IWVbx(nullptr));
  v->pdSetVBXFileName("OVTEST.VBX");
  v->pdSetVBXClassName("Meter");
  Bytes block = SaveBlock(*v);
  const char tail[] = "\x0b\0\0\0OVTEST.VBX\0\x06\0\0\0Meter";
  Bytes expected(tail, tail + sizeof tail);  // the final zero of the literal is the name's
  ASSERT_GT(block.size(), expected.size());
  EXPECT_EQ(expected, Bytes(block.end() - expected.size(), block.end()));
  EXPECT_EQ(1, block[0]);

  Owned<IWVbx> copy(new IWVbx(nullptr));
  LoadBlock(*copy, block);
  ASSERT_NE(nullptr, copy->fileName());
  EXPECT_EQ("OVTEST.VBX", *copy->fileName());
  EXPECT_EQ("Meter", *copy->className());
  EXPECT_EQ(block, SaveBlock(*copy));

  Owned<IWVbx> unnamed(new IWVbx(nullptr));
  Bytes empty = SaveBlock(*unnamed);
  const uint8_t zeros[8] = {};
  EXPECT_EQ(Bytes(zeros, zeros + 8), Bytes(empty.end() - 8, empty.end()));
  LoadBlock(*copy, empty);
  EXPECT_EQ(nullptr, copy->fileName());

  for (Bytes bad : {Bytes(block.begin(), block.end() - 3), block}) {
    if (bad.size() == block.size()) bad[0] = 2;
    Owned<IWVbx> other(new IWVbx(nullptr));
    try {
      LoadBlock(*other, bad);
      ADD_FAILURE() << "loaded a damaged block";
    } catch (const ObjectLoadFailed& e) {
      EXPECT_NE(std::string::npos, std::string(e.what()).find("'Vbx'")) << e.what();
    }
  }

  IWForm* f = FormWith("VbxText", "Vbx", "V", {});
  ASSERT_NE(nullptr, f);
  RunBasic("VbxText.V.VBXFileName = \"OVTEST.VBX\"\nVbxText.V.VBXClassName = \"Meter\"");
  BasicOutcome out = BasicRunner::CompileAndRun(
      "Function F() As String\n  Dim s As String\n  Dim r As Integer\n  r = VbxText.V.TextUnload(\"  \", s)\n"
      "  F = r & \"|\" & s\nEnd Function\n",
      "F");
  ASSERT_TRUE(out.ok) << out.error;
  EXPECT_EQ(0u, out.result.find("-1|")) << out.result;
  for (const char* line : {".VBXFileName = \"OVTEST.VBX\"", ".VBXClassName = \"Meter\""})
    EXPECT_NE(std::string::npos, out.result.find(line)) << line << " in\n" << out.result;
}

}  // namespace

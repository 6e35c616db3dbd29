// "ObjectBox" and "ButtonGadget" on the X display, alone on it: a box embedded in a form
// with gadgets showing Bitmap glyphs, real clicks raising the gadget's "Click", the form's
// handler method and the box's "Activate" in that order, enabling by "Enable" handlers,
// hints, positions, layout, the gadgets' mouse events, presses whose handlers destroy the
// gadget or the form, every kind of "Enable" failure, "LostFocus", and the gadgets freed
// with the form.
#include <gtest/gtest.h>

#include <fstream>
#include <new>
#include <stdexcept>
#include <string>

#include "bitmapkit.h"
#include "formkit.h"
#include "guiobjects1/ibuttongadget.h"
#include "guiobjects1/iwobjectbox.h"
#include "guiobjects1/iwscreen.h"
#include "store/field.h"
#include "store/poevent.h"
#include "testkit/inputfeed.h"

namespace {

using namespace formkit;

// Three gadgets, each with a member "bitmap" for its glyph; the handlers log to the
// form's Events.
// Declarations (lines starting "    Declare") in boxCode go first in the box, and types
// in formTypes first in the form: both come before any procedure.
std::string BoxBody(const std::string& form, const std::string& boxCode = "", const std::string& extra = "",
                    const std::string& formTypes = "") {
  // Sorts the lines of boxCode into two piles, because the declarations must stand ahead of the
  // gadget types while the procedures go after the box's own handlers. A line belongs to the first
  // pile only if it starts with exactly four spaces and "Declare ".
  std::string declares, procedures;
  for (size_t at = 0; at < boxCode.size();) {
    size_t end = boxCode.find('\n', at);
    // The line keeps its newline, so the piles can be joined without adding any. A last line
    // without a newline runs to the end of boxCode, and since each pass takes at least one
    // character the loop ends. An empty boxCode leaves both piles empty.
    end = end == std::string::npos ? boxCode.size() : end + 1;
    std::string line = boxCode.substr(at, end - at);
    (line.rfind("    Declare ", 0) == 0 ? declares : procedures) += line;
    at = end;
  }
  std::string text = "  Dim EnableValue As Integer\n  Dim Asked As Long\n" + formTypes +
                     "  Type Box1 From ObjectBox\n" + declares;
  for (const char* g : {"G1", "G2", "G3", "G4"}) {
    // The extra text doubles as a switch: the word "four" anywhere in it adds a fourth gadget. As
    // extra is also appended to the form, it must still be valid Basic there, which is why a
    // caller can pass the remark "' four".
    if (std::string(g) == "G4" && extra.find("four") == std::string::npos) continue;
    text += std::string("    Type ") + g + " From ButtonGadget\n      Dim bitmap As Object\n    End Type\n";
  }
  // G2's click is handled twice, here in the box and again in the form below. The two write
  // different words, "gadget," and "form,", so the log shows which ran first. This one reaches the
  // log through the form's name; the form's own handlers use Events directly.
  text += "    Sub G2_Click()\n      " + form + ".Events = " + form + ".Events & \"gadget,\"\n    End Sub\n";
  // Writes the button and the position as text, for example "down 1 45 60,", which a test compares
  // literally. A change to the spacing here must be made there too.
  text += "    Sub G2_MouseDown(button As Integer, shift As Integer, x As Single, y As Single)\n      " + form +
          ".Events = " + form + ".Events & \"down \" & button & \" \" & x & \" \" & y & \",\"\n    End Sub\n";
  text += "    Sub G2_DblClick()\n      " + form + ".Events = " + form + ".Events & \"dbl,\"\n    End Sub\n";
  text += "    Sub G2_DragAndDrop(source As XferData, x As Single, y As Single, state As OleDropState, effect As "
          "OleDropEffect)\n      " +
          form + ".Events = " + form + ".Events & \"drop,\"\n    End Sub\n";
  text += procedures + "  End Type\n";
  text += "  Sub G2_Click()\n    Events = Events & \"form,\"\n  End Sub\n";
  text += "  Sub G1_Click()\n    Events = Events & \"g1,\"\n  End Sub\n";
  text += "  Sub G3_Click()\n    Events = Events & \"g3,\"\n  End Sub\n";
  text += "  Sub Box1_Activate(g As ButtonGadget)\n    Events = Events & \"activate \" & g.Name & \",\"\n  End Sub\n";
  text += "  Sub Box1_Load()\n    Events = Events & \"boxload,\"\n  End Sub\n";
  // Both Enable handlers count in Asked, so a zero there shows that neither was called. G1's is a
  // Sub and gives no answer, while G3's answers with EnableValue. That member starts at 0, so a
  // test that wants to press G3 with AutoEnabler on sets it to -1 first.
  text += "  Sub G1_Enable()\n    Asked = Asked + 1\n  End Sub\n";
  text += "  Function G3_Enable() As Integer\n    Asked = Asked + 1\n    G3_Enable = EnableValue\n  End Function\n";
  text += "  Function G2_HintText() As String\n    G2_HintText = \"Second gadget\"\n  End Function\n";
  return text + extra;
}

// Pure colours, compared for equality with pixels read back from the screen.
const COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255);

// A Bitmap of 16 x 16 pixels of one colour.
IWBitmap* SolidBitmap(COLORREF c, std::string* name) {
  // The new object's name comes back through the pointer, so that Basic text can refer to the
  // bitmap by it.
  IWBitmap* b = bitmapkit::NewBitmap("Glyph", name);
  bitmapkit::Give(b, bitmapkit::MakeDib(16, 16, [c](int, int) { return c; }));
  return b;
}

// Plain pointers that own nothing: they are good only while the form and its gadgets exist. g[0]
// is G1, and an entry stays null when the form has no such gadget. Tests assert the entries they
// need, since a form that could not be made leaves them all null.
struct Shown {
  IWForm* form = nullptr;
  IWObjectBox* box = nullptr;
  IButtonGadget* g[4] = {};
};

// Makes the form, gives every gadget the glyph bitmap, places the box and shows the form.
Shown ShowBoxForm(const std::string& name, const std::string& boxCode = "", const std::string& extra = "",
                  const std::string& formTypes = "") {
  Shown s;
  s.form = MakeForm(name, BoxBody(name, boxCode, extra, formTypes));
  if (!s.form) return s;
  s.box = Embedded<IWObjectBox>(s.form, "Box1");
  if (!s.box) return s;
  // One bitmap object serves all the gadgets, so new pixels given to it concern each of them, not
  // just the one it was reached through.
  std::string glyph;
  SolidBitmap(kRed, &glyph);
  for (int i = 0; i < 4; ++i) {
    std::string g = "G" + std::to_string(i + 1);
    InterObjRep* o = s.box->storeObj()->findEmbed(g.c_str());
    // G4 is missing from most forms made here; its entry then stays null and no glyph is set.
    if (!o) continue;
    s.g[i] = IButtonGadget::Native(o);
    RunBasic("  Set " + name + ".Box1." + g + ".bitmap = " + glyph);
  }
  // The box covers 120 to 3120 across in the form's scale. A control meant to lie beside it has to
  // start beyond that.
  s.box->imMove(120, 120, 3000, 1500);
  s.form->imShow();
  // Lets the window messages run, so that the box is laid out and painted before a test asks for
  // bounds or pixels.
  Pump(100);
  return s;
}

// The screen point of a gadget's centre (plus an offset).
POINT ScreenPoint(IWObjectBox* box, IButtonGadget* g, int dx = -1, int dy = -1) {
  // The bounds are in the box window's client coordinates and are read anew on each call, so a
  // point taken before a layout change may no longer hit the gadget. A negative offset picks the
  // centre of its axis, separately for x and y: bounds from 10 to 50 give 30 by default and 13 for
  // dx = 3.
  TRect b = g->GetBounds();
  POINT p = {dx < 0 ? (b.left + b.right) / 2 : b.left + dx, dy < 0 ? (b.top + b.bottom) / 2 : b.top + dy};
  ClientToScreen(box->HWindow, &p);
  return p;
}

// Drives the real pointer instead of sending messages to the window. The pumping between the steps
// lets the move arrive before the press, and the press handlers run before the release. It takes a
// point rather than a gadget, so nothing here touches a gadget that its own handler has destroyed.
void RealClick(POINT p) {
  testkit::MouseTo(p.x, p.y);
  Pump(30);
  testkit::LeftButton(true);
  Pump(30);
  testkit::LeftButton(false);
  Pump(120);
}

COLORREF ScreenPixel(POINT p) {
  // The device context of the whole screen: the pixel is what is really visible there, so a window
  // lying over the box would be read instead.
  HDC dc = GetDC(nullptr);
  COLORREF c = GetPixel(dc, p.x, p.y);
  ReleaseDC(nullptr, dc);
  return c;
}

TEST(ObjectBox, IsPublishedWithItsSignature) {
  TestApp();
  InterObjRep* box = ObjectStore::find("ObjectBox");
  InterObjRep* gadget = ObjectStore::find("ButtonGadget");
  ASSERT_NE(nullptr, box);
  ASSERT_NE(nullptr, gadget);
  EXPECT_STREQ("Orvanel.ObjectBox", box->progId());
  EXPECT_STREQ("Orvanel.ButtonGadget", gadget->progId());
  // A box inherits from Window, whereas a gadget has no parent type.
  EXPECT_EQ(ObjectStore::find("Window"), box->parent());
  EXPECT_EQ(nullptr, gadget->parent());
  for (const char* e : {"Load", "Resize", "Activate", "GotFocus", "LostFocus", "KeyDown", "KeyUp", "KeyPress"})
    EXPECT_NE(nullptr, box->findEventDef(e)) << e;
  for (const char* e : {"Enable", "Click", "DblClick", "MouseDown", "MouseUp", "MouseMove", "DragAndDrop", "DragStart"})
    EXPECT_NE(nullptr, gadget->findEventDef(e)) << e;
  for (const char* p : {"AutoEnabler", "NumColumns", "NumRows", "NumItems", "TileDirection", "LayoutStyle",
                        "MarginLeft", "MarginRight", "MarginTop", "MarginBottom"})
    EXPECT_NE(nullptr, box->findField(p)) << p;
  for (const char* e : {"TileDirection", "LayoutStyle", "ButtonGadgetState", "ButtonGadgetType", "ButtonGadgetStyle"})
    EXPECT_NE(nullptr, EnumRep::find(e)) << e;
}

TEST(ObjectBox, ARealClickRunsGadgetFormAndActivateInOrder) {
  Shown s = ShowBoxForm("ObOrder");
  ASSERT_TRUE(s.box && s.g[1]);
  RunBasic("  ObOrder.EnableValue = -1");  // G3's Enable handler lets it be pressed
  ASSERT_NE(nullptr, s.box->HWindow);
  // The parent is the form's client window, not the form's outer window.
  EXPECT_EQ(s.form->Client()->HWindow, GetParent(s.box->HWindow));
  EXPECT_EQ(3, s.box->pdGetNumItems());
  EXPECT_NE(std::string::npos, Log(s.form).find("boxload,")) << Log(s.form);  // made as a child window
  // Drops what was logged while the form was loading, so that the searches below see the click
  // alone.
  ClearLog(s.form);
  RealClick(ScreenPoint(s.box, s.g[1]));
  // The three words are searched as one piece, so the test fails if their order changes or if
  // another handler logs between them. The "down" entry of the press comes earlier and does not
  // disturb the match.
  EXPECT_NE(std::string::npos, LogWithoutActivation(s.form).find("gadget,form,activate G2,"))
      << LogWithoutActivation(s.form);
  // The form's handler ran once: the gadget's own lookup stops short of the form.
  ClearLog(s.form);
  RealClick(ScreenPoint(s.box, s.g[0]));
  EXPECT_NE(std::string::npos, LogWithoutActivation(s.form).find("g1,activate G1,")) << LogWithoutActivation(s.form);
  EXPECT_EQ(std::string::npos, LogWithoutActivation(s.form).find("g1,g1,"));
  // An Exclusive gadget is Down after its press and raises Click.
  ClearLog(s.form);
  // G3 has an Enable handler, so this press also depends on EnableValue having been set to -1
  // above.
  s.g[2]->pdSetButtonType(IButtonGadget::Exclusive);
  RealClick(ScreenPoint(s.box, s.g[2]));
  EXPECT_EQ(IButtonGadget::Down, s.g[2]->pdGetState());
  EXPECT_NE(std::string::npos, LogWithoutActivation(s.form).find("g3,activate G3,")) << LogWithoutActivation(s.form);
  s.form->imUnload();
}

TEST(ObjectBox, GlyphsComeFromTheBitmapAndChangeOnRefresh) {
  Shown s = ShowBoxForm("ObGlyph");
  ASSERT_TRUE(s.box && s.g[1] && s.g[2]);
  POINT centre = ScreenPoint(s.box, s.g[1]);
  EXPECT_EQ(kRed, ScreenPixel(centre));
  // Without a Bitmap: the empty face.
  RunBasic("  Set ObGlyph.Box1.G3.bitmap = Nothing\n  ObGlyph.Box1.G3.Refresh");
  Pump(100);
  EXPECT_NE(kRed, ScreenPixel(ScreenPoint(s.box, s.g[2])));
  // A changed Bitmap shows only after Refresh.
  Value* v = s.g[1]->storeObj()->evalIMember("bitmap", nullptr);
  // The object is taken into o before the value is released, and o then holds the bitmap for the
  // rest of the test.
  InterObj o;
  v->get(o);
  v->unref();
  IWBitmap* b = IWBitmap::Native(o.get());
  ASSERT_NE(nullptr, b);
  // Replaces the pixels inside the same bitmap object. The gadget's "bitmap" member still refers
  // to that object, so no new Set is involved.
  bitmapkit::Give(b, bitmapkit::MakeDib(16, 16, [](int, int) { return kBlue; }));
  // Forces a full repaint without a Refresh. The pixel must stay red, which shows that painting
  // alone does not pick up the new pixels.
  InvalidateRect(s.box->HWindow, nullptr, TRUE);
  Pump(100);
  EXPECT_EQ(kRed, ScreenPixel(centre));
  RunBasic("  ObGlyph.Box1.G2.Refresh");
  Pump(100);
  EXPECT_EQ(kBlue, ScreenPixel(ScreenPoint(s.box, s.g[1])));
  s.form->imUnload();
}

TEST(ObjectBox, EnabledAndTheEnableHandlers) {
  Shown s = ShowBoxForm("ObEnable");
  ASSERT_TRUE(s.box && s.g[0] && s.g[2]);
  // Being nonzero is not enough to enable: -1 and True read back as -1, while 1 and 2 read back as
  // 0.
  struct Case {
    const char* value;
    long reads;
  } cases[] = {{"1", 0}, {"-1", -1}, {"0", 0}, {"True", -1}, {"2", 0}};
  for (const Case& c : cases) {
    RunBasic(std::string("  ObEnable.Box1.G1.Enabled = ") + c.value);
    EXPECT_EQ(c.reads, s.g[0]->pdGetEnabled()) << c.value;
  }
  // A Boolean: its text is the entry's.
  Field* enabled = ObjectStore::find("ButtonGadget")->findField("Enabled");
  ASSERT_NE(nullptr, enabled);
  EXPECT_EQ(EnumRep::Boolean(), enabled->enumeration());
  for (const char* value : {"True", "False"}) {
    RunBasic(std::string("  ObEnable.Box1.G1.Enabled = ") + value);
    RWCString line;
    // The text form carries the leading dot and the field's name, as in ".Enabled = True", and the
    // value is written as a word rather than as -1 or 0.
    ASSERT_TRUE(enabled->textValue(*s.g[0]->storeObj(), line));
    EXPECT_EQ(std::string(".Enabled = ") + value, std::string(line.data())) << value;
  }
  RunBasic("  ObEnable.Box1.G1.Enabled = True");
  // Without AutoEnabler nothing is asked: a disabled gadget stays disabled.
  RunBasic("  ObEnable.Box1.AutoEnabler = False\n  ObEnable.Box1.G1.Enabled = 0\n  ObEnable.Asked = 0");
  ClearLog(s.form);
  RealClick(ScreenPoint(s.box, s.g[0]));
  // Asked was set to 0 just before the click and both counting handlers add to it, so 0 means that
  // neither was called.
  EXPECT_EQ(0, LongOf(s.form->storeObj()->evalIMember("Asked", nullptr)));
  EXPECT_EQ(std::string::npos, Log(s.form).find("g1,"));
  // With it, the handler is asked before the press reaches the gadget: one that returns
  // nothing enables, and the press clicks.
  RunBasic("  ObEnable.Box1.AutoEnabler = True");
  RealClick(ScreenPoint(s.box, s.g[0]));
  EXPECT_EQ(-1, s.g[0]->pdGetEnabled());
  EXPECT_NE(std::string::npos, Log(s.form).find("g1,")) << Log(s.form);
  // One that returns 0 disables before the press: no click.
  ClearLog(s.form);
  RunBasic("  ObEnable.EnableValue = 0");
  RealClick(ScreenPoint(s.box, s.g[2]));
  EXPECT_EQ(0, s.g[2]->pdGetEnabled());
  EXPECT_EQ(std::string::npos, Log(s.form).find("g3,")) << Log(s.form);
  RunBasic("  ObEnable.EnableValue = -1");
  // G3 was disabled by the previous answer, yet its handler is asked again on this press and the
  // new answer enables it. An answer of 0 therefore does not last once AutoEnabler is on.
  RealClick(ScreenPoint(s.box, s.g[2]));
  EXPECT_EQ(-1, s.g[2]->pdGetEnabled());
  EXPECT_NE(std::string::npos, Log(s.form).find("g3,")) << Log(s.form);
  s.form->imUnload();
}

// Stands in for the message box: each call is stored as "caption|text" and answered with IDOK at
// once, so no modal window blocks the test. The list is a static because the hook is a plain
// function that can carry no state. It is shared between tests, so each clears it before
// installing the hook.
struct Boxes {
  static std::vector<std::string>& seen() {
    static std::vector<std::string> v;
    return v;
  }
  static int Record(const char* text, const char* caption, unsigned) {
    seen().push_back(std::string(caption) + "|" + text);
    return IDOK;
  }
};

TEST(ObjectBox, AFailingEnableHandlerTurnsAutoEnablerOffWithOneBox) {
  Shown s = ShowBoxForm("ObFail", "", "  Function G2_Enable() As Integer\n    Error 5\n  End Function\n");
  ASSERT_TRUE(s.box && s.g[1]);
  Boxes::seen().clear();
  // The earlier hook is kept and put back after the call, so that later tests do not go on
  // recording.
  auto previous = StoreApplication::SetMessageBoxHook(&Boxes::Record);
  bool caught = false;
  try {
    // Called directly, not through a click, so that the exception arrives here instead of in the
    // message loop.
    s.g[1]->CommandEnable();
  } catch (StoreException& e) {
    caught = true;
    EXPECT_NE(0, e.userHandled(-1));  // the loop's error box skips it
  }
  StoreApplication::SetMessageBoxHook(previous);
  EXPECT_TRUE(caught);
  EXPECT_EQ(0, s.box->pdGetAutoEnabler());
  ASSERT_EQ(1u, Boxes::seen().size());
  EXPECT_EQ(
      "Error during Enable event|An exception occurred during Enable event of Gadget: G2\n\n'AutoEnabler' is "
      "being turned off on ObjectBox: Box1",
      Boxes::seen()[0]);
  // Switched off, nothing more is asked.
  s.g[1]->CommandEnable();
  s.form->imUnload();
}

// ---- handlers that destroy what was pressed ----

// What the native hook (oviui1_idlehook's EnableCalled, which the handlers below call
// with their gadget's number) does when the handler of gadget `at` calls it.
enum class Deed { kNothing, kDestroyGadget, kUnloadAndDestroyForm, kThrowProgramError, kThrowOutOfMemory };
// Carries a test's instructions to the hook function, which receives nothing but a number. The
// member "at" counts gadgets from 1, as the Basic handlers do. The form is held by name and looked
// up when needed. Tests assign a fresh HookState before each case, so nothing is left from the
// last one.
struct HookState {
  Deed deed = Deed::kNothing;
  long at = 0;
  IButtonGadget* gadget = nullptr;
  std::string form;
  int calls = 0;
};
HookState& Hooked() {
  static HookState h;
  return h;
}

// Runs in the middle of a Basic handler, so whatever it destroys still has that handler, and the
// code that raised it, on the call stack.
void __stdcall OnHandler(long n) {
  HookState& h = Hooked();
  ++h.calls;
  // Both hooked handlers come here, and with AutoEnabler on G2's Enable may be asked while another
  // gadget is being pressed. Only the number the test chose acts.
  if (n != h.at) return;
  // The deed is copied and cleared before it is carried out, so it happens once even if the
  // handler is called again, also from within the unloading. The test later reads kNothing as
  // proof that the handler ran.
  Deed deed = h.deed;
  h.deed = Deed::kNothing;
  if (deed == Deed::kDestroyGadget) {
    h.gadget->storeObj()->Destroy();
  } else if (deed == Deed::kThrowProgramError) {
    throw std::logic_error("a program error in a native member");
  } else if (deed == Deed::kThrowOutOfMemory) {
    throw std::bad_alloc();
  } else if (deed == Deed::kUnloadAndDestroyForm) {
    // The unloading comes first and the object is used again after it: imUnload ends the form's
    // window, while Destroy does away with the stored object itself.
    InterObjRep* f = ObjectStore::find(h.form.c_str());
    IWForm::Native(f)->imUnload();
    f->Destroy();
  }
}

// The library handle is static, so the library is loaded once and stays for the rest of the run.
// The Declare line in the handlers names the same library, so the function set here is the one
// their calls reach. A failed ASSERT leaves this function but not the test that called it.
void InstallHook() {
  static HMODULE hook = LoadLibraryA("oviui1_idlehook.dll");
  ASSERT_NE(nullptr, hook);
  auto set = reinterpret_cast<void(__stdcall*)(void(__stdcall*)(long))>(GetProcAddress(hook, "SetEnableHook"));
  ASSERT_NE(nullptr, set);
  set(&OnHandler);
}

// G2's "Enable" and G1's "MouseDown" call the hook.
const char kHookedHandlers[] =
    "    Declare Sub EnableCalled Lib \"oviui1_idlehook\" (ByVal n As Long)\n"
    "    Function G2_Enable() As Integer\n      EnableCalled 2\n      G2_Enable = -1\n    End Function\n"
    "    Sub G1_MouseDown(button As Integer, shift As Integer, x As Single, y As Single)\n"
    "      EnableCalled 1\n    End Sub\n";

// Each case presses one gadget whose handler removes either that gadget or the whole form while
// the press is still being processed. After a lost gadget the box must go on working; after a lost
// form nothing of it may remain in the store.
TEST(ObjectBox, APressWhoseHandlerDestroysTheGadgetOrTheFormEndsCleanly) {
  InstallHook();
  struct Case {
    const char* what;
    int gadget;  // pressed, and whose handler acts
    Deed deed;
  } cases[] = {
      {"Enable destroys its gadget", 2, Deed::kDestroyGadget},
      {"MouseDown destroys its gadget", 1, Deed::kDestroyGadget},
      {"Enable unloads and destroys the form", 2, Deed::kUnloadAndDestroyForm},
      {"MouseDown unloads and destroys the form", 1, Deed::kUnloadAndDestroyForm},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Names run from ObGone1 to ObGone4, so no case can find a form left by another.
    const std::string name = "ObGone" + std::to_string(++n);
    Shown s = ShowBoxForm(name, kHookedHandlers);
    ASSERT_TRUE(s.box && s.g[0] && s.g[1] && s.g[2]);
    RunBasic("  " + name + ".Box1.AutoEnabler = True\n  " + name + ".EnableValue = -1");
    // The point and the gadget count are both taken before the press, since the gadget may not be
    // asked for anything afterwards.
    POINT at = ScreenPoint(s.box, s.g[c.gadget - 1]);
    const size_t gadgets = IButtonGadget::LiveGadgets().size();
    ClearLog(s.form);
    HookState& h = Hooked();
    h = HookState();
    h.deed = c.deed;
    h.at = c.gadget;
    // The case counts gadgets from 1 and the array from 0, so gadget 2 is g[1].
    h.gadget = s.g[c.gadget - 1];
    h.form = name;
    RealClick(at);
    EXPECT_EQ(Deed::kNothing, h.deed) << "the handler ran";
    if (c.deed == Deed::kDestroyGadget) {
      EXPECT_EQ(gadgets - 1, IButtonGadget::LiveGadgets().size());
      const std::string log = Log(s.form);
      // The press ended with the gadget's destruction, so its Click must not follow. G1 would have
      // logged "g1," from the form and G2 "gadget," from the box.
      EXPECT_EQ(std::string::npos, log.find(c.gadget == 1 ? "g1," : "gadget,")) << log;
      // The box goes on: another gadget (where it lies now) clicks.
      RealClick(ScreenPoint(s.box, s.g[2]));
      EXPECT_NE(std::string::npos, Log(s.form).find("g3,")) << Log(s.form);
      s.form->imUnload();
    } else {
      // From here the pointers in s lead to destroyed objects. The form is looked up by name, and
      // g[3] is only compared with null, never followed.
      EXPECT_EQ(nullptr, ObjectStore::find(name.c_str()));
      EXPECT_EQ(gadgets - (s.g[3] ? 4 : 3), IButtonGadget::LiveGadgets().size());
    }
    // Lets messages still waiting for the closed windows run within this case, so that a failure
    // they cause is reported under its name.
    Pump(50);
  }
}

// Whatever an "Enable" handler fails with (a Basic error, a program error or memory
// running out in a native member it calls): AutoEnabler off, one box, the failure goes on.
TEST(ObjectBox, EveryEnableFailureTurnsAutoEnablerOffWithOneBoxAndGoesOn) {
  InstallHook();
  struct Case {
    const char* what;
    Deed deed;
  } cases[] = {
      {"a Basic error", Deed::kNothing},
      {"a program error", Deed::kThrowProgramError},
      {"out of memory in a native member", Deed::kThrowOutOfMemory},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "ObFails" + std::to_string(++n);
    // Here kNothing stands for the Basic error, which the handler raises itself with "Error 5".
    // The other two deeds are thrown by the hook, so their forms need the hooked handlers.
    Shown s = c.deed == Deed::kNothing
                  ? ShowBoxForm(name, "", "  Function G2_Enable() As Integer\n    Error 5\n  End Function\n")
                  : ShowBoxForm(name, kHookedHandlers);
    ASSERT_TRUE(s.box && s.g[1]);
    RunBasic("  " + name + ".Box1.AutoEnabler = True");
    HookState& h = Hooked();
    h = HookState();
    h.deed = c.deed;
    // G2's Enable passes 2 to the hook, and it is G2 that is asked below.
    h.at = 2;
    Boxes::seen().clear();
    auto previous = StoreApplication::SetMessageBoxHook(&Boxes::Record);
    bool thrown = false;
    try {
      s.g[1]->CommandEnable();
    } catch (...) {
      thrown = true;
    }
    StoreApplication::SetMessageBoxHook(previous);
    EXPECT_TRUE(thrown);
    EXPECT_EQ(0, s.box->pdGetAutoEnabler());
    ASSERT_EQ(1u, Boxes::seen().size());
    EXPECT_EQ(0u, Boxes::seen()[0].find("Error during Enable event|")) << Boxes::seen()[0];
    s.form->imUnload();
  }
}

// Counts matches that do not overlap, going on behind each one found: "lost,lost," holds "lost,"
// twice. The part must not be empty, because the search would then find the same place for ever.
int CountOf(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// "LostFocus" of the box: once, when a real click moves the focus from it to a button.
TEST(ObjectBox, LostFocusWhenAClickMovesTheFocusAway) {
  // The button is passed as a form type, since types have to stand before the procedures, while
  // the LostFocus handler can go to the end.
  Shown s = ShowBoxForm("ObFocus", "", "  Sub Box1_LostFocus()\n    Events = Events & \"lost,\"\n  End Sub\n",
                        "  Type Other From Button\n  End Type\n");
  ASSERT_TRUE(s.box && s.g[0]);
  IWButton* other = Embedded<IWButton>(s.form, "Other");
  ASSERT_NE(nullptr, other);
  // The box ends at 120 + 3000 = 3120, so a button starting at 3300 lies clear of it and the click
  // cannot land on the box.
  RunBasic("  ObFocus.Other.Move 3300, 120, 1200, 500");
  Pump(50);
  RealClick(ScreenPoint(s.box, s.g[0]));
  // Sets the focus explicitly, so that the test does not depend on whether the click on the gadget
  // gave it to the box. The assertion below makes sure of the starting point.
  SetFocus(s.box->HWindow);
  Pump(50);
  ASSERT_EQ(s.box->HWindow, GetFocus());
  // Earlier focus changes may have logged "lost," already, and the count below must see just the
  // one the click causes.
  ClearLog(s.form);
  RECT r;
  GetWindowRect(other->HWindow, &r);
  RealClick(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  // On a busy machine the click's focus change can come after the click's own pumping.
  for (int i = 0; i < 100 && GetFocus() == s.box->HWindow; ++i) Pump(50);
  EXPECT_NE(s.box->HWindow, GetFocus());
  const std::string log = Log(s.form);
  EXPECT_EQ(1, CountOf(log, "lost,")) << log;
  s.form->imUnload();
}

TEST(ObjectBox, HintTextAndTheExtensionEvent) {
  Shown s = ShowBoxForm("ObHint");
  ASSERT_TRUE(s.box && s.g[0] && s.g[1]);
  int owned = 0;
  const char* text = s.g[1]->getHintText(owned);
  ASSERT_NE(nullptr, text);
  EXPECT_STREQ("Second gadget", text);
  // A 1 means that the caller has to hand the text back through ReleaseHintText, so the text is
  // compared before that call. Without a handler the answer is null, the flag stays 0 and there is
  // nothing to release.
  EXPECT_EQ(1, owned);
  s.g[1]->ReleaseHintText(text);
  owned = 0;
  EXPECT_EQ(nullptr, s.g[0]->getHintText(owned));
  EXPECT_EQ(0, owned);
  RWCString list;
  s.g[0]->storeObj()->getExtEventList(list);
  EXPECT_STREQ("HintText\n", list.data());
  RWCString proto;
  int type = 0;
  EXPECT_EQ(1, s.g[0]->storeObj()->getExtEventProto("HintText", proto, type));
  EXPECT_STREQ("()", proto.data());
  EXPECT_EQ(6, type);
  // Click is an ordinary event of the gadget, so it is not answered as an extension event.
  EXPECT_EQ(0, s.g[0]->storeObj()->getExtEventProto("Click", proto, type));
  // The mouse resting on the gadget shows the handler's text; on a gadget without a
  // handler nothing shows.
  POINT p = ScreenPoint(s.box, s.g[1]);
  testkit::MouseTo(p.x, p.y);
  // The hint comes up after the pointer has rested for a while, so this waits for it, up to 4000
  // milliseconds, instead of pumping for a fixed time.
  testkit::PumpUntil([&] { return s.box->HintShown(); }, 4000);
  EXPECT_TRUE(s.box->HintShown());
  p = ScreenPoint(s.box, s.g[0]);
  testkit::MouseTo(p.x, p.y);
  Pump(300);
  EXPECT_FALSE(s.box->HintShown());
  InterObjRep* where = nullptr;
  EXPECT_EQ(1, s.g[1]->extFindEventHandler("HintText", where));
  // The object reported is the one that has the handler, here the form, and not the gadget that
  // was asked.
  EXPECT_EQ(s.form->storeObj(), where);
  EXPECT_EQ(0, s.g[0]->extFindEventHandler("HintText", where));
  s.form->imUnload();
}

TEST(ObjectBox, PositionsFindAtAndMoves) {
  Shown s = ShowBoxForm("ObPos", "", std::string("' four\n"));
  ASSERT_TRUE(s.box && s.g[3]);
  ASSERT_EQ(4, s.box->pdGetNumItems());
  // Positions count from 1, so with four gadgets 0 and 5 are the nearest values outside. The error
  // must carry the permitted range along with the refused value.
  for (short bad : {(short)0, (short)5}) {
    try {
      s.box->imAt(bad);
      ADD_FAILURE() << "At(" << bad << ")";
    } catch (const RangeError& e) {
      EXPECT_EQ(1, e.low());
      EXPECT_EQ(4, e.high());
      EXPECT_EQ(bad, e.value());
    }
  }
  EXPECT_EQ(s.g[2]->storeObj(), s.box->imAt(3));
  auto order = [&] {
    std::string o;
    for (short p = 1; p <= s.box->pdGetNumItems(); ++p) o += ValString(IButtonGadget::Native(s.box->imAt(p))->pdGetName()).str() + " ";
    return o;
  };
  // Each case starts from the order the previous one left. From G1 G2 G3 G4, moving G1 to 3 gives
  // G2 G3 G1 G4: the target is the gadget's position after the move. G2 to 1 changes nothing as it
  // is already first, G1 to 1 restores the start, and G4 to 2 gives G1 G4 G2 G3.
  struct Case {
    int gadget;
    short to;
    const char* after;
  } cases[] = {{0, 3, "G2 G3 G1 G4 "}, {1, 1, "G2 G3 G1 G4 "}, {0, 1, "G1 G2 G3 G4 "}, {3, 2, "G1 G4 G2 G3 "}};
  for (const Case& c : cases) {
    InterObj o(s.g[c.gadget]->storeObj());
    s.box->moveGadget(o, c.to);
    EXPECT_EQ(c.after, order()) << c.gadget << " to " << c.to;
  }
  // The same move through the gadget's Position property, which also brings back the order that
  // the checks below rely on.
  RunBasic("  ObPos.Box1.G4.Position = 4");
  EXPECT_EQ("G1 G2 G3 G4 ", order());
  EXPECT_EQ(2, s.g[1]->pdGetPosition());
  EXPECT_EQ(s.box->storeObj(), s.g[1]->pdGetParent());
  EXPECT_EQ(s.g[1]->GetBounds().left, s.g[1]->pdGetLeft());
  EXPECT_EQ(s.g[1]->GetBounds().top, s.g[1]->pdGetTop());
  // Find: a gadget's position; a Font answers 0.
  InterObj font(bitmapkit::NewObject("Font", "NotAGadget"));
  EXPECT_EQ(0, s.box->imFind(&font));
  InterObj g3(s.g[2]->storeObj());
  EXPECT_EQ(3, s.box->imFind(&g3));
  // An object that is no gadget is turned down with 0 rather than with an exception.
  EXPECT_EQ(0, s.box->moveGadget(font, 1));
  // AtPoint: at a gadget, and in the margin between none.
  TRect b = s.g[1]->GetBounds();
  // The bounds are in pixels and AtPoint takes twips, hence the factor 15. Two pixels inside the
  // corner is enough to hit the gadget.
  EXPECT_EQ(s.g[1]->storeObj(), s.box->imAtPoint((float)((b.left + 2) * 15), (float)((b.top + 2) * 15)));
  EXPECT_EQ(nullptr, s.box->imAtPoint(0, 0));
  // Margins: signed 8 bits, others refused naming the property.
  RunBasic("  ObPos.Box1.MarginLeft = -128\n  ObPos.Box1.MarginTop = 127");
  EXPECT_EQ(-128, s.box->pdGetMarginLeft());
  EXPECT_EQ(127, s.box->pdGetMarginTop());
  try {
    s.box->pdSetMarginRight(200);
    ADD_FAILURE() << "MarginRight 200";
  } catch (const StoreException& e) {
    EXPECT_NE(std::string::npos, std::string(e.what()).find("MarginRight")) << e.what();
  }
  // The refused value has left the margin as it was.
  EXPECT_EQ(2, s.box->pdGetMarginRight());
  s.form->imUnload();
}

TEST(ObjectBox, LayoutByGadgetRectangles) {
  Shown s = ShowBoxForm("ObLayout");
  ASSERT_TRUE(s.box && s.g[2]);
  RECT before;
  GetWindowRect(s.box->HWindow, &before);
  // Both lambdas ask for the bounds on every call, so the same expression shows the new layout
  // after each change.
  auto top = [&](int i) { return s.g[i]->GetBounds().top; };
  auto left = [&](int i) { return s.g[i]->GetBounds().left; };
  // Two columns: G3 on the second row.
  EXPECT_EQ(top(0), top(1));
  EXPECT_LT(left(0), left(1));
  EXPECT_LT(top(0), top(2));
  // NumColumns alone moves nothing until ForceLayout.
  RunBasic("  ObLayout.Box1.NumColumns = 3");
  EXPECT_LT(top(0), top(2));
  RunBasic("  ObLayout.Box1.ForceLayout False");
  EXPECT_EQ(top(0), top(2));
  EXPECT_LT(left(1), left(2));
  // Vertical: one column of three.
  RunBasic("  ObLayout.Box1.NumColumns = 2\n  ObLayout.Box1.TileDirection = 1\n  ObLayout.Box1.NumRows = 3\n"
           "  ObLayout.Box1.ForceLayout False");
  EXPECT_EQ(left(0), left(2));
  EXPECT_LT(top(0), top(1));
  EXPECT_LT(top(1), top(2));
  // A bar: one line.
  RunBasic("  ObLayout.Box1.TileDirection = 0\n  ObLayout.Box1.LayoutStyle = 1");
  // No ForceLayout was run here: unlike NumColumns, these two properties lay the gadgets out as
  // soon as they are set.
  EXPECT_EQ(top(0), top(2));
  EXPECT_LT(left(1), left(2));
  RECT after;
  GetWindowRect(s.box->HWindow, &after);
  EXPECT_EQ(before.right - before.left, after.right - after.left);  // an embedded box keeps its size
  EXPECT_EQ(before.bottom - before.top, after.bottom - after.top);
  s.form->imUnload();
}

TEST(ObjectBox, GadgetMouseEventsFocusClicksAndDrops) {
  Shown s = ShowBoxForm("ObMouse");
  ASSERT_TRUE(s.box && s.g[1]);
  ClearLog(s.form);
  // Presses 3 pixels right of and 4 below the gadget's corner. At 15 twips a pixel the handler
  // logs "down 1 45 60,".
  RealClick(ScreenPoint(s.box, s.g[1], 3, 4));
  // Twips from the gadget's corner: 15 twips a pixel at 96 dpi.
  const int tx = IWScreen::TwipsPerPixelX(), ty = IWScreen::TwipsPerPixelY();
  std::string want = "down 1 " + std::to_string(3 * tx) + " " + std::to_string(4 * ty) + ",";
  EXPECT_NE(std::string::npos, Log(s.form).find(want)) << Log(s.form);
  // A double click right after the focus click raises nothing; the next one does.
  TRect b = s.g[1]->GetBounds();
  LPARAM at = MAKELPARAM(b.left + 2, b.top + 2);
  ClearLog(s.form);
  // SendMessage returns after the window has handled the message, so no pumping is needed. Gaining
  // the focus sets the FocusClick mark, and the first double click uses it up. The second one is
  // identical, so the mark alone explains the different result.
  SendMessageA(s.box->HWindow, WM_SETFOCUS, 0, 0);
  EXPECT_EQ(1, s.box->FocusClick());
  SendMessageA(s.box->HWindow, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
  EXPECT_EQ(std::string::npos, Log(s.form).find("dbl,"));
  SendMessageA(s.box->HWindow, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
  EXPECT_NE(std::string::npos, Log(s.form).find("dbl,")) << Log(s.form);
  // DragAndDrop over a gadget reaches the gadget.
  ClearLog(s.form);
  TPoint p(b.left + 2, b.top + 2);
  long effect = 1;
  // The arguments follow the handler's parameters: source, x, y, state and effect. The effect is
  // passed by address, so its variable has to outlive the call.
  EXPECT_EQ(1, s.box->CallDragDropEvent(p, "DragAndDrop", PO_EventArgs(InterObj(), 1.0f, 2.0f, 3L, &effect)));
  EXPECT_NE(std::string::npos, Log(s.form).find("drop,")) << Log(s.form);
  s.form->imUnload();
}

TEST(ObjectBox, GeometryInTheFormsScaleAndObjectsUnderAScreenPoint) {
  Shown s = ShowBoxForm("ObScale");
  ASSERT_TRUE(s.box && s.g[1]);
  RunBasic("  ObScale.ScaleMode = 3\n  ObScale.Box1.Move 10, 12, 200, 100");  // pixels
  // Left and Top answer in the form's scale, now pixels, while twipsLeft stays in twips: 10 pixels
  // are 150 twips at 15 a pixel.
  EXPECT_EQ(10.0f, s.box->pdGetLeft());
  EXPECT_EQ(12.0f, s.box->pdGetTop());
  EXPECT_EQ(10 * IWScreen::TwipsPerPixelX(), s.box->twipsLeft());
  RECT r;
  GetWindowRect(s.box->HWindow, &r);
  EXPECT_EQ(200, r.right - r.left);
  POINT p = ScreenPoint(s.box, s.g[1]);
  TPoint at(p.x, p.y);
  // Takes a screen point, unlike AtPoint. Over a gadget it answers the gadget, and over the bare
  // margin the box itself.
  EXPECT_EQ(s.g[1]->storeObj(), s.box->GetAsInterObjRep(at));
  POINT corner = {0, 0};
  ClientToScreen(s.box->HWindow, &corner);
  TPoint margin(corner.x, corner.y);
  EXPECT_EQ(s.box->storeObj(), s.box->GetAsInterObjRep(margin));
  s.form->imUnload();
}

TEST(ButtonGadget, NameRenamesTheBoxField) {
  Shown s = ShowBoxForm("ObName");
  ASSERT_TRUE(s.box && s.g[0]);
  RunBasic("  ObName.Box1.G1.Name = \"First\"");
  EXPECT_EQ("First", ValString(s.g[0]->pdGetName()).str());
  // The new name must work both as an embedded object and as a field of the box, and the old field
  // must be gone.
  EXPECT_EQ(s.g[0]->storeObj(), s.box->storeObj()->findEmbed("First"));
  EXPECT_NE(nullptr, s.box->storeObj()->findField("First"));
  EXPECT_EQ(nullptr, s.box->storeObj()->findField("G1"));
  // A gadget made on its own belongs to no box: its name is empty, its position -1 and its parent
  // null.
  Owned<IButtonGadget> loose(new IButtonGadget(nullptr));
  EXPECT_EQ("", ValString(loose->pdGetName()).str());
  EXPECT_EQ(-1, loose->pdGetPosition());
  EXPECT_EQ(nullptr, loose->pdGetParent());
  s.form->imUnload();
}

TEST(ObjectBox, UnloadingAndDestroyingTheFormFreesEveryGadgetOnce) {
  TestApp();
  // Both counts are taken before the module exists and compared again at the end, so the test
  // holds whatever other objects are alive.
  const size_t gadgets = IButtonGadget::LiveGadgets().size();
  const long objects = InterObjRep::LiveObjects();
  unsigned char m = ObjectStore::CreateModule("objectbox_free");
  {
    std::string error;
    testkit::TestDataDir dir("objectbox_free");
    const std::string path = dir.File("f.obo");
    std::ofstream(path, std::ios::binary) << "Type ObFree From Form\n  Type Box1 From ObjectBox\n"
                                             "    Type A From ButtonGadget\n    End Type\n"
                                             "    Type B From ButtonGadget\n    End Type\n  End Type\nEnd Type\n";
    // The open module and the empty reference end with this block, before the module is unloaded
    // and the objects are counted.
    OpenModuleResource open(m);
    InterObj none;
    ASSERT_EQ(1, ParserReadTextObjectFile(path.c_str(), none, 1));
  }
  // The two gadgets exist as soon as the text has been read, before the form is shown.
  EXPECT_EQ(gadgets + 2, IButtonGadget::LiveGadgets().size());
  IWForm* f = IWForm::Native(ObjectStore::find("ObFree"));
  ASSERT_NE(nullptr, f);
  f->imShow();
  Pump(50);
  f->imUnload();
  Pump(50);
  ObjectStore::UnloadModule(m, 1);
  // Called before the counts are read, and after the form and its module have been unloaded; the
  // totals are to be compared only once all three steps are done.
  InterObjRep::DeleteObjects();
  EXPECT_EQ(gadgets, IButtonGadget::LiveGadgets().size());
  EXPECT_EQ(objects, InterObjRep::LiveObjects());
}

}  // namespace

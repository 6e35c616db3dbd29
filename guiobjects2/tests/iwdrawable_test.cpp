// "Drawable", "PictureBox", "Pen" and "Brush" on forms on the X display: the members in
// their order, the defaults and the border read back by pixels, hDC, a Basic drawing
// sequence with Print, the poly counts, the click on release with real mouse input, Cls
// and the repaint with "Paint", SetPen and SetBrush copying, the Pen and Brush values,
// and the window's end giving back its drop target and its object.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "controlkit.h"
#include "guiobjects2/ibrush.h"
#include "guiobjects2/ipen.h"
#include "guiobjects2/iwdrawable.h"
#include "guiobjects2/iwpicturebox.h"
#include "store/field.h"
#include "testkit/inputfeed.h"

namespace {

using namespace controlkit;

// A shown form with a white background and one surface "D" of class cls, 200 by 150
// pixels, with more in the form's body and D's events logged.
using Surface = ShownControl<IWDrawable>;

Surface Shown(const char* stem, const char* cls = "Drawable", std::initializer_list<const char*> events = {},
              const std::string& more = "") {
  return ShowOne<IWDrawable>(stem, cls, "D", kWhite, events, more);
}

// Basic statements, each a member call or assignment on D ("D." stands for it).
void OnD(const Surface& s, const std::string& statements) {
  std::string text = statements;
  for (size_t at = 0; (at = text.find("D.", at)) != std::string::npos; at += s.n.size() + 1)
    if (at == 0 || text[at - 1] == ' ' || text[at - 1] == '\n') text.replace(at, 1, s.n);
  RunBasic(text);
}

std::string ValueOf(const Surface& s, const std::string& member, const char* type = "Long") {
  return RunBasicValue(s.n + "." + member, type);
}

// The members of a signature, in order.
std::vector<std::string> FieldNames(SignatureRep* sig) {
  std::vector<std::string> out;
  for (int i = 0; sig && i < sig->fieldCount(); ++i) out.push_back(sig->field(i)->name());
  return out;
}

std::vector<std::string> EventNames(SignatureRep* sig) {
  std::vector<std::string> out;
  for (int i = 0; sig && i < sig->eventCount(); ++i) out.push_back(sig->eventDef(i)->name());
  return out;
}

TEST(Drawable, IsPublishedWithItsMembersInOrder) {
  Published();
  InterObjRep* drawable = ObjectStore::find("Drawable");
  ASSERT_NE(nullptr, drawable);
  EXPECT_STREQ("Orvanel.Drawable", drawable->progId());
  EXPECT_EQ(ObjectStore::find("Control"), drawable->parent());
  const std::vector<std::string> fields = {
      "SetPen",   "SetBrush", "TextUnload", "BevelInner", "BevelOuter", "BevelWidth", "BorderWidth", "Outlined",
      "hDC",      "CurrentX", "CurrentY",   "DrawColor",  "DrawWidth",  "FillColor",  "DrawMode",    "DrawStyle",
      "FillStyle", "MoveTo",  "LineTo",     "Cls",        "TextOut",    "Rectangle",  "Ellipse",     "RoundRect",
      "Polyline", "Polygon",  "PolyBezier", "AngleArc",   "Arc",        "Chord",      "Pie"};
  const std::vector<std::string> events = {"Paint",     "Click", "DblClick", "GotFocus",
                                           "LostFocus", "KeyDown", "KeyUp",  "KeyPress"};
  EXPECT_EQ(fields, FieldNames(drawable->signature()));
  EXPECT_EQ(events, EventNames(drawable->signature()));
  for (const char* inherited : {"Left", "TabStop", "Visible"})
    EXPECT_NE(nullptr, drawable->findField(inherited)) << inherited;
  // PictureBox: nothing of its own; its base part is the Drawable's, member for member.
  InterObjRep* box = ObjectStore::find("PictureBox");
  ASSERT_NE(nullptr, box);
  EXPECT_STREQ("Orvanel.PictureBox", box->progId());
  EXPECT_EQ(drawable, box->parent());
  EXPECT_EQ(0, box->signature()->fieldCount());
  EXPECT_EQ(0, box->signature()->eventCount());
  SignatureRep* base = box->signature()->getCompBase();
  ASSERT_NE(nullptr, base);
  EXPECT_EQ(fields, FieldNames(base));
  EXPECT_EQ(events, EventNames(base));
  for (const std::string& f : fields) EXPECT_NE(nullptr, box->findField(f.c_str())) << f;
  for (const std::string& e : events) EXPECT_NE(nullptr, box->findEventDef(e.c_str())) << e;
  for (const char* name : {"Pen", "Brush"}) {
    InterObjRep* proto = ObjectStore::find(name);
    ASSERT_NE(nullptr, proto) << name;
    EXPECT_EQ(nullptr, proto->parent()) << name;
    EXPECT_EQ(std::string("Orvanel.") + name, proto->progId());
  }
  EXPECT_EQ((std::vector<std::string>{"Color", "Width", "Style"}),
            FieldNames(ObjectStore::find("Pen")->signature()));
  EXPECT_EQ((std::vector<std::string>{"FillColor", "FillStyle"}),
            FieldNames(ObjectStore::find("Brush")->signature()));
}

TEST(Drawable, ANewOneDrawsBlackSolidOnePixelWithCopyPenAndShowsItsBorder) {
  Surface s = Shown("Fresh");
  ASSERT_NE(nullptr, s.hwnd());
  struct Default {
    const char* member;
    const char* value;
  } defaults[] = {{"DrawColor", "0"}, {"DrawWidth", "1"}, {"DrawStyle", "0"}, {"FillColor", "0"},
                  {"FillStyle", "0"}, {"DrawMode", "13"}, {"BevelInner", "0"}, {"BevelOuter", "0"},
                  {"BevelWidth", "2"}, {"BorderWidth", "0"}, {"Outlined", "0"}};
  for (const Default& d : defaults) EXPECT_EQ(d.value, ValueOf(s, d.member)) << d.member;
  OnD(s, "D.Rectangle " + X(20) + ", " + Y(20) + ", " + X(80) + ", " + Y(60) + "\nD.MoveTo " + X(20) + ", " +
             Y(100) + "\nD.LineTo " + X(120) + ", " + Y(100));
  testkit::Image g = testkit::Capture(s.hwnd());
  EXPECT_EQ(kBlack, g.Pixel(50, 40));   // solid black fill
  EXPECT_EQ(kBlack, g.Pixel(20, 40));   // the pen
  EXPECT_EQ(kWhite, g.Pixel(100, 40));  // the background
  EXPECT_EQ(kBlack, g.Pixel(60, 100));  // one pixel wide
  EXPECT_EQ(kWhite, g.Pixel(60, 99));
  EXPECT_EQ(kWhite, g.Pixel(60, 101));
  // The border: an outline, a raised bevel of 2, a band of 3; the inside erased.
  OnD(s, "D.BevelOuter = \"Raised\"\nD.BorderWidth = 3\nD.Outlined = True");
  AppPump(150);
  testkit::Image b = testkit::Capture(s.hwnd());
  testkit::Screenshot("oviui2_drawable_border.png", s.hwnd());  // an artefact for a look by eye
  const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT) & 0xFFFFFF;
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW) & 0xFFFFFF;
  const COLORREF face = GetSysColor(COLOR_BTNFACE) & 0xFFFFFF;
  EXPECT_EQ(kBlack, b.Pixel(0, 0));
  EXPECT_EQ(kBlack, b.Pixel(199, 75));
  EXPECT_EQ(light, b.Pixel(1, 75));
  EXPECT_EQ(light, b.Pixel(100, 2));
  EXPECT_EQ(shadow, b.Pixel(198, 75));
  EXPECT_EQ(shadow, b.Pixel(100, 147));
  for (int x : {3, 4, 5}) EXPECT_EQ(face, b.Pixel(x, 75)) << x;
  EXPECT_EQ(kWhite, b.Pixel(6, 75));
  EXPECT_EQ(kWhite, b.Pixel(50, 40));  // nothing drawn is kept
  EXPECT_EQ("-1", ValueOf(s, "Outlined"));
  s.form->imUnload();
}

TEST(Drawable, HdcReadsTheKeptDcAndCannotBeSet) {
  Surface s = Shown("Dc");
  ASSERT_NE(nullptr, s.hwnd());
  const long dc = std::stol(ValueOf(s, "hDC"));
  EXPECT_NE(0, dc);
  EXPECT_EQ(s.hwnd(), WindowFromDC((HDC)(LONG_PTR)dc));
  EXPECT_EQ(dc, std::stol(ValueOf(s, "hDC")));  // the same, kept
  BasicOutcome out = BasicRunner::CompileAndRun("Sub S()\n  " + s.n + ".hDC = 5\nEnd Sub\n", "S");
  EXPECT_FALSE(out.ok);
  EXPECT_EQ(dc, std::stol(ValueOf(s, "hDC")));
  // Class style CS_OWNDC, class name shared by the drawing controls.
  char name[64] = "";
  GetClassNameA(s.hwnd(), name, sizeof name);
  EXPECT_STREQ("OrvanelDrawable", name);
  EXPECT_NE(0u, GetClassLongA(s.hwnd(), GCL_STYLE) & CS_OWNDC);
  s.form->imUnload();
  EXPECT_EQ(nullptr, s.control->GetCachedDC());
  EXPECT_EQ("0", ValueOf(s, "hDC"));  // no window, no DC
}

// Width of the text and average character of D's font, in pixels.
SIZE TextSize(HWND w, IWDrawable* d, const char* text, int* average) {
  HDC dc = GetDC(w);
  HGDIOBJ old = SelectObject(dc, d->GetEffectiveFont() ? (HGDIOBJ)d->GetEffectiveFont() : GetStockObject(SYSTEM_FONT));
  SIZE e = {0, 0};
  GetTextExtentPoint32A(dc, text, (int)strlen(text), &e);
  TEXTMETRICA tm;
  GetTextMetricsA(dc, &tm);
  *average = tm.tmAveCharWidth;
  SelectObject(dc, old);
  ReleaseDC(w, dc);
  return e;
}

TEST(Drawable, ABasicDrawingSequenceLandsInPixelsAndMovesThePosition) {
  Surface s = Shown("Sequence");
  ASSERT_NE(nullptr, s.hwnd());
  OnD(s,
      "Dim px(2) As Single, py(2) As Single\nD.DrawColor = &HFF\nD.FillColor = &HFF0000\n"
      "D.MoveTo " + X(10) + ", " + Y(10) + "\nD.LineTo " + X(190) + ", " + Y(10) +
      "\nD.Rectangle " + X(10) + ", " + Y(20) + ", " + X(60) + ", " + Y(60) +
      "\nD.Ellipse " + X(70) + ", " + Y(20) + ", " + X(120) + ", " + Y(60) +
      "\nD.RoundRect " + X(130) + ", " + Y(20) + ", " + X(180) + ", " + Y(60) + ", " + X(20) + ", " + Y(20) +
      "\npx(0) = " + X(10) + ": py(0) = " + Y(70) + "\npx(1) = " + X(60) +
      ": py(1) = " + Y(70) + "\npx(2) = " + X(60) + ": py(2) = " + Y(100) + "\nD.Polyline px, py, 3" +
      "\nD.MoveTo " + X(115) + ", " + Y(85) + "\nD.AngleArc " + X(100) + ", " + Y(85) + ", " + X(15) +
      ", 0, 360" + "\nD.Pie " + X(130) + ", " + Y(70) + ", " + X(180) + ", " + Y(120) + ", " + X(180) + ", " +
      Y(95) + ", " + X(155) + ", " + Y(70));
  testkit::Image g = testkit::Capture(s.hwnd());
  testkit::Screenshot("oviui2_drawable_sequence.png", s.hwnd());  // an artefact for a look by eye
  struct Spot {
    const char* what;
    int x, y;
    COLORREF colour;
  } spots[] = {
      {"line", 100, 10, kRed},          {"rectangle inside", 35, 40, kBlue}, {"rectangle edge", 10, 40, kRed},
      {"ellipse centre", 95, 40, kBlue}, {"ellipse corner", 71, 21, kWhite}, {"round rect centre", 155, 40, kBlue},
      {"round corner", 131, 21, kWhite}, {"polyline first", 35, 70, kRed},  {"polyline second", 60, 85, kRed},
      {"polyline open", 35, 85, kWhite}, {"arc top", 100, 70, kRed},        {"arc left", 85, 85, kRed},
      {"arc centre", 100, 85, kWhite},   {"pie quarter", 165, 85, kBlue},   {"pie outside", 145, 110, kWhite},
  };
  for (const Spot& p : spots) EXPECT_EQ(p.colour, g.Pixel(p.x, p.y)) << p.what;
  // TextOut at the position, which stays.
  OnD(s, "D.CurrentX = " + X(10) + "\nD.CurrentY = " + Y(110) + "\nD.TextOut \"WW\"");
  EXPECT_EQ(X(10), ValueOf(s, "CurrentX"));
  testkit::Image t = testkit::Capture(s.hwnd());
  int ink = 0;
  for (int y = 110; y < 122; ++y)
    for (int x = 10; x < 24; ++x) ink += t.Pixel(x, y) != kWhite;
  EXPECT_GT(ink, 5);
  // Print: a zone after "ab", Tab to column 20, then the line's end.
  int ave = 0;
  const SIZE ab = TextSize(s.hwnd(), s.control, "ab", &ave);
  ASSERT_GT(ave, 0);
  const float tx = IWScreen::TwipsPerPixelX();
  OnD(s, "D.CurrentX = 0\nD.CurrentY = " + Y(125) + "\nD.Print \"ab\";");
  EXPECT_NEAR(ab.cx * tx, s.control->CurrentX, tx);
  OnD(s, "D.Print \"ab\",");
  EXPECT_NEAR(14 * ave * tx, s.control->CurrentX, tx);
  OnD(s, "D.Print Tab(20); \"c\";");
  int ignored = 0;
  EXPECT_NEAR((19 * ave + TextSize(s.hwnd(), s.control, "c", &ignored).cx) * tx, s.control->CurrentX, tx);
  OnD(s, "D.Print");
  EXPECT_EQ(0.0f, s.control->CurrentX);
  EXPECT_NEAR((125 + ab.cy) * IWScreen::TwipsPerPixelY(), s.control->CurrentY, IWScreen::TwipsPerPixelY());
  s.form->imUnload();
}

TEST(Drawable, PolyCountsAboveTheArraysAreRefusedAndDrawNothing) {
  Surface s = Shown("PolyBad");
  ASSERT_NE(nullptr, s.hwnd());
  OnD(s, "D.FillColor = &HFF0000");
  for (const char* call : {"Polygon x, y, 5", "Polyline x, y, 5", "PolyBezier x, y, 7", "Polygon x, y3, 4"}) {
    SCOPED_TRACE(call);
    BasicOutcome out = BasicRunner::CompileAndRun(
        "Sub S()\n  Dim x(3) As Single, y(3) As Single, y3(2) As Single\n  x(0) = " + X(10) + ": x(1) = " + X(90) +
            ": x(2) = " + X(90) + ": x(3) = " + X(10) + "\n  y(0) = " + Y(10) + ": y(1) = " + Y(10) +
            ": y(2) = " + Y(90) + ": y(3) = " + Y(90) + "\n  " + s.n + "." + call + "\nEnd Sub\n",
        "S");
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(kMsgInvalidArgument, out.errorId) << out.error;
    EXPECT_NE(std::string::npos, out.error.find("count")) << out.error;
  }
  testkit::Image g = testkit::Capture(s.hwnd());
  for (int x : {10, 50, 89}) EXPECT_EQ(kWhite, g.Pixel(x, 50)) << x;
  EXPECT_EQ(kWhite, g.Pixel(50, 10));
  s.form->imUnload();
}

// Real presses: the window system routes them, and the press captures the mouse.
TEST(Drawable, AReleaseOutsideIsNoClickAndOneInsideIsOne) {
  Surface s = Shown("Clicks", "Drawable", {"Click"});
  ASSERT_NE(nullptr, s.hwnd());
  POINT inside = {100, 75}, outside = {260, 75};
  ClientToScreen(s.hwnd(), &inside);
  ClientToScreen(s.hwnd(), &outside);
  ClearLog(s.form);
  testkit::MouseTo(inside.x, inside.y);
  AppPump();
  testkit::LeftButton(true);
  AppPump();
  EXPECT_EQ(s.hwnd(), GetCapture());
  testkit::MouseTo(outside.x, outside.y);
  AppPump();
  testkit::LeftButton(false);
  AppPump();
  EXPECT_EQ("", Events(s.form));
  EXPECT_EQ(nullptr, GetCapture());
  testkit::MouseTo(inside.x, inside.y);
  AppPump();
  testkit::LeftButton(true);
  AppPump();
  testkit::LeftButton(false);
  AppPump();
  EXPECT_EQ("Click,", Events(s.form));
  EXPECT_EQ(nullptr, GetCapture());
  s.form->imUnload();
}

TEST(Drawable, ClsMovesHomeAndTheRepaintErasesWithTheParentsColoursAndRaisesPaint) {
  Surface s = Shown("Cls", "Drawable", {},
                    "  Dim Paints As Integer\n  Sub D_Paint()\n    Paints = Paints + 1\n  End Sub\n");
  ASSERT_NE(nullptr, s.hwnd());
  s.form->pdSetBackColor(0x00FFFF);  // yellow
  AppPump(150);
  OnD(s, "D.FillColor = &HFF0000\nD.Rectangle " + X(10) + ", " + Y(10) + ", " + X(100) + ", " + Y(100));
  EXPECT_EQ(kBlue, testkit::Capture(s.hwnd()).Pixel(50, 50));
  const std::string form = s.form->storeObj()->fullName();
  const int before = std::stoi(RunBasicValue(form + ".Paints", "Integer"));
  OnD(s, "D.Cls");
  EXPECT_EQ(0.0f, s.control->CurrentX);
  EXPECT_EQ(0.0f, s.control->CurrentY);
  AppPump(150);
  EXPECT_EQ(RGB(255, 255, 0), testkit::Capture(s.hwnd()).Pixel(50, 50));
  EXPECT_LT(before, std::stoi(RunBasicValue(form + ".Paints", "Integer")));
  // BackColor of its own wins over the parent's.
  OnD(s, "D.BackColor = &HFF00");
  AppPump(150);
  EXPECT_EQ(RGB(0, 255, 0), testkit::Capture(s.hwnd()).Pixel(50, 50));
  s.form->imUnload();
}

// A Paint handler that draws: the picture is back after each repaint.
TEST(Drawable, PaintRedrawsAfterTheBorderEveryTime) {
  Surface s = Shown("Painted", "PictureBox", {},
                    "  Sub D_Paint()\n    D.FillColor = &HFF\n    D.Rectangle " + X(20) + ", " + Y(20) + ", " +
                        X(60) + ", " + Y(60) + "\n  End Sub\n");
  ASSERT_NE(nullptr, s.hwnd());
  ASSERT_NE(nullptr, dynamic_cast<IWPictureBox*>(s.control));
  for (int round = 0; round < 2; ++round) {
    InvalidateRect(s.hwnd(), nullptr, TRUE);
    UpdateWindow(s.hwnd());
    EXPECT_EQ(kRed, testkit::Capture(s.hwnd()).Pixel(40, 40)) << round;
  }
  s.form->imUnload();
}

TEST(Drawable, SetPenAndSetBrushCopyAndIgnoreOtherObjects) {
  Surface s = Shown("Copies");
  ASSERT_NE(nullptr, s.hwnd());
  // Objects made with New live at module level.
  const std::string objects = "Dim p As New Pen\nDim b As New Brush\nDim o As Object\n";
  auto run = [&](const std::string& body) {
    std::string text = body;
    for (size_t at = 0; (at = text.find("D.", at)) != std::string::npos; at += s.n.size() + 1) text.replace(at, 1, s.n);
    return BasicRunner::CompileAndRun(objects + "Sub S()\n  " + text + "\nEnd Sub\n", "S");
  };
  BasicOutcome copied = run(
      "p.Color = &HFF\n  p.Width = 3\n  p.Style = 2\n  b.FillColor = &HFF00\n  b.FillStyle = 6\n"
      "  D.SetPen p\n  D.SetBrush b\n  p.Color = &HFF0000\n  p.Width = 7\n  b.FillColor = &HFF\n  b.FillStyle = 0");
  ASSERT_TRUE(copied.ok) << copied.error;
  EXPECT_EQ(std::to_string(0xFF), ValueOf(s, "DrawColor"));
  EXPECT_EQ("3", ValueOf(s, "DrawWidth"));
  EXPECT_EQ("2", ValueOf(s, "DrawStyle"));
  EXPECT_EQ(std::to_string(0xFF00), ValueOf(s, "FillColor"));
  EXPECT_EQ("6", ValueOf(s, "FillStyle"));
  // Nothing, or an object of another class, changes nothing and raises nothing.
  for (const char* body : {"D.SetPen b", "D.SetBrush p", "D.SetPen o", "D.SetBrush o", "D.SetPen Nothing",
                           "D.SetBrush Nothing", "Set o = b\n  D.SetPen o", "Set o = p\n  D.SetBrush o",
                           "Set o = D.Parent\n  D.SetPen o"}) {
    SCOPED_TRACE(body);
    BasicOutcome out = run(body);
    EXPECT_TRUE(out.ok) << out.error;
    EXPECT_EQ(std::to_string(0xFF), ValueOf(s, "DrawColor"));
    EXPECT_EQ("3", ValueOf(s, "DrawWidth"));
    EXPECT_EQ(std::to_string(0xFF00), ValueOf(s, "FillColor"));
    EXPECT_EQ("6", ValueOf(s, "FillStyle"));
  }
  // The copied pen draws: three pixels of red.
  OnD(s, "D.DrawStyle = 0\nD.MoveTo " + X(10) + ", " + Y(100) + "\nD.LineTo " + X(150) + ", " + Y(100));
  testkit::Image g = testkit::Capture(s.hwnd());
  int red = 0;
  for (int y = 96; y <= 104; ++y) red += g.Pixel(80, y) == kRed;
  EXPECT_EQ(3, red);
  s.form->imUnload();
}

TEST(PenAndBrush, DefaultsFillStyleMappingAndRoundTrips) {
  Published();
  Owned<IPen> pen(new IPen(nullptr));
  EXPECT_EQ(0xFFFFFF, pen->pdGetColor());
  EXPECT_EQ(1, pen->pdGetWidth());
  EXPECT_EQ(0, pen->pdGetStyle());
  Owned<IBrush> brush(new IBrush(nullptr));
  EXPECT_EQ(0xFFFFFF, brush->pdGetFillColor());
  EXPECT_EQ(0, brush->pdGetFillStyle());
  EXPECT_EQ(0u, brush->Description().getBrushStyle());
  // Each fill style as the brush keeps it and as it reads back.
  struct Fill {
    long style;
    uint32_t kept, hatch;
  } fills[] = {{0, BS_SOLID, 0}, {1, BS_HOLLOW, 0},   {2, BS_HATCHED, 0}, {3, BS_HATCHED, 1},
               {4, BS_HATCHED, 2}, {5, BS_HATCHED, 3}, {6, BS_HATCHED, 4}, {7, BS_HATCHED, 5}};
  for (const Fill& f : fills) {
    SCOPED_TRACE(f.style);
    brush->setDirty(false);
    brush->pdSetFillStyle(f.style);
    EXPECT_EQ(f.kept, brush->Description().getBrushStyle());
    EXPECT_EQ(f.hatch, brush->Description().getBrushHatch());
    EXPECT_EQ(f.style, brush->pdGetFillStyle());
  }
  // Through Basic: the values back.
  BasicOutcome back = BasicRunner::CompileAndRun(
      "Dim p As New Pen\nDim b As New Brush\nFunction F() As String\n  p.Color = &H123456\n  p.Width = 9\n"
      "  p.Style = \"Dash-Dot\"\n  b.FillColor = &H654321\n  b.FillStyle = 5\n"
      "  F = p.Color & \" \" & p.Width & \" \" & p.Style & \" \" & b.FillColor & \" \" & b.FillStyle\n"
      "End Function\n",
      "F");
  EXPECT_TRUE(back.ok) << back.error;
  EXPECT_EQ(std::to_string(0x123456) + " 9 3 " + std::to_string(0x654321) + " 5", back.result);
  // Each accepted change marks the object changed; values out of range are refused with
  // 32712 and change nothing.
  pen->setDirty(false);
  pen->pdSetWidth(4);
  EXPECT_EQ(S_OK, pen->IsDirty());
  pen->pdSetStyle(PS_DOT);
  brush->pdSetFillStyle(3);
  struct Bad {
    const char* statement;
    std::function<void()> native;
  } bad[] = {
      {"p.Width = -1", [&] { pen->pdSetWidth(-1); }},
      {"p.Style = 7", [&] { pen->pdSetStyle(7); }},
      {"b.FillStyle = 8", [&] { brush->pdSetFillStyle(8); }},
      {"b.FillStyle = -1", [&] { brush->pdSetFillStyle(-1); }},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.statement);
    BasicOutcome out = BasicRunner::CompileAndRun(
        "Dim p As New Pen\nDim b As New Brush\nSub S()\n  " + std::string(b.statement) + "\nEnd Sub\n", "S");
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(kMsgInvalidArgument, out.errorId) << out.error;
    pen->setDirty(false);
    brush->setDirty(false);
    EXPECT_THROW(b.native(), StoreException);
    EXPECT_EQ(4, pen->pdGetWidth());
    EXPECT_EQ(PS_DOT, pen->pdGetStyle());
    EXPECT_EQ(3, brush->pdGetFillStyle());
    EXPECT_EQ(S_FALSE, pen->IsDirty());
    EXPECT_EQ(S_FALSE, brush->IsDirty());
  }
}

// The window's end gives back the drop target's registration and lock, and with them the
// counts on the Drawable's object: a new window registers at once.
TEST(Drawable, TheWindowsEndRevokesItsDropTargetAndLetsItsObjectGo) {
  Surface s = Shown("DropEnd");
  ASSERT_NE(nullptr, s.hwnd());
  IWDropTarget* t = s.control->DropTarget();
  ASSERT_NE(nullptr, t);
  EXPECT_TRUE(s.control->IsDropRegistered());
  EXPECT_GT(t->Refs(), 1);
  InterObjRep* obj = s.control->storeObj();
  ASSERT_NE(nullptr, obj);
  OnD(s, "D.LineTo 300, 300");  // the kept DC exists
  ASSERT_NE(nullptr, s.control->GetCachedDC());
  const HWND old = s.hwnd();
  s.form->imUnload();
  EXPECT_FALSE(IsWindow(old));
  EXPECT_EQ(nullptr, s.control->GetCachedDC());
  EXPECT_FALSE(s.control->IsDropRegistered());
  EXPECT_EQ(1, t->Refs());  // only the window's own: no lock, no registration left
  // Shown again: a new window, registered at once.
  s.form->imShow();
  AppPump(100);
  ASSERT_NE(nullptr, s.control->HWindow);
  EXPECT_TRUE(s.control->IsDropRegistered());
  EXPECT_EQ(DRAGDROP_E_ALREADYREGISTERED, RegisterDragDrop(s.control->HWindow, t));
  s.form->imUnload();
  EXPECT_EQ(1, t->Refs());
}

}  // namespace

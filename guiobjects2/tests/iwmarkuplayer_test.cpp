// "MarkupLayer" and the drawing objects on forms on the X display: the classes and their
// members, shapes read back by pixels, Basic classes derived from GdiLine that draw and
// hit-test themselves, Basic fields written in place, the layer's list (added once,
// deleted, cleared, held while Basic lets go, destroyed with the layer), tracking with
// real mouse input, and a module saved and loaded with three listed objects.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "controlkit.h"
#include "guiobjects2/igdiline.h"
#include "guiobjects2/igdiobject.h"
#include "guiobjects2/igdipolyline.h"
#include "guiobjects2/igdishape.h"
#include "guiobjects2/iwmarkuplayer.h"
#include "store/field.h"
#include "testkit/inputfeed.h"

namespace {

using namespace controlkit;

const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kBlue = RGB(0, 0, 255);

std::string Unique(const char* stem) {
  static int n = 0;
  return std::string(stem) + std::to_string(++n);
}

// Pixels as the layer's units (twips: a control has no scale of its own).
std::string X(int px) { return std::to_string((int)(px * IWScreen::TwipsPerPixelX())); }
std::string Y(int px) { return std::to_string((int)(px * IWScreen::TwipsPerPixelY())); }

// Basic classes derived from the drawing objects, read once into the test module. A
// RedBox draws a filled rectangle at its own x1, y1 instead of its line; a LeftHit is hit
// wherever the point lies left of 100 pixels; a FailingHit raises in its Distance.
void DerivedClasses() {
  static bool once = [] {
    Published();
    std::string error;
    bool ok = ReadObjects(
        "Type MkRedBox From GdiLine\n  Dim Draws As Long\n"
        "  Sub Draw(surface As Object)\n    Draws = Draws + 1\n    surface.FillColor = &HFF\n"
        "    surface.DrawColor = &HFF\n    surface.Rectangle " + X(120) + ", " + Y(20) + ", " + X(160) + ", " +
            Y(60) + "\n  End Sub\nEnd Type\n"
        "Type MkLeftHit From GdiLine\n  Dim LastX As Single\n"
        "  Function Distance(surface As Object, ByVal x As Single, ByVal y As Single) As Long\n"
        "    LastX = x\n    If x < " + X(100) + " Then Distance = 0 Else Distance = 5000\n  End Function\nEnd Type\n"
        "Type MkFailingHit From GdiLine\n"
        "  Function Distance(surface As Object, ByVal x As Single, ByVal y As Single) As Long\n"
        "    Distance = 1 / 0\n  End Function\nEnd Type\n",
        &error);
    EXPECT_TRUE(ok) << error;
    return true;
  }();
  (void)once;
}

// A shown form with a white background and a layer "L" of 200 by 150 pixels. Its
// MouseDown tracks an object of the form's TrackClass into Tracked.
struct Layer {
  IWForm* form = nullptr;
  IWMarkupLayer* l = nullptr;
  std::string n;  // the layer's full name, for Basic
  HWND hwnd() const { return l ? l->HWindow : nullptr; }
};

Layer Shown(const char* stem) {
  DerivedClasses();
  Layer s;
  s.form = FormWith(Unique(stem), "MarkupLayer", "L", {},
                    "  Dim Tracked As Object\n  Dim TrackClass As Object\n  Dim Failure As String\n"
                    "  Sub L_MouseDown(button As Integer, shift As Integer, x As Single, y As Single)\n"
                    "    Set Tracked = L.TrackObject(TrackClass, x, y)\n  End Sub\n");
  if (!s.form) return s;
  s.form->pdSetBackColor(0xFFFFFF);
  s.l = Embedded<IWMarkupLayer>(s.form, "L");
  if (!s.l) return s;
  s.l->imMove(150, 150, 200 * IWScreen::TwipsPerPixelX(), 150 * IWScreen::TwipsPerPixelY());
  s.form->imShow();
  SetForegroundWindow(s.form->HWindow);
  AppPump(150);
  s.n = s.form->storeObj()->fullName() + ".L";
  return s;
}

// Runs statements with "L." standing for the layer, module-level declarations first.
BasicOutcome On(const Layer& s, const std::string& statements, const std::string& decls = "") {
  std::string text = statements;
  for (size_t at = 0; (at = text.find("L.", at)) != std::string::npos; at += s.n.size() + 1)
    if (at == 0 || strchr(" \n(", text[at - 1])) text.replace(at, 1, s.n);
  return BasicRunner::CompileAndRun(decls + "Sub S()\n" + text + "\nEnd Sub\n", "S");
}

void OnOk(const Layer& s, const std::string& statements, const std::string& decls = "") {
  BasicOutcome out = On(s, statements, decls);
  EXPECT_TRUE(out.ok) << statements << ": " << out.error;
}

std::string Value(const std::string& expression, const char* type = "Long") { return RunBasicValue(expression, type); }

// Paints the form and its children again (the layer has no background of its own).
void Repaint(const Layer& s) {
  RedrawWindow(s.form->HWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  AppPump(100);
}

testkit::Image Pixels(const Layer& s) { return testkit::Capture(s.hwnd()); }

// "Dim p As New Pen" with a red pen of width 3 set up by "Red".
const char* const kRedPen = "Dim p As New Pen\n";
const char* const kRed3 = "  p.Color = &HFF\n  p.Width = 3\n";

TEST(MarkupLayer, TheClassesArePublishedWithTheirMembers) {
  Published();
  InterObjRep* root = ObjectStore::find("GdiObject");
  ASSERT_NE(nullptr, root);
  EXPECT_EQ(nullptr, root->parent());
  EXPECT_STREQ("Orvanel.GdiObject", root->progId());
  EXPECT_EQ(0, root->signature()->fieldCount());
  struct Class {
    const char* name;
    std::vector<std::string> fields;
  } classes[] = {{"GdiLine", {"x1", "y1", "x2", "y2", "SetPen"}},
                 {"GdiPolyline", {"SetPen"}},
                 {"GdiShape", {"x1", "y1", "x2", "y2", "Shape", "SetPen", "SetBrush"}}};
  for (const Class& c : classes) {
    InterObjRep* proto = ObjectStore::find(c.name);
    ASSERT_NE(nullptr, proto) << c.name;
    EXPECT_EQ(root, proto->parent()) << c.name;
    EXPECT_EQ(std::string("Orvanel.") + c.name, proto->progId());
    std::vector<std::string> names;
    for (int i = 0; i < proto->signature()->fieldCount(); ++i) names.push_back(proto->signature()->field(i)->name());
    EXPECT_EQ(c.fields, names) << c.name;
  }
  EnumRep* shapes = EnumRep::find("GdiShapeType");
  ASSERT_NE(nullptr, shapes);
  InterObjRep* layer = ObjectStore::find("MarkupLayer");
  ASSERT_NE(nullptr, layer);
  EXPECT_EQ(ObjectStore::find("Drawable"), layer->parent());
  std::vector<std::string> names;
  for (int i = 0; i < layer->signature()->fieldCount(); ++i) names.push_back(layer->signature()->field(i)->name());
  EXPECT_EQ((std::vector<std::string>{"TrackObject", "AddObject", "FindObject", "DeleteObject", "Clear"}), names);
  EXPECT_NE(nullptr, layer->findField("Rectangle"));  // the Drawable's
}

TEST(MarkupLayer, TheWindowIsATransparentOverlay) {
  Layer s = Shown("MkWindow");
  ASSERT_NE(nullptr, s.hwnd());
  char text[32] = "", cls[32] = "";
  GetWindowTextA(s.hwnd(), text, sizeof text);
  GetClassNameA(s.hwnd(), cls, sizeof cls);
  EXPECT_STREQ("OVERLAY", text);
  EXPECT_STREQ("OrvanelDrawable", cls);
  EXPECT_NE(0u, StyleOf(s.l) & WS_CHILD);
  EXPECT_NE(0u, (uint32_t)GetWindowLongA(s.hwnd(), GWL_EXSTYLE) & WS_EX_TRANSPARENT);
  // What lies below shows through: the form's white, nothing of the layer's own.
  Repaint(s);
  EXPECT_EQ(kWhite, Pixels(s).Pixel(100, 75));
  s.form->imUnload();
}

TEST(MarkupLayer, ShapesDrawAsTheirEntityDoes) {
  Layer s = Shown("MkShapes");
  ASSERT_NE(nullptr, s.hwnd());
  // The entity draws a rectangle for "Circle" and "Rounded Square" alike, an ellipse for
  // "Oval", a rounded rectangle for "Rounded Rectangle": the corners tell them apart.
  struct Case {
    const char* shape;
    bool cornerFilled;  // (x1 + 2, y1 + 2)
  } cases[] = {{"Rectangle", true}, {"Circle", true}, {"Rounded Square", true}, {"Oval", false},
               {"Rounded Rectangle", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    OnOk(s, std::string("L.Clear\n  b.FillColor = &HFF0000\n  g.SetBrush b\n"
                        "  g.x1 = 20\n  g.y1 = 30\n  g.x2 = 120\n  g.y2 = 110\n  g.Shape = \"") +
                c.shape + "\"\n  L.AddObject g",
         "Dim g As New GdiShape\nDim b As New Brush\n");
    Repaint(s);
    testkit::Image g = Pixels(s);
    EXPECT_EQ(kBlue, g.Pixel(70, 70));  // the middle: the brush
    EXPECT_EQ(c.cornerFilled ? kBlue : kWhite, g.Pixel(22, 32));
    EXPECT_EQ(kWhite, g.Pixel(150, 70));  // outside
  }
  EXPECT_EQ("4", Value(s.n + ".FindObject(" + X(70) + ", " + Y(70) + ").Shape"));  // inside: distance 0
  s.form->imUnload();
}

TEST(MarkupLayer, FindObjectAnswersNothingOnAnEmptyLayerAndTenPixelsAway) {
  Layer s = Shown("MkFind");
  ASSERT_NE(nullptr, s.hwnd());
  EXPECT_EQ("-1", Value("(" + s.n + ".FindObject(" + X(50) + ", " + Y(50) + ") Is Nothing)"));
  // A line from (20, 50) to (120, 50); the store keeps the points the code gives.
  OnOk(s, "g.x1 = 20\n  g.y1 = 50\n  g.x2 = 120\n  g.y2 = 50\n  L.AddObject g", "Dim g As New GdiLine\n");
  struct Case {
    int x, y;
    bool found;
  } cases[] = {{20, 50, true}, {20, 59, true}, {20, 60, false}, {10, 50, false}, {11, 50, true}, {130, 50, false}};
  for (const Case& c : cases)
    EXPECT_EQ(c.found ? "0" : "-1", Value("(" + s.n + ".FindObject(" + X(c.x) + ", " + Y(c.y) + ") Is Nothing)"))
        << c.x << "," << c.y;
  // A plain GdiObject without a Distance member is never found, even under the point.
  OnOk(s, "L.Clear\n  L.AddObject o", "Dim o As New GdiObject\n");
  EXPECT_EQ(1u, s.l->Count());
  for (int x : {0, 20, 100})
    EXPECT_EQ("-1", Value("(" + s.n + ".FindObject(" + X(x) + ", " + Y(50) + ") Is Nothing)")) << x;
  s.form->imUnload();
}

TEST(MarkupLayer, BasicClassesDrawAndHitTestThemselves) {
  Layer s = Shown("MkDerived");
  ASSERT_NE(nullptr, s.hwnd());
  // Draw replaces the line completely: the box is drawn, the line is not.
  OnOk(s, std::string(kRed3) + "  g.SetPen p\n  g.x1 = 10\n  g.y1 = 100\n  g.x2 = 100\n  g.y2 = 100\n"
                               "  L.AddObject g",
       std::string(kRedPen) + "Dim g As New MkRedBox\n");
  Repaint(s);
  testkit::Image g = Pixels(s);
  EXPECT_EQ(kRed, g.Pixel(140, 40));
  EXPECT_EQ(kWhite, g.Pixel(50, 100));
  EXPECT_NE("0", Value(s.n + ".FindObject(" + X(10) + ", " + Y(100) + ").Draws"));
  // Distance(surface, x, y) decides with the point it is given, in the layer's units.
  OnOk(s, "L.Clear\n  h.x1 = 150\n  h.y1 = 140\n  L.AddObject h", "Dim h As New MkLeftHit\n");
  EXPECT_EQ("0", Value("(" + s.n + ".FindObject(" + X(40) + ", " + Y(10) + ") Is Nothing)"));
  EXPECT_EQ(X(40), Value(s.n + ".FindObject(" + X(40) + ", " + Y(10) + ").LastX"));
  EXPECT_EQ("-1", Value("(" + s.n + ".FindObject(" + X(150) + ", " + Y(140) + ") Is Nothing)"));
  // A member's failure reaches the caller of the hit test.
  OnOk(s, "L.Clear\n  L.AddObject h", "Dim h As New MkFailingHit\n");
  BasicOutcome failed = On(s, "Dim o As Object\n  Set o = L.FindObject(10, 10)");
  EXPECT_FALSE(failed.ok);
  EXPECT_NE(std::string::npos, failed.error.find("ivision")) << failed.error;
  s.form->imUnload();
}

TEST(MarkupLayer, SetPenIgnoresOtherObjectsAndFieldsChangeOnlyWithTheNextRepaint) {
  Layer s = Shown("MkFields");
  ASSERT_NE(nullptr, s.hwnd());
  OnOk(s, std::string(kRed3) + "  g.SetPen p\n  g.SetPen b\n  g.SetPen Nothing\n"
                               "  g.x1 = 20\n  g.y1 = 40\n  g.x2 = 180\n  g.y2 = 40\n  L.AddObject g",
       std::string(kRedPen) + "Dim g As New GdiLine\nDim b As New Brush\n");
  Repaint(s);
  EXPECT_EQ(kRed, Pixels(s).Pixel(100, 40));  // the red pen stayed
  IGdiLine* line = IGdiLine::Native(s.l->ObjectAt(0));
  ASSERT_NE(nullptr, line);
  EXPECT_EQ(3, line->getPenWidth());
  // x2 written from Basic: stored at once, shown only by the next repaint.
  InterObjRep* obj = s.l->ObjectAt(0);
  obj->setFlag(InterObjRep::kFlagDirty, false);
  OnOk(s, "Dim o As Object\n  Set o = L.FindObject(" + X(20) + ", " + Y(40) + ")\n  o.y2 = 120");
  EXPECT_EQ(120, line->End.y);
  EXPECT_FALSE(obj->flags() & InterObjRep::kFlagDirty);  // no change mark
  AppPump(100);
  EXPECT_EQ(kRed, Pixels(s).Pixel(100, 40));
  Repaint(s);
  testkit::Image g = Pixels(s);
  EXPECT_EQ(kWhite, g.Pixel(140, 40));
  EXPECT_EQ(kRed, g.Pixel(100, 80));
  s.form->imUnload();
}

TEST(MarkupLayer, TheListHoldsEachObjectOnceUntilItLeaves) {
  Layer s = Shown("MkList");
  ASSERT_NE(nullptr, s.hwnd());
  OnOk(s, "L.Clear");  // empty: nothing happens
  EXPECT_EQ(0u, s.l->Count());
  const size_t emptyBlock = SaveBlock(*s.l).size();
  // Added twice, listed once; Nothing, a Pen and a class are ignored.
  OnOk(s, std::string(kRed3) + "  g.SetPen p\n  g.x1 = 20\n  g.y1 = 40\n  g.x2 = 180\n  g.y2 = 40\n"
                               "  L.AddObject g\n  L.AddObject g\n  L.AddObject Nothing\n  L.AddObject p\n"
                               "  L.AddObject GdiLine",
       std::string(kRedPen) + "Dim g As New GdiLine\n");
  // The run's module-level objects are gone now: the layer still holds the line.
  ASSERT_EQ(1u, s.l->Count());
  InterObjRep* line = s.l->ObjectAt(0);
  Repaint(s);
  EXPECT_EQ(kRed, Pixels(s).Pixel(100, 40));
  EXPECT_EQ("0", Value("(" + s.n + ".FindObject(" + X(100) + ", " + Y(40) + ") Is Nothing)"));
  // DeleteObject takes it out of the drawing, the hit test and the block; it lives on.
  Faultp<InterObjRep> keep(line);
  OnOk(s, "L.DeleteObject L.FindObject(" + X(100) + ", " + Y(40) + ")\n  L.DeleteObject Nothing");
  EXPECT_EQ(0u, s.l->Count());
  EXPECT_FALSE(line->isDestroyed());
  AppPump(100);
  EXPECT_EQ(kWhite, Pixels(s).Pixel(100, 40));
  EXPECT_EQ("-1", Value("(" + s.n + ".FindObject(" + X(100) + ", " + Y(40) + ") Is Nothing)"));
  EXPECT_EQ(emptyBlock, SaveBlock(*s.l).size());
  // Clear destroys what is listed.
  OnOk(s, "L.AddObject a\n  L.AddObject b", "Dim a As New GdiLine\nDim b As New GdiShape\n");
  ASSERT_EQ(2u, s.l->Count());
  Faultp<InterObjRep> a(s.l->ObjectAt(0)), b(s.l->ObjectAt(1));
  OnOk(s, "L.Clear");
  EXPECT_EQ(0u, s.l->Count());
  EXPECT_TRUE(a->isDestroyed());
  EXPECT_TRUE(b->isDestroyed());
  s.form->imUnload();
}

TEST(MarkupLayer, DestroyingTheLayerDestroysItsObjectsOnce) {
  Published();
  const long before = InterObjRep::LiveObjects();
  std::vector<Faultp<InterObjRep>> objs;
  {
    OpenModuleResource open(TestModule());
    PrimInterObj layer(IWMarkupLayer::PO_GetObject(), TestModule(), 1);
    IWMarkupLayer* l = IWMarkupLayer::Native(layer.get());
    ASSERT_NE(nullptr, l);
    for (InterObjRep* cls : {IGdiLine::PO_GetObject(), IGdiShape::PO_GetObject(), IGdiPolyline::PO_GetObject()}) {
      PrimInterObj o(cls, ObjectStore::kTempModule, 1);
      objs.push_back(o);
      InterObj ref(o.get());
      l->imAddObject(&ref);
      l->imAddObject(&ref);
    }
    EXPECT_EQ(3u, l->Count());
    layer->Destroy();
  }
  for (auto& o : objs) EXPECT_TRUE(o->isDestroyed());
  objs.clear();
  InterObjRep::DeleteObjects();
  EXPECT_EQ(before, InterObjRep::LiveObjects());
}

// ---- tracking with the real mouse ----

// A feed step: the left button goes down and the application's loop takes the press at
// once (it offers left-button presses to the published windows, whose MouseDown starts
// the tracking; the feed's later steps reach the tracking loop through its timer). A
// failure thrown out of the loop is kept in caught (when given).
std::function<void()> PressThroughTheApp(std::string* caught) {
  return [caught] {
    testkit::LeftButton(true);
    try {
      AppPump(100);
    } catch (const std::exception& e) {
      if (!caught) throw;
      *caught = e.what();
    }
  };
}

POINT Screen(const Layer& s, int x, int y) {
  POINT p = {x, y};
  ClientToScreen(s.hwnd(), &p);
  return p;
}

TEST(MarkupLayer, TrackObjectWithAPenAnswersNothingAndTracksNothing) {
  Layer s = Shown("MkTrackPen");
  ASSERT_NE(nullptr, s.hwnd());
  BasicOutcome out = BasicRunner::CompileAndRun(
      "Dim p As New Pen\nFunction F() As Long\n  F = " + s.n + ".TrackObject(p, 10, 10) Is Nothing\nEnd Function\n", "F");
  ASSERT_TRUE(out.ok) << out.error;
  EXPECT_EQ("-1", out.result);
  EXPECT_EQ("-1", Value("(" + s.n + ".TrackObject(Nothing, 10, 10) Is Nothing)"));
  EXPECT_EQ(nullptr, GetCapture());
  EXPECT_FALSE(s.l->TOverlay::IsTracking());
  s.form->imUnload();
}

TEST(MarkupLayer, ALineTrackedWithTheMouseIsReturnedAndNotListedUntilAdded) {
  Layer s = Shown("MkTrack");
  ASSERT_NE(nullptr, s.hwnd());
  const std::string f = s.form->storeObj()->fullName();
  RunBasic("Set " + f + ".TrackClass = GdiLine");
  const POINT from = Screen(s, 30, 40), mid = Screen(s, 170, 20), to = Screen(s, 150, 110);
  testkit::InputFeed feed;
  feed.MoveTo(from.x, from.y).Then(PressThroughTheApp(nullptr)).MoveInSteps(from.x, from.y, mid.x, mid.y, 4);
  feed.MoveInSteps(mid.x, mid.y, to.x, to.y, 4).Release();
  ASSERT_TRUE(feed.Run());
  AppPump(150);
  EXPECT_EQ(nullptr, GetCapture());
  ASSERT_EQ("0", Value("(" + f + ".Tracked Is Nothing)"));
  EXPECT_EQ("30", Value(f + ".Tracked.x1"));
  EXPECT_EQ("40", Value(f + ".Tracked.y1"));
  EXPECT_EQ("150", Value(f + ".Tracked.x2"));
  EXPECT_EQ("110", Value(f + ".Tracked.y2"));
  // Not listed: not painted, not found, not stored.
  EXPECT_EQ(0u, s.l->Count());
  Repaint(s);
  EXPECT_EQ(kWhite, Pixels(s).Pixel(90, 75));
  EXPECT_EQ("-1", Value("(" + s.n + ".FindObject(" + X(30) + ", " + Y(40) + ") Is Nothing)"));
  EXPECT_EQ(0, SaveBlock(*s.l).back());
  const size_t emptyBlock = SaveBlock(*s.l).size();
  // Added: painted (the default white pen would not show on white: a red one first).
  OnOk(s, std::string(kRed3) + "  " + f + ".Tracked.SetPen p\n  L.AddObject " + f + ".Tracked", kRedPen);
  EXPECT_EQ(1u, s.l->Count());
  Repaint(s);
  EXPECT_EQ(kRed, Pixels(s).Pixel(90, 75));
  EXPECT_EQ(emptyBlock, SaveBlock(*s.l).size());  // unnamed outside a module's save: left out
  s.form->imUnload();
}

TEST(MarkupLayer, AFailingTrackingMemberReachesTheCallerWithTheCaptureReleased) {
  Layer s = Shown("MkTrackFail");
  ASSERT_NE(nullptr, s.hwnd());
  const std::string f = s.form->storeObj()->fullName();
  ASSERT_TRUE(ReadObjects("Type MkFailingMove From GdiLine\n"
                          "  Sub TrackMove(surface As Object, ByVal x As Single, ByVal y As Single)\n"
                          "    Dim z As Long\n    z = 1 / 0\n  End Sub\nEnd Type\n"));
  RunBasic("Set " + f + ".TrackClass = MkFailingMove");
  const size_t reports = App().reports.size();
  const POINT from = Screen(s, 30, 40), to = Screen(s, 120, 100);
  std::string caught;
  testkit::InputFeed feed;
  feed.MoveTo(from.x, from.y).Then(PressThroughTheApp(&caught)).MoveInSteps(from.x, from.y, to.x, to.y, 3).Release();
  feed.Run();
  AppPump(150);
  EXPECT_EQ(nullptr, GetCapture());
  EXPECT_FALSE(s.l->TOverlay::IsTracking());
  EXPECT_EQ("-1", Value("(" + f + ".Tracked Is Nothing)"));
  EXPECT_EQ(0u, s.l->Count());
  // The handler's failure left the event: reported by the application or thrown on.
  EXPECT_TRUE(!caught.empty() || reports < App().reports.size()) << caught;
  s.form->imUnload();
}

// ---- a module saved and loaded ----

TEST(MarkupLayer, ThreeObjectsSavedAndLoadedComeBackInOrder) {
  DerivedClasses();
  testkit::TestDataDir dir("markup_module");
  const std::string file = dir.File("layer.ovm");
  unsigned char m = ObjectStore::CreateModule("markup_source");
  {
    OpenModuleResource open(m);
    std::string path = dir.File("layer.obo");
    std::ofstream(path, std::ios::binary) << "Type MkSaved From Form\n  Type L From MarkupLayer\n  End Type\nEnd Type\n";
    InterObj none;
    ASSERT_EQ(1, ParserReadTextObjectFile(path.c_str(), none, 1));
  }
  OnOk(Layer{nullptr, nullptr, "MkSaved.L"},
       "a.x1 = 1\n  a.x2 = 2\n  b.x1 = 3\n  b.Shape = \"Oval\"\n  c.x1 = 5\n"
       "  L.AddObject c\n  L.AddObject a\n  L.AddObject b\n  L.AddObject a",
       "Dim a As New GdiLine\nDim b As New GdiShape\nDim c As New MkLeftHit\n");
  IWMarkupLayer* l = IWMarkupLayer::Native(ObjectStore::find("MkSaved")->findEmbed("L"));
  ASSERT_NE(nullptr, l);
  ASSERT_EQ(3u, l->Count());
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(m, l->ObjectAt(i)->module()) << i;
  ASSERT_NE(0, ObjectStore::SaveModule(m, file.c_str()));
  ObjectStore::UnloadModule(m, 1);
  ASSERT_EQ(nullptr, ObjectStore::find("MkSaved"));
  unsigned char loaded = ObjectStore::LoadModule(file.c_str());
  l = IWMarkupLayer::Native(ObjectStore::find("MkSaved")->findEmbed("L"));
  ASSERT_NE(nullptr, l);
  ASSERT_EQ(3u, l->Count());
  EXPECT_EQ("5", Value("MkSaved.L.FindObject(0, 0).x1"));  // the MkLeftHit, hit anywhere left
  EXPECT_TRUE(l->ObjectAt(0)->canBeTreatedAs(ObjectStore::find("MkLeftHit")));
  IGdiLine* a = IGdiLine::Native(l->ObjectAt(1));
  IGdiShape* b = IGdiShape::Native(l->ObjectAt(2));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(1, a->Start.x);
  EXPECT_EQ(2, a->End.x);
  EXPECT_EQ(3, b->First.x);
  EXPECT_EQ(kShapeOval, b->pdGetShape());
  ObjectStore::UnloadModule(loaded, 1);
}

}  // namespace

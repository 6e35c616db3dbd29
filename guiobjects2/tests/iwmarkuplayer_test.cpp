// "MarkupLayer" and the drawing objects on forms on the X display: the classes and their
// members, shapes read back by pixels, Basic classes derived from GdiLine that draw and
// hit-test themselves, Basic fields written in place, the layer's list (added once,
// deleted, cleared, held while Basic lets go, destroyed with the layer), tracking with
// real mouse input, a module saved and loaded with three listed objects, and drawings
// through a text module (and a text naming no drawing class refused).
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
#include "parser/ovparse.h"
#include "store/field.h"
#include "testkit/inputfeed.h"

namespace {

using namespace controlkit;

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
                    "  Dim Tracked As Object\n  Dim TrackClass As Object\n  Dim G As Object\n"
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

// A new object of class cls (published or a Basic class) in no module.
Faultp<InterObjRep> New(const char* cls) {
  PrimInterObj o(ObjectStore::find(cls), ObjectStore::kTempModule, 1);
  return o;
}

// A new line of class cls from (x1, y1) to (x2, y2), red and w pixels wide.
Faultp<InterObjRep> NewLine(const char* cls, int x1, int y1, int x2, int y2, int w = 3) {
  Faultp<InterObjRep> o = New(cls);
  if (IGdiLine* line = IGdiLine::Native(o.get())) {
    line->Start = TPoint(x1, y1);
    line->End = TPoint(x2, y2);
    line->setPenColor(0x0000FF);
    line->setPenWidth(w);
  }
  return o;
}

void Add(const Layer& s, InterObjRep* o) {
  InterObj ref(o);
  s.l->imAddObject(&ref);
}

// FindObject at a point given in pixels.
InterObjRep* Find(const Layer& s, int x, int y) {
  return s.l->imFindObject(x * IWScreen::TwipsPerPixelX(), y * IWScreen::TwipsPerPixelY());
}

// The object a data member of on holds (null for Nothing).
InterObjRep* MemberObject(InterObjRep* on, const char* name) {
  ValuePtr v;
  v.adopt(on->evalIMember(name, nullptr));
  InterObj o;
  if (v) v->get(o);
  return o.get();
}

// Puts obj into the form's data member name, for Basic.
void SetMember(const Layer& s, const char* name, InterObjRep* obj) {
  s.form->storeObj()->deepDataMemberSet(name, DirectValue<InterObj, kTypeObject>(InterObj(obj)));
}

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
  EXPECT_EQ((std::vector<std::string>{"TrackObject", "AddObject", "FindObject", "DeleteObject", "Clear", "TextUnload",
                                      "TextDrawingBytes", "TextDrawing"}),
            names);
  // The text module's drawing lines are not the tools' business.
  for (const char* hidden : {"TextDrawingBytes", "TextDrawing"})
    EXPECT_TRUE(layer->findField(hidden)->hasFlag(Field::kHidden)) << hidden;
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
    Faultp<InterObjRep> g = New("GdiShape");
    SetMember(s, "G", g.get());
    const std::string f = s.form->storeObj()->fullName();
    OnOk(s, std::string("L.Clear\n  b.FillColor = &HFF0000\n  " + f + ".G.SetBrush b\n  " + f + ".G.x1 = 20\n  ") +
                f + ".G.y1 = 30\n  " + f + ".G.x2 = 120\n  " + f + ".G.y2 = 110\n  " + f + ".G.Shape = \"" + c.shape +
                "\"\n  L.AddObject " + f + ".G",
         "Dim b As New Brush\n");
    ASSERT_EQ(1u, s.l->Count());
    Repaint(s);
    testkit::Image g2 = Pixels(s);
    EXPECT_EQ(kBlue, g2.Pixel(70, 70));  // the middle: the brush
    EXPECT_EQ(c.cornerFilled ? kBlue : kWhite, g2.Pixel(22, 32));
    EXPECT_EQ(kWhite, g2.Pixel(150, 70));  // outside
  }
  InterObjRep* hit = Find(s, 70, 70);  // inside: distance 0
  ASSERT_NE(nullptr, hit);
  EXPECT_EQ(kShapeRoundRect, IGdiShape::Native(hit)->pdGetShape());
  s.form->imUnload();
}

TEST(MarkupLayer, FindObjectAnswersNothingOnAnEmptyLayerAndTenPixelsAway) {
  Layer s = Shown("MkFind");
  ASSERT_NE(nullptr, s.hwnd());
  EXPECT_EQ(nullptr, Find(s, 50, 50));
  Faultp<InterObjRep> line = NewLine("GdiLine", 20, 50, 120, 50);
  Add(s, line.get());
  struct Case {
    int x, y;
    bool found;
  } cases[] = {{20, 50, true}, {20, 59, true}, {20, 60, false}, {10, 50, false}, {11, 50, true}, {130, 50, false}};
  for (const Case& c : cases) EXPECT_EQ(c.found ? line.get() : nullptr, Find(s, c.x, c.y)) << c.x << "," << c.y;
  // Through Basic: the object found, or Nothing.
  EXPECT_EQ("20", Value(s.n + ".FindObject(" + X(20) + ", " + Y(55) + ").x1"));
  // A plain GdiObject without a Distance member is never found, even under the point.
  s.l->imClear();
  Faultp<InterObjRep> plain = New("GdiObject");
  Add(s, plain.get());
  EXPECT_EQ(1u, s.l->Count());
  for (int x : {0, 20, 100}) EXPECT_EQ(nullptr, Find(s, x, 50)) << x;
  s.form->imUnload();
}

TEST(MarkupLayer, BasicClassesDrawAndHitTestThemselves) {
  Layer s = Shown("MkDerived");
  ASSERT_NE(nullptr, s.hwnd());
  // Draw replaces the line completely: the box is drawn, the line is not.
  Faultp<InterObjRep> box = NewLine("MkRedBox", 10, 100, 100, 100);
  Add(s, box.get());
  Repaint(s);
  testkit::Image g = Pixels(s);
  EXPECT_EQ(kRed, g.Pixel(140, 40));
  EXPECT_EQ(kWhite, g.Pixel(50, 100));
  EXPECT_LT(0, LongOf(box->evalIMember("Draws", nullptr)));
  // Distance(surface, x, y) decides with the point it is given, in the layer's units.
  s.l->imClear();
  Faultp<InterObjRep> left = NewLine("MkLeftHit", 150, 140, 160, 140);
  Add(s, left.get());
  EXPECT_EQ(left.get(), Find(s, 40, 10));
  EXPECT_EQ(X(40), std::to_string(LongOf(left->evalIMember("LastX", nullptr))));
  EXPECT_EQ(nullptr, Find(s, 150, 140));  // on its own line, but right of 100
  // A member's failure reaches the caller of the hit test (Basic here).
  s.l->imClear();
  Faultp<InterObjRep> failing = New("MkFailingHit");
  Add(s, failing.get());
  BasicOutcome failed = On(s, "Dim o As Object\n  Set o = L.FindObject(10, 10)");
  EXPECT_FALSE(failed.ok);
  EXPECT_FALSE(failed.error.empty());
  s.form->imUnload();
}

TEST(MarkupLayer, SetPenIgnoresOtherObjectsAndFieldsChangeOnlyWithTheNextRepaint) {
  Layer s = Shown("MkFields");
  ASSERT_NE(nullptr, s.hwnd());
  Faultp<InterObjRep> g = NewLine("GdiLine", 20, 40, 180, 40, 1);
  SetMember(s, "G", g.get());
  const std::string f = s.form->storeObj()->fullName();
  OnOk(s, "p.Color = &HFF\n  p.Width = 3\n  " + f + ".G.SetPen p\n  " + f + ".G.SetPen b\n  " + f +
              ".G.SetPen Nothing\n  L.AddObject " + f + ".G",
       "Dim p As New Pen\nDim b As New Brush\n");
  IGdiLine* line = IGdiLine::Native(g.get());
  ASSERT_NE(nullptr, line);
  EXPECT_EQ(3, line->getPenWidth());  // the Pen's, kept through the Brush and Nothing
  EXPECT_EQ(0xFFu, line->getPenColor());
  Repaint(s);
  EXPECT_EQ(kRed, Pixels(s).Pixel(100, 40));
  // x2 written from Basic: stored at once, shown only by the next repaint.
  OnOk(s, f + ".G.y2 = 120");
  EXPECT_EQ(120, line->End.y);
  EXPECT_EQ("120", Value(f + ".G.y2"));
  AppPump(100);
  EXPECT_EQ(kRed, Pixels(s).Pixel(140, 40));
  Repaint(s);
  testkit::Image after = Pixels(s);
  EXPECT_EQ(kWhite, after.Pixel(140, 40));
  EXPECT_EQ(kRed, after.Pixel(100, 80));
  s.form->imUnload();
}

TEST(MarkupLayer, TheListHoldsEachObjectOnceUntilItLeaves) {
  Layer s = Shown("MkList");
  ASSERT_NE(nullptr, s.hwnd());
  OnOk(s, "L.Clear");  // empty: nothing happens
  EXPECT_EQ(0u, s.l->Count());
  const size_t emptyBlock = SaveBlock(*s.l).size();
  // Added twice, listed once; Nothing, a Pen and a class are ignored.
  Faultp<InterObjRep> g = NewLine("GdiLine", 20, 40, 180, 40);
  SetMember(s, "G", g.get());
  const std::string f = s.form->storeObj()->fullName();
  OnOk(s, "L.AddObject " + f + ".G\n  L.AddObject " + f + ".G\n  L.AddObject Nothing\n  L.AddObject p",
       "Dim p As New Pen\n");
  Add(s, ObjectStore::find("GdiLine"));
  ASSERT_EQ(1u, s.l->Count());
  InterObjRep* line = g.get();
  EXPECT_EQ(s.form->storeObj()->module(), line->module());  // a component of the layer's module
  // Basic and the test let go of it: the layer still holds, draws and finds it.
  SetMember(s, "G", nullptr);
  Faultp<InterObjRep> watch(line, tUncountedIndirectReference);
  g.clear();
  InterObjRep::DeleteObjects();
  ASSERT_TRUE(watch.is());
  Repaint(s);
  EXPECT_EQ(kRed, Pixels(s).Pixel(100, 40));
  EXPECT_EQ(line, Find(s, 100, 40));
  // DeleteObject takes it out of the drawing, the hit test and the block; it lives on.
  Faultp<InterObjRep> keep(line);
  OnOk(s, "L.DeleteObject L.FindObject(" + X(100) + ", " + Y(40) + ")\n  L.DeleteObject Nothing");
  EXPECT_EQ(0u, s.l->Count());
  EXPECT_FALSE(line->isDestroyed());
  AppPump(150);
  EXPECT_EQ(kWhite, Pixels(s).Pixel(100, 40));
  EXPECT_EQ(nullptr, Find(s, 100, 40));
  EXPECT_EQ(emptyBlock, SaveBlock(*s.l).size());
  // An object the store destroys leaves the list before the next hit test.
  Add(s, line);
  ASSERT_EQ(1u, s.l->Count());
  keep->Destroy();
  EXPECT_EQ(nullptr, Find(s, 100, 40));
  EXPECT_EQ(0u, s.l->Count());
  // Clear destroys what is listed.
  Faultp<InterObjRep> a = New("GdiLine"), b = New("GdiShape");
  Add(s, a.get());
  Add(s, b.get());
  ASSERT_EQ(2u, s.l->Count());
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
  Faultp<InterObjRep> pen = New("Pen");
  InterObj penRef(pen.get()), none;
  EXPECT_EQ(nullptr, s.l->imTrackObject(&penRef, 10, 10));
  EXPECT_EQ(nullptr, s.l->imTrackObject(&none, 10, 10));
  EXPECT_EQ(nullptr, s.l->imTrackObject(nullptr, 10, 10));
  OnOk(s, "Dim o As Object\n  Set o = L.TrackObject(p, 10, 10)\n  Set o = L.TrackObject(Nothing, 10, 10)",
       "Dim p As New Pen\n");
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
  InterObjRep* tracked = MemberObject(s.form->storeObj(), "Tracked");
  ASSERT_NE(nullptr, tracked);
  EXPECT_EQ(ObjectStore::kTempModule, tracked->module());
  EXPECT_EQ("30", Value(f + ".Tracked.x1"));
  EXPECT_EQ("40", Value(f + ".Tracked.y1"));
  EXPECT_EQ("150", Value(f + ".Tracked.x2"));
  EXPECT_EQ("110", Value(f + ".Tracked.y2"));
  // Not listed: not painted, not found, not stored.
  EXPECT_EQ(0u, s.l->Count());
  const size_t emptyBlock = SaveBlock(*s.l).size();
  Repaint(s);
  EXPECT_EQ(kWhite, Pixels(s).Pixel(90, 75));
  EXPECT_EQ(nullptr, Find(s, 30, 40));
  // Added: painted (the default white pen would not show on white: a red one first).
  OnOk(s, "p.Color = &HFF\n  p.Width = 3\n  " + f + ".Tracked.SetPen p\n  L.AddObject " + f + ".Tracked",
       "Dim p As New Pen\n");
  EXPECT_EQ(1u, s.l->Count());
  EXPECT_EQ(s.form->storeObj()->module(), tracked->module());
  Repaint(s);
  EXPECT_EQ(kRed, Pixels(s).Pixel(90, 75));
  EXPECT_EQ(tracked, Find(s, 30, 40));
  // Unnamed, it is written by its slot when its module is saved; a block saved outside
  // that carries it whole, and a layer loading it lists a new object of its class.
  const windowkit::Bytes whole = SaveBlock(*s.l);
  EXPECT_GT(whole.size(), emptyBlock);
  Owned<IWMarkupLayer> copy(new IWMarkupLayer(nullptr));
  EXPECT_EQ(whole.size(), LoadBlock(*copy, whole));
  ASSERT_EQ(1u, copy->Count());
  EXPECT_NE(tracked, copy->ObjectAt(0));
  EXPECT_EQ(tracked->parent(), copy->ObjectAt(0)->parent());
  s.form->imUnload();
}

TEST(MarkupLayer, AFailingTrackingMemberReachesTheCallerWithTheCaptureReleased) {
  Layer s = Shown("MkTrackFail");
  ASSERT_NE(nullptr, s.hwnd());
  const std::string f = s.form->storeObj()->fullName();
  static bool read = ReadObjects(
      "Type MkFailingMove From GdiLine\n"
      "  Sub TrackMove(surface As Object, ByVal x As Single, ByVal y As Single)\n"
      "    Dim z As Long\n    z = 1 / 0\n  End Sub\nEnd Type\n");
  ASSERT_TRUE(read);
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
  EXPECT_EQ(nullptr, MemberObject(s.form->storeObj(), "Tracked"));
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
  IWMarkupLayer* l = IWMarkupLayer::Native(ObjectStore::find("MkSaved")->findEmbed("L"));
  ASSERT_NE(nullptr, l);
  {
    Faultp<InterObjRep> a = NewLine("GdiLine", 1, 0, 2, 0), b = New("GdiShape"), c = NewLine("MkLeftHit", 5, 0, 6, 0);
    IGdiShape::Native(b.get())->First = TPoint(3, 0);
    IGdiShape::Native(b.get())->pdSetShape(kShapeOval);
    for (InterObjRep* o : {c.get(), a.get(), b.get(), a.get()}) {
      InterObj ref(o);
      l->imAddObject(&ref);
    }
  }
  ASSERT_EQ(3u, l->Count());
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(m, l->ObjectAt(i)->module()) << i;
  ASSERT_NE(0, ObjectStore::SaveModule(m, file.c_str()));
  ObjectStore::UnloadModule(m, 1);
  ASSERT_EQ(nullptr, ObjectStore::find("MkSaved"));
  unsigned char loaded = ObjectStore::LoadModule(file.c_str());
  l = IWMarkupLayer::Native(ObjectStore::find("MkSaved")->findEmbed("L"));
  ASSERT_NE(nullptr, l);
  ASSERT_EQ(3u, l->Count());
  EXPECT_TRUE(l->ObjectAt(0)->canBeTreatedAs(ObjectStore::find("MkLeftHit")));
  EXPECT_EQ(l->ObjectAt(0), l->imFindObject(0, 0));  // its Basic Distance answers again
  IGdiLine* a = IGdiLine::Native(l->ObjectAt(1));
  IGdiShape* b = IGdiShape::Native(l->ObjectAt(2));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(1, a->Start.x);
  EXPECT_EQ(2, a->End.x);
  EXPECT_EQ(3, b->First.x);
  EXPECT_EQ(kShapeOval, b->pdGetShape());
  ObjectStore::UnloadModule(loaded, 1);
}

// ---- drawings in a text module ----

// The blocks and classes of a layer's listed objects, one line each.
std::string Listing(IWMarkupLayer* l) {
  std::string out;
  for (size_t i = 0; i < l->Count(); ++i) {
    InterObjRep* o = l->ObjectAt(i);
    out += std::string(o->parent()->name()) + " " + Hex(SaveBlock(*o->ROCDataPtr(0))) + "\n";
  }
  return out;
}

// The text a form is written as, read back.
std::string WrittenText(InterObjRep* form, const std::string& path) {
  InterObj obj(form);
  ParserWriteTextObjectFile(path.c_str(), 0, obj);
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads the text object file at path into a new module; answers the module.
unsigned char ReadModule(const std::string& path, const char* name) {
  unsigned char m = ObjectStore::CreateModule(name);
  OpenModuleResource open(m);
  InterObj none;
  EXPECT_EQ(1, ParserReadTextObjectFile(path.c_str(), none, 1)) << path;
  return m;
}

TEST(MarkupLayer, DrawingsGoThroughATextModuleAndComeBackEqual) {
  DerivedClasses();
  static bool once = ReadObjects("Type MkTextArrow From GdiLine\n  Dim Head As Long\n  Dim Tip As String\nEnd Type\n");
  ASSERT_TRUE(once);
  testkit::TestDataDir dir("markup_text");
  const std::string source = dir.File("source.obo"), first = dir.File("first.obo"), again = dir.File("again.obo");
  std::ofstream(source, std::ios::binary) << "Type MkTexted From Form\n  Type L From MarkupLayer\n  End Type\nEnd Type\n";
  unsigned char m = ReadModule(source, "markup_text_source");
  IWMarkupLayer* l = IWMarkupLayer::Native(ObjectStore::find("MkTexted")->findEmbed("L"));
  ASSERT_NE(nullptr, l);
  {
    Faultp<InterObjRep> line = NewLine("GdiLine", 10, 20, 150, 30, 4), shape = New("GdiShape"),
                        poly = New("GdiPolyline"), arrow = NewLine("MkTextArrow", 5, 140, 190, 100, 2);
    IGdiShape* s = IGdiShape::Native(shape.get());
    s->First = TPoint(30, 40);
    s->Second = TPoint(120, 110);
    s->pdSetShape(kShapeOval);
    s->setBrushColor(0x00FF00);
    s->setPenColor(0xFF0000);
    IGdiPolyline* p = IGdiPolyline::Native(poly.get());
    for (int i = 0; i < 100; ++i) p->Add(TPoint(i * 2, 60 + (i % 7) * 5));
    p->setPenColor(0x0000FF);
    arrow->deepDataMemberSet("Head", DirectValue<long, kTypeLong>(7));
    arrow->deepDataMemberSet("Tip", DirectValue<ValString, kTypeString>(ValString("sharp")));
    for (InterObjRep* o : {line.get(), shape.get(), poly.get(), arrow.get()}) {
      InterObj ref(o);
      l->imAddObject(&ref);
    }
  }
  ASSERT_EQ(4u, l->Count());
  const std::string listed = Listing(l);
  const std::string text = WrittenText(ObjectStore::find("MkTexted"), first);
  EXPECT_NE(std::string::npos, text.find(".TextDrawing \"MkTextArrow\"")) << text;
  ObjectStore::UnloadModule(m, 1);
  ASSERT_EQ(nullptr, ObjectStore::find("MkTexted"));

  unsigned char loaded = ReadModule(first, "markup_text_loaded");
  InterObjRep* form = ObjectStore::find("MkTexted");
  ASSERT_NE(nullptr, form);
  l = IWMarkupLayer::Native(form->findEmbed("L"));
  ASSERT_NE(nullptr, l);
  ASSERT_EQ(4u, l->Count());
  EXPECT_EQ(listed, Listing(l));
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(loaded, l->ObjectAt(i)->module()) << i;
  InterObjRep* arrow = l->ObjectAt(3);
  ValuePtr head, tip;
  head.adopt(arrow->evalIMember("Head", nullptr));
  tip.adopt(arrow->evalIMember("Tip", nullptr));
  long h = 0;
  ValString t;
  ASSERT_TRUE(head && tip);
  head->get(h);
  tip->get(t);
  EXPECT_EQ(7, h);
  EXPECT_STREQ("sharp", t.c_str());
  EXPECT_EQ(text, WrittenText(form, again)) << "a resave writes the same bytes";
  ObjectStore::UnloadModule(loaded, 1);
}

// A drawing line naming a class that draws nothing fails naming the class and the layer,
// and the layer lists nothing of it.
TEST(MarkupLayer, ATextDrawingOfNoDrawingClassIsRefused) {
  Published();
  testkit::TestDataDir dir("markup_text_bad");
  const std::string path = dir.File("bad.obo");
  std::ofstream(path, std::ios::binary) << "Type MkBadText From Form\n  Type L From MarkupLayer\n  End Type\nEnd Type\n"
                                           "Begin Code\n  With MkBadText.L\n    .TextDrawingBytes \"0101\"\n"
                                           "    .TextDrawing \"Pen\"\n  End With\nEnd Code\n";
  unsigned char m = ObjectStore::CreateModule("markup_text_bad");
  std::string error = "read";
  {
    OpenModuleResource open(m);
    InterObj none;
    try {
      ParserReadTextObjectFile(path.c_str(), none, 1);
    } catch (const std::exception& e) {
      error = e.what();
    }
  }
  EXPECT_NE(std::string::npos, error.find("'Pen'")) << error;
  EXPECT_NE(std::string::npos, error.find("MkBadText.L")) << error;
  if (InterObjRep* form = ObjectStore::find("MkBadText")) {
    EXPECT_EQ(0u, IWMarkupLayer::Native(form->findEmbed("L"))->Count());
  }
  ObjectStore::UnloadModule(m, 1);
}

}  // namespace

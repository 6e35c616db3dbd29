// The blocks of the drawing objects ("GdiObject", "GdiLine", "GdiPolyline", "GdiShape")
// and of "MarkupLayer": golden bytes, round trips, newer and damaged blocks (a layer
// listing a Pen, a list cut short), clone.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "controlkit.h"
#include "guiobjects2/igdiline.h"
#include "guiobjects2/igdiobject.h"
#include "guiobjects2/igdipolyline.h"
#include "guiobjects2/igdishape.h"
#include "guiobjects2/ipen.h"
#include "guiobjects2/iwmarkuplayer.h"

namespace {

using namespace controlkit;

// Three little-endian fields of four bytes: style, width, colour. With the two revision bytes in
// front, whatever follows the pen starts at offset 14.
const char* const kWhitePen = "00000000" "01000000" "ffffff00";  // solid, 1, white

TEST(DrawingObjectBlocks, GoldenBytes) {
  Published();
  Owned<IGdiObject> plain(new IGdiObject(nullptr));
  // The base class writes its revision byte and nothing else. The derived classes write their own
  // revision first and then this byte, hence the "0101" they start with.
  EXPECT_EQ("01", Hex(SaveBlock(*plain)));

  Owned<IGdiLine> line(new IGdiLine(nullptr));
  // The std::string is needed because kWhitePen is a pointer, which the compiler cannot join to
  // the neighbouring literals.
  EXPECT_EQ(std::string("0101") + kWhitePen + "00000000000000000000000000000000", Hex(SaveBlock(*line)));
  line->Start = TPoint(1, 2);
  line->End = TPoint(-3, 400);
  line->setPenColor(0x0000FF);
  line->setPenWidth(3);
  // A COLORREF keeps red in its low byte, so 0x0000FF is stored as ff000000. Coordinates are
  // signed and little-endian: -3 is fdffffff, and 400 (0x190) is 90010000.
  EXPECT_EQ("0101" "00000000" "03000000" "ff000000" "01000000" "02000000" "fdffffff" "90010000",
            Hex(SaveBlock(*line)));

  Owned<IGdiPolyline> poly(new IGdiPolyline(nullptr));
  EXPECT_EQ(std::string("0101") + kWhitePen + "00000000", Hex(SaveBlock(*poly)));
  poly->Add(TPoint(5, 6));
  poly->Add(TPoint(-1, 70000));
  // The count comes before the points. 70000 is 0x11170, stored as 70110100, a value that would
  // not survive 16-bit coordinates.
  EXPECT_EQ(std::string("0101") + kWhitePen + "02000000" "05000000" "06000000" "ffffffff" "70110100",
            Hex(SaveBlock(*poly)));

  Owned<IGdiShape> shape(new IGdiShape(nullptr));
  // After the pen come three brush fields (style, colour, hatch), the two corner points and a
  // single byte for the shape.
  EXPECT_EQ(std::string("0101") + kWhitePen + "00000000" "ffffff00" "00000000" +
                "00000000000000000000000000000000" "00",
            Hex(SaveBlock(*shape)));
  shape->First = TPoint(10, 20);
  shape->Second = TPoint(30, 40);
  shape->pdSetShape(kShapeRoundSquare);
  shape->setBrushFillStyle(6);  // cross hatch
  shape->setBrushColor(0x00FF00);
  // Fill style 6 is not stored as such: it becomes brush style 2 (BS_HATCHED) with hatch 4
  // (HS_CROSS). The closing 05 is the shape byte.
  EXPECT_EQ(std::string("0101") + kWhitePen + "02000000" "00ff0000" "04000000" +
                "0a000000" "14000000" "1e000000" "28000000" "05",
            Hex(SaveBlock(*shape)));
}

TEST(DrawingObjectBlocks, RoundTripsAndClones) {
  Published();
  Owned<IGdiShape> shape(new IGdiShape(nullptr));
  shape->First = TPoint(-7, 8);
  shape->Second = TPoint(90, 100);
  shape->pdSetShape(kShapeOval);
  shape->setPenStyle(PS_DOT);
  const Bytes block = SaveBlock(*shape);
  Owned<IGdiShape> copy(new IGdiShape(nullptr));
  // The returned size equals the block's size, so the load has to consume the block to its last
  // byte.
  EXPECT_EQ(block.size(), LoadBlock(*copy, block));
  EXPECT_EQ(Hex(block), Hex(SaveBlock(*copy)));
  EXPECT_EQ(kShapeOval, copy->pdGetShape());

  Owned<IGdiPolyline> poly(new IGdiPolyline(nullptr));
  // Each point differs from the others, so a lost or shifted one is noticed: index 99 must hold
  // (99, 198).
  for (int i = 0; i < 100; ++i) poly->Add(TPoint(i, 2 * i));  // past the first 64
  Owned<IGdiPolyline> polyCopy(new IGdiPolyline(nullptr));
  LoadBlock(*polyCopy, SaveBlock(*poly));
  ASSERT_EQ(100u, polyCopy->Count());
  EXPECT_EQ(TPoint(99, 198), polyCopy->Points()[99]);

  // Clone: the same class copies the entity; another class is ignored.
  Owned<IGdiShape> cloned(new IGdiShape(nullptr));
  cloned->clone(*shape);
  EXPECT_EQ(Hex(block), Hex(SaveBlock(*cloned)));
  Owned<IGdiLine> line(new IGdiLine(nullptr));
  line->End = TPoint(3, 4);
  Owned<IGdiLine> lineClone(new IGdiLine(nullptr));
  // Taken before the foreign clones, as the state that they must leave untouched.
  const Bytes fresh = SaveBlock(*lineClone);
  lineClone->clone(*shape);
  lineClone->clone(*poly);
  EXPECT_EQ(Hex(fresh), Hex(SaveBlock(*lineClone)));
  // The same target still accepts a line after ignoring the other two classes.
  lineClone->clone(*line);
  EXPECT_EQ(TPoint(3, 4), lineClone->End);
  Owned<IGdiPolyline> polyClone(new IGdiPolyline(nullptr));
  polyClone->clone(*poly);
  EXPECT_EQ(100u, polyClone->Count());
}

// What a refused load names.
std::string Refusal(IInterObj& o, const Bytes& b) {
  // Only ObjectLoadFailed is turned into text; another kind of exception leaves this function and
  // fails the test.
  try {
    LoadBlock(o, b);
  } catch (const ObjectLoadFailed& e) {
    return e.what();
  }
  // Contains no class name, so a load that wrongly succeeds fails the callers' search for one.
  return "(loaded)";
}

TEST(DrawingObjectBlocks, NewerAndDamagedBlocksNameTheClass) {
  Published();
  Owned<IGdiObject> plain(new IGdiObject(nullptr));
  EXPECT_NE(std::string::npos, Refusal(*plain, {2}).find("GdiObject"));
  Owned<IGdiLine> line(new IGdiLine(nullptr));
  Owned<IGdiPolyline> poly(new IGdiPolyline(nullptr));
  Owned<IGdiShape> shape(new IGdiShape(nullptr));
  // With one point in the list, cutting the last byte damages a point and not the count.
  poly->Add(TPoint(1, 1));
  // The pointers are borrowed from the Owned objects above, which outlive the array.
  struct Case {
    IInterObj* o;
    const char* name;
  } cases[] = {{line.get(), "GdiLine"}, {poly.get(), "GdiPolyline"}, {shape.get(), "GdiShape"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes good = SaveBlock(*c.o);
    Bytes newer = good;
    // One above the revision 1 that the classes write.
    newer[0] = 2;
    EXPECT_NE(std::string::npos, Refusal(*c.o, newer).find(c.name));
    Bytes innerNewer = good;
    innerNewer[1] = 2;  // the GdiObject's own revision
    // The fault lies in the inner block, yet the message has to name the outer class being loaded.
    EXPECT_NE(std::string::npos, Refusal(*c.o, innerNewer).find(c.name));
    // One byte short: the line and the poly-line lose part of their last coordinate, the shape
    // loses its shape byte.
    Bytes cut(good.begin(), good.end() - 1);
    EXPECT_NE(std::string::npos, Refusal(*c.o, cut).find(c.name));
    EXPECT_EQ(Hex(good), Hex(SaveBlock(*c.o)));  // nothing changed
  }
  // A poly-line count the block cannot hold.
  Bytes huge = SaveBlock(*poly);
  // The count sits at offsets 14 to 17, after two revision bytes and twelve pen bytes. Setting its
  // two low bytes turns 1 into 65535, which would need 524280 bytes of points where the block has
  // 8.
  huge[14] = 0xFF;
  huge[15] = 0xFF;
  EXPECT_NE(std::string::npos, Refusal(*poly, huge).find("GdiPolyline"));
  EXPECT_EQ(1u, poly->Count());
}

// A named object of class proto in the test module, kept for the process.
InterObjRep* Named(InterObjRep* proto, const char* name) {
  OpenModuleResource open(TestModule());
  // Allocated and never deleted, so the references last until the process ends and no static
  // destructor releases them during shutdown.
  static std::vector<Faultp<InterObjRep>>* kept = new std::vector<Faultp<InterObjRep>>;
  PrimInterObj o(proto, name, 0);
  kept->push_back(o);
  return o.get();
}

// Wraps the raw pointer for the length of the call, since imAddObject takes the address of an
// InterObj.
void Add(IWMarkupLayer& layer, InterObjRep* obj) {
  InterObj ref(obj);
  layer.imAddObject(&ref);
}

TEST(MarkupLayerBlocks, ReferencesInOrderEndedByANullOne) {
  Published();
  InterObjRep* a = Named(IGdiLine::PO_GetObject(), "MkStreamLineA");
  InterObjRep* b = Named(IGdiShape::PO_GetObject(), "MkStreamShapeB");
  InterObjRep* c = Named(IGdiPolyline::PO_GetObject(), "MkStreamPolyC");
  ASSERT_TRUE(a && b && c);
  Owned<IWMarkupLayer> empty(new IWMarkupLayer(nullptr));
  const Bytes emptyBlock = SaveBlock(*empty);
  // The layer's revision, then the Drawable's block (its revision first), then the end.
  ASSERT_GT(emptyBlock.size(), (size_t)TDrawable::kStreamBytes + 3);
  EXPECT_EQ("0101", Hex(Bytes(emptyBlock.begin(), emptyBlock.begin() + 2)));
  // An empty list is just the null reference that ends it, written as a zero byte.
  EXPECT_EQ(0, emptyBlock.back());

  Owned<IWMarkupLayer> layer(new IWMarkupLayer(nullptr));
  // This order is neither the order of creation (a, b, c) nor that of the names, so only a list
  // kept in order of adding passes.
  for (InterObjRep* o : {c, a, b}) Add(*layer, o);
  Add(*layer, a);  // listed once
  ASSERT_EQ(3u, layer->Count());
  const Bytes block = SaveBlock(*layer);
  // Built from iterators, so the zero bytes inside the block do not end the string and the names
  // after them can be found.
  const std::string text(block.begin(), block.end());
  const size_t atC = text.find("MkStreamPolyC"), atA = text.find("MkStreamLineA"), atB = text.find("MkStreamShapeB");
  ASSERT_NE(std::string::npos, atC);
  EXPECT_LT(atC, atA);
  EXPECT_LT(atA, atB);
  // The search resumes one past the first hit, so a second reference to the line would be found.
  EXPECT_EQ(std::string::npos, text.find("MkStreamLineA", atA + 1));
  EXPECT_EQ(0, block.back());

  Owned<IWMarkupLayer> loaded(new IWMarkupLayer(nullptr));
  EXPECT_EQ(block.size(), LoadBlock(*loaded, block));
  ASSERT_EQ(3u, loaded->Count());
  // Pointers are compared: a named object is stored as a reference and resolves to the very same
  // object, unlike the unnamed ones in the next test.
  EXPECT_EQ(c, loaded->ObjectAt(0));
  EXPECT_EQ(a, loaded->ObjectAt(1));
  EXPECT_EQ(b, loaded->ObjectAt(2));

  // Damaged: a reference to a Pen of a name as long; the list cut short; newer.
  Named(IPen::PO_GetObject(), "MkStreamPen00");
  Bytes toPen = block;
  // Both names have 13 characters, so the bytes around the name stay valid and the object's class
  // is the only thing wrong. The terminator is not copied.
  std::memcpy(&toPen[atA], "MkStreamPen00", 13);
  // Drops the null reference at the end, so the list never finishes.
  Bytes cut(block.begin(), block.end() - 1);
  Bytes newer = block;
  newer[0] = 2;
  for (const Bytes* bad : {&toPen, &cut, &newer}) {
    // A new target for each block, so that nothing left by one refusal can hide in the next check.
    Owned<IWMarkupLayer> target(new IWMarkupLayer(nullptr));
    EXPECT_NE(std::string::npos, Refusal(*target, *bad).find("MarkupLayer"));
    EXPECT_EQ(0u, target->Count());
  }
  // A layer that lists something keeps its list when a damaged block is refused.
  EXPECT_NE(std::string::npos, Refusal(*loaded, toPen).find("MarkupLayer"));
  // The refused block lists the poly-line before the Pen, so a load that changed the list as it
  // read would show here.
  EXPECT_EQ(3u, loaded->Count());
}

// Unnamed objects (made as the layer's tracking makes them) copied through the stream
// outside a module save: each comes back whole as a new object, in order, with an equal
// block and its Basic data values; a block naming a class that draws nothing is refused
// and leaves nothing made.
TEST(MarkupLayerBlocks, UnnamedObjectsGoWholeOutsideAModuleSave) {
  Published();
  // The static runs the declaration once per process, so repeating the test does not declare the
  // type again.
  static bool once = ReadObjects("Type MkStreamArrow From GdiLine\n  Dim Head As Long\n  Dim Tip As String\nEnd Type\n");
  ASSERT_TRUE(once);
  // The returned Faultp holds the object after the local reference is gone; without it the
  // temporary would have no owner here.
  auto make = [](const char* cls) {
    PrimInterObj o(ObjectStore::find(cls), ObjectStore::kTempModule, 1);
    return Faultp<InterObjRep>(o);
  };
  Faultp<InterObjRep> line = make("GdiLine"), shape = make("GdiShape"), poly = make("GdiPolyline"),
                      arrow = make("MkStreamArrow");
  IGdiLine* l = IGdiLine::Native(line.get());
  l->Start = TPoint(3, 4);
  l->End = TPoint(90, 40);
  l->setPenColor(0x0000FF);
  l->setPenWidth(3);
  IGdiShape* sh = IGdiShape::Native(shape.get());
  sh->pdSetShape(kShapeOval);
  sh->setBrushColor(0x00FF00);
  sh->setBrushFillStyle(6);
  IGdiPolyline* p = IGdiPolyline::Native(poly.get());
  for (int i = 0; i < 100; ++i) p->Add(TPoint(i, 2 * i));
  IGdiLine* a = IGdiLine::Native(arrow.get());
  a->End = TPoint(20, 30);
  arrow->deepDataMemberSet("Head", DirectValue<long, kTypeLong>(7));
  arrow->deepDataMemberSet("Tip", DirectValue<ValString, kTypeString>(ValString("barbed")));

  Owned<IWMarkupLayer> layer(new IWMarkupLayer(nullptr));
  // The arrow stands at index 2, which the checks of Head and Tip below rely on.
  std::vector<InterObjRep*> order = {poly.get(), line.get(), arrow.get(), shape.get()};
  for (InterObjRep* o : order) Add(*layer, o);
  const Bytes block = SaveBlock(*layer);
  Owned<IWMarkupLayer> loaded(new IWMarkupLayer(nullptr));
  EXPECT_EQ(block.size(), LoadBlock(*loaded, block));
  ASSERT_EQ(order.size(), loaded->Count());
  for (size_t i = 0; i < order.size(); ++i) {
    SCOPED_TRACE(i);
    InterObjRep* back = loaded->ObjectAt(i);
    ASSERT_NE(nullptr, back);
    EXPECT_NE(order[i], back) << "a new object";
    EXPECT_EQ(order[i]->parent(), back->parent()) << "of the same class";
    // Compares the native part only; the Basic members Head and Tip are not in this block and are
    // read separately below.
    EXPECT_EQ(Hex(SaveBlock(*order[i]->ROCDataPtr(0))), Hex(SaveBlock(*back->ROCDataPtr(0))));
  }
  ValuePtr head, tip;
  // evalIMember hands over a value that the caller owns, and adopt takes it without adding a
  // reference.
  head.adopt(loaded->ObjectAt(2)->evalIMember("Head", nullptr));
  tip.adopt(loaded->ObjectAt(2)->evalIMember("Tip", nullptr));
  ASSERT_TRUE(head && tip);
  EXPECT_EQ(7, head->asLong());
  EXPECT_STREQ("barbed", tip->asString().c_str());
  // Written again, the copy gives the same bytes.
  EXPECT_EQ(Hex(block), Hex(SaveBlock(*loaded)));

  // The arrow's class named as a Pen: refused, nothing listed, nothing left made.
  const std::string text(block.begin(), block.end());
  const size_t at = text.find("MkStreamArrow");
  ASSERT_NE(std::string::npos, at);
  Named(IPen::PO_GetObject(), "MkStreamArrowPn");
  Bytes toPen = block;
  std::memcpy(&toPen[at], "MkStreamArrowPn", 15);
  // Counted after the Pen is made, because Named keeps that object alive and it would otherwise
  // look like a leftover of the load.
  const long before = InterObjRep::LiveObjects();
  Owned<IWMarkupLayer> target(new IWMarkupLayer(nullptr));
  // The poly-line and the line come before the arrow in the block, so they have already been read
  // when the load is refused and have to be released.
  EXPECT_NE(std::string::npos, Refusal(*target, toPen).find("MarkupLayer"));
  EXPECT_EQ(0u, target->Count());
  EXPECT_EQ(before, InterObjRep::LiveObjects()) << "the objects read before it are gone";
}

// The list of objects stays with the source layer: a clone takes over the drawing properties and
// starts with nothing listed.
TEST(MarkupLayerBlocks, CloneCopiesTheDrawableOnly) {
  Published();
  InterObjRep* a = Named(IGdiLine::PO_GetObject(), "MkCloneLine");
  Owned<IWMarkupLayer> layer(new IWMarkupLayer(nullptr));
  Add(*layer, a);
  // Values unlike those of a new layer, whose draw colour is 0, so that a clone copying nothing
  // would fail.
  layer->pdSetDrawColor(0xFF);
  layer->pdSetBevelOuter(3);
  Owned<IWMarkupLayer> copy(new IWMarkupLayer(nullptr));
  copy->clone(*layer);
  EXPECT_EQ(0u, copy->Count());
  EXPECT_EQ(0xFF, copy->pdGetDrawColor());
  EXPECT_EQ(3, copy->pdGetBevelOuter());
  Owned<IGdiLine> notALayer(new IGdiLine(nullptr));
  Owned<IWMarkupLayer> other(new IWMarkupLayer(nullptr));
  // A source of another class is ignored, which leaves the draw colour at its initial 0.
  other->clone(*notALayer);
  EXPECT_EQ(0, other->pdGetDrawColor());
}

}  // namespace

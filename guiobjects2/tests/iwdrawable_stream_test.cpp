// The blocks of "Drawable", "PictureBox", "Pen" and "Brush": golden bytes, round trips,
// damaged and newer blocks, clone, and the Drawable's text unload run back as Basic
// into an equal Drawable read from a text object file.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "controlkit.h"
#include "guiobjects2/ibrush.h"
#include "guiobjects2/ipen.h"
#include "guiobjects2/iwdrawable.h"
#include "guiobjects2/iwpicturebox.h"

namespace {

using namespace controlkit;

// Every stored setting of a surface away from its default.
void Dress(IWDrawable& d) {
  d.pdSetDrawColor(0xFF);
  d.pdSetDrawWidth(2);
  d.pdSetDrawStyle(PS_DASH);
  d.pdSetFillColor(0x00FF00);
  d.pdSetFillStyle(6);
  d.pdSetBevelInner(2);
  d.pdSetBevelOuter(3);
  d.pdSetBevelWidth(4);
  d.pdSetBorderWidth(5);
  d.pdSetOutlined(-1);
  d.pdSetDrawMode(R2_XORPEN);
  d.CurrentX = 100;  // not stored
  d.CurrentY = 200;
}

// The surface's 33 bytes after Dress.
const char* const kDressedSurface =
    "01000000"
    "02000000"
    "ff000000"  // pen: dash, 2, red
    "02000000"
    "00ff0000"
    "04000000"  // brush: hatched, green, cross
    "0203040501"  // inner inset, outer raised, bevel 4, border 5, outlined
    "07000000";   // Xor Pen

// The surface's 33 bytes of a new Drawable.
const char* const kNewSurface =
    "00000000"
    "01000000"
    "00000000"
    "00000000"
    "00000000"
    "00000000"
    "0000020000"
    "0d000000";

std::string Tail(const Bytes& b, size_t n) { return b.size() < n ? "" : Hex(Bytes(b.end() - n, b.end())); }

TEST(DrawableBlocks, GoldenBytes) {
  Published();
  Owned<IWDrawable> fresh(new IWDrawable(nullptr));
  const Bytes freshBlock = SaveBlock(*fresh);
  EXPECT_EQ("010101", Hex(Bytes(freshBlock.begin(), freshBlock.begin() + 3)));  // drawable, control, window
  EXPECT_EQ(kNewSurface, Tail(freshBlock, TDrawable::kStreamBytes));
  Owned<IWDrawable> d(new IWDrawable(nullptr));
  Dress(*d);
  const Bytes block = SaveBlock(*d);
  EXPECT_EQ(freshBlock.size(), block.size());
  EXPECT_EQ(kDressedSurface, Tail(block, TDrawable::kStreamBytes));
  // The picture box: its revision byte, then the Drawable's block.
  Owned<IWPictureBox> box(new IWPictureBox(nullptr));
  Dress(*box);
  const Bytes boxBlock = SaveBlock(*box);
  ASSERT_EQ(block.size() + 1, boxBlock.size());
  EXPECT_EQ(1, boxBlock[0]);
  EXPECT_EQ(Hex(block), Hex(Bytes(boxBlock.begin() + 1, boxBlock.end())));
  // Pen and Brush: new, then set.
  Owned<IPen> pen(new IPen(nullptr));
  EXPECT_EQ("01" "00000000" "01000000" "ffffff00", Hex(SaveBlock(*pen)));
  pen->pdSetColor(0x123456);
  pen->pdSetWidth(3);
  pen->pdSetStyle(PS_DOT);
  EXPECT_EQ("01" "02000000" "03000000" "56341200", Hex(SaveBlock(*pen)));
  Owned<IBrush> brush(new IBrush(nullptr));
  EXPECT_EQ("01" "00000000" "ffffff00" "00000000", Hex(SaveBlock(*brush)));
  brush->pdSetFillColor(0x654321);
  brush->pdSetFillStyle(5);
  EXPECT_EQ("01" "02000000" "21436500" "03000000", Hex(SaveBlock(*brush)));
}

TEST(DrawableBlocks, RoundTripsKeepPenBrushBorderAndDrawMode) {
  Published();
  Owned<IWPictureBox> box(new IWPictureBox(nullptr));
  Dress(*box);
  const Bytes block = SaveBlock(*box);
  Owned<IWPictureBox> copy(new IWPictureBox(nullptr));
  EXPECT_EQ(block.size(), LoadBlock(*copy, block));
  EXPECT_EQ(Hex(block), Hex(SaveBlock(*copy)));
  EXPECT_EQ(0xFF, copy->pdGetDrawColor());
  EXPECT_EQ(2, copy->pdGetDrawWidth());
  EXPECT_EQ(PS_DASH, copy->pdGetDrawStyle());
  EXPECT_EQ(0x00FF00, copy->pdGetFillColor());
  EXPECT_EQ(6, copy->pdGetFillStyle());
  EXPECT_EQ(2, copy->pdGetBevelInner());
  EXPECT_EQ(3, copy->pdGetBevelOuter());
  EXPECT_EQ(4, copy->pdGetBevelWidth());
  EXPECT_EQ(5, copy->pdGetBorderWidth());
  EXPECT_EQ(-1, copy->pdGetOutlined());
  EXPECT_EQ(R2_XORPEN, copy->pdGetDrawMode());
  EXPECT_EQ(0.0f, copy->CurrentX);  // the position is not stored
  EXPECT_EQ(0.0f, copy->CurrentY);
  Owned<IPen> pen(new IPen(nullptr));
  pen->pdSetColor(0x010203);
  pen->pdSetWidth(11);
  pen->pdSetStyle(PS_DASHDOTDOT);
  Owned<IPen> penCopy(new IPen(nullptr));
  LoadBlock(*penCopy, SaveBlock(*pen));
  EXPECT_EQ(0x010203, penCopy->pdGetColor());
  EXPECT_EQ(11, penCopy->pdGetWidth());
  EXPECT_EQ(PS_DASHDOTDOT, penCopy->pdGetStyle());
  Owned<IBrush> brush(new IBrush(nullptr));
  brush->pdSetFillColor(0x0A0B0C);
  brush->pdSetFillStyle(1);
  Owned<IBrush> brushCopy(new IBrush(nullptr));
  LoadBlock(*brushCopy, SaveBlock(*brush));
  EXPECT_EQ(0x0A0B0C, brushCopy->pdGetFillColor());
  EXPECT_EQ(1, brushCopy->pdGetFillStyle());
}

// A block that fails names the class loaded and leaves the object as it was.
void ExpectLoadFails(IInterObj& o, const Bytes& b, const char* name, const std::function<void()>& unchanged) {
  try {
    LoadBlock(o, b);
    ADD_FAILURE() << "loaded " << Hex(b);
  } catch (const ObjectLoadFailed& e) {
    EXPECT_NE(std::string::npos, std::string(e.what()).find(std::string("'") + name + "'")) << e.what();
  }
  unchanged();
}

TEST(DrawableBlocks, DamagedAndNewerBlocksFailNamingTheClass) {
  Published();
  Owned<IWDrawable> d(new IWDrawable(nullptr));
  Dress(*d);
  Owned<IWPictureBox> box(new IWPictureBox(nullptr));
  Dress(*box);
  Owned<IPen> pen(new IPen(nullptr));
  Owned<IBrush> brush(new IBrush(nullptr));
  struct Subject {
    const char* name;
    IInterObj* object;
    size_t revisions;  // leading revision bytes
    size_t badValueAt;  // from the end: a field whose value cannot load
    std::function<IInterObj*()> make;
  } subjects[] = {
      {"Drawable", d.get(), 3, 4, [] { return (IInterObj*)new IWDrawable(nullptr); }},  // draw mode
      {"PictureBox", box.get(), 4, 33, [] { return (IInterObj*)new IWPictureBox(nullptr); }},  // pen style
      {"Pen", pen.get(), 1, 12, [] { return (IInterObj*)new IPen(nullptr); }},                   // pen style
      {"Brush", brush.get(), 1, 4, [] { return (IInterObj*)new IBrush(nullptr); }},              // hatch
  };
  for (const Subject& s : subjects) {
    SCOPED_TRACE(s.name);
    const Bytes block = SaveBlock(*s.object);
    IInterObj* target = s.make();
    const Bytes before = SaveBlock(*target);
    auto same = [&] { EXPECT_EQ(Hex(before), Hex(SaveBlock(*target))); };
    ExpectLoadFails(*target, Bytes(block.begin(), block.end() - 2), s.name, same);
    for (size_t at = 0; at < s.revisions; ++at) {
      Bytes newer = block;
      newer[at] = 2;
      ExpectLoadFails(*target, newer, s.name, same);
    }
    Bytes bad = block;
    bad[bad.size() - s.badValueAt] = 0x11;
    ExpectLoadFails(*target, bad, s.name, same);
    // Revision 0 loads as the current one and marks the object changed.
    Bytes older = block;
    older[0] = 0;
    target->setDirty(false);
    LoadBlock(*target, older);
    EXPECT_EQ(S_OK, target->IsDirty());
    target->Release();
  }
}

TEST(DrawableClone, CopiesTheSurfaceFromAnyDrawableOnly) {
  Published();
  Owned<IWDrawable> d(new IWDrawable(nullptr));
  Dress(*d);
  Owned<IWPictureBox> box(new IWPictureBox(nullptr));
  box->clone(*d);  // a picture box from a drawable
  EXPECT_EQ(Tail(SaveBlock(*d), TDrawable::kStreamBytes), Tail(SaveBlock(*box), TDrawable::kStreamBytes));
  Owned<IWDrawable> other(new IWDrawable(nullptr));
  Owned<IWStatic> label(new IWStatic(nullptr));
  other->clone(*label);  // ignored
  EXPECT_EQ(kNewSurface, Tail(SaveBlock(*other), TDrawable::kStreamBytes));
  Owned<IPen> pen(new IPen(nullptr));
  pen->pdSetColor(0x42);
  Owned<IPen> penCopy(new IPen(nullptr));
  penCopy->clone(*pen);
  EXPECT_EQ(0x42, penCopy->pdGetColor());
  Owned<IBrush> brush(new IBrush(nullptr));
  brush->clone(*pen);  // ignored
  EXPECT_EQ(0xFFFFFF, brush->pdGetFillColor());
  penCopy->clone(*brush);  // ignored
  EXPECT_EQ(0x42, penCopy->pdGetColor());
}

TEST(DrawableText, UnloadWritesThePositionAndReadsBackIntoAnEqualDrawable) {
  Published();
  std::string error;
  ASSERT_TRUE(ReadObjects("Type DrawFrom From Form\n  Type D From Drawable\n  End Type\nEnd Type\n", &error))
      << error;
  IWForm* from = IWForm::Native(ObjectStore::find("DrawFrom"));
  ASSERT_NE(nullptr, from);
  IWDrawable* d = Embedded<IWDrawable>(from, "D");
  ASSERT_NE(nullptr, d);
  Dress(*d);
  const std::string text = TextUnloadOf("DrawFrom.D");
  for (const char* line : {".CurrentX = 100", ".CurrentY = 200", ".DrawMode = ", ".BevelOuter = ", ".Outlined = "})
    EXPECT_NE(std::string::npos, text.find(line)) << line << " in\n" << text;
  EXPECT_EQ(std::string::npos, text.find(".hDC")) << text;
  // The order of the fields as the text gives them.
  size_t last = 0;
  for (const char* name : {"BevelInner", "BevelOuter", "BevelWidth", "BorderWidth", "Outlined", "CurrentX",
                           "CurrentY", "DrawColor", "DrawWidth", "FillColor", "DrawMode", "DrawStyle",
                           "FillStyle"}) {
    size_t at = text.find(std::string(".") + name + " = ");
    if (at == std::string::npos) continue;  // a default the store leaves out
    EXPECT_LT(last, at) << name;
    last = at;
  }
  ASSERT_TRUE(ReadObjects("Type DrawTo From Form\n  Type D From Drawable\n  End Type\nEnd Type\n", &error))
      << error;
  RunBasic("With DrawTo.D\n" + text + "End With");
  IWDrawable* back = Embedded<IWDrawable>(IWForm::Native(ObjectStore::find("DrawTo")), "D");
  ASSERT_NE(nullptr, back);
  EXPECT_EQ(text, TextUnloadOf("DrawTo.D"));
  EXPECT_EQ(100.0f, back->CurrentX);
  EXPECT_EQ(200.0f, back->CurrentY);
  EXPECT_EQ(Tail(SaveBlock(*d), TDrawable::kStreamBytes), Tail(SaveBlock(*back), TDrawable::kStreamBytes));
}

}  // namespace

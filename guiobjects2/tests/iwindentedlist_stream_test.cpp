// The block of "IndentedList": golden bytes, what it keeps and what it leaves out, round
// trips with a Bitmap reference, damaged and newer blocks, the copy (every stored field,
// a Bitmap embedded in the source re-pointed to the copy's own) and the text unload.
#include <gtest/gtest.h>

#include <cstdio>

#include "controlkit.h"
#include "guiobjects1/iwbitmap.h"
#include "guiobjects2/iwindentedlist.h"

namespace {

using namespace controlkit;

std::string Tail(const Bytes& b, size_t n) { return b.size() < n ? "" : Hex(Bytes(b.end() - n, b.end())); }

// Every stored field away from its default, and the unstored ones too.
void Dress(IWIndentedList& l) {
  l.pdSetSorted(-1);
  l.pdSetExpandOnDblClick(-1);
  l.pdSetIndentWidth(20);
  l.pdSetIconWidth(16);
  l.pdSetIconHeight(12);
}

// The list's own 8 bytes: flags, IndentWidth, IconWidth, IconHeight, a null reference.
const char kNewTail[] = "00" "1000" "0000" "0000" "00";
const char kDressedTail[] = "03" "1400" "1000" "0c00" "00";

TEST(IndentedListBlock, GoldenBytesKeepOnlyTheStoredFields) {
  Published();
  Owned<IWIndentedList> fresh(new IWIndentedList(nullptr));
  const Bytes freshBlock = SaveBlock(*fresh);
  EXPECT_EQ("010101", Hex(Bytes(freshBlock.begin(), freshBlock.begin() + 3)));  // list, control, window
  EXPECT_EQ(kNewTail, Tail(freshBlock, 8));
  Owned<IWIndentedList> l(new IWIndentedList(nullptr));
  Dress(*l);
  const Bytes block = SaveBlock(*l);
  EXPECT_EQ(freshBlock.size(), block.size());
  EXPECT_EQ(kDressedTail, Tail(block, 8));
  // Underline, HighlightStyle and MultiSelect are not part of it.
  l->pdSetUnderline(-1);
  l->pdSetHighlightStyle(IWIndentedList::kFullLine);
  EXPECT_EQ(Hex(block), Hex(SaveBlock(*l)));
  Owned<IWIndentedList> back(new IWIndentedList(nullptr));
  EXPECT_EQ(block.size(), LoadBlock(*back, block));
  EXPECT_EQ(-1, back->pdGetSorted());
  EXPECT_EQ(-1, back->pdGetExpandOnDblClick());
  EXPECT_EQ(20, back->pdGetIndentWidth());
  EXPECT_EQ(16, back->pdGetIconWidth());
  EXPECT_EQ(16, back->GetIconWidth());  // the icon column too
  EXPECT_EQ(12, back->pdGetIconHeight());
  EXPECT_EQ(0, back->pdGetUnderline());
  EXPECT_EQ(IWIndentedList::kTextOnly, back->pdGetHighlightStyle());
}

TEST(IndentedListBlock, TheBitmapReferenceGoesThroughTheBlock) {
  Published();
  ASSERT_TRUE(ReadObjects("Type IlStrip From Bitmap\nEnd Type\n"));
  InterObjRep* strip = ObjectStore::find("IlStrip");
  ASSERT_NE(nullptr, strip);
  Owned<IWIndentedList> l(new IWIndentedList(nullptr));
  l->pdSetIconBitmap(strip);
  EXPECT_EQ(strip, l->pdGetIconBitmap());
  const Bytes block = SaveBlock(*l);
  Owned<IWIndentedList> back(new IWIndentedList(nullptr));
  EXPECT_EQ(block.size(), LoadBlock(*back, block));
  EXPECT_EQ(strip, back->pdGetIconBitmap());
  // Not a Bitmap: ignored; Nothing clears.
  InterObjRep* notBitmap = ObjectStore::find("Control");
  l->pdSetIconBitmap(notBitmap);
  EXPECT_EQ(strip, l->pdGetIconBitmap());
  l->pdSetIconBitmap(nullptr);
  EXPECT_EQ(nullptr, l->pdGetIconBitmap());
  EXPECT_EQ(kNewTail, Tail(SaveBlock(*l), 8));
}

void ExpectLoadFails(IInterObj& o, const Bytes& b) {
  try {
    LoadBlock(o, b);
    ADD_FAILURE() << "loaded " << Hex(b);
  } catch (const ObjectLoadFailed& e) {
    EXPECT_NE(std::string::npos, std::string(e.what()).find("'IndentedList'")) << e.what();
  }
}

TEST(IndentedListBlock, DamagedAndNewerBlocksFailNamingTheClass) {
  Published();
  Owned<IWIndentedList> l(new IWIndentedList(nullptr));
  Dress(*l);
  const Bytes block = SaveBlock(*l);
  Owned<IWIndentedList> target(new IWIndentedList(nullptr));
  const Bytes before = SaveBlock(*target);
  for (size_t cut : {1u, 2u, 5u, 8u}) {
    SCOPED_TRACE(cut);
    ExpectLoadFails(*target, Bytes(block.begin(), block.end() - cut));
    EXPECT_EQ(kNewTail, Tail(SaveBlock(*target), 8));  // the list's fields as they were
  }
  for (size_t at = 0; at < 3; ++at) {
    SCOPED_TRACE(at);
    Bytes newer = block;
    newer[at] = 2;
    ExpectLoadFails(*target, newer);
    EXPECT_EQ(Hex(before), Hex(SaveBlock(*target)));
  }
  // Revision 0 loads as the current one and marks the object changed.
  Bytes older = block;
  older[0] = 0;
  target->setDirty(false);
  LoadBlock(*target, older);
  EXPECT_EQ(S_OK, target->IsDirty());
  EXPECT_EQ(kDressedTail, Tail(SaveBlock(*target), 8));
}

TEST(IndentedListCopy, KeepsEveryStoredFieldFromAnIndentedListOnly) {
  Published();
  Owned<IWIndentedList> l(new IWIndentedList(nullptr));
  Dress(*l);
  Owned<IWIndentedList> copy(new IWIndentedList(nullptr));
  copy->clone(*l);
  EXPECT_EQ(Hex(SaveBlock(*l)), Hex(SaveBlock(*copy)));
  EXPECT_EQ(16, copy->GetIconWidth());
  Owned<IWIndentedList> other(new IWIndentedList(nullptr));
  Owned<IWStatic> label(new IWStatic(nullptr));
  other->clone(*label);  // ignored
  EXPECT_EQ(kNewTail, Tail(SaveBlock(*other), 8));
}

// A Bitmap embedded in the source: the copy's IconBitmap is the copy's own Bitmap.
TEST(IndentedListCopy, AnEmbeddedBitmapIsTheCopysOwn) {
  Published();
  ASSERT_TRUE(ReadObjects("Type IlSrc From IndentedList\n  Type B From Bitmap\n  End Type\nEnd Type\n"));
  InterObjRep* src = ObjectStore::find("IlSrc");
  ASSERT_NE(nullptr, src);
  RunBasic("IlSrc.IconBitmap = IlSrc.B\nIlSrc.IconWidth = 9\nIlSrc.Sorted = True");
  Faultp<InterObjRep> copied;
  {
    OpenModuleResource open(TestModule());
    copied = src->copy("IlSrcCopy", TestModule());
  }
  ASSERT_TRUE(copied.is());
  IWIndentedList* c = IWIndentedList::Native(copied.get());
  ASSERT_NE(nullptr, c);
  EXPECT_EQ(copied->findEmbed("B"), c->pdGetIconBitmap());
  EXPECT_NE(src->findEmbed("B"), c->pdGetIconBitmap());
  EXPECT_EQ(9, c->pdGetIconWidth());
  EXPECT_EQ(-1, c->pdGetSorted());
}

TEST(IndentedListText, UnloadWritesTheListsFields) {
  Published();
  ASSERT_TRUE(ReadObjects("Type IlText From IndentedList\nEnd Type\n"));
  RunBasic("IlText.IndentWidth = 21\nIlText.Underline = True\nIlText.HighlightStyle = 1\nIlText.MultiSelect = 2");
  BasicOutcome out = BasicRunner::CompileAndRun(
      "Function F() As String\n  Dim s As String\n  Dim r As Integer\n  r = IlText.TextUnload(\"  \", s)\n"
      "  F = r & \"|\" & s\nEnd Function\n",
      "F");
  ASSERT_TRUE(out.ok) << out.error;
  EXPECT_EQ(0u, out.result.find("-1|")) << out.result;
  EXPECT_NE(std::string::npos, out.result.find("IndentWidth")) << out.result;
  EXPECT_NE(std::string::npos, out.result.find("21")) << out.result;
  EXPECT_NE(std::string::npos, out.result.find("  .MultiSelect = \"Extended\"\n")) << out.result;
}

}  // namespace

// "ObjectBox" and "ButtonGadget" as stored data: the gadget block's golden bytes, damaged
// blocks refused naming their class, a box of 300 gadgets through a module file and
// through a text object file, copies, and the store's object count back where it began
// once the form goes.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "formkit.h"
#include "guiobjects1/ibuttongadget.h"
#include "guiobjects1/iwobjectbox.h"
#include "testkit/testkit.h"

namespace {

using namespace formkit;

void ReadInto(unsigned char m, const std::string& text) {
  testkit::TestDataDir dir("objectbox_text");
  const std::string path = dir.File("objects.obo");
  std::ofstream(path, std::ios::binary) << text;
  OpenModuleResource open(m);
  InterObj none;
  EXPECT_EQ(1, ParserReadTextObjectFile(path.c_str(), none, 1)) << text.substr(0, 400);
}

// A form named form with a box of n gadgets G1..Gn.
std::string BoxFormText(const std::string& form, int n) {
  std::string text = "Type " + form + " From Form\n  Type Box1 From ObjectBox\n";
  for (int i = 1; i <= n; ++i) text += "    Type G" + std::to_string(i) + " From ButtonGadget\n    End Type\n";
  return text + "  End Type\nEnd Type\n";
}

IWObjectBox* BoxOf(const char* form) {
  InterObjRep* f = ObjectStore::find(form);
  return f ? IWObjectBox::Native(f->findEmbed("Box1")) : nullptr;
}

// What the box holds, in gadget order: name, state, type, style, separator of each.
std::string Shape(IWObjectBox* box) {
  std::string s;
  if (!box) return "<no box>";
  s += "n=" + std::to_string(box->pdGetNumItems()) + " rows=" + std::to_string(box->pdGetNumRows()) +
       " cols=" + std::to_string(box->pdGetNumColumns()) + " dir=" + std::to_string(box->pdGetTileDirection()) +
       " style=" + std::to_string(box->pdGetLayoutStyle()) + " auto=" + std::to_string(box->pdGetAutoEnabler()) +
       " margins=" + std::to_string(box->pdGetMarginLeft()) + "," + std::to_string(box->pdGetMarginRight()) + "," +
       std::to_string(box->pdGetMarginTop()) + "," + std::to_string(box->pdGetMarginBottom()) + "\n";
  for (short p = 1; p <= box->pdGetNumItems(); ++p) {
    IButtonGadget* g = IButtonGadget::Native(box->imAt(p));
    if (!g) return s + "<not a gadget>";
    s += ValString(g->pdGetName()).str() + ":" + std::to_string(g->pdGetState()) + std::to_string(g->pdGetButtonType()) +
         std::to_string(g->pdGetShadowStyle()) + "/" + std::to_string(g->pdGetSeparator()) + " ";
  }
  return s;
}

TEST(ButtonGadgetStream, GoldenBytesAndRefusals) {
  TestApp();
  Owned<IButtonGadget> g(new IButtonGadget(nullptr));
  EXPECT_EQ((Bytes{1, 0, 0, 2, 0, 0}), SaveBlock(*g));  // Up, Command, DoubleShadow, 0
  g->pdSetState(1);
  g->pdSetButtonType(1);
  g->pdSetShadowStyle(1);
  g->pdSetSeparator(-2);
  const Bytes block = SaveBlock(*g);
  EXPECT_EQ((Bytes{1, 1, 1, 1, 0xFE, 0xFF}), block);
  Owned<IButtonGadget> back(new IButtonGadget(nullptr));
  EXPECT_EQ(block.size(), LoadBlock(*back, block));
  EXPECT_EQ(1, back->pdGetState());
  EXPECT_EQ(1, back->pdGetButtonType());
  EXPECT_EQ(1, back->pdGetShadowStyle());
  EXPECT_EQ(-2, back->pdGetSeparator());

  const Bytes bad[] = {{2, 0, 0, 2, 0, 0}, {1, 3, 0, 2, 0, 0}, {1, 0, 3, 2, 0, 0},
                       {1, 0, 0, 0, 0, 0}, {1, 0, 0, 3, 0, 0}, {1, 0, 0}};
  for (const Bytes& b : bad) {
    Owned<IButtonGadget> o(new IButtonGadget(nullptr));
    try {
      LoadBlock(*o, b);
      ADD_FAILURE() << "loaded a damaged block of " << b.size() << " bytes";
    } catch (const ObjectLoadFailed& e) {
      EXPECT_NE(std::string::npos, std::string(e.what()).find("ButtonGadget")) << e.what();
    }
    EXPECT_EQ(0, o->pdGetState());
    EXPECT_EQ(2, o->pdGetShadowStyle());
  }
}

TEST(ButtonGadgetStream, CopiesTypeStateAndStyleOnly) {
  TestApp();
  Owned<IButtonGadget> from(new IButtonGadget(nullptr));
  from->pdSetState(2);
  from->pdSetButtonType(2);
  from->pdSetShadowStyle(1);
  from->pdSetSeparator(9);
  from->pdSetEnabled(0);
  Owned<IButtonGadget> copy(new IButtonGadget(nullptr));
  copy->clone(*from);
  EXPECT_EQ(2, copy->pdGetState());
  EXPECT_EQ(2, copy->pdGetButtonType());
  EXPECT_EQ(1, copy->pdGetShadowStyle());
  EXPECT_EQ(0, copy->pdGetSeparator());
  EXPECT_EQ(-1, copy->pdGetEnabled());
}

// The box's own fields from the tile direction to the bottom margin, as stored.
TEST(ObjectBoxStream, GoldenBytesOfTheBoxFields) {
  TestApp();
  Owned<IWObjectBox> box(new IWObjectBox(nullptr));
  box->pdSetTileDirection(1);  // Vertical
  box->pdSetLayoutStyle(1);    // ToolBar
  box->pdSetAutoEnabler(0);
  box->pdSetNumRows(3);
  box->pdSetNumColumns(4);
  box->pdSetMarginLeft(-2);
  box->pdSetMarginRight(5);
  box->pdSetMarginTop(-7);
  box->pdSetMarginBottom(9);
  const Bytes b = SaveBlock(*box);
  // After them: no gadget (the null reference), the empty title's length word, X, Y, W, H.
  const size_t tail = 1 + 4 + 4 * 4, fields = 1 + 1 + 4 + 4 + 4 + 4;
  ASSERT_GT(b.size(), tail + fields);
  std::string hex;
  char two[3];
  for (size_t i = b.size() - tail - fields; i < b.size() - tail; ++i) {
    snprintf(two, sizeof two, "%02x", b[i]);
    hex += two;
  }
  EXPECT_EQ(
      "01"         // Vertical
      "01"         // ToolBar
      "00000000"   // AutoEnabler off
      "03000000"   // rows
      "04000000"   // columns
      "fe05f909",  // margins left, right, top, bottom
      hex);
}

TEST(ObjectBoxStream, DamagedReferencesAreRefusedNamingTheBox) {
  TestApp();
  unsigned char m = ObjectStore::CreateModule("objectbox_damaged");
  ReadInto(m, BoxFormText("ObDamaged", 2) + "Type ObFont From Font\nEnd Type\n");
  IWObjectBox* box = BoxOf("ObDamaged");
  ASSERT_NE(nullptr, box);
  const Bytes good = SaveBlock(*box);
  // The gadget list: each reference of the same shape; find the font's bytes by saving a
  // block that refers to the font in place of the first gadget.
  Bytes block = good;
  ASSERT_GT(block.size(), 20u);
  EXPECT_EQ(1, block[0]);
  EXPECT_EQ(1, block[1]);  // the window block's own revision

  // Through the store's own reference writer: a block whose first reference is the
  // font object, then the null reference.
  IWObjectBox* other = nullptr;
  {
    Owned<IWObjectBox> fresh(new IWObjectBox(nullptr));
    Bytes head = SaveBlock(*fresh);  // no gadgets: ... margins, null, title, X, Y, W, H
    // The null reference is one byte 0 after the margins; the tail is title and geometry.
    const size_t tail = 4 + 4 * 4 + 1;  // the empty title's length word, X, Y, W, H, null
    ASSERT_GT(head.size(), tail);
    const size_t at = head.size() - tail;  // where the null reference sits
    ASSERT_EQ(0, head[at]);
    IStream* s = nullptr;
    CreateStreamOnHGlobal(nullptr, TRUE, &s);
    {
      OCLStream os(s);
      Faultp<InterObjRep>(ObjectStore::find("ObFont")).write(os);
    }
    STATSTG st = {};
    s->Stat(&st, STATFLAG_NONAME);
    Bytes ref((size_t)st.cbSize.QuadPart);
    LARGE_INTEGER zero = {};
    s->Seek(zero, STREAM_SEEK_SET, nullptr);
    ULONG n = 0;
    s->Read(ref.data(), (ULONG)ref.size(), &n);
    s->Release();
    Bytes damaged(head.begin(), head.begin() + at);
    damaged.insert(damaged.end(), ref.begin(), ref.end());
    damaged.insert(damaged.end(), head.begin() + at, head.end());
    const short items = box->pdGetNumItems();
    try {
      LoadBlock(*box, damaged);
      ADD_FAILURE() << "loaded a box block referring to a Font";
    } catch (const ObjectLoadFailed& e) {
      EXPECT_NE(std::string::npos, std::string(e.what()).find("ObjectBox")) << e.what();
    }
    EXPECT_EQ(items, box->pdGetNumItems());  // nothing appended
    // A cut block fails too.
    Bytes cut(good.begin(), good.begin() + good.size() / 2);
    Owned<IWObjectBox> o(new IWObjectBox(nullptr));
    EXPECT_THROW(LoadBlock(*o, cut), ObjectLoadFailed);
    Bytes newer = good;
    newer[0] = 2;
    EXPECT_THROW(LoadBlock(*o, newer), ObjectLoadFailed);
    (void)other;
  }
  ObjectStore::UnloadModule(m, 1);
}

TEST(ObjectBoxStream, ThreeHundredGadgetsThroughAModuleAndATextFile) {
  TestApp();
  const long start = InterObjRep::LiveObjects();
  testkit::TestDataDir dir("objectbox_module");
  const std::string file = dir.File("box.ovm"), text = dir.File("box.obo");
  unsigned char m = ObjectStore::CreateModule("objectbox_source");
  ReadInto(m, BoxFormText("ObMany", 300));
  IWObjectBox* box = BoxOf("ObMany");
  ASSERT_NE(nullptr, box);
  ASSERT_EQ(300, box->pdGetNumItems());
  std::string setup =
      "  ObMany.Box1.NumColumns = 12\n  ObMany.Box1.NumRows = -1\n  ObMany.Box1.TileDirection = 1\n"
      "  ObMany.Box1.LayoutStyle = 1\n  ObMany.Box1.AutoEnabler = False\n  ObMany.Box1.MarginLeft = -5\n"
      "  ObMany.Box1.MarginRight = 127\n  ObMany.Box1.MarginTop = -128\n  ObMany.Box1.MarginBottom = 3\n";
  for (int i = 1; i <= 300; i += 7)
    setup += "  ObMany.Box1.G" + std::to_string(i) + ".Separator = " + std::to_string(i) + "\n  ObMany.Box1.G" +
             std::to_string(i) + ".ButtonType = " + std::to_string(i % 3) + "\n  ObMany.Box1.G" +
             std::to_string(i) + ".State = " + std::to_string((i / 7) % 3) + "\n  ObMany.Box1.G" +
             std::to_string(i) + ".ShadowStyle = " + std::to_string(1 + i % 2) + "\n";
  RunBasic(setup);
  // A gadget moved from the front to the back, so that gadget order is not name order.
  RunBasic("  ObMany.Box1.G1.Position = 300");
  const std::string before = Shape(box);
  EXPECT_NE(std::string::npos, before.find("margins=-5,127,-128,3")) << before.substr(0, 200);
  EXPECT_EQ(0u, before.find("n=300 ")) << before.substr(0, 200);
  EXPECT_NE(std::string::npos, before.find("G300:002/0 G1:")) << before.substr(before.size() - 200);

  ASSERT_NE(0, ObjectStore::SaveModule(m, file.c_str()));
  box = nullptr;
  ObjectStore::UnloadModule(m, 1);
  ASSERT_EQ(nullptr, ObjectStore::find("ObMany"));
  unsigned char loaded = ObjectStore::LoadModule(file.c_str());
  EXPECT_EQ(before, Shape(BoxOf("ObMany")));

  {
    InterObj o(ObjectStore::find("ObMany"));
    ParserWriteTextObjectFile(text.c_str(), false, o);
  }
  ObjectStore::UnloadModule(loaded, 1);
  ASSERT_EQ(nullptr, ObjectStore::find("ObMany"));
  unsigned char target = ObjectStore::CreateModule("objectbox_target");
  {
    OpenModuleResource open(target);
    InterObj none;
    ASSERT_EQ(1, ParserReadTextObjectFile(text.c_str(), none, 1));
  }
  EXPECT_EQ(before, Shape(BoxOf("ObMany")));
  ObjectStore::UnloadModule(target, 1);
  InterObjRep::DeleteObjects();
  EXPECT_EQ(start, InterObjRep::LiveObjects());
}

TEST(ObjectBoxStream, ACopyOfTheFormCopiesTheBoxAndItsGadgets) {
  TestApp();
  unsigned char m = ObjectStore::CreateModule("objectbox_copy");
  ReadInto(m, BoxFormText("ObCopySource", 3));
  RunBasic(
      "  ObCopySource.Box1.NumColumns = 3\n  ObCopySource.Box1.MarginTop = 9\n  ObCopySource.Box1.G2.State = 1\n"
      "  ObCopySource.Box1.LayoutStyle = 1\n  ObCopySource.Box1.G1.Position = 3");
  InterObjRep* src = ObjectStore::find("ObCopySource");
  ASSERT_NE(nullptr, src);
  Faultp<InterObjRep> copy;
  {
    OpenModuleResource open(m);
    copy = src->copy("ObCopyTarget", m);
  }
  ASSERT_TRUE(copy.is());
  IWObjectBox* box = IWObjectBox::Native(copy->findEmbed("Box1"));
  ASSERT_NE(nullptr, box);
  std::string shape = Shape(box);
  EXPECT_EQ(Shape(BoxOf("ObCopySource")), shape);
  EXPECT_NE(std::string::npos, shape.find("G2:102/0 G3:002/0 G1:")) << shape;
  EXPECT_NE(BoxOf("ObCopySource"), box);
  copy.clear();
  ObjectStore::UnloadModule(m, 1);
}

}  // namespace

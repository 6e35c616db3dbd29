// The stream block of "Printer": golden bytes with a Font and a Custom scale, save ->
// load -> save, a revision above 1 and damaged blocks refused with nothing changed, the
// copy.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "formkit.h"
#include "guiobjects1/iprinter.h"
#include "guiobjects1/iwfont.h"
#include "store/storeexcept.h"

namespace {

using namespace windowkit;

iPrinter* NewPrinter(const std::string& name) {
  formkit::TestApp();
  InterObjRep* proto = iPrinter::PO_GetObject();
  OpenModuleResource open(formkit::TestModule());
  static std::vector<Faultp<InterObjRep>>* kept = new std::vector<Faultp<InterObjRep>>;
  PrimInterObj p(proto, name.c_str(), 0);
  kept->push_back(p);
  return iPrinter::Native(p.get());
}

void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back((uint8_t)(v >> (8 * i)));
}
void PutFloat(Bytes& b, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  Put32(b, v);
}
// A reference by name, as the store writes it outside a module save.
void PutNamed(Bytes& b, const InterObjRep* obj) {
  b.push_back(0x12);
  b.push_back(obj->module());
  const std::string name = obj->fullName();
  Put32(b, (uint32_t)name.size() + 1);
  b.insert(b.end(), name.c_str(), name.c_str() + name.size() + 1);
}

std::string Hex(const Bytes& b) {
  std::string out;
  char two[4];
  for (uint8_t c : b) {
    std::snprintf(two, sizeof two, "%02x", c);
    out += two;
  }
  return out;
}

// The block of a printer with the pen colour red, a Font and the scale (10, 20, 100, 200)
// in Custom.
Bytes Golden(const InterObjRep* font, float twipsX, float twipsY) {
  Bytes b;
  b.push_back(1);                                    // revision
  Put32(b, PS_SOLID), Put32(b, 1), Put32(b, 0xFF);   // pen: style, width, colour
  Put32(b, BS_SOLID), Put32(b, 0), Put32(b, 0);      // brush: style, colour, hatch
  for (uint8_t c : {0, 0, 2, 0, 0}) b.push_back(c);  // the border's five bytes
  Put32(b, R2_COPYPEN);
  PutNamed(b, font);
  for (float f : {10.0f, 20.0f, 100.0f, 200.0f}) PutFloat(b, f);
  b.push_back(kScaleCustom);
  PutFloat(b, twipsX);
  PutFloat(b, twipsY);
  return b;
}

TEST(PrinterBlock, GoldenBytesAndARoundTrip) {
  iPrinter* p = NewPrinter("StreamedPrinter");
  ASSERT_NE(nullptr, p);
  ASSERT_TRUE(formkit::ReadObjects("Type StreamFont From Font\nEnd Type\n"));
  InterObjRep* font = ObjectStore::find("StreamFont");
  ASSERT_NE(nullptr, font);
  p->pdSetFont(font);
  p->pdSetDrawColor(0xFF);
  p->imScale(10, 20, 110, 220);
  ASSERT_EQ(kScaleCustom, p->pdGetScaleMode());
  const TSize page = p->PagePixels();
  const float tx = p->scale().deviceTwipsX(), ty = p->scale().deviceTwipsY();
  const Bytes saved = SaveBlock(*p);
  const Bytes golden = Golden(font, (float)((double)page.cx * tx / 100), (float)((double)page.cy * ty / 200));
  EXPECT_EQ(Hex(golden), Hex(saved));

  iPrinter* q = NewPrinter("LoadedPrinter");
  LoadBlock(*q, saved);
  EXPECT_EQ(font, q->pdGetFont());
  EXPECT_EQ(kScaleCustom, q->pdGetScaleMode());
  EXPECT_FLOAT_EQ(10, q->pdGetScaleLeft());
  EXPECT_FLOAT_EQ(200, q->pdGetScaleHeight());
  EXPECT_EQ(0xFF, q->pdGetDrawColor());
  EXPECT_EQ(Hex(saved), Hex(SaveBlock(*q)));

  // The copy carries the drawing state, the scale and the Font.
  iPrinter* c = NewPrinter("CopiedPrinter");
  c->clone(*p);
  EXPECT_EQ(Hex(saved), Hex(SaveBlock(*c)));
}

TEST(PrinterBlock, RevisionTwoAndDamagedBlocksAreRefusedWithNothingChanged) {
  iPrinter* p = NewPrinter("RefusingPrinter");
  ASSERT_NE(nullptr, p);
  p->pdSetDrawColor(0x123456);
  const Bytes before = SaveBlock(*p);
  Bytes good = before;
  struct Case {
    const char* what;
    Bytes block;
  };
  std::vector<Case> cases;
  Bytes two = good;
  two[0] = 2;
  cases.push_back({"revision 2", two});
  cases.push_back({"cut in the drawing block", Bytes(good.begin(), good.begin() + 20)});
  cases.push_back({"cut in the scale", Bytes(good.begin(), good.end() - 3)});
  Bytes mode = good;
  mode[mode.size() - 9] = 9;  // a scale mode no writer makes
  cases.push_back({"a scale mode of 9", mode});
  Bytes drawMode = good;
  drawMode[30] = 0x40;  // a draw mode outside 1..16
  cases.push_back({"a draw mode of 64", drawMode});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      LoadBlock(*p, c.block);
      ADD_FAILURE() << "loaded";
    } catch (const ObjectLoadFailed& e) {
      EXPECT_NE(std::string::npos, std::string(e.what()).find("Printer")) << e.what();
    }
    EXPECT_EQ(Hex(before), Hex(SaveBlock(*p)));
  }
}

}  // namespace

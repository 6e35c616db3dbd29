// "Image" on forms on the X display: the members in order, the defaults, the five
// refusals in their order and modes, Picture (a Bitmap, Nothing, another object), a crop
// edit marking the object changed, crops beyond 16 bits, a fitted and a clipped picture
// read back by pixels (and kept as screenshots), the block (golden bytes, round trip,
// damaged and newer blocks), clone, and the text unload read back through a text
// object file.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "controlkit.h"
#include "guiobjects1/iwbitmap.h"
#include "guiobjects2/iwdrawable.h"
#include "guiobjects2/iwimage.h"
#include "owlext/bbitmap.h"
#include "store/field.h"
#include "winlib/dib.h"

namespace {

using namespace controlkit;

const COLORREF kYellow = RGB(255, 255, 0);

// The colour of picture pixel (x, y), counted from the top.
COLORREF At(int x, int y) { return RGB(x & 0xFF, y & 0xFF, 0x80 | ((x >> 8) & 0x07) << 4 | ((y >> 8) & 0x07)); }

// A static "Bitmap" of the test module holding a w x h picture of At's colours.
std::string NewPicture(int w, int h) {
  const std::string name = Unique("ImgPic");
  std::string error;
  EXPECT_TRUE(ReadObjects("Type " + name + " From Bitmap\nEnd Type\n", &error)) << error;
  IWBitmap* b = IWBitmap::Native(ObjectStore::find(name.c_str()));
  EXPECT_NE(nullptr, b);
  if (!b) return name;
  b->bitmap().initImage(w, h, 24, kBmpModeNone, 0, BI_RGB, 0);
  auto* px = static_cast<uint8_t*>(b->bitmap().getDib()->GetBits());
  const int stride = (w * 3 + 3) & ~3;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = px + size_t(h - 1 - y) * stride + size_t(x) * 3;
      p[0] = GetBValue(At(x, y));
      p[1] = GetGValue(At(x, y));
      p[2] = GetRValue(At(x, y));
    }
  return name;
}

// A shown yellow form with one Image "D" of 200 x 150 pixels, whose "Change" is logged.
using Shown = ShownControl<IWImage>;

Shown ShowImage(const char* stem) { return ShowOne<IWImage>(stem, "Image", "D", kYellow, {"Change"}); }

std::string ValueOf(const Shown& s, const std::string& member, const char* type = "Long") {
  return RunBasicValue(s.n + "." + member, type);
}

BasicOutcome Try(const Shown& s, const std::string& statement) {
  return BasicRunner::CompileAndRun("Sub S()\n  " + s.n + "." + statement + "\nEnd Sub\n", "S");
}

void Repaint(const Shown& s) {
  RedrawWindow(s.hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
  AppPump(100);
}

std::vector<std::string> FieldNames(SignatureRep* sig) {
  std::vector<std::string> out;
  for (int i = 0; sig && i < sig->fieldCount(); ++i) out.push_back(sig->field(i)->name());
  return out;
}

TEST(Image, IsPublishedOnDrawableWithItsMembersInOrder) {
  Published();
  InterObjRep* image = ObjectStore::find("Image");
  ASSERT_NE(nullptr, image);
  EXPECT_STREQ("Orvanel.Image", image->progId());
  EXPECT_EQ(ObjectStore::find("Drawable"), image->parent());
  EXPECT_EQ((std::vector<std::string>{"Picture", "ResizeMode", "ScrollBars", "ScaleX", "ScaleY", "CropXOffset",
                                      "CropYOffset", "CropXSize", "CropYSize", "AutoInitCropRect", "InitCropRect",
                                      "TextUnload"}),
            FieldNames(image->signature()));
  ASSERT_EQ(1, image->signature()->eventCount());
  EXPECT_STREQ("Change", image->signature()->eventDef(0)->name());
  for (const char* inherited : {"BevelOuter", "LineTo", "Left"}) EXPECT_NE(nullptr, image->findField(inherited));
  EXPECT_NE(nullptr, EnumRep::find("ResizeModeType"));
  EXPECT_NE(nullptr, EnumRep::find("ScrollBarType"));
}

TEST(Image, DefaultsAndTheFiveRefusalsInTheirOrder) {
  Shown s = ShowImage("ImgChecks");
  ASSERT_NE(nullptr, s.hwnd());
  EXPECT_EQ("0", ValueOf(s, "ResizeMode"));
  EXPECT_EQ("2", ValueOf(s, "ScrollBars"));
  EXPECT_EQ("-1", ValueOf(s, "AutoInitCropRect"));
  EXPECT_EQ("2", ValueOf(s, "BevelOuter"));
  struct Refusal {
    const char* setup;  // run first (it must succeed)
    const char* statement;
    const char* text;   // in the error
    bool invalidArgument;
  };
  const Refusal refusals[] = {
      {"AutoInitCropRect = True", "ScaleX = 2", IWImage::kAutoCropText, false},
      {nullptr, "ScaleY = 0", IWImage::kAutoCropText, false},
      {nullptr, "CropXOffset = 1", IWImage::kAutoCropText, false},
      {nullptr, "CropYSize = 0", IWImage::kAutoCropText, false},
      {"AutoInitCropRect = False", "ScaleX = 2", IWImage::kFitScaleText, false},
      {nullptr, "ScaleY = -1", IWImage::kFitScaleText, false},
      {"ResizeMode = \"Clip\"", "ScaleX = 0", "ScaleX", true},
      {nullptr, "ScaleY = -0.5", "ScaleY", true},
      {nullptr, "CropXSize = 5", IWImage::kClipSizeText, false},
      {nullptr, "CropYSize = 0", IWImage::kClipSizeText, false},
      {"ResizeMode = \"Fit\"", "CropXSize = 0", "CropXSize", true},
      {nullptr, "CropYSize = -3", "CropYSize", true},
      // Numbers outside the enumerations, which no load would take back.
      {nullptr, "ResizeMode = 2", "ResizeMode", true},
      {nullptr, "ScrollBars = -1", "ScrollBars", true},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.statement);
    if (r.setup) {
      ASSERT_TRUE(Try(s, r.setup).ok) << r.setup;
    }
    const std::string before = ValueOf(s, "ScaleX", "Single") + ValueOf(s, "ScaleY", "Single") +
                               ValueOf(s, "CropXOffset") + ValueOf(s, "CropXSize") + ValueOf(s, "CropYSize");
    BasicOutcome out = Try(s, r.statement);
    EXPECT_FALSE(out.ok);
    EXPECT_NE(std::string::npos, out.error.find(r.text)) << out.error;
    if (r.invalidArgument) {
      EXPECT_EQ(kMsgInvalidArgument, out.errorId) << out.error;
    }
    EXPECT_EQ(before, ValueOf(s, "ScaleX", "Single") + ValueOf(s, "ScaleY", "Single") + ValueOf(s, "CropXOffset") +
                          ValueOf(s, "CropXSize") + ValueOf(s, "CropYSize"));
  }
  // Clip turns AutoInitCropRect off; turning it on again forgets the picture's size.
  ASSERT_TRUE(Try(s, "AutoInitCropRect = True").ok);
  ASSERT_TRUE(Try(s, "ResizeMode = \"Clip\"").ok);
  EXPECT_EQ("0", ValueOf(s, "AutoInitCropRect"));
  EXPECT_EQ("1", ValueOf(s, "ResizeMode"));
  ASSERT_TRUE(Try(s, "ScaleX = 2.5").ok);
  EXPECT_EQ("2.5", ValueOf(s, "ScaleX", "Single"));
  s.form->imUnload();
}

TEST(Image, PictureTakesBitmapsOnlyAndNothingClearsItWithChange) {
  Shown s = ShowImage("ImgPicture");
  ASSERT_NE(nullptr, s.hwnd());
  const std::string pic = NewPicture(40, 20);
  ClearLog(s.form);
  RunBasic(s.n + ".Picture = " + pic);
  EXPECT_EQ(ObjectStore::find(pic.c_str()), s.control->pdGetPicture());
  EXPECT_EQ("Change,", Events(s.form));
  // Fit with AutoInitCropRect: the crop is the whole picture at once.
  EXPECT_EQ("40", ValueOf(s, "CropXSize"));
  EXPECT_EQ("20", ValueOf(s, "CropYSize"));
  // Another kind of object is ignored: no error, no change, no event.
  ClearLog(s.form);
  BasicOutcome other = BasicRunner::CompileAndRun(
      "Dim p As New Pen\nSub S()\n  Dim o As Object\n  Set o = p\n  " + s.n + ".Picture = o\nEnd Sub\n", "S");
  EXPECT_TRUE(other.ok) << other.error;
  EXPECT_EQ(ObjectStore::find(pic.c_str()), s.control->pdGetPicture());
  EXPECT_EQ("", Events(s.form));
  RunBasic(s.n + ".Picture = Nothing");
  EXPECT_EQ(nullptr, s.control->pdGetPicture());
  EXPECT_EQ("Change,", Events(s.form));
  s.form->imUnload();
}

TEST(Image, CropEditsMarkTheObjectChangedAndReadBackBeyondSixteenBits) {
  Shown s = ShowImage("ImgCrop");
  ASSERT_NE(nullptr, s.hwnd());
  RunBasic(s.n + ".AutoInitCropRect = False");
  InterObjRep* me = s.control->storeObj();
  struct Edit {
    const char* statement;
    const char* member;
    const char* value;
  } edits[] = {{"CropXOffset = 40000", "CropXOffset", "40000"},
               {"CropYOffset = -70000", "CropYOffset", "-70000"},
               {"CropXSize = 50000", "CropXSize", "50000"},
               {"CropYSize = 99999", "CropYSize", "99999"}};
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.statement);
    me->setFlag(InterObjRep::kFlagDirty, false);
    ASSERT_TRUE(Try(s, e.statement).ok);
    EXPECT_TRUE(me->flags() & InterObjRep::kFlagDirty);
    EXPECT_EQ(e.value, ValueOf(s, e.member));
  }
  // Setting a mode it has already changes nothing.
  me->setFlag(InterObjRep::kFlagDirty, false);
  RunBasic(s.n + ".ResizeMode = \"Fit\"\n" + s.n + ".ScrollBars = \"Automatic\"");
  EXPECT_FALSE(me->flags() & InterObjRep::kFlagDirty);
  s.form->imUnload();
}

// The picture inside the inset border: stretched in Fit, at a fixed scale in Clip with
// the rest erased in the form's colour, scroll bars once part of it is hidden.
TEST(Image, FittedAndClippedPicturesByPixels) {
  Shown s = ShowImage("ImgPixels");
  ASSERT_NE(nullptr, s.hwnd());
  const std::string pic = NewPicture(50, 30);
  RunBasic(s.n + ".Picture = " + pic);
  Repaint(s);
  testkit::Image fit = testkit::Capture(s.hwnd());
  testkit::Screenshot("oviui2_image_fit.png", s.hwnd());  // an artefact for a look by eye
  EXPECT_EQ(At(0, 0), fit.Pixel(3, 3));
  EXPECT_EQ(At(25, 15), fit.Pixel(101, 77));
  EXPECT_EQ(At(49, 29), fit.Pixel(197, 147));
  EXPECT_EQ(GetSysColor(COLOR_BTNSHADOW) & 0xFFFFFF, fit.Pixel(0, 75));  // the inset bevel
  RunBasic(s.n + ".ResizeMode = \"Clip\"\n" + s.n + ".ScaleX = 2\n" + s.n + ".ScaleY = 2");
  EXPECT_EQ("98", ValueOf(s, "CropXSize"));  // 196 usable pixels at 2
  EXPECT_EQ("73", ValueOf(s, "CropYSize"));
  Repaint(s);
  testkit::Image clip = testkit::Capture(s.hwnd());
  testkit::Screenshot("oviui2_image_clip.png", s.hwnd());
  EXPECT_EQ(At(0, 0), clip.Pixel(3, 3));
  EXPECT_EQ(At(49, 29), clip.Pixel(100, 60));
  EXPECT_EQ(kYellow, clip.Pixel(150, 100));
  EXPECT_EQ(kYellow, clip.Pixel(50, 100));
  // A picture larger than the view: Automatic scroll bars appear.
  RunBasic(s.n + ".Picture = " + NewPicture(400, 300));
  Repaint(s);
  EXPECT_EQ(uint32_t(WS_HSCROLL | WS_VSCROLL), StyleOf(s.control) & (WS_HSCROLL | WS_VSCROLL));
  SendMessageA(s.hwnd(), WM_HSCROLL, MAKEWPARAM(SB_BOTTOM, 0), 0);
  SendMessageA(s.hwnd(), WM_VSCROLL, MAKEWPARAM(SB_BOTTOM, 0), 0);
  EXPECT_EQ(std::to_string(400 - std::stol(ValueOf(s, "CropXSize"))), ValueOf(s, "CropXOffset"));
  EXPECT_EQ(std::to_string(300 - std::stol(ValueOf(s, "CropYSize"))), ValueOf(s, "CropYOffset"));
  RunBasic(s.n + ".ScrollBars = \"Never\"");
  EXPECT_EQ(0u, StyleOf(s.control) & (WS_HSCROLL | WS_VSCROLL));
  s.form->imUnload();
}

// The bytes of a store reference to the static object name.
std::string ReferenceHex(const std::string& name) {
  Bytes ref = {0x12, ObjectStore::find(name.c_str())->module(), uint8_t(name.size() + 1), 0, 0, 0};
  ref.insert(ref.end(), name.begin(), name.end());
  ref.push_back(0);
  return Hex(ref);
}

void Dress(IWImage& d, const std::string& pic) {
  d.pdSetPicture(ObjectStore::find(pic.c_str()));
  d.pdSetAutoInitCropRect(0);
  d.pdSetResizeMode(kImageClip);
  d.pdSetScrollBars(kImageScrollAlways);
  d.crop() = TImageCrop{-5, 40000, 7, 8};
  d.setScales(1.5f, 2.0f);
}

TEST(ImageBlocks, GoldenBytesRoundTripsAndDamage) {
  Published();
  Owned<IWImage> fresh(new IWImage(nullptr));
  Owned<IWDrawable> inset(new IWDrawable(nullptr));
  inset->pdSetBevelOuter(2);
  const Bytes drawable = SaveBlock(*inset);
  const Bytes freshBlock = SaveBlock(*fresh);
  ASSERT_EQ(1 + drawable.size() + 28, freshBlock.size());
  EXPECT_EQ(1, freshBlock[0]);
  EXPECT_EQ(Hex(drawable), Hex(Bytes(freshBlock.begin() + 1, freshBlock.begin() + 1 + drawable.size())));
  EXPECT_EQ("000201" + std::string(48, '0') + "00", Hex(Bytes(freshBlock.end() - 28, freshBlock.end())));
  const std::string pic = NewPicture(3, 3);
  Owned<IWImage> d(new IWImage(nullptr));
  Dress(*d, pic);
  const Bytes block = SaveBlock(*d);
  const std::string own =
      "010100"
      "fbffffff"
      "409c0000"
      "07000000"
      "08000000"  // crop -5, 40000, 7, 8
      "0000c03f"
      "00000040"  // scales 1.5, 2
      + ReferenceHex(pic);
  ASSERT_EQ(1 + drawable.size() + own.size() / 2, block.size());
  EXPECT_EQ(own, Hex(Bytes(block.begin() + 1 + drawable.size(), block.end())));
  // Round trip.
  Owned<IWImage> copy(new IWImage(nullptr));
  EXPECT_EQ(block.size(), LoadBlock(*copy, block));
  EXPECT_EQ(Hex(block), Hex(SaveBlock(*copy)));
  EXPECT_EQ(ObjectStore::find(pic.c_str()), copy->pdGetPicture());
  EXPECT_EQ(kImageClip, copy->resizeMode());
  EXPECT_EQ(kImageScrollAlways, copy->scrollBarMode());
  EXPECT_FALSE(copy->autoCrop());
  EXPECT_EQ(40000, copy->crop().y);
  EXPECT_EQ(TImage::kBothScrollStyles, copy->Attr.Style & TImage::kBothScrollStyles);
  // Damaged and newer blocks fail naming "Image" and leave the object as it was.
  const std::size_t modeAt = 1 + drawable.size();
  std::vector<Bytes> bad;
  bad.emplace_back(block.begin(), block.end() - 3);
  for (std::size_t at : {std::size_t(0), std::size_t(1)}) {
    bad.push_back(block);
    bad.back()[at] = 2;
  }
  bad.push_back(block);
  bad.back()[modeAt] = 2;  // no such resize mode
  bad.push_back(block);
  bad.back()[modeAt + 1] = 3;  // no such scroll-bar mode
  auto ownTail = [](IWImage& i) {
    const Bytes b = SaveBlock(i);
    return Hex(Bytes(b.end() - 28, b.end()));
  };
  for (const Bytes& b : bad) {
    Owned<IWImage> target(new IWImage(nullptr));
    const std::string before = ownTail(*target);
    try {
      LoadBlock(*target, b);
      ADD_FAILURE() << "loaded " << Hex(b);
    } catch (const ObjectLoadFailed& e) {
      EXPECT_NE(std::string::npos, std::string(e.what()).find("'Image'")) << e.what();
    }
    EXPECT_EQ(before, ownTail(*target));
  }
  // Revision 0 loads and marks the object changed.
  Bytes older = block;
  older[0] = 0;
  Owned<IWImage> old(new IWImage(nullptr));
  old->setDirty(false);
  LoadBlock(*old, older);
  EXPECT_EQ(S_OK, old->IsDirty());
  // Clone copies from another Image only.
  Owned<IWImage> cloned(new IWImage(nullptr));
  cloned->clone(*d);
  EXPECT_EQ(Hex(block), Hex(SaveBlock(*cloned)));
  Owned<IWImage> untouched(new IWImage(nullptr));
  untouched->clone(*inset);
  EXPECT_EQ(Hex(freshBlock), Hex(SaveBlock(*untouched)));
}

// The text of an Image set up by the statements, read back into a new one through a
// text object file, unloads the same.
TEST(ImageText, UnloadReadsBackThroughATextObjectFile) {
  Published();
  const std::string pic = NewPicture(4, 4);
  struct Case {
    const char* what;
    std::string setup;
    std::vector<const char*> present, absent;
  } cases[] = {
      {"automatic crop", ".Picture = " + pic,
       {".AutoInitCropRect = True", ".Picture = ", ".ResizeMode = ", ".ScrollBars = "},
       {".CropXOffset", ".CropXSize", ".ScaleX"}},
      {"fit", ".AutoInitCropRect = False\n.CropXOffset = 3\n.CropYOffset = 40000\n.CropXSize = 70000\n.CropYSize = 9",
       {".AutoInitCropRect = False", ".CropYOffset = 40000", ".CropXSize = 70000"},
       {".ScaleX", ".ScaleY"}},
      {"clip", ".ResizeMode = \"Clip\"\n.ScrollBars = \"Always\"\n.ScaleX = 1.5\n.ScaleY = 3\n.CropXOffset = -2",
       {".ScaleX = 1.5", ".ScaleY = 3", ".CropXOffset = -2", ".ScrollBars = \"Always\""},
       {".CropXSize", ".CropYSize"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string from = Unique("ImgTextFrom"), to = Unique("ImgTextTo");
    std::string error;
    ASSERT_TRUE(ReadObjects("Type " + from + " From Form\n  Type D From Image\n  End Type\nEnd Type\nBegin Code\n  With " +
                                from + ".D\n" + c.setup + "\n  End With\nEnd Code\n",
                            &error))
        << error;
    const std::string text = TextUnloadOf(from + ".D");
    for (const char* line : c.present) EXPECT_NE(std::string::npos, text.find(line)) << line << " in\n" << text;
    for (const char* line : c.absent) EXPECT_EQ(std::string::npos, text.find(line)) << line << " in\n" << text;
    ASSERT_TRUE(ReadObjects("Type " + to + " From Form\n  Type D From Image\n  End Type\nEnd Type\nBegin Code\n  With " +
                                to + ".D\n" + text + "  End With\nEnd Code\n",
                            &error))
        << error;
    EXPECT_EQ(text, TextUnloadOf(to + ".D"));
  }
}

}  // namespace

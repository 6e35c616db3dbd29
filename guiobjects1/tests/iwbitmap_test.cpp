// The published "Bitmap" from Basic: loading from a file and from a library's resource,
// drawing on a form read back by pixels, saving, building row by row from a
// "BinaryFile", pictures through "XferData" and the clipboard, refused values.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "bitmapkit.h"
#include "formkit.h"
#include "guiobjects1/dllinstance.h"
#include "guiobjects1/iwxferdata.h"
#include "store/storeexcept.h"
#include "testkit/testkit.h"
#include "xferkit.h"

namespace {

using namespace bitmapkit;

const COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255),
               kWhite = RGB(255, 255, 255);

// Four quarters: red top left, green top right, blue bottom left, white bottom right.
COLORREF Quarters(int x, int y, int w, int h) {
  // The middle column and row belong to the right and bottom parts. At 40 x 30, x = 19 is still
  // left and x = 20 is right; y = 14 is top and y = 15 is bottom.
  bool right = x >= w / 2, bottom = y >= h / 2;
  return bottom ? (right ? kWhite : kBlue) : (right ? kGreen : kRed);
}

// A 40 x 30 bitmap file of four quarters.
std::string QuarterFile() {
  // The file is written on the first call and shared by every test in the run, so a test must not
  // delete or change it.
  static std::string path = [] {
    std::string p = TempFile("quarters") + ".bmp";
    // AutoDelete makes the TDib free the handle from MakeDib once the file is written.
    TDib dib(MakeDib(40, 30, [](int x, int y) { return Quarters(x, y, 40, 30); }), AutoDelete);
    EXPECT_TRUE(dib.WriteFile(p.c_str()));
    return p;
  }();
  return path;
}

// Uses the folder of the running test program, so the result does not depend on the current
// directory. If the path had no separator, npos + 1 wraps to 0 and the bare file name is returned.
std::string BesideTheTest(const char* file) {
  char self[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string dir(self);
  return dir.substr(0, dir.find_last_of("\\/") + 1) + file;
}

// Hands back the outcome without checking it, so a test that expects a refusal can look at ok,
// errorId and the error text.
BasicOutcome RunSub(const std::string& statements) {
  return BasicRunner::CompileAndRun("Sub S()\n" + statements + "\nEnd Sub\n", "S");
}

TEST(Bitmap, PublishedInRowSeven) {
  // An object is created first and the prototype is looked up after that. If the creation fails,
  // the null pointer stops the test at the assertion below.
  InterObjRep* proto = NewObject("Bitmap", "Probe") ? ObjectStore::find("Bitmap") : nullptr;
  ASSERT_NE(nullptr, proto);
  EXPECT_STREQ("Orvanel.Bitmap", proto->progId());
  EXPECT_EQ(nullptr, proto->parent());
  EXPECT_EQ(proto, IWBitmap::PO_GetObject());
  const POClassRow& row = DllInstance::Row(kOviui1Bitmap);
  EXPECT_STREQ("Bitmap", row.name);
  EXPECT_NE(nullptr, row.make);
  for (const char* name :
       {"InitImage", "ReadCMap", "ReadBits", "ReadRGBScanlines", "TextUnload", "SaveAs", "Draw", "DrawClip",
        "SetPicture", "GetPicture", "FileName", "ResId", "LoadType", "CacheBitmap", "Persistent",
        "StretchBltMode", "Width", "Height", "Depth", "NumColors", "ImageSize", "Status", "BytesPerScanline",
        "Mode", "Compression"})
    EXPECT_NE(nullptr, proto->findField(name)) << name;
  for (const char* e : {"BitmapLoadType", "StretchBltModeType", "ColorTableType", "BmpCompressionType"})
    EXPECT_NE(nullptr, EnumRep::find(e)) << e;
}

TEST(Bitmap, NewBitmapHasTheDefaults) {
  std::string n;
  IWBitmap* b = NewBitmap("Fresh", &n);
  ASSERT_NE(nullptr, b);
  // Values are read through Basic, so they arrive as text: 2 is the file-based load type, -1 is
  // True for Persistent, and a ResId of -1 means that none is set.
  EXPECT_EQ("2", RunBasicValue(n + ".LoadType"));
  EXPECT_EQ("-1", RunBasicValue(n + ".ResId"));
  EXPECT_EQ("-1", RunBasicValue(n + ".Persistent"));
  EXPECT_EQ("0", RunBasicValue(n + ".CacheBitmap"));
  EXPECT_EQ("3", RunBasicValue(n + ".StretchBltMode"));
  EXPECT_EQ("", RunBasicValue(n + ".FileName", "String"));
  EXPECT_EQ("0", RunBasicValue(n + ".Width"));
}

TEST(Bitmap, FileNameLoadsAtOnce) {
  std::string n;
  IWBitmap* b = NewBitmap("FromFile", &n);
  RunBasic(n + ".FileName = " + Quoted(QuarterFile()));
  EXPECT_TRUE(b->bitmap().bitmapValid()) << "loaded when the name was set";
  EXPECT_EQ("40", RunBasicValue(n + ".Width"));
  EXPECT_EQ("30", RunBasicValue(n + ".Height"));
  EXPECT_EQ("24", RunBasicValue(n + ".Depth"));
  // 40 pixels of 3 bytes make 120, already a multiple of four, so there is no padding.
  EXPECT_EQ("120", RunBasicValue(n + ".BytesPerScanline"));
  EXPECT_EQ("0", RunBasicValue(n + ".Status"));
  // An empty name: no image, Status -1; a missing file: no image, Status 0.
  RunBasic(n + ".FileName = \"\"");
  EXPECT_EQ("-1", RunBasicValue(n + ".Status"));
  EXPECT_EQ("0", RunBasicValue(n + ".Width"));
  RunBasic(n + ".FileName = " + Quoted(TempFile("missing") + ".bmp"));
  EXPECT_EQ("0", RunBasicValue(n + ".Width"));
  EXPECT_EQ("0", RunBasicValue(n + ".Height"));
  // With no image SaveAs answers 0, Basic's False, and raises no error.
  EXPECT_EQ("0", RunBasicValue(n + ".SaveAs(" + Quoted(TempFile("never") + ".bmp") + ")", "Integer"));
}

TEST(Bitmap, ResourceLoadsWhenResIdIsSet) {
  std::string library = BesideTheTest("ovgui2_testbmp.dll");
  // Stops here if the library was not placed beside the test program; otherwise the missing file
  // would look like a loading fault.
  ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(library.c_str())) << library;
  std::string n;
  IWBitmap* b = NewBitmap("FromLibrary", &n);
  // In resource mode a file name is not enough to find a picture, so it is just recorded. Setting
  // ResId afterwards starts the load, and a script must therefore set ResId last.
  RunBasic(n + ".LoadType = \"ResourceBased\"\n" + n + ".FileName = " + Quoted(library));
  EXPECT_FALSE(b->bitmap().bitmapValid()) << "nothing loads before ResId";
  RunBasic(n + ".ResId = 7");
  EXPECT_TRUE(b->bitmap().bitmapValid());
  EXPECT_EQ("3", RunBasicValue(n + ".Width"));
  EXPECT_EQ("2", RunBasicValue(n + ".Height"));
  // A library without that resource, and no library at all: no image.
  RunBasic(n + ".ResId = 99");
  EXPECT_EQ("0", RunBasicValue(n + ".Width"));
  // Id 7 loaded from the first library, so the zero width here comes from the missing library and
  // not from the id.
  RunBasic(n + ".FileName = " + Quoted(TempFile("nolib") + ".dll") + "\n" + n + ".ResId = 7");
  EXPECT_EQ("0", RunBasicValue(n + ".Width"));
}

// ---- drawing ----

struct Grab {
  int width = 0, height = 0;
  std::vector<uint32_t> bits;
  // Copies the window's client area into memory of its own and releases all GDI objects before
  // returning, so the pixels can be checked after the window has changed or gone.
  explicit Grab(HWND w) {
    RECT r;
    GetClientRect(w, &r);
    // A client rectangle starts at 0,0, so its right and bottom are the width and height.
    width = r.right;
    height = r.bottom;
    HDC src = GetDC(w);
    BITMAPINFO bi = {};
    // The negative height asks for rows from the top down, which lets At use y * width + x
    // directly. Rows of 32-bit pixels need no padding.
    bi.bmiHeader = {sizeof bi.bmiHeader, width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* data = nullptr;
    HBITMAP dib = CreateDIBSection(src, &bi, DIB_RGB_COLORS, &data, nullptr, 0);
    HDC mem = CreateCompatibleDC(src);
    HGDIOBJ old = SelectObject(mem, dib);
    BitBlt(mem, 0, 0, width, height, src, 0, 0, SRCCOPY);
    // GDI may hold drawing calls back in a batch. The flush makes sure the BitBlt has reached the
    // section's memory before that memory is read directly.
    GdiFlush();
    bits.assign((uint32_t*)data, (uint32_t*)data + (size_t)width * height);
    // The pixels are already copied by now, since deleting the section frees the memory behind
    // data. The old bitmap is selected back first because a bitmap must not be deleted while a
    // device context holds it.
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(dib);
    ReleaseDC(w, src);
  }
  COLORREF At(int x, int y) const {
    // The DIB keeps red in bits 16 to 23, while a COLORREF has it in the low byte, so the channels
    // are taken apart and put together again: 0x00FF0000 becomes RGB(255, 0, 0).
    uint32_t p = bits[(size_t)y * width + x];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
};

TEST(BitmapDraw, DrawStretchesOnTheFormsClientAndDrawClipTakesTheSourcePart) {
  TestApp();
  static int n = 0;
  // The counter gives the form a new name each time the test runs in the same process.
  IWForm* f = formkit::MakeForm("BitmapForm" + std::to_string(++n));
  ASSERT_NE(nullptr, f);
  f->pdSetBackColor(0x808080);
  f->imShow();
  // Puts the form's coordinates in pixels, so the numbers given to Draw are the same ones the
  // probes look up.
  f->pdSetScaleMode(kScalePixel);
  // Lets the form's own painting finish first; a background painted later would cover what is
  // drawn directly below.
  formkit::Pump(150);
  HWND client = f->Client()->HWindow;
  ASSERT_NE(nullptr, client);
  const std::string form = f->storeObj()->fullName();
  std::string b;
  NewBitmap("Drawn", &b);
  RunBasic(b + ".FileName = " + Quoted(QuarterFile()));
  // Draw takes two corners: 10,10 to 90,70 is 80 x 60, twice the picture's size, so the quarters
  // meet at 50,40. The last four numbers of DrawClip are a source position and extent: from 20,0,
  // 20 wide and 15 high, which is exactly the green quarter.
  RunBasic(b + ".Draw " + form + ", 10, 10, 90, 70\n" + b +
           ".DrawClip " + form + ", 100, 10, 120, 30, 20, 0, 20, 15");
  Grab g(client);
  // The points lie well inside their areas, so rounding at the edges of a stretched quarter cannot
  // change the expected colour.
  struct Probe {
    int x, y;
    COLORREF want;
  } probes[] = {
      {20, 20, kRed},   {80, 20, kGreen},  {20, 60, kBlue},  {80, 60, kWhite},  // stretched x2
      {5, 5, RGB(128, 128, 128)},  {95, 75, RGB(128, 128, 128)},             // outside
      {105, 15, kGreen}, {115, 25, kGreen},                                   // the clipped part
  };
  for (const Probe& p : probes) EXPECT_EQ(p.want, g.At(p.x, p.y)) << p.x << "," << p.y;
  // On an object that is not a window: nothing drawn, nothing raised.
  std::string font;
  NewObject("Font", "NotAWindow", &font);
  EXPECT_TRUE(RunSub(b + ".Draw " + font + ", 0, 0, 10, 10\n" + b + ".DrawClip " + font + ", 0, 0, 1, 1, 0, 0, 1, 1")
                  .ok);
  f->imUnload();
}

// ---- saving ----

TEST(Bitmap, SaveAsWritesAFileThatReadsBackEqual) {
  std::string n;
  IWBitmap* b = NewBitmap("Saved", &n);
  RunBasic(n + ".FileName = " + Quoted(QuarterFile()));
  std::string out = TempFile("saved") + ".bmp";
  EXPECT_EQ("-1", RunBasicValue(n + ".SaveAs(" + Quoted(out) + ")", "Integer"));
  // Read by TDib straight from the file, so the check does not lean on the Bitmap's own loading.
  TDib back(out.c_str());
  EXPECT_EQ(Packed(*b->bitmap().getDib()), Packed(back));
  DeleteFileA(out.c_str());
  std::string none;
  NewBitmap("Unsaved", &none);
  // The same path is used again after its file was deleted, so the next check shows that a refused
  // save leaves no file behind.
  EXPECT_EQ("0", RunBasicValue(none + ".SaveAs(" + Quoted(out) + ")", "Integer"));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(out.c_str()));
}

// ---- building row by row ----

// 8 x 8 RGB rows, top row first: pixel (x, y) is (x * 30, y * 30, 200).
std::string RgbRowsFile() {
  // The rows follow each other without padding, 24 bytes each and 192 in all, in red, green, blue
  // order.
  std::string path = TempFile("rows") + ".rgb";
  std::string bytes;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) bytes += {char(x * 30), char(y * 30), char(200)};
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the Basic code opens the file.
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

TEST(BitmapBuild, RowsFromABinaryFileGoToTheClipboardAsAPicture) {
  std::string b, f;
  IWBitmap* bmp = NewBitmap("Built", &b);
  NewObject("BinaryFile", "Rows", &f);
  std::string path = RgbRowsFile();
  // The file must be open and InitImage must have run before any reader is called; the next test
  // shows what happens otherwise.
  RunBasic(f + ".FileName = " + Quoted(path) + "\n" + f + ".Open 0\n" + b +
           ".InitImage 8, 8, 24, \"None\", 0, \"RGB\", 0");
  // Starts at row 1 and reads 8 rows of 3 bytes per pixel. Rows are numbered from 1, and -1 is
  // Basic's True for success.
  EXPECT_EQ("-1", RunBasicValue(b + ".ReadRGBScanlines(" + f + ", 1, 8, 3, &HFF0000, &HFF00, &HFF, 1, -1)"));
  RunBasic(f + ".Close");
  EXPECT_EQ("8", RunBasicValue(b + ".Width"));
  EXPECT_EQ("3", RunBasicValue(b + ".LoadType"));
  // The picture put on the clipboard by an XferData that holds nothing.
  OleInitialize(nullptr);
  BasicOutcome put = BasicRunner::CompileAndRun(
      "Dim x As New XferData\nSub S()\n  x.SetPicture " + b + ".GetPicture()\nEnd Sub\n", "S");
  ASSERT_TRUE(put.ok) << put.error;
  IDataObject* clip = nullptr;
  ASSERT_EQ(S_OK, OleGetClipboard(&clip));
  FORMATETC fmt = {CF_DIB, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM m = {};
  ASSERT_EQ(S_OK, clip->GetData(&fmt, &m));
  {
    // Unlike the TDib in QuarterFile this one is not given AutoDelete, as the handle belongs to
    // the medium. The inner block ends its life before ReleaseStgMedium frees the memory.
    TDib got(m.hGlobal);
    ASSERT_EQ(8, got.Width());
    ASSERT_EQ(8, got.Height());
    ASSERT_EQ(24, got.BitsPixel());
    const int stride = 24;
    const uint8_t* bits = static_cast<const uint8_t*>(got.GetBits());
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        // The file's first row is the top of the picture and so the last one stored: y = 0 is
        // found at 7 * 24 = 168. This catches an image built upside down or with red and blue
        // exchanged.
        const uint8_t* p = bits + (7 - y) * stride + x * 3;  // bottom-up rows, BGR
        EXPECT_EQ(RGB(x * 30, y * 30, 200), RGB(p[2], p[1], p[0])) << x << "," << y;
      }
    EXPECT_EQ(Packed(*bmp->bitmap().getDib()), Packed(got));
  }
  ReleaseStgMedium(&m);
  clip->Release();
  DeleteFileA(path.c_str());
}

TEST(BitmapBuild, ReadersRefuseBeforeInitImageAndAnswerZeroForAClosedFile) {
  std::string b, f;
  IWBitmap* bmp = NewBitmap("Unbuilt", &b);
  NewObject("BinaryFile", "Closed", &f);
  // Before InitImage there is no image to read into, and each reader raises an error with the
  // shared text. After it, a file that cannot be read is answered with 0 and no error.
  for (const std::string& call : {b + ".ReadBits(" + f + ", 0, 4)",
                                 b + ".ReadCMap(" + f + ", 0, 1, 3, &HFF0000, &HFF00, &HFF)",
                                 b + ".ReadRGBScanlines(" + f + ", 1, 1, 3, 255, 255, 255, 4, 0)"}) {
    BasicOutcome out = RunSub("Dim r As Long\nr = " + call);
    EXPECT_FALSE(out.ok) << call;
    EXPECT_NE(std::string::npos, out.error.find(IWBitmap::kNotBuiltText)) << out.error;
  }
  RunBasic(b + ".InitImage 8, 8, 24, \"None\", 0, \"RGB\", 0");
  EXPECT_EQ("0", RunBasicValue(b + ".ReadBits(" + f + ", 0, 4)"));
  EXPECT_EQ("0", RunBasicValue(b + ".ReadBits(Nothing, 0, 4)"));
  // Outside the image: refused by the reader, nothing written.
  std::string path = RgbRowsFile();
  RunBasic(f + ".FileName = " + Quoted(path) + "\n" + f + ".Open 0");
  // The image is 8 rows of 24 bytes, 192 in all, so four bytes at 190 would end at 194.
  EXPECT_EQ("0", RunBasicValue(b + ".ReadBits(" + f + ", 190, 4)"));
  // Two rows from row 8 would need a row 9, which an image of height 8 does not have.
  EXPECT_EQ("0", RunBasicValue(b + ".ReadRGBScanlines(" + f + ", 8, 2, 3, 255, 255, 255, 1, 0)"));
  RunBasic(f + ".Close");
  TDib* dib = bmp->bitmap().getDib();
  ASSERT_NE(nullptr, dib);
  const uint8_t* bits = static_cast<const uint8_t*>(dib->GetBits());
  // InitImage starts with all bits zero, so any byte left by the refused reads would show here.
  EXPECT_EQ(std::string(dib->SizeImage(), '\0'), std::string(bits, bits + dib->SizeImage())) << "nothing written";
  DeleteFileA(path.c_str());
}

// ---- pictures ----

TEST(BitmapPicture, SetPictureTakesAPictureKeepsTheImageForTextAndNothingDropsIt) {
  std::string src, n;
  IWBitmap* from = NewBitmap("PictureSource", &src);
  IWBitmap* b = NewBitmap("PictureTarget", &n);
  RunBasic(src + ".FileName = " + Quoted(QuarterFile()));
  RunBasic(n + ".SetPicture " + src + ".GetPicture()");
  ASSERT_TRUE(b->bitmap().bitmapValid());
  EXPECT_EQ(Packed(*from->bitmap().getDib()), Packed(*b->bitmap().getDib()));
  EXPECT_EQ("3", RunBasicValue(n + ".LoadType"));
  // An XferData holding text only: the image stays.
  xferkit::Source* text = new xferkit::Source;
  // The data object offers text and no picture, so SetPicture finds nothing it can take.
  text->offerText(CF_TEXT, "only words");
  PrimInterObj x(IWXferData::PO_GetObject(), (unsigned char)ObjectStore::kTempModule, (tInterObjType)1);
  IWXferData::Native(x.get())->InitFromData(text);
  // Gives up the reference this test got when it created the source.
  text->Release();
  InterObj arg(x.get());
  b->imSetPicture(&arg);
  EXPECT_EQ(40, b->pdGetWidth());
  // Nothing: the image goes.
  RunBasic(n + ".SetPicture Nothing");
  EXPECT_FALSE(b->bitmap().bitmapValid());
  EXPECT_EQ("0", RunBasicValue(n + ".Width"));
  // With no image there is no picture to hand out, and the answer is a null pointer.
  EXPECT_EQ(nullptr, NewBitmap("NoPicture")->imGetPicture());
}

// ---- values ----

TEST(Bitmap, LoadTypeOutsideTheEnumerationIsRefused) {
  std::string n;
  IWBitmap* b = NewBitmap("Kinds", &n);
  // 0 and 4 are the nearest values outside the enumeration, which includes 2 for a file and 3 for
  // memory.
  for (long bad : {0L, 4L, 7L, -1L}) {
    BasicOutcome out = RunSub(n + ".LoadType = " + std::to_string(bad));
    EXPECT_FALSE(out.ok) << bad;
    EXPECT_EQ(32712u, out.errorId) << bad;
    EXPECT_NE(std::string::npos, out.error.find("LoadType")) << out.error;
    // The refused value must not be stored: the source kind stays at its default, the file.
    EXPECT_EQ(kBmpFromFile, b->bitmap().sourceKind());
  }
  // Any stretch mode is kept, named or not.
  RunBasic(n + ".StretchBltMode = 7");
  EXPECT_EQ("7", RunBasicValue(n + ".StretchBltMode"));
  RunBasic(n + ".CacheBitmap = True\n" + n + ".Persistent = False");
  // A new bitmap is persistent and not cached. After both are switched, the cache bit is the one
  // flag left, so neither setter disturbs the other's bit.
  EXPECT_EQ(IWBitmap::kCacheBit, b->bitmap().flags());
}

}  // namespace

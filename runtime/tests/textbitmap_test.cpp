// A memory "Bitmap" in a module written as a text object file: its pixels go to the
// side file as one record, the bitmap keeps its image through the write, the module read
// back finds the same DIB, and a damaged record gives no image and a store error.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "guiobjects1/iwbitmap.h"
#include "launchertest.h"
#include "runtime/appbase.h"
#include "store/interobj.h"
#include "store/objectstore.h"
#include "store/storeexcept.h"
#include "testkit/testkit.h"
#include "winlib/dib.h"

using namespace launchertest;

namespace {

App& TheApp() {
  static Launch* launch = new Launch({"none.obo"}, "Main");
  static TestApp* app = [] {
    StartStore();
    ObjectStore::PublishObjectDLL("oviui1");
    return new TestApp(int(launch->argv.size()) - 1, launch->argv.data(), 0, launch->modules, &launch->app[0],
                       nullptr);
  }();
  return *app;
}

// A packed 5 x 3 24-bit DIB of distinct pixels.
std::string Pixels() {
  const int w = 5, h = 3, stride = 16;
  BITMAPINFOHEADER hdr = {sizeof hdr, w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  std::string b(reinterpret_cast<const char*>(&hdr), sizeof hdr);
  for (int i = 0; i < stride * h; ++i) b += char(i * 7 + 1);
  return b;
}

std::string Record(unsigned long kind, const std::string& data) {
  std::string r;
  auto put = [&](unsigned long v) {
    for (int i = 0; i < 4; ++i) r += char((v >> (8 * i)) & 0xFF);
  };
  put(AppBase::kResourceMagic);
  put(kind);
  put((unsigned long)data.size());
  return r + data;
}

void PutFile(const std::string& path, const std::string& bytes) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  DWORD n = 0;
  WriteFile(h, bytes.data(), DWORD(bytes.size()), &n, nullptr);
  CloseHandle(h);
}

std::string ImageOf(IWBitmap* b) {
  TDib* dib = b ? b->bitmap().getDib() : nullptr;
  if (!dib) return "";
  return std::string(reinterpret_cast<const char*>(dib->GetInfo()), IWBitmap::PackedSize(*dib));
}

IWBitmap* Picture() {
  InterObjRep* obj = ObjectStore::find("Picture");
  return obj ? IWBitmap::Native(obj) : nullptr;
}

// A module holding the memory bitmap "Picture".
unsigned char MakePictureModule() {
  unsigned char m = ObjectStore::CreateModule("pictures");
  OpenModuleResource open(m);
  InterObjRep* cls = ObjectStore::find("Bitmap");
  EXPECT_NE(nullptr, cls);
  PrimInterObj obj(cls, "Picture", 0);
  IWBitmap* b = IWBitmap::Native(obj.get());
  EXPECT_NE(nullptr, b);
  if (!b) return m;
  const std::string dib = Pixels();
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, dib.size());
  std::memcpy(GlobalLock(g), dib.data(), dib.size());
  GlobalUnlock(g);
  b->makeDibFromHandle(g);
  b->pdSetLoadType(IWBitmap::kMemoryBased);
  return m;
}

TEST(TextBitmap, PixelsGoToTheSideFileAndComeBack) {
  App& app = TheApp();
  testkit::TestDataDir dir("textbitmap_module");
  std::string file = dir.File("main.obo");
  unsigned char m = MakePictureModule();
  ASSERT_EQ(Pixels(), ImageOf(Picture()));
  ASSERT_EQ(1, app.WriteTextObjectFile(file.c_str(), m));
  // The write kept the image and named the record.
  EXPECT_EQ(Pixels(), ImageOf(Picture())) << "the image survives the write";
  EXPECT_EQ("main.oro", Picture()->bitmap().sourceName());
  EXPECT_EQ(0, Picture()->bitmap().resourceId());
  EXPECT_EQ(kBmpFromDib, Picture()->bitmap().sourceKind());
  ObjectStore::UnloadModule(m, 1);

  const std::string text = ReadWholeFile(file);
  EXPECT_NE(std::string::npos, text.find("ResId")) << text;
  EXPECT_NE(std::string::npos, text.find("main.oro")) << text;
  EXPECT_EQ(Record(IWBitmap::kResourceKind, Pixels()), ReadWholeFile(dir.File("main.oro")));

  unsigned char loaded = ObjectStore::LoadModule(file.c_str());
  ASSERT_NE(nullptr, Picture());
  EXPECT_EQ(Pixels(), ImageOf(Picture()));
  EXPECT_EQ(5, Picture()->pdGetWidth());
  ObjectStore::UnloadModule(loaded, 1);
}

TEST(TextBitmap, ADamagedRecordGivesNoImageAndAStoreError) {
  App& app = TheApp();
  testkit::TestDataDir dir("textbitmap_damaged");
  std::string file = dir.File("main.obo");
  unsigned char m = MakePictureModule();
  ASSERT_EQ(1, app.WriteTextObjectFile(file.c_str(), m));
  ObjectStore::UnloadModule(m, 1);

  // The record's header claims 200 colours its length cannot hold.
  std::string damaged = Pixels();
  BITMAPINFOHEADER hdr;
  std::memcpy(&hdr, damaged.data(), sizeof hdr);
  hdr.biBitCount = 8;
  hdr.biClrUsed = 200;
  std::memcpy(&damaged[0], &hdr, sizeof hdr);
  PutFile(dir.File("main.oro"), Record(IWBitmap::kResourceKind, damaged));

  // The setter alone: a store error naming the record, no image.
  app.SetSideFile(file.c_str());
  {
    unsigned char scratch = ObjectStore::CreateModule("scratch");
    OpenModuleResource open(scratch);
    PrimInterObj obj(ObjectStore::find("Bitmap"), "Scratch", 0);
    IWBitmap* b = IWBitmap::Native(obj.get());
    ASSERT_NE(nullptr, b);
    b->pdSetLoadType(IWBitmap::kMemoryBased);
    b->pdSetFileName("main.oro");
    try {
      b->pdSetResId(0);
      ADD_FAILURE() << "taken";
    } catch (const StoreException& e) {
      EXPECT_NE(std::string::npos, std::string(e.what()).find("main.oro")) << e.what();
    }
    EXPECT_FALSE(b->bitmap().bitmapValid());
    EXPECT_EQ(0, b->pdGetWidth());
    // A record that is not there at all: the same.
    EXPECT_THROW(b->pdSetResId(4096), StoreException);
    EXPECT_FALSE(b->bitmap().bitmapValid());
  }
  app.ForgetSideFile();

  // The module read as a whole: the error is shown, and no image is made of the record.
  testkit::BoxAnswerer boxes;
  for (int i = 0; i < 4; ++i) boxes.Script(IDOK);
  unsigned char loaded = 0;
  try {
    loaded = ObjectStore::LoadModule(file.c_str());
  } catch (const std::exception&) {
  }
  EXPECT_FALSE(boxes.Boxes().empty()) << "the store error was reported";
  if (IWBitmap* b = Picture()) {
    EXPECT_FALSE(b->bitmap().bitmapValid());
  }
  if (loaded) ObjectStore::UnloadModule(loaded, 1);
}

}  // namespace

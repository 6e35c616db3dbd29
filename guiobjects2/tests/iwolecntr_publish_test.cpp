// The "Ole" control as Basic sees it, on real forms with the test shape server and the
// real OLE clipboard: the actions (each with its effect on OleType, lpOleObject, the
// control storages and the pixels), the properties and their bad input, PasteOk against
// the clipboard's content, Text and its memory, the transfer methods, Automate (also
// after its control went), the block and the text unload, a server that cannot save.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "guiobjects1/iwxferdata.h"
#include "guiobjects2/iwautomation.h"
#include "mallocspy.h"
#include "olecntrkit.h"
#include "store/groups.h"
#include "store/value.h"
#include "xferkit.h"

namespace {

using namespace olecntrkit;

// The error text of statements run as Basic ("" when they ran).
std::string BasicError(const std::string& statements) {
  BasicOutcome out = BasicRunner::CompileAndRun("Sub S()\n" + statements + "\nEnd Sub\n", "S");
  return out.ok ? "" : out.error;
}

long LongOf(const std::string& expression) { return std::stol(RunBasicValue(expression, "Long")); }

// Puts text alone on the clipboard.
void TextOnClipboard(const char* text) { ASSERT_TRUE(xferkit::PutText(text)); }

void EmptyTheClipboard() {
  OleSetClipboard(nullptr);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
}

// Busy blocks of the process heap, where global memory lives.
long HeapBlocks() {
  HANDLE heap = GetProcessHeap();
  long n = 0;
  HeapLock(heap);
  PROCESS_HEAP_ENTRY e = {};
  while (HeapWalk(heap, &e))
    if (e.wFlags & PROCESS_HEAP_ENTRY_BUSY) ++n;
  HeapUnlock(heap);
  return n;
}

// The storage name of a number, wide.
std::wstring StorageOf(long n) {
  char name[16];
  IWOleCntr::StorageName(n, name);
  return std::wstring(name, name + strlen(name));
}

class OleBasic : public OleControl {
 protected:
  void SetUp() override {
    // The OLE clipboard needs OLE itself on this thread, not only COM.
    static HRESULT ole = OleInitialize(nullptr);
    ASSERT_TRUE(SUCCEEDED(ole)) << std::hex << ole;
    OleControl::SetUp();
    EmptyTheClipboard();
  }
  void TearDown() override {
    SetEnvironmentVariableA(testshape::kFailSaveVariable, nullptr);
    if (second) second->UnloadOleObject();
    EmptyTheClipboard();
    OleControl::TearDown();
  }
  // The Basic path of the control (and of the second one).
  std::string C() const { return form->storeObj()->fullName() + ".Ole1"; }
  std::string C2() {
    if (!second) {
      other = FormWith(Unique("OleSecond"), "Ole", "Ole2", {});
      second = Embedded<IWOleCntr>(other, "Ole2");
      other->imMove(0, 0, 9000, 6000);
      other->imShow();
      AppPump();
      second->imMove(120, 120, 4800, 2400);
    }
    return other->storeObj()->fullName() + ".Ole2";
  }
  COLORREF Middle(IWOleCntr* c) {
    RECT client;
    GetClientRect(c->HWindow, &client);
    return PaintedAt(c, client.right / 2, client.bottom / 2);
  }
  void CreateShape() {
    RunBasic(C() + ".Class = \"" + testshape::kProgId + "\"\n" + C() + ".Action = 0");
    ASSERT_NE(nullptr, ole->OleObject());
  }
  std::string ShapeFile(COLORREF color) {
    std::string shape = dir_.File(Unique("shape") + ".ovshape");
    WriteShapeFile(shape, color);
    return shape;
  }

  IWForm* other = nullptr;
  IWOleCntr* second = nullptr;
};

// lane32: Create Embed, Copy, Paste into a second control, and a paste refused.
TEST_F(OleBasic, CreateCopyAndPaste) {
  EXPECT_EQ(3, LongOf(C() + ".OleType"));
  EXPECT_EQ(0, LongOf(C() + ".lpOleObject"));
  CreateShape();
  EXPECT_EQ(1, LongOf(C() + ".OleType"));
  EXPECT_NE(0, LongOf(C() + ".lpOleObject"));
  EXPECT_EQ(std::vector<std::wstring>{L"1"}, ControlStorages(file_, path_));
  EXPECT_EQ(testshape::kColor, Middle(ole));
  EXPECT_EQ(std::string(testshape::kFullType), RunBasicValue(C() + ".Class", "String"));

  // Recoloured, copied and pasted: the second control draws the same colour.
  RunBasic(C() + ".Text = \"Green\"\n" + C() + ".Action = 4");
  EXPECT_EQ(RGB(0, 255, 0), Middle(ole));
  std::string c2 = C2();
  EXPECT_EQ(-1, LongOf(c2 + ".PasteOk"));
  RunBasic(c2 + ".Action = 5");
  ASSERT_NE(nullptr, second->OleObject());
  EXPECT_EQ(1, LongOf(c2 + ".OleType"));
  EXPECT_NE(0, LongOf(c2 + ".lpOleObject"));
  EXPECT_EQ(RGB(0, 255, 0), Middle(second));
  EXPECT_EQ((std::vector<std::wstring>{L"1", L"2"}), ControlStorages(file_, path_));

  // Text alone on the clipboard: the paste is refused, the object stays.
  IOleObject* before = second->OleObject();
  TextOnClipboard("just text");
  EXPECT_EQ(0, LongOf(c2 + ".PasteOk"));
  EXPECT_NE("", BasicError(c2 + ".Action = 5"));
  EXPECT_EQ(before, second->OleObject());
  EXPECT_EQ(1, LongOf(c2 + ".OleType"));
  EXPECT_EQ((std::vector<std::wstring>{L"1", L"2"}), ControlStorages(file_, path_));
  // An empty clipboard pastes nothing, without an error.
  EmptyTheClipboard();
  EXPECT_EQ("", BasicError(c2 + ".Action = 5"));
  EXPECT_EQ(before, second->OleObject());
}

// A link to a shape file: drawn in the file's colour, updated after the file changed,
// closed (Empty, the storage kept), then deleted (the storage gone).
TEST_F(OleBasic, LinkUpdateCloseAndDelete) {
  std::string shape = ShapeFile(RGB(0, 0, 255));
  RunBasic(C() + ".SourceDoc = \"" + shape + "\"\n" + C() + ".Action = 1");
  ASSERT_NE(nullptr, ole->OleObject());
  EXPECT_EQ(0, LongOf(C() + ".OleType"));
  EXPECT_EQ(16, LongOf(C() + ".Action")) << "reads No action right after a set";
  EXPECT_EQ(RGB(0, 0, 255), Middle(ole));
  WriteShapeFile(shape, RGB(255, 255, 0));
  RunBasic(C() + ".Action = 6");
  EXPECT_EQ(RGB(255, 255, 0), Middle(ole));
  long number = ole->StorageNumber();
  RunBasic(C() + ".Action = 9");
  EXPECT_EQ(3, LongOf(C() + ".OleType"));
  EXPECT_EQ(0, LongOf(C() + ".lpOleObject"));
  EXPECT_EQ(number, ole->StorageNumber());
  EXPECT_EQ(std::vector<std::wstring>{StorageOf(number)}, ControlStorages(file_, path_));
  // Update and Copy on an empty control do nothing; Save and Do Verb report it.
  EXPECT_EQ("", BasicError(C() + ".Action = 6\n" + C() + ".Action = 4"));
  EXPECT_NE("", BasicError(C() + ".Action = 11"));
  EXPECT_NE("", BasicError(C() + ".Action = 7"));
  RunBasic(C() + ".Action = 10");
  EXPECT_EQ(-1, ole->StorageNumber());
  EXPECT_TRUE(ControlStorages(file_, path_).empty());
}

// Save, Embed From File and Do Verb; the values without an action change nothing.
TEST_F(OleBasic, SaveEmbedFromFileDoVerbAndNoAction) {
  CreateShape();
  EXPECT_EQ("", BasicError(C() + ".Action = 11"));
  std::string shape = ShapeFile(RGB(0, 0, 255));
  RunBasic(C() + ".SourceDoc = \"" + shape + "\"\n" + C() + ".Action = 12");
  EXPECT_EQ(1, LongOf(C() + ".OleType"));
  EXPECT_EQ(RGB(0, 0, 255), Middle(ole));
  EXPECT_EQ(std::vector<std::wstring>{L"2"}, ControlStorages(file_, path_));
  IOleObject* held = ole->OleObject();
  for (long action : {2L, 8L, 13L, 15L, -1L, 1000L, 16L}) {
    SCOPED_TRACE(action);
    EXPECT_EQ("", BasicError(C() + ".Action = " + std::to_string(action)));
    EXPECT_EQ(held, ole->OleObject());
    EXPECT_EQ(16, LongOf(C() + ".Action"));
  }
  // Verb 1 (Open) through Do Verb: the shape's own window.
  RunBasic(C() + ".Verb = 1\n" + C() + ".Action = 7");
  EXPECT_TRUE(ole->ObjectWindowOpen());
  RunBasic(C() + ".Action = 9");
  EXPECT_FALSE(ole->ObjectWindowOpen());
}

// Write Class puts the class id into a compound file; a file that is no compound file
// or is missing, and a class that names none, are reported naming them.
TEST_F(OleBasic, WriteClass) {
  CreateShape();
  IOleObject* held = ole->OleObject();
  std::string doc = dir_.File(Unique("compound") + ".stg");
  {
    IStorage* stg = nullptr;
    std::wstring w(doc.begin(), doc.end());
    ASSERT_EQ(S_OK, StgCreateDocfile(w.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &stg));
    stg->Release();
  }
  RunBasic(C() + ".SourceDoc = \"" + doc + "\"\n" + C() + ".Class = \"" + testshape::kProgId + "\"\n" + C() +
           ".Action = 3");
  {
    IStorage* stg = nullptr;
    std::wstring w(doc.begin(), doc.end());
    ASSERT_EQ(S_OK, StgOpenStorage(w.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &stg));
    CLSID id = CLSID_NULL;
    EXPECT_EQ(S_OK, ReadClassStg(stg, &id));
    EXPECT_TRUE(IsEqualCLSID(testshape::kClsid, id));
    stg->Release();
  }
  // The full user type name names the class too.
  RunBasic(C() + ".Class = \"" + testshape::kFullType + "\"\n" + C() + ".Action = 3");

  std::string text = dir_.File(Unique("plain") + ".txt");
  {
    FILE* f = fopen(text.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    fputs("not a compound file", f);
    fclose(f);
  }
  struct Case {
    std::string doc, cls, named;
  };
  const Case cases[] = {
      {text, testshape::kProgId, text.substr(text.find_last_of("\\/") + 1)},
      {dir_.File("missing.stg"), testshape::kProgId, "missing.stg"},
      {doc, "No.Such.Class.1", "No.Such.Class.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    std::string error =
        BasicError(C() + ".SourceDoc = \"" + c.doc + "\"\n" + C() + ".Class = \"" + c.cls + "\"\n" + C() + ".Action = 3");
    EXPECT_NE(std::string::npos, error.find(c.named)) << error;
    EXPECT_EQ(held, ole->OleObject());
  }
}

// Insert Object: answered in the dialog, cancelled (the object kept), and taken by a
// "DoInsertObject" handler (no dialog).
TEST_F(OleBasic, InsertObject) {
  {
    testkit::BoxAnswerer answerer;
    answerer.Script(IDOK, ChooseShape);
    RunBasic(C() + ".Action = 14");
    EXPECT_EQ(1u, answerer.Boxes().size());
  }
  ASSERT_NE(nullptr, ole->OleObject());
  EXPECT_EQ(1, LongOf(C() + ".OleType"));
  IOleObject* held = ole->OleObject();
  {
    testkit::BoxAnswerer answerer;
    answerer.Script(IDCANCEL);
    EXPECT_EQ("", BasicError(C() + ".Action = 14"));
    EXPECT_EQ(1u, answerer.Boxes().size());
  }
  EXPECT_EQ(held, ole->OleObject());
  EXPECT_EQ(std::vector<std::wstring>{L"1"}, ControlStorages(file_, path_));

  IWForm* handled = FormWith(Unique("OleHandled"), "Ole", "Ole3", {"DoInsertObject"});
  ASSERT_NE(nullptr, handled);
  {
    testkit::BoxAnswerer answerer;
    RunBasic(handled->storeObj()->fullName() + ".Ole3.Action = 14");
    EXPECT_TRUE(answerer.Boxes().empty());
  }
  EXPECT_EQ("DoInsertObject,", Events(handled));
  EXPECT_EQ(nullptr, Embedded<IWOleCntr>(handled, "Ole3")->OleObject());
}

TEST_F(OleBasic, PropertiesAndTheirBadInput) {
  const std::string c = C();
  EXPECT_EQ(2, LongOf(c + ".OleTypeAllowed"));
  for (long bad : {3L, -1L, 7L}) {
    RunBasic(c + ".OleTypeAllowed = " + std::to_string(bad));
    EXPECT_EQ(2, LongOf(c + ".OleTypeAllowed")) << bad;
  }
  RunBasic(c + ".OleTypeAllowed = 1");
  EXPECT_EQ(1, LongOf(c + ".OleTypeAllowed"));
  RunBasic(c + ".OleTypeAllowed = \"Either\"");
  EXPECT_EQ(2, LongOf(c + ".OleTypeAllowed"));

  // Without an object: no verbs, not running, no text.
  EXPECT_EQ(0, LongOf(c + ".ObjectVerbsCount"));
  EXPECT_EQ("", RunBasicValue(c + ".ObjectVerbs", "String"));
  EXPECT_EQ("", RunBasicValue(c + ".ObjectVerbFlags", "String"));
  EXPECT_EQ(0, LongOf(c + ".AppIsRunning"));
  EXPECT_EQ("", RunBasicValue(c + ".Text", "String"));

  CreateShape();
  EXPECT_EQ(-1, LongOf(c + ".AppIsRunning"));
  EXPECT_EQ(2, LongOf(c + ".ObjectVerbsCount"));
  RunBasic(c + ".ObjectVerbsCount = 9");
  EXPECT_EQ(2, LongOf(c + ".ObjectVerbsCount"));
  struct Index {
    int set, reads;
    const char* verb;
  };
  for (Index i : {Index{1, 1, "&Open"}, Index{7, 0, "&Edit"}, Index{-3, 0, "&Edit"}, Index{2, 0, "&Edit"}}) {
    SCOPED_TRACE(i.set);
    RunBasic(c + ".ObjectVerbsIndex = " + std::to_string(i.set));
    EXPECT_EQ(i.reads, LongOf(c + ".ObjectVerbsIndex"));
    EXPECT_EQ(i.verb, RunBasicValue(c + ".ObjectVerbs", "String"));
    EXPECT_EQ("0", RunBasicValue(c + ".ObjectVerbFlags", "String"));
  }

  RunBasic(c + ".Verb = 1\n" + c + ".HostName = \"Host app\"\n" + c + ".SizeMode = 0");
  EXPECT_EQ(1, LongOf(c + ".Verb"));
  EXPECT_EQ("Host app", RunBasicValue(c + ".HostName", "String"));
  EXPECT_EQ(0, LongOf(c + ".SizeMode"));
  EXPECT_EQ(IWOleCntr::kClip, ole->SizeMode());
  RunBasic(c + ".SizeMode = \"Autosize\"");
  EXPECT_EQ(2, LongOf(c + ".SizeMode"));
  // Read-only members refuse assignments.
  EXPECT_NE("", BasicError(c + ".OleType = 1"));
  EXPECT_NE("", BasicError(c + ".lpOleObject = 1"));
}

// PasteOk for each allowed type against the clipboard's content.
TEST_F(OleBasic, PasteOkByAllowedTypeAndClipboard) {
  CreateShape();
  std::string linked = C2();
  std::string shape = ShapeFile(RGB(0, 0, 255));
  RunBasic(linked + ".SourceDoc = \"" + shape + "\"\n" + linked + ".Action = 1");
  ASSERT_EQ(IWOleCntr::kLinked, second->OleType());

  enum Content { kObject, kLinkSource, kText, kNothing };
  auto put = [&](Content what) {
    EmptyTheClipboard();
    if (what == kObject) RunBasic(C() + ".Action = 4");
    if (what == kLinkSource) RunBasic(linked + ".Action = 4");
    if (what == kText) TextOnClipboard("text");
  };
  struct Row {
    Content content;
    const char* what;
    long linkedOk, embeddedOk, eitherOk;
  };
  // What the clipboard offers decides: a copied object embeds; a copied link is a
  // link source.
  const Row rows[] = {
      {kObject, "embeddable object", 0, -1, -1},
      {kLinkSource, "link source", -1, 0, -1},
      {kText, "text only", 0, 0, 0},
      {kNothing, "empty", 0, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    put(r.content);
    const long expect[] = {r.linkedOk, r.embeddedOk, r.eitherOk};
    for (int allowed = 0; allowed < 3; ++allowed) {
      RunBasic(C() + ".OleTypeAllowed = " + std::to_string(allowed));
      EXPECT_EQ(expect[allowed], LongOf(C() + ".PasteOk")) << "allowed " << allowed;
    }
  }
}

// Text: the shape's colour by name; a set recolours; sets without an object or refused
// by the shape leave no global memory and no task memory behind.
TEST_F(OleBasic, TextAndItsMemory) {
  EXPECT_EQ("", RunBasicValue(C() + ".Text", "String"));
  auto sets = [&](const char* text, int times) {
    std::string loop = "Dim i As Integer\nFor i = 1 To " + std::to_string(times) + "\n  " + C() + ".Text = \"" +
                       text + "\"\nNext i";
    RunBasic(loop);
  };
  sets("Blue", 10);  // warm up
  CountingSpy spy;
  ASSERT_EQ(S_OK, CoRegisterMallocSpy(&spy));
  long before = HeapBlocks();
  sets("Blue", 400);
  long after = HeapBlocks();
  EXPECT_EQ(S_OK, CoRevokeMallocSpy());
  EXPECT_LT(after - before, 40) << "no object: the block is freed";
  EXPECT_EQ(spy.allocs, spy.frees);

  CreateShape();
  EXPECT_EQ("Red", RunBasicValue(C() + ".Text", "String"));
  RunBasic(C() + ".Text = \"Blue\"");
  EXPECT_EQ("Blue", RunBasicValue(C() + ".Text", "String"));
  EXPECT_EQ(RGB(0, 0, 255), Middle(ole));
  sets("no colour", 10);
  CountingSpy refused;
  ASSERT_EQ(S_OK, CoRegisterMallocSpy(&refused));
  before = HeapBlocks();
  sets("no colour", 400);
  after = HeapBlocks();
  EXPECT_EQ(S_OK, CoRevokeMallocSpy());
  EXPECT_LT(after - before, 40) << "refused: the block is freed";
  EXPECT_EQ(refused.allocs, refused.frees);
  EXPECT_EQ("Blue", RunBasicValue(C() + ".Text", "String"));
}

// GetPicture draws the shape, GetData offers its formats, SetData replaces the object.
TEST_F(OleBasic, TransferMethods) {
  EXPECT_EQ(0, LongOf(C() + ".GetData().NumOffered"));
  CreateShape();
  EXPECT_GE(LongOf(C() + ".GetData().NumOffered"), 4);
  EXPECT_EQ("Red", RunBasicValue(C() + ".GetData().Text", "String"));
  EXPECT_GE(LongOf(C() + ".GetPicture().NumOffered"), 5);

  IWXferData* picture = IWXferData::Native(ole->imGetPicture());
  ASSERT_NE(nullptr, picture);
  FORMATETC dib = {CF_DIB, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM m = {};
  ASSERT_EQ(S_OK, picture->GetDataObject()->GetData(&dib, &m));
  auto* bih = static_cast<BITMAPINFOHEADER*>(GlobalLock(m.hGlobal));
  ASSERT_EQ(24, bih->biBitCount);
  const BYTE* bits = reinterpret_cast<const BYTE*>(bih) + bih->biSize;
  LONG stride = ((bih->biWidth * 3 + 3) & ~3);
  const BYTE* middle = bits + stride * (bih->biHeight / 2) + 3 * (bih->biWidth / 2);
  EXPECT_EQ(RGB(middle[2], middle[1], middle[0]), testshape::kColor) << "the picture draws the shape";
  const BYTE* corner = bits;
  EXPECT_EQ(RGB(corner[2], corner[1], corner[0]), RGB(255, 255, 255));
  GlobalUnlock(m.hGlobal);
  ReleaseStgMedium(&m);

  // SetData with the data of a copied control: the second control's object is
  // replaced; a null argument changes nothing.
  std::string c2 = C2();
  RunBasic(C() + ".Text = \"Yellow\"\n" + C() + ".Action = 4");
  RunBasic(c2 + ".Class = \"" + testshape::kProgId + "\"\n" + c2 + ".Action = 0");
  IOleObject* first = second->OleObject();
  PrimInterObj made(IWXferData::PO_GetObject(), ObjectStore::kTempModule, 1);
  IDataObject* clip = nullptr;
  ASSERT_EQ(S_OK, OleGetClipboard(&clip));
  IWXferData::Native(made.get())->InitFromData(clip);
  clip->Release();
  InterObj d(made.get());
  second->imSetData(&d);
  EXPECT_NE(first, second->OleObject());
  EXPECT_EQ(RGB(255, 255, 0), Middle(second));
  IOleObject* replaced = second->OleObject();
  second->imSetData(nullptr);
  EXPECT_EQ(replaced, second->OleObject());
  EXPECT_EQ("", BasicError(c2 + ".SetData Nothing"));
}

// Automate: the shape's colour and method; an empty control's calls found with no
// value; a kept object after its control went answers the same.
TEST_F(OleBasic, Automate) {
  EXPECT_EQ("", BasicError(C() + ".Automate.Recolour"));
  CreateShape();
  EXPECT_EQ(long(testshape::kColor), LongOf(C() + ".Automate.Color"));
  RunBasic(C() + ".Automate.Color = " + std::to_string(long(RGB(0, 255, 0))));
  EXPECT_EQ(RGB(0, 255, 0), Middle(ole));
  EXPECT_EQ("Green", RunBasicValue(C() + ".Text", "String"));
  RunBasic(C() + ".Automate.Recolour");
  EXPECT_EQ(testshape::kRecolour, Middle(ole));
  EXPECT_NE("", BasicError(C() + ".Automate.NoSuchMember"));
  // One object over whatever the control holds.
  InterObjRep* automate = ole->pdGetAutomate();
  EXPECT_EQ(automate, ole->pdGetAutomate());
  RunBasic(C() + ".Action = 9");
  EXPECT_EQ("", BasicError(C() + ".Automate.Recolour"));

  // A control that goes while its "Automate" object is kept.
  InterObj kept;
  {
    PrimInterObj object(iGroup::PO_GetObject(), ObjectStore::kTempModule, 1);
    IWOleCntr gone(object.get());
    gone.SetSourceDoc(ShapeFile(RGB(0, 0, 255)).c_str());
    gone.ReplaceObject(IWOleCntr::kEmbedded, nullptr);
    ASSERT_NE(nullptr, gone.OleObject());
    kept = InterObj(gone.pdGetAutomate());
    int found = 0;
    Value* v = IWAutomation::Native(kept.get())->eval("Color", 0, nullptr, &found);
    ASSERT_NE(nullptr, v);
    EXPECT_EQ(1, found);
    v->unref();
  }
  int found = 0;
  Value* v = IWAutomation::Native(kept.get())->eval("Recolour", 0, nullptr, &found);
  EXPECT_EQ(nullptr, v);
  EXPECT_EQ(1, found);
}

// lane32: the block keeps host name, class, source document, size mode and allowed type
// and the object; the verb comes back as 0; a newer or cut block is refused naming "Ole"
// and leaves the settings.
TEST_F(OleBasic, TheBlockRoundTrip) {
  CreateShape();
  RunBasic(C() + ".HostName = \"Host\"\n" + C() + ".SourceDoc = \"doc\"\n" + C() + ".SizeMode = 0\n" + C() +
           ".OleTypeAllowed = 1\n" + C() + ".Verb = 1\n" + C() + ".Text = \"Blue\"");
  windowkit::Bytes b = windowkit::SaveBlock(*ole);
  RunBasic(C() + ".Action = 9\n" + C() + ".HostName = \"\"\n" + C() + ".SourceDoc = \"\"\n" + C() +
           ".SizeMode = 1\n" + C() + ".OleTypeAllowed = 2");
  ole->SetStorageNumber(-1);
  EXPECT_EQ(b.size(), windowkit::LoadBlock(*ole, b));
  EXPECT_EQ("Host", RunBasicValue(C() + ".HostName", "String"));
  EXPECT_EQ("doc", RunBasicValue(C() + ".SourceDoc", "String"));
  EXPECT_EQ(std::string(testshape::kFullType), RunBasicValue(C() + ".Class", "String"));
  EXPECT_EQ(0, LongOf(C() + ".SizeMode"));
  EXPECT_EQ(1, LongOf(C() + ".OleTypeAllowed"));
  EXPECT_EQ(0, LongOf(C() + ".Verb"));
  EXPECT_EQ(1, LongOf(C() + ".OleType"));
  TRect obj;
  ole->GetObjRect(obj);
  EXPECT_EQ(RGB(0, 0, 255), PaintedAt(ole, obj.Width() / 2, obj.Height() / 2)) << "the saved colour";

  for (bool newer : {true, false}) {
    SCOPED_TRACE(newer ? "revision 2" : "cut short");
    windowkit::Bytes bad = b;
    if (newer)
      bad[0] = 2;
    else
      bad.resize(bad.size() - 6);
    RunBasic(C() + ".HostName = \"Kept\"");
    try {
      windowkit::LoadBlock(*ole, bad);
      ADD_FAILURE() << "a bad block loads";
    } catch (const ObjectLoadFailed& e) {
      EXPECT_NE(std::string::npos, std::string(e.what()).find("Ole")) << e.what();
    }
    EXPECT_EQ("Kept", RunBasicValue(C() + ".HostName", "String"));
    EXPECT_EQ(1, LongOf(C() + ".OleType"));
  }
}

// A server that cannot save fails the control's write, and Save reports it.
TEST_F(OleBasic, AServerThatCannotSaveFailsTheWrite) {
  CreateShape();
  EXPECT_NO_THROW(windowkit::SaveBlock(*ole));
  SetEnvironmentVariableA(testshape::kFailSaveVariable, "1");
  EXPECT_THROW(windowkit::SaveBlock(*ole), OleException);
  EXPECT_NE("", BasicError(C() + ".Action = 11"));
  SetEnvironmentVariableA(testshape::kFailSaveVariable, nullptr);
  EXPECT_NO_THROW(windowkit::SaveBlock(*ole));
  // An empty control writes without a save.
  RunBasic(C() + ".Action = 9");
  SetEnvironmentVariableA(testshape::kFailSaveVariable, "1");
  EXPECT_NO_THROW(windowkit::SaveBlock(*ole));
}

// The text unload's lines, in order, read back into another control give an equal one.
TEST_F(OleBasic, TextUnloadReadsBackIntoAnEqualControl) {
  RunBasic(C() + ".Verb = 1\n" + C() + ".OleTypeAllowed = 0\n" + C() + ".HostName = \"Host\"\n" + C() +
           ".Class = \"Some.Class\"\n" + C() + ".SourceDoc = \"C:\\doc.ovshape\"\n" + C() + ".SizeMode = 2");
  const std::string text = TextUnloadOf(C());
  size_t last = 0;
  for (const char* line : {".Verb = 1", ".OleTypeAllowed = ", ".HostName = \"Host\"", ".Class = \"Some.Class\"",
                           ".SourceDoc = \"C:\\doc.ovshape\"", ".SizeMode = "}) {
    size_t at = text.find(line);
    ASSERT_NE(std::string::npos, at) << line << " in\n" << text;
    EXPECT_LT(last, at) << line;
    last = at;
  }
  std::string c2 = C2();
  RunBasic("With " + c2 + "\n" + text + "End With");
  EXPECT_EQ(text, TextUnloadOf(c2));
  EXPECT_EQ(IWOleCntr::kLinked, second->AllowedType());
  EXPECT_EQ(IWOleCntr::kAutosize, second->SizeMode());
  EXPECT_EQ("Some.Class", second->ClassName());
}

// ---- a clipboard another program holds open ----

// "Copy" while another program holds the clipboard open: the clipboard refuses, and
// Basic gets the OLE error (trapped by Try, or naming the clipboard call), where the
// copy used to report success; the clipboard keeps its text. "Paste" then fails the
// same way. Once the other program lets go, the same copy succeeds.
TEST_F(OleControl, ACopyTheClipboardRefusesRaises) {
  using xferkit::ClipboardHolder;
  static HRESULT oleStarted = OleInitialize(nullptr);  // the OLE clipboard needs OLE on this thread
  ASSERT_TRUE(SUCCEEDED(oleStarted));
  create();
  const std::string c = form->storeObj()->fullName() + ".Ole1";
  TextOnClipboard("before the copy");
  {
    ClipboardHolder holder;
    ASSERT_TRUE(holder.Holding());
    BasicOutcome trapped =
        BasicRunner::CompileAndRun("Function T() As String\n  T = \"no error\"\n  Try\n    " + c +
                                       ".Action = 4\n  Catch\n    T = \"caught\"\n  End Try\nEnd Function\n",
                                   "T");
    EXPECT_TRUE(trapped.ok) << trapped.error;
    EXPECT_EQ("caught", trapped.result);
    std::string error = BasicError(c + ".Action = 4");
    EXPECT_NE(std::string::npos, error.find("OleSetClipboard")) << error;
    error = BasicError(c + ".Action = 5");
    EXPECT_NE(std::string::npos, error.find("OleGetClipboard")) << error;
    EXPECT_NE(nullptr, ole->OleObject()) << "a failed paste keeps the object";
    EXPECT_EQ(0u, holder.Release());
  }
  EXPECT_EQ("before the copy", xferkit::TextOnTheClipboard());
  EXPECT_EQ(0, LongOf(c + ".PasteOk"));
  // Freed: the same copy goes through.
  EXPECT_EQ("", BasicError(c + ".Action = 4"));
  EXPECT_EQ(-1, LongOf(c + ".PasteOk"));
  OleSetClipboard(nullptr);
}

}  // namespace

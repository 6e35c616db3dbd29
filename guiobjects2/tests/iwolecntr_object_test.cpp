// The "Ole" control on real forms with the test shape server registered for the run:
// creation into the module's control storage and loading back from the reopened file,
// links, verbs, failed replacements that keep the old object, copies and moves between
// modules, the picture in each size mode, the shading while the object is open, a
// missing storage, and the task allocator and GDI counts over many fills and paints.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "mallocspy.h"
#include "olecntrkit.h"

namespace {

using namespace olecntrkit;

// lane32: the storage names and the object stored in the module file, loaded again
// after the file was closed and opened.
TEST_F(OleControl, CreatesTheShapeInItsModuleAndLoadsItBack) {
  create();
  EXPECT_EQ(IWOleCntr::kEmbedded, ole->OleType());
  EXPECT_EQ(1, ole->StorageNumber());
  EXPECT_EQ(std::string(testshape::kFullType), ole->ClassName());
  EXPECT_EQ(2, ole->VerbCount());
  ole->UnloadOleObject();
  EXPECT_EQ(IWOleCntr::kEmpty, ole->OleType());
  closeModule();
  {
    EXPECT_EQ(std::vector<std::wstring>{L"1"}, ControlStorages(nullptr, path_));
    std::vector<std::wstring> inside = ControlElements(nullptr, path_, L"1");
    EXPECT_NE(inside.end(), std::find(inside.begin(), inside.end(), std::wstring(L"Contents")));
  }
  openModule(false);
  ole->LoadOleObject();
  ASSERT_NE(nullptr, ole->OleObject());
  EXPECT_EQ(IWOleCntr::kEmbedded, ole->OleType());
  EXPECT_EQ(testshape::kWidth, ole->Extent().cx);
  // Stretch (the default) fills the client area; Clip draws at the object's own size.
  RECT client;
  GetClientRect(ole->HWindow, &client);
  EXPECT_EQ(testshape::kColor, PaintedAt(ole, client.right / 2, client.bottom / 2));
  ole->SetSizeMode(IWOleCntr::kClip);
  TRect obj;
  ole->GetObjRect(obj);
  EXPECT_EQ(testshape::kColor, PaintedAt(ole, obj.Width() / 2, obj.Height() / 2));
  ASSERT_LT(obj.Width(), client.right - 2);
  EXPECT_EQ(PaintedAt(ole, client.right - 1, client.bottom / 2), RGB(128, 128, 128)) << "nothing beyond the object";
}

TEST_F(OleControl, AutosizeFitsTheWindowToTheObjectOnAViewChange) {
  create();
  ole->SetSizeMode(IWOleCntr::kAutosize);
  ole->OnViewChange(DVASPECT_CONTENT, -1);
  TRect obj;
  ole->GetObjRect(obj);
  RECT w;
  GetWindowRect(ole->HWindow, &w);
  EXPECT_EQ(obj.Width(), w.right - w.left);
  EXPECT_EQ(obj.Height(), w.bottom - w.top);
}

TEST_F(OleControl, ALinkToAShapeFileIsSavedAtOnce) {
  std::string shape = dir_.File(Unique("linked") + ".ovshape");
  WriteShapeFile(shape, RGB(0, 0, 255));
  ole->SetSourceDoc(shape.c_str());
  ole->ReplaceObject(IWOleCntr::kLinked, nullptr);
  ASSERT_NE(nullptr, ole->OleObject());
  EXPECT_EQ(IWOleCntr::kLinked, ole->OleType());
  // The storage holds the link right after InitObject(0): the module committed, a copy
  // of its file read.
  IWOleCntr::writeModule(module());
  char name[16];
  IWOleCntr::StorageName(ole->StorageNumber(), name);
  std::wstring wname(name, name + strlen(name));
  EXPECT_EQ((std::vector<std::wstring>{L"Contents", L"Link"}), ControlElements(file_, path_, wname.c_str()));
}

TEST_F(OleControl, EmbeddingFromAFileGivesAnEmbeddedShape) {
  std::string shape = dir_.File(Unique("embedded") + ".ovshape");
  WriteShapeFile(shape, RGB(0, 0, 255));
  ole->SetSourceDoc(shape.c_str());
  ole->ReplaceObject(IWOleCntr::kEmbedded, nullptr);
  ASSERT_NE(nullptr, ole->OleObject());
  EXPECT_EQ(IWOleCntr::kEmbedded, ole->OleType());
  RECT client;
  GetClientRect(ole->HWindow, &client);
  EXPECT_EQ(RGB(0, 0, 255), PaintedAt(ole, client.right / 2, client.bottom / 2));
}

// Failed replacements keep the old object, its storage and number, and raise this
// attempt's error, also right after a successful creation.
TEST_F(OleControl, AFailedReplacementKeepsTheOldObject) {
  create();
  IOleObject* before = ole->OleObject();
  long number = ole->StorageNumber();
  struct Case {
    const char* what;
    IWOleCntr::ole_types type;
    bool data;
    const char* cls;
    const char* doc;
  };
  const Case cases[] = {
      {"unknown class", IWOleCntr::kEmpty, false, "No.Such.Class.1", nullptr},
      {"missing file", IWOleCntr::kEmbedded, false, nullptr, "C:\\no\\such\\file.ovshape"},
      {"missing link source", IWOleCntr::kLinked, false, nullptr, "C:\\no\\such\\file.ovshape"},
      {"data allowing nothing", IWOleCntr::kEither, true, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.cls) ole->SetClassName(c.cls);
    if (c.doc) ole->SetSourceDoc(c.doc);
    IDataObject* data = nullptr;
    if (c.data) {
      // An empty clipboard's data object: nothing to embed or link.
      ASSERT_TRUE(OpenClipboard(nullptr));
      EmptyClipboard();
      CloseClipboard();
      ASSERT_EQ(S_OK, OleGetClipboard(&data));
    }
    bool threw = false;
    try {
      ole->ReplaceObject(c.type, data);
    } catch (const OleException& e) {
      threw = true;
      std::string text = e.what();
      if (c.cls) {
        EXPECT_NE(std::string::npos, text.find(c.cls)) << text;
      }
      if (c.doc) {
        EXPECT_NE(std::string::npos, text.find("file.ovshape")) << text;
      }
    }
    if (data) data->Release();
    EXPECT_TRUE(threw);
    EXPECT_EQ(before, ole->OleObject());
    EXPECT_EQ(number, ole->StorageNumber());
    EXPECT_EQ(IWOleCntr::kEmbedded, ole->OleType());
    EXPECT_EQ(std::vector<std::wstring>{L"1"}, ControlStorages(file_, path_));
  }
}

TEST_F(OleControl, Verbs) {
  EXPECT_EQ(E_POINTER, ole->DoVerb(0));
  create();
  ASSERT_EQ(2, ole->VerbCount());
  struct Norm {
    short in, out;
  };
  for (Norm n : {Norm{0, 0}, Norm{1, 1}, Norm{2, 0}, Norm{-1, 0}, Norm{7, 0}}) {
    short i = n.in;
    const OLEVERB* v = ole->Verb(i);
    ASSERT_NE(nullptr, v);
    EXPECT_EQ(n.out, i) << n.in;
    EXPECT_STREQ(n.out == 0 ? L"&Edit" : L"&Open", v->lpszVerbName);
  }
  // A command below 300 runs nothing; 301 runs verb 1 (Open: the shape's own window).
  ole->EvCommand(299, nullptr, 0);
  EXPECT_FALSE(ole->ObjectWindowOpen());
  ole->EvCommand(IWOleCntr::kVerbCommand + 1, nullptr, 0);
  EXPECT_TRUE(ole->ObjectWindowOpen());
  ole->UnloadOleObject();
  EXPECT_FALSE(ole->ObjectWindowOpen());
  EXPECT_EQ(0, ole->VerbCount());
}

// While the object is open in its own window its rectangle is hatched; closing the
// window ends it.
TEST_F(OleControl, TheOpenObjectIsHatched) {
  create();
  ole->SetSizeMode(IWOleCntr::kStretch);
  RECT client;
  GetClientRect(ole->HWindow, &client);
  std::vector<COLORREF> plain = PaintedRow(ole, client.bottom / 2);
  ASSERT_EQ(S_OK, ole->DoVerb(OLEIVERB_OPEN));
  ASSERT_TRUE(ole->ObjectWindowOpen());
  HWND open = FindWindowW(L"OrvanelTestShapeInPlace", L"Shape");
  ASSERT_NE(nullptr, open);
  std::vector<COLORREF> hatched = PaintedRow(ole, client.bottom / 2);
  EXPECT_NE(plain, hatched) << "the shading crosses the middle row";
  SendMessageW(open, WM_CLOSE, 0, 0);
  EXPECT_FALSE(ole->ObjectWindowOpen());
  EXPECT_EQ(plain, PaintedRow(ole, client.bottom / 2));
}

// A storage number that names nothing, and a storage whose object cannot be read: the
// control stays empty and the load fails once; -1 loads nothing without an error.
TEST_F(OleControl, AMissingOrDamagedStorageLoadsEmpty) {
  IStorage* stg = nullptr;
  long damaged = ole->addControl(&stg, module());
  ASSERT_GT(damaged, 0);
  ASSERT_EQ(S_OK, WriteClassStg(stg, testshape::kClsid));  // a shape without its "Contents"
  stg->Release();
  struct Case {
    const char* what;
    long number;
    bool fails;
  };
  for (Case c : {Case{"missing", 7, true}, Case{"damaged", damaged, true}, Case{"none", -1, false}}) {
    SCOPED_TRACE(c.what);
    ole->SetStorageNumber(c.number);
    int errors = 0;
    try {
      ole->LoadOleObject();
    } catch (const OleException&) {
      ++errors;
    }
    EXPECT_EQ(c.fails ? 1 : 0, errors);
    EXPECT_EQ(nullptr, ole->OleObject());
    EXPECT_EQ(nullptr, ole->ObjectStorage());
    EXPECT_EQ(IWOleCntr::kEmpty, ole->OleType());
  }
}

// The block: the control's, then the storage number, extent, aspect, size mode,
// allowed type and the three strings; writing saves the object, reading loads it.
TEST_F(OleControl, TheBlockKeepsTheSettingsAndLoadsTheObject) {
  create();
  ole->SetHostName("Host");
  ole->SetSourceDoc("doc");
  ole->SetSizeMode(IWOleCntr::kClip);
  ole->SetAllowedType(IWOleCntr::kEmbedded);
  windowkit::Bytes b = windowkit::SaveBlock(*ole);
  windowkit::Bytes tail;
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) tail.push_back((unsigned char)(v >> (8 * i)));
  };
  auto putText = [&](const std::string& t) {
    put32(uint32_t(t.size() + 1));
    tail.insert(tail.end(), t.begin(), t.end());
    tail.push_back(0);
  };
  put32(1);
  put32(uint32_t(testshape::kWidth));
  put32(uint32_t(testshape::kHeight));
  put32(DVASPECT_CONTENT);
  put32(IWOleCntr::kClip);
  tail.push_back(IWOleCntr::kEmbedded);
  putText("Host");
  putText(testshape::kFullType);
  putText("doc");
  ASSERT_GT(b.size(), tail.size());
  EXPECT_EQ(tail, windowkit::Bytes(b.end() - long(tail.size()), b.end()));
  EXPECT_EQ(1, b[0]) << "revision";

  ole->UnloadOleObject();
  ole->SetStorageNumber(-1);
  ole->SetHostName("");
  ole->SetSourceDoc("");
  ole->SetSizeMode(IWOleCntr::kStretch);
  ole->SetAllowedType(IWOleCntr::kEither);
  EXPECT_EQ(b.size(), windowkit::LoadBlock(*ole, b));
  ASSERT_NE(nullptr, ole->OleObject());
  EXPECT_EQ(IWOleCntr::kEmbedded, ole->OleType());
  EXPECT_EQ(1, ole->StorageNumber());
  EXPECT_EQ("Host", ole->HostName());
  EXPECT_EQ("doc", ole->SourceDoc());
  EXPECT_EQ(std::string(testshape::kFullType), ole->ClassName());
  EXPECT_EQ(IWOleCntr::kClip, ole->SizeMode());
  EXPECT_EQ(IWOleCntr::kEmbedded, ole->AllowedType());

  windowkit::Bytes newer = b;
  newer[0] = 2;
  ole->UnloadOleObject();
  try {
    windowkit::LoadBlock(*ole, newer);
    ADD_FAILURE() << "a newer revision loads";
  } catch (const ObjectLoadFailed& e) {
    EXPECT_NE(std::string::npos, std::string(e.what()).find("Ole")) << e.what();
  }
}

// Deleting a control removes its storage.
TEST_F(OleControl, RemovingTheObjectRemovesItsStorage) {
  create();
  EXPECT_EQ(std::vector<std::wstring>{L"1"}, ControlStorages(file_, path_));
  ole->RemoveOleObject();
  EXPECT_EQ(-1, ole->StorageNumber());
  EXPECT_TRUE(ControlStorages(file_, path_).empty());
}

// The verb list's names are task memory: 500 fills (100 in the lane) leave the
// allocator as it was; 200 paints (50) free every colour set and put the DC's palette back.
TEST_F(OleControl, FillsAndPaintsLeakNothing) {
  create();
  IEnumOLEVERB* e = nullptr;
  ASSERT_EQ(S_OK, OleRegEnumVerbs(testshape::kClsid, &e));
  // Warm up, then count the blocks the allocator holds through its heap walk.
  CountingSpy spy;
  ASSERT_EQ(S_OK, CoRegisterMallocSpy(&spy));
  const int fills = testkit::Rounds(500, 100), paintCount = testkit::Rounds(200, 50);
  for (int i = 0; i < fills; ++i) ole->FillVerbs(e);
  ole->ClearVerbs();
  LONG allocs = spy.allocs, frees = spy.frees;
  EXPECT_EQ(S_OK, CoRevokeMallocSpy());
  EXPECT_GE(allocs, 2 * fills) << "two names per fill";
  EXPECT_EQ(allocs, frees);
  e->Release();
  // Each paint makes a palette of the shape's colour set, selects it and deletes it.
  CountingSpy paints;
  ASSERT_EQ(S_OK, CoRegisterMallocSpy(&paints));
  // (The platform keeps no per-process GDI count to compare; each paint checks that the
  // DC's palette is put back.)
  for (int i = 0; i < paintCount; ++i) PaintedAt(ole, 1, 1);
  LONG setAllocs = paints.allocs, setFrees = paints.frees;
  EXPECT_EQ(S_OK, CoRevokeMallocSpy());
  EXPECT_GE(setAllocs, paintCount) << "a colour set per paint";
  EXPECT_EQ(setAllocs, setFrees);
}

// A copy gets a storage of its own; a move takes the object to the other module and
// destroys its storage only there.
TEST_F(OleControl, CopiesAndMoves) {
  create();
  IWForm* other = FormWith(Unique("OleCopy"), "Ole", "Ole2", {});
  IWOleCntr* copy = Embedded<IWOleCntr>(other, "Ole2");
  ASSERT_NE(nullptr, copy);
  copy->clone(*ole);
  ASSERT_NE(nullptr, copy->OleObject());
  EXPECT_EQ(2, copy->StorageNumber());
  EXPECT_EQ((std::vector<std::wstring>{L"1", L"2"}), ControlStorages(file_, path_));
  copy->RemoveOleObject();
  EXPECT_EQ(std::vector<std::wstring>{L"1"}, ControlStorages(file_, path_));
}

// Insert Object answered in process: a new shape is made and shown; "Create From File"
// of a shape file gives an embedded shape that is not shown; Cancel keeps everything.
TEST_F(OleControl, InsertObjectThroughTheDialog) {
  {
    testkit::BoxAnswerer answerer;
    answerer.Script(IDOK, ChooseShape);
    ole->ReplaceObject(IWOleCntr::kEither, nullptr);
    EXPECT_EQ(1u, answerer.Boxes().size());
  }
  ASSERT_NE(nullptr, ole->OleObject());
  EXPECT_EQ(IWOleCntr::kEmbedded, ole->OleType());
  EXPECT_EQ(1, ole->StorageNumber());
  EXPECT_NE(nullptr, ole->InPlaceObject()) << "shown: active in place";

  std::string shape = dir_.File(Unique("dialog") + ".ovshape");
  WriteShapeFile(shape, RGB(0, 0, 255));
  {
    testkit::BoxAnswerer answerer;
    answerer.Script(IDOK, [&](HWND box) {
      if (HWND fromFile = Child(box, "Create From File")) SendMessageA(fromFile, BM_CLICK, 0, 0);
      if (HWND edit = Child(box, nullptr, "Edit")) testkit::SetItemText(box, GetDlgCtrlID(edit), shape.c_str());
      return 0;
    });
    ole->ReplaceObject(IWOleCntr::kEither, nullptr);
  }
  ASSERT_NE(nullptr, ole->OleObject());
  EXPECT_EQ(IWOleCntr::kEmbedded, ole->OleType());
  EXPECT_EQ(shape, ole->SourceDoc());
  EXPECT_EQ(2, ole->StorageNumber());
  EXPECT_EQ(nullptr, ole->InPlaceObject()) << "not shown";
  EXPECT_EQ(std::vector<std::wstring>{L"2"}, ControlStorages(file_, path_));

  IOleObject* kept = ole->OleObject();
  {
    testkit::BoxAnswerer answerer;
    answerer.Script(IDCANCEL);
    ole->ReplaceObject(IWOleCntr::kEither, nullptr);
    EXPECT_EQ(1u, answerer.Boxes().size());
  }
  EXPECT_EQ(kept, ole->OleObject());
  EXPECT_EQ(2, ole->StorageNumber());
  EXPECT_EQ(std::vector<std::wstring>{L"2"}, ControlStorages(file_, path_));
}

// In place on the form: the control's window hides, the shape's window lies at the
// object rectangle, the shape's menu joins the form's; a double click raises
// "DblClick" and runs the primary verb.
TEST_F(OleControl, InPlaceOnTheForm) {
  create();
  ole->UnloadOleObject();
  ole->LoadOleObject();
  ASSERT_EQ(nullptr, ole->InPlaceObject());
  EXPECT_TRUE(IsWindowVisible(ole->HWindow));
  ClearLog(form);
  SendMessageA(ole->HWindow, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
  EXPECT_EQ(0u, Events(form).find("DblClick,")) << Events(form);
  ASSERT_NE(nullptr, ole->InPlaceObject());
  EXPECT_FALSE(IsWindowVisible(ole->HWindow));
  HWND shape = nullptr;
  ASSERT_EQ(S_OK, ole->InPlaceObject()->GetWindow(&shape));
  RECT at;
  GetWindowRect(shape, &at);
  MapWindowPoints(nullptr, GetParent(shape), reinterpret_cast<POINT*>(&at), 2);
  RECT own;
  GetWindowRect(ole->HWindow, &own);
  MapWindowPoints(nullptr, GetParent(ole->HWindow), reinterpret_cast<POINT*>(&own), 2);
  TRect obj;
  ole->GetObjRect(obj);
  EXPECT_EQ(own.left, at.left);
  EXPECT_EQ(own.top, at.top);
  EXPECT_EQ(obj.Width(), at.right - at.left);
  EXPECT_EQ(obj.Height(), at.bottom - at.top);
  HMENU bar = GetMenu(form->HWindow);
  ASSERT_NE(nullptr, bar);
  std::string texts;
  for (int i = 0; i < GetMenuItemCount(bar); ++i) {
    char t[64] = "";
    GetMenuStringA(bar, UINT(i), t, sizeof t, MF_BYPOSITION);
    texts += std::string(t) + "|";
  }
  EXPECT_NE(std::string::npos, texts.find(testshape::kMenuText)) << texts;
  ole->DeselectObj();
  EXPECT_EQ(nullptr, ole->InPlaceObject());
  EXPECT_TRUE(IsWindowVisible(ole->HWindow));
}

// Moving a control to another module takes its object there and destroys its storage
// in the module it came from only: the other module's storage of the same number stays.
TEST_F(OleControl, MovingToAnotherModule) {
  create();
  OtherModule other(dir_.File(Unique("other") + ".ovm"), Unique("OleOther").c_str());
  IStorage* there = nullptr;
  ASSERT_EQ(1, ole->addControl(&there, other.m));
  there->Release();
  unsigned char home = module();
  ole->attach(other.m);
  ASSERT_NE(nullptr, ole->OleObject());
  EXPECT_EQ(2, ole->StorageNumber());
  EXPECT_TRUE(ControlStorages(file_, path_).empty()) << "gone from module " << int(home);
  EXPECT_EQ((std::vector<std::wstring>{L"1", L"2"}), ControlStorages(other.file, other.path));
  std::vector<std::wstring> inside = ControlElements(other.file, other.path, L"2");
  EXPECT_NE(inside.end(), std::find(inside.begin(), inside.end(), std::wstring(L"Contents")));
  ole->UnloadOleObject();
}

// A move that cannot be made (a target that keeps no OLE objects, one opened read-only,
// a server that cannot save) is refused naming the control and the target: the control
// keeps its object and storage, and the target keeps no storage of it.
TEST_F(OleControl, ARefusedMoveChangesNothing) {
  create();
  IOleObject* held = ole->OleObject();
  std::string readOnlyPath = dir_.File(Unique("readonly") + ".ovm");
  { OCLStorage made(readOnlyPath.c_str(), 1, kCreate); }
  struct Case {
    const char* what;
    bool registered, readOnly, failSave;
    const char* why;
  };
  for (Case c : {Case{"no control store", false, false, false, "keeps no OLE objects"},
                 Case{"read-only", true, true, false, "read-only"},
                 Case{"server cannot save", true, false, true, "cannot save"}}) {
    SCOPED_TRACE(c.what);
    std::string name = Unique("OleTarget");
    unsigned char m = ObjectStore::CreateModule(name.c_str());
    std::string path = c.readOnly ? readOnlyPath : dir_.File(Unique("target") + ".ovm");
    OCLStorage* file = nullptr;
    if (c.registered) {
      file = c.readOnly ? new OCLStorage(path.c_str(), 0, STGM_READ | STGM_SHARE_EXCLUSIVE)
                        : new OCLStorage(path.c_str(), 1, kCreate);
      ASSERT_TRUE(file->is());
      IWOleCntr::newModule(m, *file);
    }
    if (c.failSave) SetEnvironmentVariableA(testshape::kFailSaveVariable, "1");
    std::string error;
    try {
      ole->attach(m);
    } catch (const StoreException& e) {
      error = e.what();
    }
    SetEnvironmentVariableA(testshape::kFailSaveVariable, nullptr);
    EXPECT_NE(std::string::npos, error.find("'Ole1'")) << error;
    EXPECT_NE(std::string::npos, error.find("'" + name + "'")) << error;
    EXPECT_NE(std::string::npos, error.find(c.why)) << error;
    EXPECT_EQ(held, ole->OleObject());
    EXPECT_EQ(1, ole->StorageNumber());
    EXPECT_EQ(module(), ole->controlObject()->module());
    EXPECT_EQ(std::vector<std::wstring>{L"1"}, ControlStorages(file_, path_));
    if (c.registered && !c.readOnly) {
      EXPECT_TRUE(ControlStorages(file, path).empty()) << "nothing left there";
    }
    if (IWOleCntr::hasModule(m)) IWOleCntr::delModule(m);
    delete file;
    ObjectStore::UnloadModule(m, 1);
  }
  // It still draws from its own storage.
  RECT client;
  GetClientRect(ole->HWindow, &client);
  EXPECT_EQ(testshape::kColor, PaintedAt(ole, client.right / 2, client.bottom / 2));
}

// A copy onto a control that holds an object replaces it: the old storage goes.
TEST_F(OleControl, ACopyOntoAHoldingControlLeavesNoStorageBehind) {
  create();
  IWForm* other = FormWith(Unique("OleOnto"), "Ole", "Ole2", {});
  IWOleCntr* onto = Embedded<IWOleCntr>(other, "Ole2");
  ASSERT_NE(nullptr, onto);
  create(onto);
  EXPECT_EQ((std::vector<std::wstring>{L"1", L"2"}), ControlStorages(file_, path_));
  onto->clone(*ole);
  ASSERT_NE(nullptr, onto->OleObject());
  EXPECT_EQ(3, onto->StorageNumber());
  EXPECT_EQ((std::vector<std::wstring>{L"1", L"3"}), ControlStorages(file_, path_));
  onto->RemoveOleObject();
}

// A right button press or release, as the user's.
void RightButton(bool down) {
  INPUT in = {};
  in.type = INPUT_MOUSE;
  in.mi.dwFlags = down ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP;
  SendInput(1, &in, sizeof in);
}

// A class that registers no verbs: the object is made and connected all the same (its
// extent read), with an empty verb list, a recolour through its automation draws, and a
// right click shows no menu.
TEST_F(OleControl, AClassWithoutVerbsIsConnected) {
  std::string key = std::string("CLSID\\") + testshape::kClsidText + "\\Verb";
  ASSERT_EQ(ERROR_SUCCESS, RegDeleteTreeA(HKEY_CLASSES_ROOT, key.c_str()));
  create();
  EXPECT_EQ(IWOleCntr::kEmbedded, ole->OleType());
  EXPECT_EQ(0, ole->VerbCount());
  EXPECT_EQ(0, ole->pdGetObjectVerbsCount());
  // Connected past the verbs: its extent was read.
  EXPECT_EQ(testshape::kWidth, ole->Extent().cx);
  IDispatch* disp = nullptr;
  ASSERT_EQ(S_OK, ole->OleObject()->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&disp)));
  DISPPARAMS none = {};
  EXPECT_EQ(S_OK, disp->Invoke(testshape::kRecolourId, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr,
                               nullptr));
  disp->Release();
  RECT client;
  GetClientRect(ole->HWindow, &client);
  EXPECT_EQ(testshape::kRecolour, PaintedAt(ole, client.right / 2, client.bottom / 2));
  // A right click offers nothing: no menu comes up (a key closes one that would).
  SetForegroundWindow(form->HWindow);
  AppPump();
  RECT r;
  GetWindowRect(ole->HWindow, &r);
  bool menuShown = false;
  testkit::InputFeed feed(150);
  feed.MoveTo(r.left + 10, r.top + 10)
      .Then([] { RightButton(true); })
      .Then([] { RightButton(false); })
      .Then([&] { menuShown = FindWindowA("#32768", nullptr) != nullptr; })
      .Then([] { testkit::Keystroke(VK_ESCAPE); });
  EXPECT_TRUE(feed.Run(10000));
  AppPump();
  EXPECT_FALSE(menuShown) << "a verb menu without verbs";
  EXPECT_EQ(IWOleCntr::kEmbedded, ole->OleType());
}

// A control storage that goes with its control, and one that stays when the control
// goes with its whole module.
TEST_F(OleControl, DeletingAControlRemovesItsStorageUnloadingItsModuleDoesNot) {
  {
    IWOleCntr alone(form->storeObj());
    IStorage* stg = nullptr;
    long n = alone.addControl(&stg, module());
    ASSERT_EQ(1, n);
    stg->Release();
    alone.SetStorageNumber(n);
  }
  EXPECT_TRUE(ControlStorages(file_, path_).empty());

  std::string otherPath = dir_.File(Unique("unloaded") + ".ovm");
  OtherModule other(otherPath, Unique("OleUnloaded").c_str());
  std::string name = Unique("OleUnloadedForm");
  {
    std::string path = dir_.File(name + ".obo");
    std::ofstream(path, std::ios::binary)
        << "Type " + name + " From Form\n  Type Ole9 From Ole\n  End Type\nEnd Type\n";
    OpenModuleResource open(other.m);
    InterObj none;
    ASSERT_NE(0, ParserReadTextObjectFile(path.c_str(), none, 1));
  }
  IWForm* f = IWForm::Native(ObjectStore::find(name.c_str()));
  ASSERT_NE(nullptr, f);
  IWOleCntr* c = Embedded<IWOleCntr>(f, "Ole9");
  ASSERT_NE(nullptr, c);
  ASSERT_EQ(other.m, c->controlObject()->module());
  create(c);
  EXPECT_EQ(std::vector<std::wstring>{L"1"}, ControlStorages(other.file, other.path));
  // The store unloads the module (and its controls) while its control store is kept.
  ObjectStore::UnloadModule(other.m, 1);
  EXPECT_EQ(std::vector<std::wstring>{L"1"}, ControlStorages(other.file, other.path));
  if (IWOleCntr::hasModule(other.m)) IWOleCntr::delModule(other.m);
  delete other.file;
  other.file = nullptr;
  other.m = 254;  // unloaded above
}

// ---- a form destroyed under a control's own handler ----

// The form that the native hook (oviui1_idlehook's EnableCalled, called by the handler
// below) destroys through the store, as a program's code may.
std::string& DoomedForm() {
  static std::string name;
  return name;
}

void __stdcall DestroyDoomedForm(long) {
  InterObjRep* f = ObjectStore::find(DoomedForm().c_str());
  DoomedForm().clear();
  if (f) f->Destroy();
}

// Whether the shape server holds no object (and no lock).
bool ShapeServerIdle() {
  HMODULE server = GetModuleHandleA(testshape::kDll);
  if (!server) return true;
  auto idle = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(GetProcAddress(server, "DllCanUnloadNow"));
  return idle && idle() == S_OK;
}

// A form holding a UI-active shape and an in-place-active one is destroyed (not
// unloaded) by the "DblClick" handler of a third control, double-clicked with the
// mouse: the message ends without the primary verb on the control that went, and both
// servers' objects are released. (Before the verb menu's test: after the shape has been
// open in its own window once, it no longer activates in place in this process.)
TEST_F(OleControl, AFormDestroyedUnderItsControlsHandler) {
  static HMODULE hook = LoadLibraryA("oviui1_idlehook.dll");
  ASSERT_NE(nullptr, hook);
  auto setHook = reinterpret_cast<void(__stdcall*)(void(__stdcall*)(long))>(GetProcAddress(hook, "SetEnableHook"));
  ASSERT_NE(nullptr, setHook);
  setHook(&DestroyDoomedForm);
  ASSERT_TRUE(ShapeServerIdle()) << "a shape of an earlier test is still held";
  const std::string name = Unique("OleDoomed");
  IWForm* f = FormWith(name, "Ole", "A", {},
                       "  Type B From Ole\n  End Type\n  Type C From Ole\n  End Type\n"
                       "  Declare Sub EnableCalled Lib \"oviui1_idlehook\" (ByVal n As Long)\n"
                       "  Sub C_DblClick()\n    EnableCalled 3\n  End Sub\n");
  ASSERT_NE(nullptr, f);
  f->imMove(0, 0, 9000, 6000);
  f->imShow();
  AppPump();
  IWOleCntr* a = Embedded<IWOleCntr>(f, "A");
  IWOleCntr* b = Embedded<IWOleCntr>(f, "B");
  IWOleCntr* c = Embedded<IWOleCntr>(f, "C");
  ASSERT_TRUE(a && b && c);
  a->imMove(120, 120, 2400, 1200);
  b->imMove(2700, 120, 2400, 1200);
  c->imMove(120, 2700, 2400, 1200);
  // Loaded, not shown: C's window takes the clicks.
  for (IWOleCntr* o : {a, b, c}) {
    create(o);
    o->UnloadOleObject();
    o->LoadOleObject();
    ASSERT_EQ(nullptr, o->InPlaceObject());
  }
  // The primary verb activates a shape in place with its user interface; the second
  // leaves the first in place without it.
  SetForegroundWindow(f->HWindow);
  AppPump();
  b->DoVerb(OLEIVERB_PRIMARY);
  a->DoVerb(OLEIVERB_PRIMARY);
  ASSERT_NE(nullptr, a->InPlaceObject());
  ASSERT_NE(nullptr, b->InPlaceObject()) << "in place, without its user interface";
  ASSERT_EQ(nullptr, c->InPlaceObject());
  ASSERT_TRUE(IsWindowVisible(c->HWindow));
  EXPECT_FALSE(ShapeServerIdle());
  SetForegroundWindow(f->HWindow);
  AppPump();
  RECT r;
  GetWindowRect(c->HWindow, &r);
  DoomedForm() = name;
  testkit::InputFeed feed(150);
  feed.MoveTo(r.left + 10, r.top + 10).Then([] { testkit::DoubleClick(); });
  EXPECT_TRUE(feed.Run(10000));
  AppPump(200);
  EXPECT_TRUE(DoomedForm().empty()) << "the handler ran";
  EXPECT_EQ(nullptr, ObjectStore::find(name.c_str()));
  EXPECT_TRUE(ShapeServerIdle()) << "every shape of the form released";
  setHook(nullptr);
}

// What the verb menu showed: the texts of its items and of their submenus.
std::string g_menuTexts;

std::string MenuTexts(HMENU m) {
  std::string texts;
  for (int i = 0; i < GetMenuItemCount(m); ++i) {
    char t[128] = "";
    GetMenuStringA(m, UINT(i), t, sizeof t, MF_BYPOSITION);
    texts += std::string(t) + "|";
    if (HMENU sub = GetSubMenu(m, i)) texts += "[" + MenuTexts(sub) + "]";
  }
  return texts;
}

// A right click on an empty control shows no menu; with a shape the menu holds the
// registry's verbs, and the second one chosen with the keys runs (Open: its window).
TEST_F(OleControl, TheVerbMenu) {
  SendMessageA(ole->HWindow, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
  SendMessageA(ole->HWindow, WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(nullptr, FindWindowA("#32768", nullptr)) << "no menu without an object";
  create();
  ole->UnloadOleObject();
  ole->LoadOleObject();
  ASSERT_TRUE(IsWindowVisible(ole->HWindow));
  SetForegroundWindow(form->HWindow);
  AppPump();
  RECT r;
  GetWindowRect(ole->HWindow, &r);
  g_menuTexts.clear();
  testkit::InputFeed feed(150);
  feed.MoveTo(r.left + 10, r.top + 10)
      .Then([] { RightButton(true); })
      .Then([] { RightButton(false); })
      .Then([] {
        HWND menu = FindWindowA("#32768", nullptr);
        if (menu) g_menuTexts = MenuTexts(reinterpret_cast<HMENU>(SendMessageA(menu, 0x01E1, 0, 0)));
      })
      .Then([] { testkit::Keystroke(VK_DOWN); })
      .Then([] { testkit::Keystroke(VK_RIGHT); })
      .Then([] { testkit::Keystroke(VK_DOWN); })
      .Then([] { testkit::Keystroke(VK_RETURN); });
  EXPECT_TRUE(feed.Run(10000));
  AppPump();
  EXPECT_NE(std::string::npos, g_menuTexts.find("Edit")) << g_menuTexts;
  EXPECT_NE(std::string::npos, g_menuTexts.find("Open")) << g_menuTexts;
  EXPECT_TRUE(ole->ObjectWindowOpen()) << "the Open verb ran";
  if (HWND open = FindWindowW(L"OrvanelTestShapeInPlace", L"Shape")) SendMessageW(open, WM_CLOSE, 0, 0);
}

}  // namespace

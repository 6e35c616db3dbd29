// The published "XferData" on Wine's real OLE clipboard: its entries and index rules,
// Text, FileName and ObjectRef in each state, SetData against a recording data object,
// pictures, forwarding and copies, drags through the replaceable drag step, a clipboard
// held by another process, references offered by data objects not ours (a test object
// and another program's drop), the stream block and the text unload.
#include <gtest/gtest.h>
#include <windows.h>
#include <ole2.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "guiobjects1/clipformat.h"
#include "guiobjects1/iwwindow.h"
#include "guiobjects1/iwxferdata.h"
#include "guiobjects1/iwxferobj.h"
#include "iwwindow_kit.h"
#include "store/storeexcept.h"
#include "store/valstring.h"
#include "winlib/dib.h"
#include "xferkit.h"

namespace {

using namespace windowkit;
using namespace xferkit;

InterObjRep* XferPrototype() {
  TestApp();
  static HRESULT ole = OleInitialize(nullptr);
  (void)ole;
  return ObjectStore::find("XferData");
}

// A temporary XferData held by the test.
struct Xfer {
  Xfer() : ref(XferPrototype(), (unsigned char)ObjectStore::kTempModule, (tInterObjType)1) {}
  IWXferData* operator->() const { return IWXferData::Native(ref.get()); }
  PrimInterObj ref;
};

// The text of a new string a getter answered (which the test then frees).
std::string Str(ValStringRep* s) {
  if (!s) return "<null>";
  s->ref();
  std::string out = s->buffer();
  s->unref();
  return out;
}

void EmptyTheClipboard() {
  OpenClipboard(nullptr);
  EmptyClipboard();
  CloseClipboard();
}

std::string ClipboardText() {
  std::string s = "<none>";
  if (!OpenClipboard(nullptr)) return "<closed>";
  if (HANDLE h = GetClipboardData(CF_TEXT)) s = ReadText(h);
  CloseClipboard();
  return s;
}

// Runs Basic text's function T on a fresh object; its result, or "error: " and the text.
std::string RunT(const std::string& text) {
  BasicRunner runner;
  BasicOutcome out;
  if (!runner.compile(text, out)) return "compile: " + out.error;
  out = runner.run("T");
  return out.ok ? out.result : "error: " + out.error;
}

// A data object that offers text-like formats whose contents the test can change, and
// accepts formats whose writes it records in order.
class Recorder : public Source {
 public:
  void offerLive(CLIPFORMAT cf, std::string* text) {
    offer(Format(cf, TYMED_HGLOBAL), [text](STGMEDIUM& m) {
      m = TextMedium(*text);
      return S_OK;
    });
  }
  STDMETHODIMP EnumFormatEtc(DWORD dir, IEnumFORMATETC** out) override {
    if (dir == DATADIR_SET) {
      *out = new ListEnum(accepts);
      return S_OK;
    }
    return Source::EnumFormatEtc(dir, out);
  }
  STDMETHODIMP SetData(FORMATETC* f, STGMEDIUM* m, BOOL release) override {
    char name[64];
    ClipFormat::NameFromFormat(f->cfFormat, name, sizeof name);
    written += std::string(name) + "=" + ReadText(m->hGlobal) + ";";
    if (release) ReleaseStgMedium(m);
    return S_OK;
  }
  std::vector<FORMATETC> accepts;
  std::string written;
};

// ---- the table of edge cases ----

TEST(XferData, ANewObjectWritesAndReadsTheClipboard) {
  XferPrototype();
  EXPECT_EQ("from basic|from basic", RunT("Dim x As New XferData\n"
                                          "Dim y As New XferData\n"
                                          "Function T() As String\n"
                                          "  x.Text = \"from basic\"\n"
                                          "  T = x.Text & \"|\" & y.Text\n"
                                          "End Function\n"));
  EXPECT_EQ("from basic", ClipboardText());
  EXPECT_EQ(0u, RunPeer("plain \"from basic\""));
  EmptyTheClipboard();
  // An empty clipboard reads as "" and Nothing, without a box.
  EXPECT_EQ("[][] Nothing", RunT("Dim x As New XferData\n"
                                 "Function T() As String\n"
                                 "  Dim r As String\n"
                                 "  r = \"object\"\n"
                                 "  If x.ObjectRef = Nothing Then r = \"Nothing\"\n"
                                 "  T = \"[\" & x.Text & \"][\" & x.FileName & \"] \" & r\n"
                                 "End Function\n"));
}

TEST(XferData, EntriesOfAnObjectFilledForADrag) {
  EXPECT_EQ("2 0 -1 1 FileName | 2 two c:\\f.txt | 0 | 0 -1 0 1 1 -1",
            RunT("Dim x As New XferData\n"
                 "Function T() As String\n"
                 "  Dim s As String\n"
                 "  x.DragMode = 1\n"
                 "  x.Text = \"one\"\n"
                 "  x.FileName = \"c:\\f.txt\"\n"
                 "  s = x.NumOffered & \" \" & x.NumAccepted & \" \" & x.IndexFromFormat(\"FileName\")\n"
                 "  s = s & \" \" & x.Index & \" \" & x.Format\n"
                 "  x.Text = \"two\"\n"
                 "  s = s & \" | \" & x.NumOffered & \" \" & x.Text & \" \" & x.FileName\n"
                 "  x.Index = 5\n"
                 "  s = s & \" | \" & x.Index\n"
                 "  s = s & \" | \" & x.IndexFromFormatEtc(\"Text\", 4, 1)\n"
                 "  s = s & \" \" & x.IndexFromFormatEtc(\"Text\", 1, 1) & \" \" & x.Index\n"
                 "  s = s & \" \" & x.Aspect & \" \" & x.Medium & \" \" & x.Selected\n"
                 "  T = s\n"
                 "End Function\n"));
  // Still on the object: nothing of it went to the clipboard.
  EXPECT_NE("two", ClipboardText());
}

TEST(XferData, IndexRulesOverOfferedAndAcceptedEntries) {
  Recorder* r = new Recorder;
  r->offerText(CF_TEXT, "a");
  r->offerText(CfFileName::s_fmt.format.cfFormat, "f");
  r->accepts = {Format(CF_TEXT, TYMED_HGLOBAL)};
  Xfer x;
  x->InitFromData(r);
  r->Release();
  EXPECT_EQ(2, x->pdGetNumOffered());
  EXPECT_EQ(1, x->pdGetNumAccepted());
  struct Case {
    short set, read;
    const char* format;
  } cases[] = {{5, 0, "Text"}, {1, 1, "FileName"}, {2, 0, "Text"}, {-1, -1, "Text"}, {-2, 0, "Text"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    x->pdSetIndex(c.set);
    EXPECT_EQ(c.read, x->pdGetIndex());
    EXPECT_EQ(c.format, Str(x->pdGetFormat()));
  }
  // Without a data source: index 0, the name of format 0, no aspect or medium.
  Xfer empty;
  empty->pdSetIndex(3);
  EXPECT_EQ(0, empty->pdGetIndex());
  EXPECT_EQ(0, empty->pdGetAspect());
  EXPECT_EQ(0, empty->pdGetMedium());
  EXPECT_EQ(0, empty->pdGetSelected());
  EXPECT_EQ(0, empty->imIndexFromFormat("Text"));
}

TEST(XferData, DragModeOutsideTheEnumerationIsRefused) {
  XferPrototype();
  BasicRunner runner;
  BasicOutcome out;
  ASSERT_TRUE(
      runner.compile("Dim x As New XferData\n"
                     "Function T() As Long\n"
                     "  x.DragMode = 1\n"
                     "  x.DragMode = 300\n"
                     "End Function\n"
                     "Function Mode() As Long\n"
                     "  Mode = x.DragMode\n"
                     "End Function\n",
                     out))
      << out.error;
  out = runner.run("T");
  EXPECT_FALSE(out.ok);
  EXPECT_EQ(unsigned(kMsgInvalidArgument), out.errorId);
  EXPECT_NE(std::string::npos, out.error.find("DragMode")) << out.error;
  EXPECT_EQ("1", runner.run("Mode").result);
}

// ---- ObjectRef ----

TEST(XferData, ObjectRefIsTheObjectInThisProcessAndNothingInAnother) {
  InterObjRep* obj = NewWindow("RefTarget1");
  Xfer x;
  x->pdSetObjectRef(obj);
  Xfer y;
  EXPECT_EQ(obj, y->pdGetObjectRef());
  EXPECT_EQ(0u, RunPeer("text \"<none>\" \"<none>\""));
  ASSERT_EQ(S_OK, OleSetClipboard(nullptr));
}

TEST(XferData, ObjectRefWritesGiveTheirCountsBack) {
  InterObjRep* obj = NewWindow("RefTarget2");
  const int count = obj->count();
  const long live = IWXferObj::Live();
  {
    Xfer x;
    for (int i = 0; i < 500; ++i) x->pdSetObjectRef(obj);
    EXPECT_EQ(count + 1, obj->count());  // the clipboard's copy
    ASSERT_EQ(S_OK, OleFlushClipboard());
    EXPECT_EQ(count, obj->count());
    // A flushed reference is not read back: its count is gone.
    EXPECT_EQ(nullptr, x->pdGetObjectRef());
    // A drag object's entry replaced by a second write.
    x->pdSetDragMode(1);
    x->pdSetObjectRef(obj);
    x->pdSetObjectRef(obj);
    EXPECT_EQ(count + 1, obj->count());
    EXPECT_EQ(obj, x->pdGetObjectRef());
  }
  EXPECT_EQ(count, obj->count());
  // A forwarded SetData that is refused.
  {
    Source* s = new Source;  // accepts nothing
    Xfer x;
    x->InitFromData(s);
    s->Release();
    x->pdSetObjectRef(obj);
    EXPECT_EQ(count, obj->count());
  }
  EXPECT_EQ(live, IWXferObj::Live());
  EmptyTheClipboard();
}

// ---- references from data objects not ours ----

// A page nothing may touch: the address forged references name, so reading or
// freeing one ends the test with an access violation.
void* GuardPage() {
  static void* page = VirtualAlloc(nullptr, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS);
  return page;
}

// The bytes of a counted reference to the guard page: its address, then the kind.
std::string ForgedReference() {
  unsigned char bytes[sizeof(void*) * 2] = {};
  void* at = GuardPage();
  std::memcpy(bytes, &at, sizeof at);
  bytes[sizeof at] = 1;
  return std::string(reinterpret_cast<char*>(bytes), sizeof bytes);
}

// What an XferData made over data answers: its reference, that of its copy and that of
// a drag-mode object SetData filled from it, each "Nothing" or "object"; its count of
// offered entries; its text.
struct Reading {
  std::string ref, copyRef, dragRef;
  short offered = 0, dragOffered = 0;
  std::string text;
};

std::string RefText(InterObjRep* r) { return r ? "object" : "Nothing"; }

Reading Read(IDataObject* data) {
  Reading r;
  Xfer x;
  x->InitFromData(data);
  r.ref = RefText(x->pdGetObjectRef());
  r.offered = x->pdGetNumOffered();
  r.text = Str(x->pdGetText());
  InterObj copy(x->imCopy());
  r.copyRef = RefText(IWXferData::Native(copy.get())->pdGetObjectRef());
  InterObj arg(x.ref.get());
  Xfer drag;
  drag->pdSetDragMode(1);
  drag->imSetData(&arg);
  r.dragRef = RefText(drag->pdGetObjectRef());
  r.dragOffered = drag->pdGetNumOffered();
  return r;
}

TEST(XferData, ReferencesOfADataObjectNotOursReadAsNothing) {
  XferPrototype();
  const long live = IWXferObj::Live();
  Source* forger = new Source;
  forger->offerText(CF_TEXT, "forged");
  const std::string ref = ForgedReference();
  forger->offer(ProcessFormat::s_fmt.format, [ref](STGMEDIUM& m) {
    m = GlobalMedium(ref.data(), ref.size());
    return S_OK;
  });
  Reading r = Read(forger);
  EXPECT_EQ("Nothing", r.ref);
  EXPECT_EQ("Nothing", r.copyRef);
  EXPECT_EQ("Nothing", r.dragRef);
  EXPECT_EQ(1, r.offered);  // the text only: the reference is not offered
  EXPECT_EQ(1, r.dragOffered);
  EXPECT_EQ("forged", r.text);
  // A copy made straight from it neither offers the reference nor frees it.
  IDataObject* copy = new IWXferObj(forger);
  Hide(copy);
  FORMATETC refs = ProcessFormat::s_fmt.format;
  EXPECT_NE(S_OK, copy->QueryGetData(&refs));
  copy->Release();
  EXPECT_FALSE(IWXferObj::Ours(forger));
  forger->Release();
  EXPECT_EQ(live, IWXferObj::Live());
}

TEST(XferData, AReferenceDraggedWithinTheProcessStillAnswersItself) {
  InterObjRep* obj = NewWindow("RefTarget3");
  const int count = obj->count();
  {
    Xfer x;
    x->pdSetDragMode(1);
    x->pdSetText("with me");
    x->pdSetObjectRef(obj);
    // What a drag hands OLE, and so the drop target of a window of ours.
    IWXferObj* dragged = new IWXferObj(x->GetDataObject());
    Hide(dragged);
    EXPECT_TRUE(IWXferObj::Ours(dragged));
    Reading r = Read(dragged);
    dragged->Release();
    EXPECT_EQ("object", r.ref);
    EXPECT_EQ("object", r.copyRef);
    EXPECT_EQ("object", r.dragRef);
    EXPECT_EQ(2, r.offered);
    EXPECT_EQ("with me", r.text);
  }
  EXPECT_EQ(count, obj->count());
}

// A window's drop target that reads what is dropped as an XferData does.
class ReadingTarget : public IDropTarget {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IDropTarget) {
      *out = this;
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) override {
    *effect = DROPEFFECT_COPY;
    return S_OK;
  }
  STDMETHODIMP DragOver(DWORD, POINTL, DWORD* effect) override {
    *effect = DROPEFFECT_COPY;
    return S_OK;
  }
  STDMETHODIMP DragLeave() override { return S_OK; }
  STDMETHODIMP Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
    read = Read(data);
    ++drops;
    *effect = DROPEFFECT_COPY;
    return S_OK;
  }
  Reading read;
  int drops = 0;
};

TEST(XferData, ADropFromAnotherProgramCarriesNoReference) {
  XferPrototype();
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "OrvanelForgedDropTest";
  RegisterClassA(&wc);
  HWND w = CreateWindowExA(WS_EX_TOPMOST, wc.lpszClassName, "drop here", WS_POPUP | WS_VISIBLE, 100, 100, 300,
                           200, nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(nullptr, w);
  ReadingTarget target;
  ASSERT_EQ(S_OK, RegisterDragDrop(w, &target));
  char name[64];
  ClipFormat::NameFromFormat(ProcessFormat::s_fmt.format.cfFormat, name, sizeof name);
  char address[32];
  std::snprintf(address, sizeof address, "%llx", (unsigned long long)(uintptr_t)GuardPage());
  EXPECT_EQ(0u, RunPeer(std::string("drop \"") + name + "\" " + address + " 250 200"));
  EXPECT_EQ(1, target.drops);
  EXPECT_EQ("Nothing", target.read.ref);
  EXPECT_EQ("Nothing", target.read.copyRef);
  EXPECT_EQ("Nothing", target.read.dragRef);
  EXPECT_EQ(1, target.read.offered);
  EXPECT_EQ("dropped", target.read.text);
  RevokeDragDrop(w);
  DestroyWindow(w);
}

// ---- SetData, SetPicture, GetData, Copy ----

// An XferData over a source offering "Text" and "FileName" from the strings given.
struct Offer {
  Offer(std::string* text, std::string* file) {
    Recorder* r = new Recorder;
    r->offerLive(CF_TEXT, text);
    r->offerLive(CfFileName::s_fmt.format.cfFormat, file);
    x->InitFromData(r);
    r->Release();
  }
  Xfer x;
  InterObj arg() { return InterObj(x.ref.get()); }
};

TEST(XferData, SetDataInEachState) {
  std::string text = "b", file = "f";
  Offer d(&text, &file);
  InterObj arg = d.arg();
  {  // drag mode and data: merged, the text entry replaced
    Xfer x;
    x->pdSetDragMode(1);
    x->pdSetText("a");
    x->imSetData(&arg);
    EXPECT_EQ(2, x->pdGetNumOffered());
    EXPECT_EQ("b", Str(x->pdGetText()));
    EXPECT_EQ("f", Str(x->pdGetFileName()));
  }
  {  // drag mode without data: a copy of d's data
    Xfer x;
    x->pdSetDragMode(1);
    x->imSetData(&arg);
    text = "changed";
    EXPECT_EQ(2, x->pdGetNumOffered());
    EXPECT_EQ("b", Str(x->pdGetText()));
    text = "b";
  }
  {  // a data source: the selected accepted entries, in order
    Recorder* r = new Recorder;
    r->accepts = {Format(CfFileName::s_fmt.format.cfFormat, TYMED_HGLOBAL), Format(CF_TEXT, TYMED_HGLOBAL),
                  Format(CF_BITMAP, TYMED_GDI)};
    Xfer x;
    x->InitFromData(r);
    x->imSetData(&arg);
    EXPECT_EQ("FileName=f;Text=b;", r->written);
    r->written.clear();
    x->pdSetIndex(-1);
    x->pdSetSelected(0);
    x->imSetData(&arg);
    EXPECT_EQ("Text=b;", r->written);
    r->Release();
  }
  {  // neither: a copy on the clipboard
    Xfer x;
    x->imSetData(&arg);
    text = "later";
    EXPECT_EQ("b", ClipboardText());
    text = "b";
  }
  {  // Nothing and another class are ignored
    Xfer x;
    x->pdSetDragMode(1);
    InterObj nothing;
    InterObj window(NewWindow("NotXfer"));
    x->imSetData(&nothing);
    x->imSetData(&window);
    x->imSetData(nullptr);
    EXPECT_EQ(0, x->pdGetNumOffered());
  }
  EmptyTheClipboard();
}

TEST(XferData, GetDataForwardsAndCopyKeeps) {
  Xfer x;
  x->pdSetText("one");
  InterObjRep* g = x->imGetData();
  ASSERT_NE(nullptr, g);
  InterObj forward(g);
  InterObj copy(x->imCopy());
  x->pdSetText("two");
  EXPECT_EQ("two", Str(IWXferData::Native(forward.get())->pdGetText()));
  EXPECT_EQ("one", Str(IWXferData::Native(copy.get())->pdGetText()));
  EmptyTheClipboard();
}

// A 16 x 16 DIB in four colours (24 bits).
HGLOBAL MakeDib() {
  const int w = 16, h = 16, stride = w * 3;
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(BITMAPINFOHEADER) + stride * h);
  auto* base = static_cast<uint8_t*>(GlobalLock(g));
  BITMAPINFOHEADER hdr = {sizeof hdr, w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  std::memcpy(base, &hdr, sizeof hdr);
  for (int i = 0; i < stride * h; ++i) base[sizeof hdr + i] = uint8_t((i * 37) & 0xFF);
  GlobalUnlock(g);
  return g;
}

std::string Pixels(const TDib& dib) {
  int stride = (dib.Width() * 24 + 31) / 32 * 4;
  return std::string(static_cast<const char*>(dib.GetBits()), size_t(stride) * dib.Height());
}

TEST(XferData, PicturesMadeReadAndSet) {
  TDib dib(MakeDib(), AutoDelete);
  InterObj pic = IWXferData::MakePicture(dib);
  IWXferData* p = IWXferData::Native(pic.get());
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(5, p->pdGetNumOffered());
  for (const char* name : {"Palette", "Metafile Picture", "DIB Bitmap", "Bitmap", "Enhanced Metafile"})
    EXPECT_EQ(-1, p->imIndexFromFormat(name)) << name;
  InterObj again(p->imGetPicture());
  STGMEDIUM m = {};
  std::unique_ptr<TDib> back(IWXferData::Native(again.get())->GetDib(m));
  ASSERT_TRUE(back);
  EXPECT_EQ(16, back->Width());
  EXPECT_EQ(Pixels(dib), Pixels(*back));
  back.reset();
  if (m.tymed != TYMED_NULL) ReleaseStgMedium(&m);
  // SetPicture of text-only data: no picture to take, nothing changes.
  std::string text = "t", file = "f";
  Offer d(&text, &file);
  InterObj arg = d.arg();
  Xfer x;
  x->pdSetDragMode(1);
  x->pdSetText("kept");
  x->imSetPicture(&arg);
  EXPECT_EQ(1, x->pdGetNumOffered());
  EXPECT_EQ("kept", Str(x->pdGetText()));
}

// ---- drags ----

struct DragSeen {
  int calls = 0;
  DWORD allowed = 0;
  IDropSource* source = nullptr;
  std::string text;
} g_seen;

HRESULT WINAPI FakeDrag(IDataObject* data, IDropSource* source, DWORD allowed, DWORD* effect) {
  ++g_seen.calls;
  g_seen.allowed = allowed;
  g_seen.source = source;
  FORMATETC f = Format(CF_TEXT, TYMED_HGLOBAL);
  STGMEDIUM m = {};
  if (data->GetData(&f, &m) == S_OK) {
    g_seen.text = ReadText(m.hGlobal);
    ReleaseStgMedium(&m);
  }
  *effect = DROPEFFECT_COPY;
  return DRAGDROP_S_DROP;
}

TEST(XferData, DragsThroughTheReplaceableStep) {
  Xfer x;
  // The object is its own drop source, answered through the aggregate.
  IUnknown* unknown = x->OCLstdUnknown();
  IDropSource* ds = nullptr;
  ASSERT_EQ(S_OK, unknown->QueryInterface(IID_IDropSource, reinterpret_cast<void**>(&ds)));
  EXPECT_EQ(static_cast<IDropSource*>(x.operator->()), ds);
  ds->Release();
  // DragMode 0: OLE's own drag loop drops at once.
  IDropSource* source = static_cast<IDropSource*>(x.operator->());
  EXPECT_EQ(DRAGDROP_S_DROP, source->QueryContinueDrag(FALSE, MK_LBUTTON));
  x->imDrag(DROPEFFECT_COPY);
  x->pdSetDragMode(1);
  EXPECT_EQ(S_OK, source->QueryContinueDrag(FALSE, MK_LBUTTON));
  x->pdSetDragMode(0);
  // Through the step: the allowed effects, this object as source, a copy of the data.
  IWWindow::DragStartSteps saved = IWWindow::DragSteps();
  IWWindow::DragSteps().runDrag = &FakeDrag;
  g_seen = DragSeen();
  x->pdSetDragMode(1);
  x->pdSetText("dragged");
  EXPECT_EQ(DROPEFFECT_COPY, x->imDrag(DROPEFFECT_COPY | DROPEFFECT_LINK));
  IWWindow::DragSteps() = saved;
  EXPECT_EQ(1, g_seen.calls);
  EXPECT_EQ(DWORD(DROPEFFECT_COPY | DROPEFFECT_LINK), g_seen.allowed);
  EXPECT_EQ(static_cast<IDropSource*>(x.operator->()), g_seen.source);
  EXPECT_EQ("dragged", g_seen.text);
}

// ---- a clipboard held by another process ----

TEST(XferData, AClipboardHeldElsewhereRaisesACatchableError) {
  XferPrototype();
  ClipboardHolder holder;
  ASSERT_TRUE(holder.Holding());
  const long live = IWXferObj::Live();
  std::string got = RunT(
      "Dim x As New XferData\n"
      "Function T() As String\n"
      "  T = \"no error\"\n"
      "  Try\n"
      "    x.Text = \"lost?\"\n"
      "  Catch\n"
      "    T = \"caught\"\n"
      "  End Try\n"
      "End Function\n");
  EXPECT_EQ(live, IWXferObj::Live());
  EXPECT_EQ(0u, holder.Release());
  EXPECT_EQ("caught", got);
}

// Every write of the clipboard Basic has, while another program holds it open for a
// while: each is refused with the OLE error, which Basic traps; the clipboard keeps its
// text and no data object is left alive. Freed, the same write succeeds.
TEST(XferData, EveryClipboardWriteRefusedRaisesAndARetrySucceeds) {
  XferPrototype();
  ASSERT_TRUE(PutText("before"));
  ClipboardHolder holder;
  ASSERT_TRUE(holder.Holding());
  // Each write in its own Try: "x" for one refused and trapped, "-" for one that went
  // through. The source y holds its own text (a drag's object), so reading it needs no
  // clipboard.
  BasicRunner runner;
  BasicOutcome out;
  ASSERT_TRUE(
      runner.compile("Dim x As New XferData\n"
                     "Dim y As New XferData\n"
                     "Function W(ByVal what As Integer) As String\n"
                     "  W = \"-\"\n"
                     "  Try\n"
                     "    Select Case what\n"
                     "      Case 1\n        x.Text = \"text\"\n"
                     "      Case 2\n        x.FileName = \"a.txt\"\n"
                     "      Case 3\n        x.ObjectRef = y\n"
                     "      Case 4\n        x.SetData y\n"
                     "      Case 5\n        x.SetPicture y\n"
                     "    End Select\n"
                     "  Catch\n"
                     "    W = \"x\"\n"
                     "  End Try\n"
                     "End Function\n"
                     "Function Source() As String\n"
                     "  y.DragMode = 1\n"
                     "  y.Text = \"source\"\n"
                     "  Source = y.Text\n"
                     "End Function\n"
                     "Function T() As String\n"
                     "  T = W(1) & W(2) & W(3) & W(4) & W(5)\n"
                     "End Function\n"
                     "Function Again() As String\n"
                     "  x.Text = \"after\"\n"
                     "  Again = \"done\"\n"
                     "End Function\n",
                     out))
      << out.error;
  out = runner.run("Source");
  EXPECT_EQ("source", out.result) << out.error;
  const long live = IWXferObj::Live();
  out = runner.run("T");
  EXPECT_TRUE(out.ok) << out.error;
  EXPECT_EQ("xxxxx", out.result) << "Text, FileName, ObjectRef, SetData, SetPicture";
  EXPECT_EQ(live, IWXferObj::Live()) << "a refused write leaves no data object";
  EXPECT_EQ(0u, holder.Release());
  EXPECT_EQ("before", ClipboardText());
  out = runner.run("Again");
  EXPECT_TRUE(out.ok) << out.error;
  EXPECT_EQ("after", ClipboardText());
  OleSetClipboard(nullptr);
  EmptyTheClipboard();
}

// ---- stream and text unload ----

IStream* BlockOf(std::initializer_list<uint8_t> bytes) {
  IStream* s = nullptr;
  CreateStreamOnHGlobal(nullptr, TRUE, &s);
  for (uint8_t b : bytes) s->Write(&b, 1, nullptr);
  LARGE_INTEGER zero = {};
  s->Seek(zero, STREAM_SEEK_SET, nullptr);
  return s;
}

TEST(XferData, StreamBlockAndTextUnload) {
  Xfer x;
  IStream* s = BlockOf({});
  x->PO_Save(s, 1);
  STATSTG st = {};
  s->Stat(&st, STATFLAG_NONAME);
  EXPECT_EQ(1u, st.cbSize.QuadPart);  // the revision byte only
  s->Release();
  x->setDirty(false);
  s = BlockOf({0});
  x->PO_Load(s);
  s->Release();
  EXPECT_EQ(S_OK, x->IsDirty());  // revision 0: written back in the current form
  s = BlockOf({2});
  try {
    x->PO_Load(s);
    ADD_FAILURE() << "revision 2 was loaded";
  } catch (const StoreException& e) {
    EXPECT_NE(std::string::npos, std::string(e.what()).find("XferData")) << e.what();
  }
  s->Release();
  EXPECT_EQ("1 []", RunT("Dim x As New XferData\n"
                         "Function T() As String\n"
                         "  Dim c As String\n"
                         "  T = x.TextUnload(\"  \", c) & \" [\" & c & \"]\"\n"
                         "End Function\n"));
}

}  // namespace

// The OLE data object: the format enumerator's walk, the operations over the two lists,
// data objects made from foreign sources (a file drop copied, an OLE source embedded in
// memory), round trips through the real OLE clipboard in this and in a second process,
// and nothing left behind after many enumerators and copies.
#include <gtest/gtest.h>
#include <windows.h>
#include <ole2.h>

#include <string>
#include <vector>

#include "guiobjects1/clipformat.h"
#include "guiobjects1/iwxferobj.h"
#include "mallocspy.h"
#include "olecls/oclagg.h"
#include "testshapereg.h"
#include "xferkit.h"

namespace {

using namespace xferkit;

// ThreeFormats and its siblings use system format numbers, while this one is looked up by name
// through ClipFormat::FormatFromName, once when TextOffer builds its offer and again when the
// clipboard test asks for it. Both uses must pass the same string to arrive at the same number.
// The arguments given to RunPeer carry the expected texts but not this name.
const char kRegistered[] = "Orvanel Clipboard Test Format";

#ifndef __i386__
// A data object of the system with entries added by the test (as classes built on
// IWXferObj add theirs). Built in this program only on 64 bits: a class derived in
// another module needs the stdcall members under their decorated names, which the
// 32-bit DLL exports plain.
#define OV_DERIVED_DATA_OBJECTS 1
// Opens the lists and the forwarding target that IWXferObj keeps for derived classes, so that a
// test can put together an object entry by entry. The base is built over a null source, which
// leaves both lists empty until the test adds to them; the entries added are then exactly what the
// object answers for.
class Listed : public IWXferObj {
 public:
  Listed() : IWXferObj(nullptr) {}
  IWXferables& getables() { return getables_; }
  IWXferables& setables() { return setables_; }
  // Takes a reference of its own before storing the target, so the caller may release its
  // reference straight away, as OperationsTable does. The previous value of fwd_ is overwritten
  // without being released, so call this once, on an object that has no target yet.
  void forwardTo(IDataObject* d) {
    d->AddRef();
    fwd_ = d;
  }
};

// Text held, DIB and bitmap forwarded.
Listed* HeldAndForwarded() {
  // The caller receives one reference. The order of the three additions is the order of the
  // getable list: held text first, then the two forwarding entries.
  Listed* d = new Listed;
  STGMEDIUM m = TextMedium("three");
  // The third argument names the object itself as the release owner of the held text. A medium
  // handed out for CF_TEXT therefore carries the object in pUnkForRelease, and releasing that
  // medium gives back a count of the object instead of freeing the text. OperationsTable checks
  // this.
  d->getables().AddXferable(
      new IWAnyGetable(Format(CF_TEXT, TYMED_HGLOBAL), m, static_cast<IDataObject*>(d)));
  // The forwarding entries hold a format and a kind of medium but no data. A query can be answered
  // from the entry alone, while the data has to come from the target set with forwardTo.
  d->getables().AddXferable(new IWFwdXferable(CF_DIB, TYMED_HGLOBAL));
  d->getables().AddXferable(new IWFwdXferable(CF_BITMAP, TYMED_GDI));
  Hide(d);
  return d;
}
#endif

// Three offered formats copied from a dropped file's source: file name, text, DIB.
IWXferObj* ThreeFormats() {
  // The order of the offers matters to the callers: Offered(d, 0) is the file name, 1 the text and
  // 2 the DIB, and the enumerator tests expect the formats in that order. The source is released
  // once the object is built, and the caller gets one reference to the object.
  Source* source = new Source;
  source->offer(CfFileName::s_fmt.format, [](STGMEDIUM& m) {
    m = TextMedium("C:\\three.txt");
    return S_OK;
  });
  source->offerText(CF_TEXT, "three");
  source->offerText(CF_DIB, "dib");
  IWXferObj* d = new IWXferObj(source);
  source->Release();
  Hide(d);
  return d;
}

// The i-th offered entry.
IWXferable* Offered(IWXferObj* d, int i) {
  // Walks i links from the head, so i = 1 gives the second entry and i = 0 the head itself.
  // Unselected entries still count as steps, which is why a test can switch entry 1 off and reach
  // it again with the same index to switch it back on. An empty list gives null.
  IWXferable* e = d->Getables();
  while (e && i-- > 0) e = e->Nxt(nullptr);
  return e;
}

CLIPFORMAT FileCf() { return CfFileName::s_fmt.format.cfFormat; }

// Pass the count that Next reported, not the size of the array: the elements past that count were
// not filled by the call. A count of zero gives an empty vector.
std::vector<CLIPFORMAT> Numbers(const FORMATETC* f, ULONG n) {
  std::vector<CLIPFORMAT> v;
  for (ULONG i = 0; i < n; ++i) v.push_back(f[i].cfFormat);
  return v;
}

// Takes the three live counts when the test starts and compares them when it ends, so each test
// must release the objects, enumerators and entries it made or it fails in TearDown. Comparing
// with the starting values rather than with zero keeps objects made elsewhere from mattering.
// Enumerator, DataObject and Clipboard are aliases of this class, there to group the tests by
// name.
class Ole : public testing::Test {
 protected:
  void SetUp() override {
    // SUCCEEDED also lets S_FALSE through, which means OLE was already initialised on this thread.
    // That answer needs its own OleUninitialize as much as S_OK does, and TearDown provides it.
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    objects_ = IWXferObj::Live();
    enums_ = IWEnumFORMATETC::Live();
    entries_ = IWXferable::Live();
  }
  void TearDown() override {
    EXPECT_EQ(objects_, IWXferObj::Live());
    EXPECT_EQ(enums_, IWEnumFORMATETC::Live());
    EXPECT_EQ(entries_, IWXferable::Live());
    OleUninitialize();
  }
  long objects_ = 0, enums_ = 0, entries_ = 0;
};

using Enumerator = Ole;
using DataObject = Ole;

// Next answers S_OK when it delivers the full number asked for and S_FALSE when it falls short,
// with the count telling how many elements are valid. Ten asked of three gives S_FALSE and 3; two
// asked of three gives S_OK and 2.
TEST_F(Enumerator, NextTenOverThreeThenNothingUntilReset) {
  IWXferObj* d = ThreeFormats();
  IEnumFORMATETC* e = nullptr;
  ASSERT_EQ(S_OK, d->EnumFormatEtc(DATADIR_GET, &e));
  FORMATETC f[10] = {};
  // Starts at a value no call here could return, so a count of 3 shows that Next wrote it.
  ULONG got = 99;
  EXPECT_EQ(S_FALSE, e->Next(10, f, &got));
  EXPECT_EQ(3u, got);
  EXPECT_EQ((std::vector<CLIPFORMAT>{FileCf(), CF_TEXT, CF_DIB}), Numbers(f, got));
  EXPECT_EQ(DWORD(TYMED_HGLOBAL), f[2].tymed);
  EXPECT_EQ(nullptr, f[2].ptd);
  EXPECT_EQ(S_FALSE, e->Next(10, f, &got));
  EXPECT_EQ(0u, got);
  // A null count is allowed by the enumerator contract when one element is asked for, since the
  // return value alone then tells whether it was delivered.
  EXPECT_EQ(S_FALSE, e->Next(1, f, nullptr));
  EXPECT_EQ(S_OK, e->Reset());
  EXPECT_EQ(S_OK, e->Next(2, f, &got));
  EXPECT_EQ(2u, got);
  EXPECT_EQ(S_OK, e->Next(1, f, &got));
  EXPECT_EQ(CF_DIB, f[0].cfFormat);
  EXPECT_EQ(S_FALSE, e->Next(1, f, &got));
  EXPECT_EQ(0u, got);
  e->Release();
  d->Release();
}

// With the text switched off the walk has two entries, file name and DIB, and Skip must count
// those two rather than the three in the list.
TEST_F(Enumerator, SkipCountsSelectedEntries) {
  IWXferObj* d = ThreeFormats();
  Offered(d, 1)->Select(0);
  IEnumFORMATETC* e = nullptr;
  ASSERT_EQ(S_OK, d->EnumFormatEtc(DATADIR_GET, &e));
  // Traced over two selected entries: two skips of 1 reach the end and the third fails. After a
  // reset, skipping 3 runs past the end. After another, skipping 2 lands exactly on the end and
  // still succeeds, and skipping 0 from there succeeds as well because nothing was asked for.
  struct Step {
    int skip;  // < 0: Reset
    HRESULT want;
  } steps[] = {{1, S_OK},    {1, S_OK},  {1, S_FALSE}, {-1, S_OK},
               {3, S_FALSE}, {-1, S_OK}, {2, S_OK},    {0, S_OK}};
  for (const Step& s : steps) EXPECT_EQ(s.want, s.skip < 0 ? e->Reset() : e->Skip(ULONG(s.skip))) << s.skip;
  EXPECT_EQ(S_OK, e->Reset());
  FORMATETC f[3];
  ULONG got = 0;
  // Passes the file name, so the following request for three finds the DIB alone and answers
  // S_FALSE with a count of one.
  EXPECT_EQ(S_OK, e->Skip(1));
  EXPECT_EQ(S_FALSE, e->Next(3, f, &got));
  EXPECT_EQ((std::vector<CLIPFORMAT>{CF_DIB}), Numbers(f, got));
  e->Release();
  d->Release();
}

// A clone has two different stopping points. On its first pass it stops where the enumerator it
// came from would, so after one element has been read it delivers two. After Reset its own
// starting place becomes both start and end, so it delivers three, beginning with the text and
// ending with the file name.
TEST_F(Enumerator, AClonePicksUpTheWalkAndResetsToWhereItWasMade) {
  IWXferObj* d = ThreeFormats();
  IEnumFORMATETC* e = nullptr;
  ASSERT_EQ(S_OK, d->EnumFormatEtc(DATADIR_GET, &e));
  FORMATETC f[10];
  ULONG got = 0;
  ASSERT_EQ(S_OK, e->Next(1, f, &got));
  IEnumFORMATETC* c = nullptr;
  ASSERT_EQ(S_OK, e->Clone(&c));
  // It goes on from the second and stops where the first would (after the third).
  EXPECT_EQ(S_FALSE, c->Next(10, f, &got));
  EXPECT_EQ((std::vector<CLIPFORMAT>{CF_TEXT, CF_DIB}), Numbers(f, got));
  // The original has not moved.
  EXPECT_EQ(S_FALSE, e->Next(10, f, &got));
  EXPECT_EQ((std::vector<CLIPFORMAT>{CF_TEXT, CF_DIB}), Numbers(f, got));
  // Reset takes the clone back to where it was made, and then once around the ring.
  EXPECT_EQ(S_OK, c->Reset());
  EXPECT_EQ(S_FALSE, c->Next(10, f, &got));
  EXPECT_EQ((std::vector<CLIPFORMAT>{CF_TEXT, CF_DIB, FileCf()}), Numbers(f, got));
  // The clone keeps the data object alive by itself.
  e->Release();
  d->Release();
  // Both the first enumerator and the test's own reference are gone here, so the one object still
  // alive is held by the clone. It is destroyed by the clone's release below, and d must not be
  // used from here on.
  EXPECT_EQ(objects_ + 1, IWXferObj::Live());
  EXPECT_EQ(S_OK, c->Reset());
  EXPECT_EQ(S_OK, c->Next(1, f, &got));
  EXPECT_EQ(CF_TEXT, f[0].cfFormat);
  c->Release();
  EXPECT_EQ(objects_, IWXferObj::Live());
}

// Checks the two counts separately. The enumerator has its own, while the data object is held once
// by the enumerator for as long as that lives.
TEST_F(Enumerator, QueryInterfaceAndOwnCount) {
  IWXferObj* d = ThreeFormats();
  IEnumFORMATETC* e = nullptr;
  ASSERT_EQ(S_OK, d->EnumFormatEtc(DATADIR_GET, &e));
  IUnknown* u = nullptr;
  EXPECT_EQ(S_OK, e->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&u)));
  EXPECT_EQ(static_cast<IUnknown*>(e), u);
  IDataObject* no = nullptr;
  EXPECT_EQ(E_NOINTERFACE, e->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(&no)));
  EXPECT_EQ(nullptr, no);
  // Asking for IUnknown added one count to the enumerator. Giving it back must leave exactly one,
  // the count that EnumFormatEtc handed out.
  EXPECT_EQ(1u, u->Release());
  EXPECT_EQ(3u, d->AddRef());  // the test's, the enumerator's and this one
  d->Release();
  e->Release();
  EXPECT_EQ(0u, d->Release());
}

// The out pointers are set to 1 beforehand so that the null written by a refused call can be seen.
// DATADIR_SET is refused here because the object has no setable entries, and 7 is neither of the
// two directions.
TEST_F(DataObject, DirectionsAndEmptyLists) {
  IWXferObj* d = ThreeFormats();
  IEnumFORMATETC* e = reinterpret_cast<IEnumFORMATETC*>(1);
  EXPECT_EQ(E_NOTIMPL, d->EnumFormatEtc(DATADIR_SET, &e));
  EXPECT_EQ(nullptr, e);
  e = reinterpret_cast<IEnumFORMATETC*>(1);
  EXPECT_EQ(E_NOTIMPL, d->EnumFormatEtc(7, &e));
  EXPECT_EQ(nullptr, e);
  d->Release();
#ifdef OV_DERIVED_DATA_OBJECTS
  // The same direction succeeds as soon as the setable list has an entry, so the refusal above
  // comes from the empty list and not from the direction.
  Listed* l = HeldAndForwarded();
  l->setables().AddXferable(new IWFwdXferable(CF_TEXT, TYMED_HGLOBAL));
  ASSERT_EQ(S_OK, l->EnumFormatEtc(DATADIR_SET, &e));
  e->Release();
  l->Release();
#endif
  // An object with nothing to offer refuses to enumerate with E_NOTIMPL, whereas a request for
  // data or a query answers DV_E_FORMATETC. Callers see two different codes for the same empty
  // list.
  IWXferObj* empty = new IWXferObj(nullptr);
  Hide(empty);
  EXPECT_EQ(E_NOTIMPL, empty->EnumFormatEtc(DATADIR_GET, &e));
  FORMATETC text = Format(CF_TEXT, TYMED_HGLOBAL);
  STGMEDIUM m = {};
  EXPECT_EQ(DV_E_FORMATETC, empty->GetData(&text, &m));
  EXPECT_EQ(DV_E_FORMATETC, empty->QueryGetData(&text));
  empty->Release();
}

#ifdef OV_DERIVED_DATA_OBJECTS
// Runs each request as a query and as a get, because the two are answered in different places. A
// query looks for a matching entry in the object's list; a get on a forwarding entry goes on to
// the target. The bitmap shows the difference: its entry makes the query succeed, but the target
// offers a DIB alone and the get fails. Format and kind of medium must both match, so text asked
// for on a GDI medium is refused.
TEST_F(DataObject, OperationsTable) {
  Listed* d = HeldAndForwarded();
  Source* target = new Source;
  target->offerText(CF_DIB, "dib bytes");
  d->forwardTo(target);
  target->Release();
  FORMATETC text = Format(CF_TEXT, TYMED_HGLOBAL), dib = Format(CF_DIB, TYMED_HGLOBAL),
            bitmap = Format(CF_BITMAP, TYMED_GDI), palette = Format(CF_PALETTE, TYMED_GDI),
            textGdi = Format(CF_TEXT, TYMED_GDI);
  struct Case {
    const char* what;
    FORMATETC* f;
    HRESULT query, get;
  } cases[] = {
      {"held text", &text, S_OK, S_OK},
      {"forwarded DIB", &dib, S_OK, S_OK},
      {"forwarded bitmap the target lacks", &bitmap, S_OK, DV_E_FORMATETC},
      {"palette offered by nobody", &palette, DV_E_FORMATETC, DV_E_FORMATETC},
      {"text on the wrong medium", &textGdi, DV_E_FORMATETC, DV_E_FORMATETC},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.query, d->QueryGetData(c.f)) << c.what;
    STGMEDIUM m = {};
    EXPECT_EQ(c.get, d->GetData(c.f, &m)) << c.what;
    // The medium starts out zeroed, which is TYMED_NULL, so a refused request leaves nothing to
    // release here. A successful one for held text has to be released, or its count on the object
    // would keep the object alive past the end of the test.
    if (m.tymed != TYMED_NULL) ReleaseStgMedium(&m);
  }
  STGMEDIUM m = {};
  ASSERT_EQ(S_OK, d->GetData(&text, &m));
  EXPECT_EQ("three", ReadText(m.hGlobal));
  EXPECT_EQ(static_cast<IUnknown*>(static_cast<IDataObject*>(d)), m.pUnkForRelease);
  ReleaseStgMedium(&m);
  ASSERT_EQ(S_OK, d->GetData(&dib, &m));
  EXPECT_EQ("dib bytes", ReadText(m.hGlobal));
  ReleaseStgMedium(&m);
  EXPECT_EQ(E_INVALIDARG, d->GetData(nullptr, &m));
  EXPECT_EQ(E_INVALIDARG, d->GetData(&text, nullptr));
  // Held data cannot be written in place except into a storage.
  m = TextMedium("x");
  EXPECT_EQ(DV_E_FORMATETC, d->GetDataHere(&text, &m));
  ReleaseStgMedium(&m);
  FORMATETC out = text;
  // A marker that is not null, to show that the object clears the target device even though it
  // answers E_NOTIMPL.
  out.ptd = reinterpret_cast<DVTARGETDEVICE*>(1);
  EXPECT_EQ(E_NOTIMPL, d->GetCanonicalFormatEtc(&text, &out));
  EXPECT_EQ(nullptr, out.ptd);
  DWORD conn = 0;
  EXPECT_EQ(OLE_E_ADVISENOTSUPPORTED, d->DAdvise(&text, 0, nullptr, &conn));
  EXPECT_EQ(OLE_E_ADVISENOTSUPPORTED, d->DUnadvise(1));
  IEnumSTATDATA* sd = nullptr;
  EXPECT_EQ(OLE_E_ADVISENOTSUPPORTED, d->EnumDAdvise(&sd));
  IUnknown* u = nullptr;
  EXPECT_EQ(S_OK, d->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&u)));
  u->Release();
  EXPECT_EQ(E_NOINTERFACE, d->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&u)));
  d->Release();
}
#endif

// Select changes whether an entry takes part, not whether it is in the list. Switching the text
// off hides it from queries, gets and enumerations; switching it on again brings it back with no
// need to rebuild anything.
TEST_F(DataObject, AnUnselectedEntryIsNeitherEnumeratedNorFound) {
  IWXferObj* d = ThreeFormats();
  Offered(d, 1)->Select(0);
  FORMATETC text = Format(CF_TEXT, TYMED_HGLOBAL);
  EXPECT_EQ(DV_E_FORMATETC, d->QueryGetData(&text));
  STGMEDIUM m = {};
  EXPECT_EQ(DV_E_FORMATETC, d->GetData(&text, &m));
  Offered(d, 1)->Select(1);
  EXPECT_EQ(S_OK, d->QueryGetData(&text));
  Offered(d, 1)->Select(0);
  IEnumFORMATETC* e = nullptr;
  ASSERT_EQ(S_OK, d->EnumFormatEtc(DATADIR_GET, &e));
  FORMATETC f[5];
  ULONG got = 0;
  EXPECT_EQ(S_FALSE, e->Next(5, f, &got));
  EXPECT_EQ((std::vector<CLIPFORMAT>{FileCf(), CF_DIB}), Numbers(f, got));
  e->Release();
  d->Release();
}

// The last argument of SetData offers to pass ownership of the medium. Ownership passes on success
// alone, so after a refusal the caller still has to release the medium, even with TRUE.
TEST_F(DataObject, SetDataWithoutSetablesIsRefused) {
  IWXferObj* d = new IWXferObj(nullptr);
  Hide(d);
  FORMATETC text = Format(CF_TEXT, TYMED_HGLOBAL);
  STGMEDIUM m = TextMedium("offered");
  EXPECT_EQ(DV_E_FORMATETC, d->SetData(&text, &m, TRUE));
  ReleaseStgMedium(&m);  // refused: still the caller's
  d->Release();
#ifdef OV_DERIVED_DATA_OBJECTS
  // An accepting entry takes it.
  Listed* l = HeldAndForwarded();
  STGMEDIUM none = {};
  // An entry with an empty medium and no owner gives a place to store what SetData brings, matched
  // by the text format.
  l->setables().AddXferable(new IWAnyGetable(text, none, nullptr));
  m = TextMedium("accepted");
  EXPECT_EQ(S_OK, l->SetData(&text, &m, FALSE));
  // With FALSE the medium stays the caller's, so the object needs a copy. Releasing the caller's
  // medium before reading the kept one makes the check meaningful: the text read below has to come
  // from the copy.
  ReleaseStgMedium(&m);
  auto* kept = static_cast<IWAnyGetable*>(l->setables().Start());
  EXPECT_EQ("accepted", ReadText(kept->medium().hGlobal));
  l->Release();
#endif
}

// The constructor takes the medium over and leaves the caller's structure empty, so m must not be
// released afterwards. The object then becomes the release owner of what it hands out.
TEST_F(DataObject, OneFormatOverAMediumItOwns) {
  STGMEDIUM m = TextMedium("own data");
  FORMATETC text = Format(CF_TEXT, TYMED_HGLOBAL);
  IWXferObj* d = new IWXferObj(text, m, nullptr);
  Hide(d);
  EXPECT_EQ(DWORD(TYMED_NULL), m.tymed);
  STGMEDIUM got = {};
  ASSERT_EQ(S_OK, d->GetData(&text, &got));
  EXPECT_EQ("own data", ReadText(got.hGlobal));
  EXPECT_EQ(3u, d->AddRef());  // the test's, the medium's and this one
  d->Release();
  // Of the three counts two are now given back: the extra one and the test's. The medium in got
  // has the last, so releasing it destroys the object, and d is not to be touched after that.
  d->Release();  // the medium still holds it
  EXPECT_EQ(objects_ + 1, IWXferObj::Live());
  ReleaseStgMedium(&got);
  EXPECT_EQ(objects_, IWXferObj::Live());
}

// A file drop is copied now: the object answers after its source is gone.
TEST_F(DataObject, AFileDropIsCopiedAndOutlivesItsSource) {
  Source* source = new Source;
  // A list of file names ends with an empty name, so two zero bytes are needed at the end: the one
  // written in the literal and the one the compiler adds. The array has 16 bytes, 14 characters
  // and both zeros, and sizeof passes them all on.
  const char names[] = "C:\\dropped.txt\0";
  source->offer(CfFileName::s_fmt.format, [&](STGMEDIUM& m) {
    m = GlobalMedium(names, sizeof names);
    return S_OK;
  });
  source->offerText(CF_TEXT, "dropped text");
  IWXferObj* d = new IWXferObj(source);
  Hide(d);
  EXPECT_FALSE(d->HoldsOleObject());
  // Read before the source is released, because the counter lives in the source. Two gets, one for
  // each offered format, show that the constructor fetched everything; the requests below are then
  // answered with the source already given up.
  int gets = source->gets;
  source->Release();
  FORMATETC text = Format(CF_TEXT, TYMED_HGLOBAL), file = CfFileName::s_fmt.format;
  STGMEDIUM m = {};
  ASSERT_EQ(S_OK, d->GetData(&text, &m));
  EXPECT_EQ("dropped text", ReadText(m.hGlobal));
  ReleaseStgMedium(&m);
  ASSERT_EQ(S_OK, d->GetData(&file, &m));
  EXPECT_EQ("C:\\dropped.txt", ReadText(m.hGlobal));
  ReleaseStgMedium(&m);
  EXPECT_EQ(2, gets);
  d->Release();
}

// A source that answers with bad media: the copy holds nothing for those formats and
// answers them with an empty medium, never reading the foreign handles.
TEST_F(DataObject, BadForeignMediaAreNotKept) {
  // The source answers S_OK both times but with unusable media: a null handle for the file name,
  // and a storage where memory was asked for. The text entry still exists in the object
  // afterwards, so a request for it succeeds with TYMED_NULL. A caller therefore has to look at
  // the kind of medium as well as at the result.
  Source* source = new Source;
  source->offer(CfFileName::s_fmt.format, [](STGMEDIUM& m) {
    m.tymed = TYMED_HGLOBAL;
    m.hGlobal = nullptr;
    return S_OK;
  });
  source->offer(Format(CF_TEXT, TYMED_HGLOBAL), [](STGMEDIUM& m) {
    m.tymed = TYMED_ISTORAGE;  // not the kind asked for
    m.pstg = nullptr;
    return S_OK;
  });
  IWXferObj* d = new IWXferObj(source);
  Hide(d);
  source->Release();
  FORMATETC text = Format(CF_TEXT, TYMED_HGLOBAL);
  STGMEDIUM m = {};
  EXPECT_EQ(S_OK, d->GetData(&text, &m));
  EXPECT_EQ(DWORD(TYMED_NULL), m.tymed);
  d->Release();
}

// ---- OLE sources, with the registered test shape ----

class Shape : public Ole {
 protected:
  // Prepares one saved shape that the sources of these tests can offer. The registration must be
  // in place before CoCreateInstance, and the storage must be initialised by the object before the
  // object is saved into it.
  void SetUp() override {
    Ole::SetUp();
    ASSERT_TRUE(reg_.ok());
    IPersistStorage* ps = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(testshape::kClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IPersistStorage,
                                     reinterpret_cast<void**>(&ps)));
    // No name together with STGM_DELETEONRELEASE gives a temporary storage file that disappears
    // with its last reference, so a test leaves no file behind.
    ASSERT_EQ(S_OK, StgCreateDocfile(
                        nullptr, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_DELETEONRELEASE,
                        0, &saved_));
    ASSERT_EQ(S_OK, ps->InitNew(saved_));
    // TRUE says that this is the storage the object was initialised on. OleSave also writes the
    // class identifier into the storage. SaveCompleted must follow, because the object may not
    // write to its storage between the save and that call.
    ASSERT_EQ(S_OK, OleSave(ps, saved_, TRUE));
    ps->SaveCompleted(nullptr);
    ps->Release();
  }
  // The storage is released and unused servers are unloaded while OLE is still initialised; the
  // base class comes last because it uninitialises OLE. The registration is a member, so it lasts
  // until the fixture itself is destroyed.
  void TearDown() override {
    if (saved_) saved_->Release();
    CoFreeUnusedLibraries();
    Ole::TearDown();
  }
  // A foreign source offering the shape as "Embedded Object", and text.
  Source* EmbeddingSource() {
    // Each answer adds a reference to the one saved storage, which the receiver returns by
    // releasing the medium. The bytes offered as a DIB are plain text and not a bitmap, so if an
    // object passed them on, the header checks in the test would fail.
    Source* s = new Source;
    IStorage* stg = saved_;
    s->offer(CfEmbeddedObject::s_fmt.format, [stg](STGMEDIUM& m) {
      m.tymed = TYMED_ISTORAGE;
      (m.pstg = stg)->AddRef();
      return S_OK;
    });
    s->offerText(CF_TEXT, "shape as text");
    s->offerText(CF_DIB, "the source's own DIB");
    return s;
  }
  // Reads the start of the shape's stream to tell whether a storage really contains the shape. The
  // structure is zeroed first, so a storage without that stream gives 0. OpenStream requires
  // exclusive sharing, whatever the access mode.
  static DWORD Magic(IStorage* stg) {
    IStream* stm = nullptr;
    testshape::Contents c = {};
    if (stg->OpenStream(testshape::kStream, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stm) == S_OK) {
      stm->Read(&c, sizeof c, nullptr);
      stm->Release();
    }
    return c.magic;
  }

  TestShapeRegistration reg_;
  IStorage* saved_ = nullptr;
};

// Follows one embedded object through the formats it is asked for. After construction the source
// is released and HoldsOleObject is true, so the answers below come from the copy in memory. The
// storage and the object descriptor are produced for the object, while DIB and text requests are
// forwarded to the shape.
TEST_F(Shape, AnOleSourceIsEmbeddedInMemoryAndForwardedTo) {
  Source* source = EmbeddingSource();
  IWXferObj* d = new IWXferObj(source);
  Hide(d);
  source->Release();
  ASSERT_TRUE(d->HoldsOleObject());
  // The source's DIB is forwarded to the in-memory shape, which draws its own.
  FORMATETC dib = Format(CF_DIB, TYMED_HGLOBAL);
  STGMEDIUM drawn = {};
  ASSERT_EQ(S_OK, d->GetData(&dib, &drawn));
  BITMAPINFOHEADER h = {};
  std::string dibBytes = ReadGlobal(drawn.hGlobal);
  ASSERT_GE(dibBytes.size(), sizeof h);
  std::memcpy(&h, dibBytes.data(), sizeof h);
  EXPECT_EQ(128, h.biWidth);
  EXPECT_EQ(64, h.biHeight);
  ReleaseStgMedium(&drawn);
  FORMATETC eo = CfEmbeddedObject::s_fmt.format, od = CfObjectDescriptor::s_fmt.format;
  STGMEDIUM m = {};
  ASSERT_EQ(S_OK, d->GetData(&eo, &m));
  ASSERT_EQ(DWORD(TYMED_ISTORAGE), m.tymed);
  EXPECT_EQ(testshape::kMagic, Magic(m.pstg));
  ReleaseStgMedium(&m);
  ASSERT_EQ(S_OK, d->GetData(&od, &m));
  OBJECTDESCRIPTOR desc = {};
  std::string bytes = ReadGlobal(m.hGlobal);
  ASSERT_GE(bytes.size(), sizeof desc);
  std::memcpy(&desc, bytes.data(), sizeof desc);
  EXPECT_TRUE(IsEqualCLSID(testshape::kClsid, desc.clsid));
  ReleaseStgMedium(&m);
  // The source's text is forwarded to the in-memory object, which answers its own: the
  // shape's colour by name.
  FORMATETC text = Format(CF_TEXT, TYMED_HGLOBAL);
  EXPECT_EQ(S_OK, d->QueryGetData(&text));
  ASSERT_EQ(S_OK, d->GetData(&text, &m));
  EXPECT_FALSE(ReadGlobal(m.hGlobal).empty());
  ReleaseStgMedium(&m);
  // Enumerated: the made-up formats first.
  IEnumFORMATETC* e = nullptr;
  ASSERT_EQ(S_OK, d->EnumFormatEtc(DATADIR_GET, &e));
  FORMATETC f[8];
  ULONG got = 0;
  e->Next(8, f, &got);
  // The embedded object appears twice: the first two entries are the made-up ones, embedded object
  // and descriptor, and after them come the source's own three formats in the order it offered
  // them. That makes five, fewer than the eight asked for.
  EXPECT_EQ((std::vector<CLIPFORMAT>{eo.cfFormat, od.cfFormat, eo.cfFormat, CF_TEXT, CF_DIB}),
            Numbers(f, got));
  e->Release();
  d->Release();
}

// ---- the real OLE clipboard ----

// Text, a registered format and an object reference (a null one) copied from a source.
IWXferObj* TextOffer() {
  // Builds an object that has a format of its own and a source besides. The reference is two
  // pointers wide, 8 bytes on 32 bits and 16 on 64, and is copied into global memory because the
  // array is local to this function.
  Source* source = new Source;
  source->offerText(CF_TEXT, "clip text");
  source->offerText(ClipFormat::FormatFromName(kRegistered), "registered bytes");
  unsigned char ref[sizeof(void*) * 2] = {};  // a null reference
  STGMEDIUM m = {};
  ClipFormat::CopyToHGlobalMedium(m, sizeof ref, ref);
  IWXferObj* d = new IWXferObj(ProcessFormat::s_fmt.format, m, source);
  Hide(d);
  source->Release();
  return d;
}

using Clipboard = Ole;

// The data is read back through the data object that OleGetClipboard returns, not through d, so
// the requests travel the way a pasting program's would.
TEST_F(Clipboard, TextAndARegisteredFormatInThisProcess) {
  IWXferObj* d = TextOffer();
  ASSERT_EQ(S_OK, OleSetClipboard(d));
  EXPECT_EQ(S_OK, OleIsCurrentClipboard(d));
  IDataObject* back = nullptr;
  ASSERT_EQ(S_OK, OleGetClipboard(&back));
  struct Case {
    CLIPFORMAT cf;
    const char* want;
  } cases[] = {{CF_TEXT, "clip text"}, {ClipFormat::FormatFromName(kRegistered), "registered bytes"}};
  for (const Case& c : cases) {
    FORMATETC f = Format(c.cf, TYMED_HGLOBAL);
    STGMEDIUM m = {};
    ASSERT_EQ(S_OK, back->GetData(&f, &m)) << c.want;
    EXPECT_EQ(c.want, ReadText(m.hGlobal));
    ReleaseStgMedium(&m);
  }
  FORMATETC own = ProcessFormat::s_fmt.format;
  EXPECT_EQ(S_OK, back->QueryGetData(&own));  // the same process reads its references
  back->Release();
  // Takes the object off the clipboard and gives back the clipboard's reference. Without it the
  // object would still be alive when TearDown compares the counts.
  ASSERT_EQ(S_OK, OleSetClipboard(nullptr));
  d->Release();
}

// Runs the second process twice with the same expectations. The first time the object is on the
// clipboard and supplies the data; the second time the flush has put the data itself there and the
// object has been released, so nothing can be asked of it.
TEST_F(Clipboard, TextAndARegisteredFormatInASecondProcess) {
  IWXferObj* d = TextOffer();
  ASSERT_EQ(S_OK, OleSetClipboard(d));
  EXPECT_EQ(0u, RunPeer("text \"clip text\" \"registered bytes\""));
  // Rendered once for good, the data is still there after the object leaves.
  ASSERT_EQ(S_OK, OleFlushClipboard());
  d->Release();
  EXPECT_EQ(0u, RunPeer("text \"clip text\" \"registered bytes\""));
  // After the flush the clipboard has data but no object of this process, so it is emptied
  // directly to keep the texts out of later tests.
  OpenClipboard(nullptr);
  EmptyClipboard();
  CloseClipboard();
}

// This test runs on the plain fixture, so it registers and saves the shape itself. The source's
// answer captures the storage pointer, so the storage is released after the object, near the end.
TEST_F(Clipboard, AnEmbeddedShapeInASecondProcess) {
  TestShapeRegistration reg;
  ASSERT_TRUE(reg.ok());
  IStorage* saved = nullptr;
  ASSERT_EQ(S_OK, StgCreateDocfile(nullptr,
                                   STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_DELETEONRELEASE,
                                   0, &saved));
  IPersistStorage* ps = nullptr;
  ASSERT_EQ(S_OK, CoCreateInstance(testshape::kClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IPersistStorage,
                                   reinterpret_cast<void**>(&ps)));
  ps->InitNew(saved);
  OleSave(ps, saved, TRUE);
  ps->SaveCompleted(nullptr);
  ps->Release();
  Source* source = new Source;
  source->offer(CfEmbeddedObject::s_fmt.format, [saved](STGMEDIUM& m) {
    m.tymed = TYMED_ISTORAGE;
    (m.pstg = saved)->AddRef();
    return S_OK;
  });
  IWXferObj* d = new IWXferObj(source);
  Hide(d);
  source->Release();
  ASSERT_TRUE(d->HoldsOleObject());
  ASSERT_EQ(S_OK, OleSetClipboard(d));
  // In this process first, through the clipboard's own data object.
  IDataObject* back = nullptr;
  ASSERT_EQ(S_OK, OleGetClipboard(&back));
  FORMATETC eo = CfEmbeddedObject::s_fmt.format;
  STGMEDIUM m = {};
  ASSERT_EQ(S_OK, back->GetData(&eo, &m));
  ASSERT_EQ(DWORD(TYMED_ISTORAGE), m.tymed);
  CLSID clsid = CLSID_NULL;
  // The class identifier was written by OleSave above, so finding it in the storage that comes
  // back shows that the embedded object went through the clipboard with its class.
  EXPECT_EQ(S_OK, ReadClassStg(m.pstg, &clsid));
  EXPECT_TRUE(IsEqualCLSID(testshape::kClsid, clsid));
  ReleaseStgMedium(&m);
  back->Release();
  EXPECT_EQ(0u, RunPeer("shape"));
  // The clipboard lets go of the object first; the test's release that follows is then the last
  // one, and the shape's server can be unloaded afterwards.
  ASSERT_EQ(S_OK, OleSetClipboard(nullptr));
  d->Release();
  saved->Release();
  CoFreeUnusedLibraries();
}

// ---- a real OLE drag ----

// Reads the text of what is dropped on it.
class TextTarget : public IDropTarget {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IDropTarget) {
      *out = this;
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The counts are constants because the target lives on the test's stack and is not freed by a
  // release. For the same reason QueryInterface adds no count. The window must be unregistered
  // before the target goes out of scope.
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  // Decides once, on entry, whether the data has text, and DragOver repeats that decision.
  // Answering DROPEFFECT_NONE would make OLE end the drag with DragLeave instead of Drop.
  STDMETHODIMP DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
    FORMATETC text = Format(CF_TEXT, TYMED_HGLOBAL);
    entered = data->QueryGetData(&text) == S_OK;
    *effect = entered ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    return S_OK;
  }
  STDMETHODIMP DragOver(DWORD, POINTL, DWORD* effect) override {
    *effect = entered ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    return S_OK;
  }
  STDMETHODIMP DragLeave() override { return S_OK; }
  // The effect written here is what DoDragDrop reports back to the source, so the test can expect
  // a copy although both copy and move were allowed.
  STDMETHODIMP Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
    FORMATETC text = Format(CF_TEXT, TYMED_HGLOBAL);
    STGMEDIUM m = {};
    if (data->GetData(&text, &m) == S_OK) {
      dropped = ReadText(m.hGlobal);
      ReleaseStgMedium(&m);
    }
    *effect = DROPEFFECT_COPY;
    return S_OK;
  }
  bool entered = false;
  std::string dropped;
};

// OLE finds the target through the window under the pointer. The window is visible and topmost,
// and covers 100 to 400 across and 100 to 300 down, so the pointer at 250, 200 is at its centre
// and no ordinary window lies in between.
TEST_F(DataObject, ARealDragDropsTheText) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "OrvanelDropTargetTest";
  RegisterClassA(&wc);
  HWND w = CreateWindowExA(WS_EX_TOPMOST, wc.lpszClassName, "drop here", WS_POPUP | WS_VISIBLE, 100, 100, 300,
                           200, nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(nullptr, w);
  TextTarget target;
  ASSERT_EQ(S_OK, RegisterDragDrop(w, &target));
  SetCursorPos(250, 200);
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  STGMEDIUM m = TextMedium("dragged text");
  IWXferObj* d = new IWXferObj(Format(CF_TEXT, TYMED_HGLOBAL), m, nullptr);
  Hide(d);
  QuickDrop source;
  DWORD effect = 0;
  EXPECT_EQ(DRAGDROP_S_DROP, DoDragDrop(d, &source, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect));
  EXPECT_TRUE(target.entered);
  EXPECT_EQ("dragged text", target.dropped);
  EXPECT_EQ(DWORD(DROPEFFECT_COPY), effect);
  d->Release();
  // Revoking comes while the window still exists and the target is still in scope, since the
  // registration refers to both.
  RevokeDragDrop(w);
  DestroyWindow(w);
}

// ---- nothing left behind ----

TEST_F(DataObject, ManyEnumeratorsAndCopiesLeaveNothingBehind) {
  // The spy sees the allocations made through the OLE task allocator while it is registered. It is
  // a local object, so it must be revoked before the test returns.
  CountingSpy spy;
  ASSERT_EQ(S_OK, CoRegisterMallocSpy(&spy));
  for (int round = 0; round < 200; ++round) {
    Source* source = new Source;
    source->offerText(CF_TEXT, "round");
    source->offer(CfFileName::s_fmt.format, [](STGMEDIUM& m) {
      m = TextMedium("C:\\f.txt");
      return S_OK;
    });
    IWXferObj* d = new IWXferObj(source);
    Hide(d);
    source->Release();
    IEnumFORMATETC* e = nullptr;
    ASSERT_EQ(S_OK, d->EnumFormatEtc(DATADIR_GET, &e));
    IEnumFORMATETC* c = nullptr;
    ASSERT_EQ(S_OK, e->Clone(&c));
    FORMATETC f[4];
    ULONG got = 0;
    c->Next(4, f, &got);
    EXPECT_EQ(2u, got);
    // Uses the first object as a foreign source for the second, so the copying path runs over this
    // library's own enumerator and media too.
    IWXferObj* copy = new IWXferObj(d);  // a copy of a copy
    Hide(copy);
    FORMATETC text = Format(CF_TEXT, TYMED_HGLOBAL);
    STGMEDIUM m = {};
    ASSERT_EQ(S_OK, copy->GetData(&text, &m));
    ReleaseStgMedium(&m);
    copy->Release();
    d->Release();
    // The enumerator and its clone outlast the test's reference to the object they walk, which
    // works because each has a count of its own on it. The order of these releases puts that path
    // through all 200 rounds.
    e->Release();
    c->Release();
  }
  EXPECT_EQ(spy.allocs, spy.frees);
  // A second check of the same thing: the system answers S_OK here when no block allocated under
  // the spy is still in use, and refuses otherwise.
  EXPECT_EQ(S_OK, CoRevokeMallocSpy());
}

#ifdef OV_DERIVED_DATA_OBJECTS
// The aggregate form: IDataObject answers itself, everything else and the count go to
// the aggregate.
TEST_F(DataObject, ATemporaryInsideAnAggregate) {
  class Agg : public OCL_AGG {
   public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
      return OCLstdQuery(riid, out);
    }
  } agg;
  IWXferables get, set;
  STGMEDIUM m = TextMedium("in aggregate");
  get.AddXferable(new IWAnyGetable(Format(CF_TEXT, TYMED_HGLOBAL), m, nullptr));
  // Gives the temporary a public destructor, since the test ends it with delete. References taken
  // on it are counted by the aggregate, so releasing them does not destroy it.
  struct Tmp : IWXferTmp {
    using IWXferTmp::IWXferTmp;
    ~Tmp() override = default;
  };
  Tmp* t = new Tmp(get, set, nullptr, &agg);
  // The constructor moved the entries out of the list it was given, so the local lists have
  // nothing left to free when the test ends.
  EXPECT_EQ(0, get.Count());
  // Keeps the count as it stands with one extra reference, then gives that back. If the aggregate
  // begins at 1, before is 2; the query below raises the aggregate to 2, and the next AddRef
  // returns 3, which is before + 1. An interface that counted for itself would leave it at 2.
  ULONG before = agg.AddRef();
  agg.Release();
  IDataObject* d = nullptr;
  ASSERT_EQ(S_OK, t->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(&d)));
  EXPECT_EQ(static_cast<IDataObject*>(t), d);
  EXPECT_EQ(before + 1, agg.AddRef());
  agg.Release();
  d->Release();
  IOleObject* no = nullptr;
  EXPECT_EQ(E_NOINTERFACE, t->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&no)));
  FORMATETC text = Format(CF_TEXT, TYMED_HGLOBAL);
  STGMEDIUM got = {};
  ASSERT_EQ(S_OK, t->GetData(&text, &got));
  EXPECT_EQ("in aggregate", ReadText(got.hGlobal));
  ReleaseStgMedium(&got);
  delete t;
}
#endif

}  // namespace

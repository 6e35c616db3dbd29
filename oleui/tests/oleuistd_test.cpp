// Object and link-source descriptors made from the registered test shape, and freeing
// through the task allocator watched by a malloc spy.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "mallocspy.h"
#include "oleui/oleuistd.h"
#include "testshapereg.h"

namespace {

// Checks the descriptor, link-source and freeing helpers by reading back the raw memory and
// streams they produce. The fixture starts OLE, confirms the test server is registered and creates
// one object that the tests share as obj_. As a member, reg_ is constructed before SetUp needs the
// class and destroyed after TearDown has released the object and shut OLE down. Descriptor tests
// go through read(), link-source tests through readLinkSource(), and the last test compares a
// spy's counts of allocations and frees.
class OleStd : public testing::Test {
 protected:
  void SetUp() override {
    // OleInitialize answers S_FALSE when the thread is already initialised, so success is tested
    // rather than S_OK.
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    ASSERT_TRUE(reg_.ok());
    ASSERT_EQ(S_OK, CoCreateInstance(testshape::kClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                     reinterpret_cast<void**>(&obj_)));
  }
  void TearDown() override {
    // obj_ is still null when SetUp stopped at an earlier assertion. The release has to come
    // before OleUninitialize.
    if (obj_) obj_->Release();
    CoFreeUnusedLibraries();
    OleUninitialize();
  }

  // The descriptor's fixed part and its two strings, checked to lie inside the block.
  struct Read {
    OBJECTDESCRIPTOR od;
    std::wstring type, source;
    SIZE_T blockSize;
  };
  // Copies the fixed part and both strings out while the block is locked, so the result stays
  // usable after the caller frees it. The checks are EXPECTs because ASSERT needs a function
  // returning void.
  static Read read(HGLOBAL mem) {
    Read r = {};
    r.blockSize = GlobalSize(mem);
    auto* p = static_cast<const BYTE*>(GlobalLock(mem));
    std::memcpy(&r.od, p, sizeof r.od);
    EXPECT_LE(r.od.cbSize, r.blockSize);
    EXPECT_LT(r.od.dwFullUserTypeName, r.od.cbSize);
    EXPECT_LT(r.od.dwSrcOfCopy, r.od.cbSize);
    // The offsets count bytes from the start of the descriptor, hence the addition on a BYTE
    // pointer before the cast.
    r.type = reinterpret_cast<const wchar_t*>(p + r.od.dwFullUserTypeName);
    r.source = reinterpret_cast<const wchar_t*>(p + r.od.dwSrcOfCopy);
    GlobalUnlock(mem);
    return r;
  }

  TestShapeRegistration reg_;
  IOleObject* obj_ = nullptr;
};

TEST_F(OleStd, ObjectDescriptorReadsBackFieldByField) {
  POINTL at = {7, -9};
  HGLOBAL mem = OleStdGetObjectDescriptorDataFromOleObject(obj_, nullptr, DVASPECT_CONTENT, at, nullptr);
  ASSERT_NE(nullptr, mem);
  Read r = read(mem);
  const std::wstring type = L"Orvanel Test Shape";
  // The type name appears twice, once as the source. With 18 characters and a terminator each copy
  // takes 38 bytes, so a fixed part of 52 gives 52 + 76 = 128; the type starts at 52 and the
  // source at 90.
  EXPECT_EQ(sizeof(OBJECTDESCRIPTOR) + 2 * (type.size() + 1) * sizeof(wchar_t), r.od.cbSize);
  EXPECT_TRUE(IsEqualCLSID(testshape::kClsid, r.od.clsid));
  EXPECT_EQ(DWORD(DVASPECT_CONTENT), r.od.dwDrawAspect);
  // No extent given: the object's.
  EXPECT_EQ(testshape::kWidth, r.od.sizel.cx);
  EXPECT_EQ(testshape::kHeight, r.od.sizel.cy);
  EXPECT_EQ(7, r.od.pointl.x);
  EXPECT_EQ(-9, r.od.pointl.y);
  // The object answers OLE_S_USEREG for its status and type: the registry's come.
  EXPECT_EQ(testshape::kMiscStatus, r.od.dwStatus);
  EXPECT_EQ(DWORD(sizeof(OBJECTDESCRIPTOR)), r.od.dwFullUserTypeName);
  EXPECT_EQ(type, r.type);
  EXPECT_EQ(DWORD(sizeof(OBJECTDESCRIPTOR) + (type.size() + 1) * sizeof(wchar_t)), r.od.dwSrcOfCopy);
  // No source and no moniker: the type name stands for the source.
  EXPECT_EQ(type, r.source);
  GlobalFree(mem);
}

TEST_F(OleStd, ObjectDescriptorTakesTheGivenExtentAndSourceOrTheMonikersName) {
  SIZEL given = {123, 456};
  char source[] = "Form1 of Sample";
  HGLOBAL mem =
      OleStdGetObjectDescriptorDataFromOleObject(obj_, source, DVASPECT_CONTENT, POINTL{0, 0}, &given);
  ASSERT_NE(nullptr, mem);
  Read r = read(mem);
  EXPECT_EQ(123, r.od.sizel.cx);
  EXPECT_EQ(456, r.od.sizel.cy);
  EXPECT_EQ(L"Form1 of Sample", r.source);
  // The source is the last thing in the block: 15 characters and a terminator take 32 bytes, so 90
  // + 32 = 122.
  EXPECT_EQ(r.od.cbSize, r.od.dwSrcOfCopy + (r.source.size() + 1) * sizeof(wchar_t));
  GlobalFree(mem);

  IMoniker* mk = nullptr;
  ASSERT_EQ(S_OK, CreateFileMoniker(L"C:\\docs\\shape.osh", &mk));
  // With a full moniker set and no source argument, the source text becomes the moniker's display
  // name.
  ASSERT_EQ(S_OK, obj_->SetMoniker(OLEWHICHMK_OBJFULL, mk));
  mk->Release();
  mem = OleStdGetObjectDescriptorDataFromOleObject(obj_, nullptr, DVASPECT_CONTENT, POINTL{0, 0}, nullptr);
  ASSERT_NE(nullptr, mem);
  r = read(mem);
  EXPECT_EQ(L"C:\\docs\\shape.osh", r.source);
  EXPECT_EQ(L"Orvanel Test Shape", r.type);
  GlobalFree(mem);
}

TEST_F(OleStd, ObjectDescriptorOfNoObjectIsNull) {
  EXPECT_EQ(nullptr, OleStdGetObjectDescriptorDataFromOleObject(nullptr, nullptr, 1, POINTL{0, 0}, nullptr));
}

// The moniker and class id a "Link Source" stream holds, read back.
void readLinkSource(IStream* stm, IMoniker** mk, CLSID* clsid) {
  // Reads from the stream's current position, so the writer must hand it over rewound. The caller
  // owns the moniker returned in mk.
  ASSERT_EQ(S_OK, OleLoadFromStream(stm, IID_IMoniker, reinterpret_cast<void**>(mk)));
  ASSERT_EQ(S_OK, ReadClassStm(stm, clsid));
  // Nothing follows.
  BYTE extra;
  // Starts at 1 so that the check for 0 passes only if Read reports the end itself.
  ULONG n = 1;
  stm->Read(&extra, 1, &n);
  EXPECT_EQ(0u, n);
}

TEST_F(OleStd, LinkSourceHoldsTheMonikerAndTheClassOnEitherMedium) {
  IMoniker* mk = nullptr;
  ASSERT_EQ(S_OK, CreateFileMoniker(L"C:\\docs\\shape.osh", &mk));
  CLSID clsid = testshape::kClsid;
  // When both media are allowed the stream is expected; global memory comes only when it is asked
  // for alone.
  const DWORD tymeds[] = {TYMED_ISTREAM, TYMED_ISTREAM | TYMED_HGLOBAL, TYMED_HGLOBAL};
  for (DWORD tymed : tymeds) {
    SCOPED_TRACE(tymed);
    FORMATETC fmt = {CLIPFORMAT(RegisterClipboardFormatA("Link Source")), nullptr, DVASPECT_CONTENT, -1,
                     tymed};
    STGMEDIUM med = {};
    ASSERT_EQ(S_OK, OleStdGetLinkSourceData(mk, &clsid, &fmt, &med));
    IStream* stm = nullptr;
    if (tymed & TYMED_ISTREAM) {
      ASSERT_EQ(DWORD(TYMED_ISTREAM), med.tymed);
      stm = med.pstm;
      // Gives the test its own reference, so both branches can end in the same stm->Release()
      // while the medium keeps its own.
      stm->AddRef();
    } else {
      ASSERT_EQ(DWORD(TYMED_HGLOBAL), med.tymed);
      // FALSE leaves the memory with the medium, which ReleaseStgMedium frees below; TRUE would
      // free it twice.
      ASSERT_EQ(S_OK, CreateStreamOnHGlobal(med.hGlobal, FALSE, &stm));
    }
    IMoniker* back = nullptr;
    CLSID backId = CLSID_NULL;
    readLinkSource(stm, &back, &backId);
    stm->Release();
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(S_OK, back->IsEqual(mk));
    EXPECT_TRUE(IsEqualCLSID(testshape::kClsid, backId));
    back->Release();
    ReleaseStgMedium(&med);
  }
  mk->Release();
}

TEST_F(OleStd, LinkSourceRefusesWhatItCannotServe) {
  IMoniker* mk = nullptr;
  ASSERT_EQ(S_OK, CreateFileMoniker(L"C:\\docs\\shape.osh", &mk));
  STGMEDIUM med = {};
  FORMATETC fmt = {CLIPFORMAT(RegisterClipboardFormatA("Link Source")), nullptr, DVASPECT_CONTENT, -1,
                   TYMED_FILE};
  EXPECT_EQ(E_INVALIDARG, OleStdGetLinkSourceData(nullptr, nullptr, &fmt, &med));
  EXPECT_EQ(E_INVALIDARG, OleStdGetLinkSourceData(mk, nullptr, &fmt, nullptr));
  EXPECT_EQ(DV_E_TYMED, OleStdGetLinkSourceData(mk, nullptr, &fmt, &med));
  EXPECT_EQ(DWORD(TYMED_NULL), med.tymed);
  // No format: a stream, with the null class when none is given.
  ASSERT_EQ(S_OK, OleStdGetLinkSourceData(mk, nullptr, nullptr, &med));
  IMoniker* back = nullptr;
  // Preset to a real class so that reading back CLSID_NULL proves the stream supplied it.
  CLSID id = testshape::kClsid;
  readLinkSource(med.pstm, &back, &id);
  EXPECT_TRUE(IsEqualCLSID(CLSID_NULL, id));
  if (back) back->Release();
  ReleaseStgMedium(&med);
  mk->Release();
}

TEST_F(OleStd, FreesBalanceTheTaskAllocator) {
  // The spy lives on the stack, so it has to be revoked before the test returns.
  CountingSpy spy;
  ASSERT_EQ(S_OK, CoRegisterMallocSpy(&spy));
  OleStdFree(CoTaskMemAlloc(40));
  OleStdFree(nullptr);
  LPOLESTR name = nullptr;
  ASSERT_EQ(S_OK, OleRegGetUserType(testshape::kClsid, USERCLASSTYPE_SHORT, &name));
  EXPECT_STREQ(L"Shape", name);
  OleStdFreeString(name, nullptr);
  IMalloc* task = nullptr;
  ASSERT_EQ(S_OK, CoGetMalloc(MEMCTX_TASK, &task));
  ASSERT_EQ(S_OK, OleRegGetUserType(testshape::kClsid, USERCLASSTYPE_APPNAME, &name));
  EXPECT_STREQ(L"Orvanel Test Server", name);
  OleStdFreeString(name, task);
  OleStdFreeString(nullptr, task);
  task->Release();
  // The descriptor frees every string OLE gave it.
  HGLOBAL mem =
      OleStdGetObjectDescriptorDataFromOleObject(obj_, nullptr, DVASPECT_CONTENT, POINTL{0, 0}, nullptr);
  EXPECT_NE(nullptr, mem);
  GlobalFree(mem);
  LONG allocs = spy.allocs, frees = spy.frees;
  // Revoking fails while spied blocks are outstanding.
  EXPECT_EQ(S_OK, CoRevokeMallocSpy());
  // The 40-byte block and the two user type names make at least three.
  EXPECT_GE(allocs, 3);
  EXPECT_EQ(allocs, frees);
}

}  // namespace

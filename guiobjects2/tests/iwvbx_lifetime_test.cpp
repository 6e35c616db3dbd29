// The VBX library's initialisation through the "Vbx" hosts of a process, counted by the
// library itself: the first binding initialises it once, the last host terminates it,
// the next host initialises it again, and a refused initialisation is tried again by the
// next binding. Alone in its process: no prototype or form holds a host here.
#include <gtest/gtest.h>

#include "guiobjects2/iwvbx.h"
#include "iwwindow_kit.h"
#include "vbx/vbxloader.h"

namespace {

using namespace windowkit;

BOOL VBXAPI Refuse(HINSTANCE, const char*) { return FALSE; }

class VbxHosts : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    ASSERT_TRUE(IWVbx::Library().complete);
  }
  // A host of a "Meter" in the holder, not yet created.
  IWVbx* Host() {
    IWVbx* v = new IWVbx(nullptr);
    v->pdSetVBXFileName("OVTEST.VBX");
    v->pdSetVBXClassName("Meter");
    v->Attr.Style = WS_CHILD | WS_VISIBLE;
    v->Attr.W = 60;
    v->Attr.H = 20;
    v->SetParent(holder.window());
    return v;
  }
  int Count() { return IWVbx::Library().VBXGetInitCount(); }
  HiddenParent holder;
};

TEST_F(VbxHosts, InitialisationFollowsTheHosts) {
  EXPECT_EQ(-100, IWVbx::inited);
  {
    Owned<IWVbx> a(Host());
    EXPECT_EQ(0, Count());  // constructing does not initialise: the first binding does
    a->Create();
    ASSERT_NE(0u, a->hctl());
    EXPECT_EQ(1, Count());
    EXPECT_EQ(1, IWVbx::inited);
    Owned<IWVbx> b(Host());
    b->Create();
    EXPECT_NE(0u, b->hctl());
    EXPECT_EQ(1, Count());
    EXPECT_EQ(2, IWVbx::inited);
    Owned<IWVbx> unnamed(new IWVbx(nullptr));
    EXPECT_EQ(3, IWVbx::inited);
  }
  EXPECT_EQ(0, Count());  // the last host terminated the library
  EXPECT_EQ(0, IWVbx::inited);
  {
    Owned<IWVbx> c(Host());  // every host had gone: the constructor initialises again
    EXPECT_EQ(1, Count());
    c->Create();
    EXPECT_NE(0u, c->hctl());
    EXPECT_EQ(1, Count());
  }
  EXPECT_EQ(0, Count());

  // A refused initialisation keeps the count in the not-initialised range; the next
  // binding tries again.
  VbxLibrary& lib = IWVbx::Library();
  VBXInit32_fn real = lib.VBXInit32;
  lib.VBXInit32 = Refuse;
  {
    Owned<IWVbx> d(Host());
    EXPECT_EQ(0, Count());
    EXPECT_LT(IWVbx::inited, 0);
    d->Create();  // refused again: the host stays unbound, silently
    EXPECT_EQ(0u, d->hctl());
    lib.VBXInit32 = real;
    Owned<IWVbx> e(Host());
    e->Create();
    EXPECT_NE(0u, e->hctl());
    EXPECT_EQ(1, Count());
    EXPECT_EQ(2, IWVbx::inited);
  }
  lib.VBXInit32 = real;
  EXPECT_EQ(0, Count());
  EXPECT_EQ(0, IWVbx::inited);
}

}  // namespace

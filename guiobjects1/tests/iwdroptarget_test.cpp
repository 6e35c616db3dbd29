// The drop target of a published window, called directly as OLE's drag loop calls it:
// the states and the transfer of "DragAndDrop", the keys' narrowing, the scroll timing
// under a clock of the test's, the registration with OLE and its end, drags that outlive
// their window, and data objects that fail.
#include <gtest/gtest.h>
#include <windows.h>
#include <ole2.h>

#include <string>

#include "dragkit.h"
#include "guiobjects1/iwdroptarget.h"

namespace {

using namespace dragkit;

// Each notification adds "state:effect:count;" to evLog, and a drop puts the text before the
// semicolon. The tests see state 0 for enter, 1 for over, 2 for leave and 3 for drop, so an enter
// offering copy with four formats would log "0:1:4;". The handler leaves effect alone, so what the
// target passes in is also what the caller gets back.
const char kLogHandler[] =
    "Sub DT_DragAndDrop(source As Object, x As Single, y As Single, state As Long, effect As Long)\n"
    "  evLog = evLog & state & \":\" & effect & \":\" & source.NumOffered\n"
    "  If state = 3 Then evLog = evLog & \":\" & source.Text\n"
    "  evLog = evLog & \";\"\n"
    "End Sub\n";

// POINT and POINTL are separate types with the same two fields, and the methods of IDropTarget
// take the second, in screen coordinates.
POINTL At(POINT p) { return POINTL{p.x, p.y}; }

// A data object whose format enumeration fails.
class NoFormats : public IDataObject {
 public:
  // The COM rules hold even in this stub: a count is added for each interface handed out, and the
  // pointer is null when the answer is E_NOINTERFACE.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDataObject)) {
      *out = this;
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The object lives on the test's stack, so Release only counts and never deletes. The count
  // starts at 1 for the test itself and can be compared at the end to find a lost or extra
  // Release.
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  HRESULT STDMETHODCALLTYPE GetData(FORMATETC*, STGMEDIUM*) override { return DV_E_FORMATETC; }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return DV_E_FORMATETC; }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC*) override { return DV_E_FORMATETC; }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  // The pointer is cleared before the failure is returned, so a caller that looks at it anyway
  // finds null and no stray enumerator.
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC** out) override {
    *out = nullptr;
    return E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
    return OLE_E_ADVISENOTSUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }
  ULONG refs = 1;
};

// The target's clock for a scope: the test sets g_now.
DWORD g_now = 0;
// WINAPI and the DWORD result have to match the type of IWDropTarget::Clock, which holds a plain
// function pointer; the time therefore sits in a global and not in a capture.
DWORD WINAPI FakeClock() { return g_now; }
// Clock is one static pointer for all targets, so a fake left in place would stop time for the
// tests that follow. The destructor puts the saved one back even when an ASSERT leaves the test
// early.
class ClockScope {
 public:
  ClockScope() : saved_(IWDropTarget::Clock) { IWDropTarget::Clock = &FakeClock; }
  ~ClockScope() { IWDropTarget::Clock = saved_; }

 private:
  DWORD(WINAPI* saved_)();
};

TEST(DropTarget, EnterOverLeaveAndDropReachDragAndDropWithTheirStates) {
  DragWindow w("DT", kLogHandler);
  IWDropTarget* t = w.window()->DropTarget();
  // The baseline for the last check: once data is released the count must be back here, or a
  // transfer was leaked.
  const long live = IWXferObj::Live();
  IWXferObj* data = TextData("dropped words");
  // The number of formats is asked of the data itself, so the expected log does not depend on how
  // many there are.
  const std::string n = std::to_string(OfferedCount(data));
  ASSERT_NE("-1", n);
  POINTL pt = At(w.screen(100, 50));
  DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
  EXPECT_EQ(S_OK, t->DragEnter(data, 0, pt, &effect));
  EXPECT_TRUE(t->HoldsTransfer());
  // The effect is read and written by the call, so it is offered afresh before each one; otherwise
  // a call would be given the answer of the one before.
  effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
  EXPECT_EQ(S_OK, t->DragOver(0, pt, &effect));
  EXPECT_EQ(S_OK, t->DragLeave());
  EXPECT_FALSE(t->HoldsTransfer());
  effect = DROPEFFECT_COPY;
  EXPECT_EQ(S_OK, t->DragEnter(data, 0, pt, &effect));
  effect = DROPEFFECT_COPY;
  EXPECT_EQ(S_OK, t->Drop(data, 0, pt, &effect));
  EXPECT_EQ(DWORD(DROPEFFECT_COPY), effect);  // what the handler left
  EXPECT_FALSE(t->HoldsTransfer());
  // Copy and move together are 1 + 2 = 3, seen by the first enter and the over. The leave reports
  // effect 0 but still has its source, so the transfer is let go only after the handler has run.
  // The second enter and the drop carry copy alone, 1.
  EXPECT_EQ("0:3:" + n + ";1:3:" + n + ";2:0:" + n + ";0:1:" + n + ";3:1:" + n + ":dropped words;", w.log());
  data->Release();
  EXPECT_EQ(live, IWXferObj::Live());
}

TEST(DropTarget, WithoutAHandlerEveryEffectIsZero) {
  DragWindow w("DTNone", "");
  IWDropTarget* t = w.window()->DropTarget();
  IWXferObj* data = TextData("x");
  POINTL pt = At(w.screen(100, 50));
  // The offered copy has to be overwritten with 0 by enter, over and drop alike: with no handler
  // to accept the data, the drag source must not believe that something was taken.
  DWORD effect = DROPEFFECT_COPY;
  EXPECT_EQ(S_OK, t->DragEnter(data, 0, pt, &effect));
  EXPECT_EQ(0u, effect);
  effect = DROPEFFECT_COPY;
  EXPECT_EQ(S_OK, t->DragOver(0, pt, &effect));
  EXPECT_EQ(0u, effect);
  effect = DROPEFFECT_COPY;
  EXPECT_EQ(S_OK, t->Drop(data, 0, pt, &effect));
  EXPECT_EQ(0u, effect);
  data->Release();
}

TEST(DropTarget, TheKeysNarrowTheOfferedEffect) {
  DragWindow w("DT", kLogHandler);
  IWDropTarget* t = w.window()->DropTarget();
  IWXferObj* data = TextData("k");
  const std::string n = std::to_string(OfferedCount(data));
  POINTL pt = At(w.screen(100, 50));  // in no scroll zone
  const DWORD all = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
  // The wanted effect is the one the keys choose, masked by the offer: Shift chooses move, and
  // with only copy offered nothing is left. Control and Shift together mean link, so the pair has
  // to be recognised before either key alone. Without these keys the offer passes unchanged, and
  // the mouse button's flag does not count.
  struct Case {
    DWORD keys, offered, want;
  } cases[] = {
      {MK_CONTROL | MK_SHIFT, all, DROPEFFECT_LINK},
      {MK_CONTROL | MK_SHIFT, DROPEFFECT_COPY, DROPEFFECT_NONE},
      {MK_CONTROL, all, DROPEFFECT_COPY},
      {MK_SHIFT, all, DROPEFFECT_MOVE},
      {MK_SHIFT, DROPEFFECT_COPY, DROPEFFECT_NONE},
      {0, all, all},
      {MK_LBUTTON, DROPEFFECT_MOVE, DROPEFFECT_MOVE},
  };
  std::string want;
  for (const Case& c : cases) {
    DWORD effect = c.offered;
    EXPECT_EQ(S_OK, t->DragEnter(data, c.keys, pt, &effect));
    EXPECT_EQ(c.want, effect) << c.keys;
    // The static function must give the same answer as the full call, which shows that neither the
    // target nor the handler changed the effect further.
    EXPECT_EQ(c.want, IWDropTarget::NarrowEffect(c.keys, c.offered));
    // The leave ends the case, so the next enter starts with no transfer held. It is also the
    // "2:0:" entry in the expected log.
    t->DragLeave();
    want += "0:" + std::to_string(c.want) + ":" + n + ";2:0:" + n + ";";
  }
  EXPECT_EQ(want, w.log());
  data->Release();
}

TEST(DropTarget, ZonesAreTestedUpDownLeftRightWithInclusiveBounds) {
  DragWindow w("DTZones", "");
  IWDropTarget* t = w.window()->DropTarget();
  ClockScope clock;
  // Time stands still here, so no scroll step falls due; the zone is reported through dir whether
  // or not a step is due.
  g_now = 5000;
  // With an inset of 11 the strips of this rectangle are 0 to 11 and 89 to 100 down, and 0 to 11
  // and 189 to 200 across, both ends included. Points beyond the rectangle, such as y = 101, are
  // in no zone. The corner 5, 5 lies in the top and left strips and counts as up; 195, 95 counts
  // as down and not right.
  TRect rect(0, 0, 200, 100);
  ASSERT_EQ(11, IWDropTarget::m_nScrollInset);
  struct Case {
    int x, y;
    IWDropTarget::tagSCROLLDIR want;
  } cases[] = {
      {100, 0, IWDropTarget::kScrollUp},     {100, 11, IWDropTarget::kScrollUp},
      {100, 12, IWDropTarget::kScrollNone},  {100, 88, IWDropTarget::kScrollNone},
      {100, 89, IWDropTarget::kScrollDown},  {100, 100, IWDropTarget::kScrollDown},
      {100, 101, IWDropTarget::kScrollNone}, {100, -1, IWDropTarget::kScrollNone},
      {0, 50, IWDropTarget::kScrollLeft},    {11, 50, IWDropTarget::kScrollLeft},
      {12, 50, IWDropTarget::kScrollNone},   {189, 50, IWDropTarget::kScrollRight},
      {200, 50, IWDropTarget::kScrollRight}, {201, 50, IWDropTarget::kScrollNone},
      {5, 5, IWDropTarget::kScrollUp},       {195, 95, IWDropTarget::kScrollDown},
  };
  for (const Case& c : cases) {
    TPoint p(c.x, c.y);
    IWDropTarget::tagSCROLLDIR dir = IWDropTarget::kScrollNone;
    t->DoDragScroll(p, rect, dir);
    EXPECT_EQ(c.want, dir) << c.x << "," << c.y;
  }
}

TEST(DropTarget, ScrollingIsDueAfterTheDelayAndThenEveryInterval) {
  DragWindow w("DTScroll", "");
  IWDropTarget* t = w.window()->DropTarget();
  ClockScope clock;
  // The times in the table are worked out from these two values, so a change to either stops the
  // test here instead of failing step by step.
  ASSERT_EQ(50, IWDropTarget::m_nScrollDelay);
  ASSERT_EQ(50, IWDropTarget::m_nScrollInterval);
  TRect rect(0, 0, 200, 100);
  const TPoint up(100, 5), down(100, 95), middle(100, 50), left(5, 50);
  // Entering a zone only starts the wait: up at 1000 is not due at 1049 but is at 1050. Each step
  // then starts the interval, so 1099 is too early and 1100 is due. After the reset at 1160 the
  // wait runs from 1170 to 1220, and the change to down at 1230 makes its first step due at 1280.
  struct Step {
    DWORD now;
    TPoint at;
    BOOL want;
  } steps[] = {
      {1000, middle, FALSE}, {1000, up, FALSE},   {1049, up, FALSE},     {1050, up, TRUE},
      {1060, up, FALSE},     {1099, up, FALSE},   {1100, up, TRUE},      {1150, up, TRUE},
      {1160, middle, FALSE},  // leaving resets
      {1170, up, FALSE},     {1219, up, FALSE},   {1220, up, TRUE},
      {1230, down, FALSE},  // another zone starts again
      {1270, down, FALSE},   {1280, down, TRUE},  {1290, left, FALSE},   {1340, left, TRUE},
  };
  // The steps run on one target and each depends on the state left by those before it, so they
  // can't be reordered or run alone. The index tells apart steps in a failure message.
  int i = 0;
  for (const Step& s : steps) {
    g_now = s.now;
    TPoint p = s.at;
    IWDropTarget::tagSCROLLDIR dir;
    EXPECT_EQ(s.want, t->DoDragScroll(p, rect, dir)) << "step " << i << " at " << s.now;
    ++i;
  }
}

// Over the window's own top strip the notifications carry DROPEFFECT_SCROLL when due.
TEST(DropTarget, DragOverAddsTheScrollBitWhenAStepIsDue) {
  DragWindow w("DT", kLogHandler);
  IWDropTarget* t = w.window()->DropTarget();
  ClockScope clock;
  IWXferObj* data = TextData("s");
  RECT r;
  GetWindowRect(w.window()->HWindow, &r);
  // Three pixels below the top edge is inside the 11 pixel strip, and 100 from the left keeps the
  // point out of the left one.
  POINTL pt = {r.left + 100, r.top + 3};
  g_now = 7000;
  DWORD effect = DROPEFFECT_COPY;
  // The enter already starts the scroll delay at 7000, which is why the very first DragOver, at
  // 7050, is due. It adds the scroll bit to the copy effect; at 7060 only 10 ms have passed since
  // that step, so the bit is gone again.
  t->DragEnter(data, 0, pt, &effect);
  EXPECT_EQ(DWORD(DROPEFFECT_COPY), effect);
  g_now = 7050;
  effect = DROPEFFECT_COPY;
  t->DragOver(0, pt, &effect);
  EXPECT_EQ(DWORD(DROPEFFECT_COPY | DROPEFFECT_SCROLL), effect);
  g_now = 7060;
  effect = DROPEFFECT_COPY;
  t->DragOver(0, pt, &effect);
  EXPECT_EQ(DWORD(DROPEFFECT_COPY), effect);
  t->DragLeave();
  data->Release();
}

TEST(DropTarget, SetUpRegistersAndTheWindowsEndRevokesAndUnlocks) {
  DragWindow w("DTReg", "");
  IWWindow* win = w.window();
  IWDropTarget* t = win->DropTarget();
  HWND h = win->HWindow;
  EXPECT_TRUE(win->IsDropRegistered());
  EXPECT_GT(t->Refs(), 1);  // held by the lock and the registration
  // Asking OLE to register the same window again proves that the registration exists in OLE itself
  // and not just in the window's own flag.
  EXPECT_EQ(DRAGDROP_E_ALREADYREGISTERED, RegisterDragDrop(h, t));
  // Taken before Destroy, so that the later comparison shows the store neither gained nor lost an
  // object when the window ended.
  const int storeCount = w.store()->count();
  win->Destroy();
  EXPECT_FALSE(IsWindow(h));
  EXPECT_FALSE(win->IsDropRegistered());
  EXPECT_EQ(1, t->Refs());  // only the window's own: no lock, no registration left
  EXPECT_EQ(storeCount, w.store()->count());
  // A new window registers at once.
  DragWindow again("DTReg2", "");
  EXPECT_TRUE(again.window()->IsDropRegistered());
  // The target passed here doesn't matter, since the call is meant to be refused: the new window
  // has its registration already.
  EXPECT_EQ(DRAGDROP_E_ALREADYREGISTERED, RegisterDragDrop(again.window()->HWindow, t));
}

TEST(DropTarget, ADropWithoutEnterAndASecondEnterNeitherLeakNorReleaseTwice) {
  DragWindow w("DT", kLogHandler);
  IWDropTarget* t = w.window()->DropTarget();
  const long live = IWXferObj::Live();
  IWXferObj* data = TextData("twice");
  POINTL pt = At(w.screen(100, 50));
  DWORD effect = DROPEFFECT_COPY;
  // With no enter before it, the drop has to make its own transfer, and the handler still gets the
  // text.
  EXPECT_EQ(S_OK, t->Drop(data, 0, pt, &effect));
  effect = DROPEFFECT_COPY;
  EXPECT_EQ(S_OK, t->DragEnter(data, 0, pt, &effect));
  effect = DROPEFFECT_COPY;
  // The second enter replaces the transfer of the first without a leave being raised: the log has
  // two entries with state 0 in a row and then a single state 2.
  EXPECT_EQ(S_OK, t->DragEnter(data, 0, pt, &effect));
  EXPECT_EQ(S_OK, t->DragLeave());
  EXPECT_EQ(S_OK, t->DragLeave());  // a second leave has nothing left to let go
  EXPECT_FALSE(t->HoldsTransfer());
  const std::string n = std::to_string(OfferedCount(data));
  EXPECT_EQ("3:1:" + n + ":twice;0:1:" + n + ";0:1:" + n + ";2:0:" + n + ";", w.log());
  data->Release();
  EXPECT_EQ(live, IWXferObj::Live());
}

// The window goes while a drag is over it: the target answers E_UNEXPECTED, raises
// nothing and lets the transfer go; the drag loop's count keeps it alive.
TEST(DropTarget, ADragOutlivingItsWindowMeetsUnexpected) {
  DragWindow w("DT", kLogHandler);
  IWWindow* win = w.window();
  IWDropTarget* t = win->DropTarget();
  const long live = IWXferObj::Live();
  IWXferObj* data = TextData("late");
  POINTL pt = At(w.screen(100, 50));
  // The test goes on calling the target after Destroy, so it needs a count of its own on it.
  t->AddRef();  // as the drag loop holds it
  DWORD effect = DROPEFFECT_COPY;
  EXPECT_EQ(S_OK, t->DragEnter(data, 0, pt, &effect));
  // Copied before the window goes, so the comparison below shows that none of the later calls
  // reached the handler.
  const std::string logged = w.log();
  win->Destroy();
  effect = DROPEFFECT_COPY;
  EXPECT_EQ(E_UNEXPECTED, t->DragOver(0, pt, &effect));
  // The effect is cleared even though the call fails, so a caller that ignores the result does not
  // act on the copy it offered.
  EXPECT_EQ(0u, effect);
  EXPECT_EQ(E_UNEXPECTED, t->DragLeave());
  effect = DROPEFFECT_COPY;
  EXPECT_EQ(E_UNEXPECTED, t->Drop(data, 0, pt, &effect));
  EXPECT_EQ(0u, effect);
  EXPECT_EQ(logged, w.log());
  EXPECT_FALSE(t->HoldsTransfer());
  // Release returns the counts that remain: one is still held after the test gives back its own.
  EXPECT_EQ(1u, t->Release());
  data->Release();
  EXPECT_EQ(live, IWXferObj::Live());
}

TEST(DropTarget, DataWhoseEnumerationFailsGivesAnEmptyTransfer) {
  DragWindow w("DT", kLogHandler);
  IWDropTarget* t = w.window()->DropTarget();
  NoFormats bad;
  POINTL pt = At(w.screen(100, 50));
  DWORD effect = DROPEFFECT_COPY;
  // A failed enumeration does not fail the drag: enter still answers S_OK and the handler runs
  // with a source that offers 0 formats.
  EXPECT_EQ(S_OK, t->DragEnter(&bad, 0, pt, &effect));
  EXPECT_EQ(S_OK, t->DragLeave());
  effect = DROPEFFECT_COPY;
  EXPECT_EQ(S_OK, t->Drop(&bad, 0, pt, &effect));
  // Every count of formats is 0, and nothing stands between the last colon and the semicolon
  // because the drop's text is empty.
  EXPECT_EQ("0:1:0;2:0:0;3:1:0:;", w.log());
  EXPECT_EQ(1u, bad.refs);  // every count taken was given back
}

}  // namespace

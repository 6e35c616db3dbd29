// Drag start and drop on a published window: "DragAndDrop" and "DragStart" raised with
// their arguments, the drag of the window's own object when no handler takes
// "DragStart" (its medium, its count, the drop source), and the failure of the medium
// builder, with doubles in place of the medium builder and of OLE's drag loop; the
// handler's XferData and its Drag. The press tracking and its timer from real messages,
// the WIN.INI settings (a child run of this program with values written into the
// prefix), shell file drops, a form's FileDrop, and one whole OLE drag between two
// windows driven by real mouse input.
#include <gtest/gtest.h>
#include <windows.h>
#include <ole2.h>
#include <shlobj.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "guiobjects1/clipformat.h"
#include "guiobjects1/iwdropsource.h"
#include "guiobjects1/iwwindow.h"
#include "dragkit.h"
#include "formkit.h"
#include "guiobjects1/iwdroptarget.h"
#include "testkit/inputfeed.h"
#include "testkit/testkit.h"

namespace {

using namespace dragkit;

// Puts doubles into the drag steps for a scope.
class Steps {
 public:
  Steps() : saved_(IWWindow::DragSteps()) {}
  ~Steps() { IWWindow::DragSteps() = saved_; }

 private:
  IWWindow::DragStartSteps saved_;
};

// What the double of OLE's drag loop saw.
struct DragSeen {
  int calls = 0;
  DWORD allowed = 0;
  IDropSource* source = nullptr;
  InterObjRep* dragged = nullptr;  // the object the medium's reference names
  int countDuring = 0;             // the dragged object's count during the drag
  HRESULT enumResult = E_FAIL;
  std::string text;  // the data's "Text", when it has one
} g_seen;

HRESULT WINAPI FakeDrag(IDataObject* data, IDropSource* source, DWORD allowed, DWORD* effect) {
  ++g_seen.calls;
  g_seen.allowed = allowed;
  g_seen.source = source;
  FORMATETC f = ProcessFormat::s_fmt.format;
  STGMEDIUM m = {};
  if (SUCCEEDED(data->GetData(&f, &m))) {
    if (void* at = GlobalLock(m.hGlobal)) {
      InterObjRep* obj = static_cast<Faultp<InterObjRep>*>(at)->get();
      g_seen.dragged = obj;
      if (obj) g_seen.countDuring = obj->count();
      GlobalUnlock(m.hGlobal);
    }
    ReleaseStgMedium(&m);
  }
  FORMATETC text = {CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  if (SUCCEEDED(data->GetData(&text, &m))) {
    if (const char* at = static_cast<const char*>(GlobalLock(m.hGlobal))) {
      g_seen.text = at;
      GlobalUnlock(m.hGlobal);
    }
    ReleaseStgMedium(&m);
  }
  IEnumFORMATETC* e = nullptr;
  g_seen.enumResult = data->EnumFormatEtc(DATADIR_GET, &e);
  if (e) e->Release();
  *effect = DROPEFFECT_COPY;
  return DRAGDROP_S_DROP;
}

const char kDragHandlers[] =
    "Sub DW_DragStart(xfd As Object, x As Single, y As Single)\n"
    "  Dim t As String\n"
    "  t = \"object\"\n"
    "  If xfd = Nothing Then t = \"Nothing\"\n"
    "  evLog = evLog & \"start \" & x & \",\" & y & \" \" & t & \";\"\n"
    "End Sub\n"
    "Sub DW_DragAndDrop(source As Object, x As Single, y As Single, state As Long, effect As Long)\n"
    "  evLog = evLog & source.Name & \" \" & x & \",\" & y & \" \" & state & \" \" & effect & \";\"\n"
    "  effect = state + 100\n"
    "End Sub\n";

TEST(DropSource, GoesOnWhileABitOfTheDragModeIsHeld) {
  struct Case {
    uint8_t mode;
    BOOL escape;
    DWORD keys;
    HRESULT want;
  } cases[] = {
      {kDragRight, FALSE, MK_RBUTTON, S_OK},
      {kDragRight, FALSE, 0, DRAGDROP_S_DROP},
      {kDragRight, TRUE, MK_RBUTTON, DRAGDROP_S_CANCEL},
      {kDragLeft | kDragShift, FALSE, MK_SHIFT, S_OK},  // Shift alone keeps it going
      {kDragMiddle, FALSE, MK_MBUTTON, S_OK},
      {kDragMiddle, FALSE, MK_LBUTTON, DRAGDROP_S_DROP},
      {kDragNone, FALSE, MK_LBUTTON | MK_RBUTTON, DRAGDROP_S_DROP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mode));
    uint8_t mode = c.mode;
    IWDropSource s(mode);
    EXPECT_EQ(c.want, s.QueryContinueDrag(c.escape, c.keys));
    EXPECT_EQ(DRAGDROP_S_USEDEFAULTCURSORS, s.GiveFeedback(DROPEFFECT_COPY));
  }
}

// OLE's drag loop sees the source through IWHeldButtonsSource: a button the loop still
// holds counts as released once it is up (its release went to another program's window),
// unless a button message still waits for the loop, and the drag is then cancelled, not
// dropped at the loop's last point; keys and other buttons pass as given.
DWORD g_held = 0;
DWORD HeldDouble() { return g_held; }

TEST(DropSource, TheLoopsButtonsCountOnlyWhileHeldOrOnTheirWay) {
  struct Case {
    uint8_t mode;
    DWORD keys;  // what the loop says
    DWORD held;  // what heldButtons answers
    HRESULT want;
  } cases[] = {
      {kDragRight, MK_RBUTTON, MK_RBUTTON, S_OK},
      {kDragRight, MK_RBUTTON, 0, DRAGDROP_S_CANCEL},  // let go where the loop never heard it
      {kDragRight, MK_RBUTTON, MK_LBUTTON | MK_RBUTTON | MK_MBUTTON, S_OK},  // a release on its way
      {kDragRight, MK_RBUTTON | MK_LBUTTON, MK_LBUTTON, DRAGDROP_S_CANCEL},
      {kDragRight, 0, MK_RBUTTON, DRAGDROP_S_DROP},              // the loop's release stands
      {kDragLeft | kDragShift, MK_LBUTTON | MK_SHIFT, 0, S_OK},  // Shift is a key: as given
      {kDragMiddle, MK_MBUTTON, MK_MBUTTON, S_OK},
      {kDragMiddle, MK_MBUTTON, MK_RBUTTON, DRAGDROP_S_CANCEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.keys) + " " + std::to_string(c.held));
    uint8_t mode = c.mode;
    IWDropSource inner(mode);
    g_held = c.held;
    IWHeldButtonsSource s(inner, &HeldDouble);
    EXPECT_EQ(c.want, s.QueryContinueDrag(FALSE, c.keys));
    EXPECT_EQ(DRAGDROP_S_CANCEL, s.QueryContinueDrag(TRUE, c.keys));
    EXPECT_EQ(DRAGDROP_S_USEDEFAULTCURSORS, s.GiveFeedback(DROPEFFECT_COPY));
  }
}

TEST(Drop, DragAndDropGetsTheSourceThePointTheStateAndTheEffect) {
  DragWindow w("DW", kDragHandlers);
  InterObjRep* source = NewWindow("DropSource1");
  POINT origin = {0, 0};
  ClientToScreen(w.window()->HWindow, &origin);
  float x = 0, y = 0;
  w.window()->Pixels2Units(TPoint(10, 20), x, y);
  std::string want;
  for (short state = 0; state <= 4; ++state) {
    SCOPED_TRACE(state);
    InterObj src(source);
    TPoint screen(origin.x + 10, origin.y + 20);
    unsigned long effect = 3;
    EXPECT_NE(0, w.window()->CallDragAndDropEvent(src, screen, state, &effect));
    EXPECT_EQ(unsigned(state + 100), effect);
    want += "DropSource1 " + Number(x) + "," + Number(y) + " " + std::to_string(state) + " 3;";
  }
  EXPECT_EQ(want, w.log());
}

TEST(Drop, WithoutAHandlerTheDropIsRefused) {
  DragWindow w("NoDropW", "");
  InterObj src(NewWindow("DropSource2"));
  TPoint screen(5, 5);
  unsigned long effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
  EXPECT_EQ(0, w.window()->CallDragAndDropEvent(src, screen, 3, &effect));
  EXPECT_EQ(0u, effect);
}

TEST(DragStart, AHandlerGetsThePressPointAndNoDragStarts) {
  DragWindow w("DW", kDragHandlers);
  Steps doubles;
  IWWindow::DragSteps().runDrag = &FakeDrag;
  g_seen = DragSeen();
  TPoint press(8, 6);
  float x = 0, y = 0;
  w.window()->Pixels2Units(press, x, y);
  EXPECT_NE(0, w.window()->CallDragStartEvent(press));
  EXPECT_EQ("start " + Number(x) + "," + Number(y) + " object;", w.log());
  EXPECT_EQ(0, g_seen.calls);
}

// The handler's XferData carries the window's DragMode; text set there is what its Drag
// drags, through the window's drag step, with this XferData as the drop source.
TEST(DragStart, TheHandlersXferDataDragsWhatItWasGiven) {
  DragWindow w("DX",
               "Sub DX_DragStart(xfd As XferData, x As Single, y As Single)\n"
               "  evLog = evLog & xfd.DragMode & \" \" & xfd.NumOffered & \";\"\n"
               "  xfd.Text = \"dragged text\"\n"
               "  evLog = evLog & xfd.NumOffered & \" \" & xfd.Drag(3) & \";\"\n"
               "End Sub\n");
  ASSERT_TRUE(w.window()->SetDragMode(kDragLeft | kDragShift));
  Steps doubles;
  IWWindow::DragSteps().runDrag = &FakeDrag;
  g_seen = DragSeen();
  TPoint press(2, 2);
  EXPECT_NE(0, w.window()->CallDragStartEvent(press));
  EXPECT_EQ("5 0;1 1;", w.log());
  EXPECT_EQ(1, g_seen.calls);
  EXPECT_EQ(DWORD(DROPEFFECT_COPY | DROPEFFECT_MOVE), g_seen.allowed);
  EXPECT_NE(w.window()->DropSource(), g_seen.source);  // the XferData's, not the window's
  EXPECT_EQ("dragged text", g_seen.text);
  EXPECT_EQ(S_OK, g_seen.enumResult);
}

TEST(DragStart, WithoutAHandlerTheWindowDragsItsOwnObject) {
  DragWindow w("PlainW", "");
  Steps doubles;
  IWWindow::DragSteps().runDrag = &FakeDrag;
  g_seen = DragSeen();
  const int before = w.store()->count();
  TPoint press(3, 4);
  EXPECT_EQ(0, w.window()->CallDragStartEvent(press));
  EXPECT_EQ(1, g_seen.calls);
  EXPECT_EQ(DWORD(DROPEFFECT_COPY | DROPEFFECT_MOVE), g_seen.allowed);
  EXPECT_EQ(w.window()->DropSource(), g_seen.source);
  EXPECT_EQ(w.store(), g_seen.dragged);
  EXPECT_EQ(before + 1, g_seen.countDuring);  // the medium's reference
  EXPECT_EQ(S_OK, g_seen.enumResult);
  EXPECT_EQ(before, w.store()->count());  // given back with the data object
}

// The medium builder allocates and then fails (as when the block cannot be locked).
void* FailingBuilder(STGMEDIUM& medium, unsigned size, const void*) {
  medium.tymed = TYMED_HGLOBAL;
  medium.pUnkForRelease = nullptr;
  medium.hGlobal = GlobalAlloc(GMEM_DDESHARE, size);
  return nullptr;
}

void* NothingBuilder(STGMEDIUM&, unsigned, const void*) { return nullptr; }

TEST(DragStart, WhenTheMediumCannotBeMadeNoDragStartsAndTheCountIsGivenBack) {
  DragWindow w("FailW", "");
  for (auto builder : {&FailingBuilder, &NothingBuilder}) {
    Steps doubles;
    IWWindow::DragSteps().buildMedium = builder;
    IWWindow::DragSteps().runDrag = &FakeDrag;
    g_seen = DragSeen();
    const int before = w.store()->count();
    TPoint press(1, 1);
    EXPECT_EQ(0, w.window()->CallDragStartEvent(press));
    EXPECT_EQ(0, g_seen.calls);
    EXPECT_EQ(before, w.store()->count());
  }
}

// A right-button press moved past the drag distance: "DragStart" at the press point.
TEST(DragStart, ARightButtonGestureFromRealMessages) {
  DragWindow w("DW", kDragHandlers);
  Steps doubles;
  IWWindow::DragSteps().runDrag = &FakeDrag;
  HWND h = w.window()->HWindow;
  const int dist = GetSystemMetrics(SM_CXDRAG) + 5;
  SendMessageA(h, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(12, 14));
  SendMessageA(h, WM_MOUSEMOVE, MK_RBUTTON, MAKELPARAM(12 + dist, 14));
  SendMessageA(h, WM_RBUTTONUP, 0, MAKELPARAM(12 + dist, 14));
  float x = 0, y = 0;
  w.window()->Pixels2Units(TPoint(12, 14), x, y);
  EXPECT_EQ("start " + Number(x) + "," + Number(y) + " object;", w.log());
}

// ---- the WIN.INI settings ----

const char kSettingsChild[] = "OV_DRAG_SETTINGS_CHILD";
const char* const kSettingKeys[] = {"DragDelay", "DragMinDist", "DragScrollDelay", "DragScrollInset",
                                    "DragScrollInterval"};

TEST(DragSettings, WithoutWinIniValuesTheDefaults) {
  if (std::getenv(kSettingsChild)) GTEST_SKIP() << "the child run reads written values";
  EXPECT_EQ(200, IWDropSource::m_nDragDelay);
  EXPECT_EQ(2, IWDropSource::m_nDragMinDist);
  EXPECT_EQ(50, IWDropTarget::m_nScrollDelay);
  EXPECT_EQ(11, IWDropTarget::m_nScrollInset);
  EXPECT_EQ(50, IWDropTarget::m_nScrollInterval);
}

// Run by WinIniValuesAreReadWhenTheLibraryLoads in a child of this program.
TEST(DragSettingsChild, TheWrittenValuesNegativeOnesTakingTheDefault) {
  if (!std::getenv(kSettingsChild)) GTEST_SKIP() << "only in the child run";
  EXPECT_EQ(300, IWDropSource::m_nDragDelay);
  EXPECT_EQ(2, IWDropSource::m_nDragMinDist);  // written -4
  EXPECT_EQ(70, IWDropTarget::m_nScrollDelay);
  EXPECT_EQ(7, IWDropTarget::m_nScrollInset);
  EXPECT_EQ(25, IWDropTarget::m_nScrollInterval);
}

TEST(DragSettings, WinIniValuesAreReadWhenTheLibraryLoads) {
  if (std::getenv(kSettingsChild)) GTEST_SKIP();
  const char* const values[] = {"300", "-4", "70", "7", "25"};
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(WriteProfileStringA("windows", kSettingKeys[i], values[i]));
  char self[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string line = std::string("\"") + self + "\" --gtest_brief=1 --gtest_filter=DragSettingsChild.*";
  SetEnvironmentVariableA(kSettingsChild, "1");
  STARTUPINFOA si = {sizeof si};
  PROCESS_INFORMATION pi = {};
  BOOL started = CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
  SetEnvironmentVariableA(kSettingsChild, nullptr);
  DWORD code = 99;
  if (started) {
    if (WaitForSingleObject(pi.hProcess, 120000) == WAIT_OBJECT_0)
      GetExitCodeProcess(pi.hProcess, &code);
    else
      TerminateProcess(pi.hProcess, 99);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  for (const char* key : kSettingKeys) WriteProfileStringA("windows", key, nullptr);
  ASSERT_TRUE(started);
  EXPECT_EQ(0u, code);
  EXPECT_EQ(-1, (int)GetProfileIntA("windows", "DragDelay", -1));  // the prefix as it was
}

// ---- press tracking from real messages ----

// Pumps this thread's messages for ms milliseconds.
void PumpFor(DWORD ms) {
  const DWORD start = GetTickCount();
  testkit::PumpUntil([&] { return GetTickCount() - start >= ms; }, ms + 1000);
}

std::string StartAt(DragWindow& w, int x, int y) {
  float ux = 0, uy = 0;
  w.window()->Pixels2Units(TPoint(x, y), ux, uy);
  return "start " + Number(ux) + "," + Number(uy) + " object;";
}

TEST(PressTracking, TheRightButtonHeldForTheDelayStartsAtThePressPoint) {
  DragWindow w("DW", kDragHandlers);
  Steps doubles;
  IWWindow::DragSteps().runDrag = &FakeDrag;
  HWND h = w.window()->HWindow;
  const DWORD start = GetTickCount();
  SendMessageA(h, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(12, 14));
  EXPECT_TRUE(w.window()->IsTracking());
  PumpFor(120);
  EXPECT_EQ("", w.log());
  EXPECT_TRUE(testkit::PumpUntil([&] { return !w.log().empty(); }, 3000));
  EXPECT_GE(GetTickCount() - start, 190u);
  EXPECT_FALSE(w.window()->IsTracking());
  SendMessageA(h, WM_RBUTTONUP, 0, MAKELPARAM(12, 14));
  EXPECT_EQ(StartAt(w, 12, 14), w.log());
}

TEST(PressTracking, AMoveOutOfTheBoxStartsAtOnceOneInsideWaits) {
  DragWindow w("DW", kDragHandlers);
  Steps doubles;
  IWWindow::DragSteps().runDrag = &FakeDrag;
  HWND h = w.window()->HWindow;
  ASSERT_EQ(2, IWDropSource::m_nDragMinDist);
  struct Case {
    int dx, dy;
    bool starts;
  } cases[] = {{1, 1, false}, {-1, -1, false}, {1, -1, false}, {0, 0, false},
               {2, 0, true},  {0, -2, true},   {-2, 1, true},  {1, 2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
    const std::string before = w.log();
    SendMessageA(h, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(50, 50));
    SendMessageA(h, WM_MOUSEMOVE, MK_RBUTTON, MAKELPARAM(50 + c.dx, 50 + c.dy));
    EXPECT_EQ(!c.starts, w.window()->IsTracking());
    EXPECT_EQ(c.starts ? before + StartAt(w, 50, 50) : before, w.log());
    SendMessageA(h, WM_RBUTTONUP, 0, MAKELPARAM(50 + c.dx, 50 + c.dy));
    EXPECT_FALSE(w.window()->IsTracking());
  }
}

TEST(PressTracking, AnEarlyReleaseKillsTheTimerAndNothingFires) {
  DragWindow w("DW", kDragHandlers);
  HWND h = w.window()->HWindow;
  SendMessageA(h, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(12, 14));
  SendMessageA(h, WM_RBUTTONUP, 0, MAKELPARAM(12, 14));
  EXPECT_FALSE(w.window()->IsTracking());
  EXPECT_FALSE(KillTimer(h, IWDndWindow::kDragTimerId));  // already gone
  PumpFor(300);
  EXPECT_EQ("", w.log());
}

TEST(PressTracking, TheModesButtonsAreTrackedWhateverTheModifiers) {
  DragWindow w("DW", kDragHandlers);
  HWND h = w.window()->HWindow;
  struct Case {
    uint8_t mode;
    UINT down, up;
    WPARAM keys;
    bool tracked;
  } cases[] = {
      {kDragRight, WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON, true},
      {kDragRight, WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON, false},  // the default mode
      {kDragMiddle, WM_MBUTTONDOWN, WM_MBUTTONUP, MK_MBUTTON, true},
      {kDragMiddle, WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON, false},
      {kDragLeft | kDragShift, WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON | MK_SHIFT, true},
      {kDragLeft | kDragShift, WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON, true},
      {kDragNone, WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mode));
    ASSERT_TRUE(w.window()->SetDragMode(c.mode));
    SendMessageA(h, c.down, c.keys, MAKELPARAM(20, 20));
    EXPECT_EQ(c.tracked, w.window()->IsTracking());
    SendMessageA(h, c.up, 0, MAKELPARAM(20, 20));
    EXPECT_FALSE(w.window()->IsTracking());
  }
  EXPECT_EQ("", w.log());
}

// Every not-busy span a press opens is closed once, also when the drag started and for
// a release that no tracked press came before.
TEST(PressTracking, BusySignalsPair) {
  DragWindow w("DW", kDragHandlers);
  Steps doubles;
  IWWindow::DragSteps().runDrag = &FakeDrag;
  HWND h = w.window()->HWindow;
  protokit::RecordingApp& app = protokit::App();
  struct Case {
    const char* name;
    std::function<void()> run;
    int spans;  // not-busy signals of the detector itself
  } cases[] = {
      {"press and release",
       [&] {
         SendMessageA(h, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(9, 9));
         SendMessageA(h, WM_RBUTTONUP, 0, MAKELPARAM(9, 9));
       },
       1},
      {"release alone", [&] { SendMessageA(h, WM_RBUTTONUP, 0, MAKELPARAM(9, 9)); }, 0},
      {"moved into a drag, then released",
       [&] {
         SendMessageA(h, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(9, 9));
         SendMessageA(h, WM_MOUSEMOVE, MK_RBUTTON, MAKELPARAM(30, 9));
         SendMessageA(h, WM_RBUTTONUP, 0, MAKELPARAM(30, 9));
       },
       1},
      {"timer into a drag, then released",
       [&] {
         SendMessageA(h, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(9, 9));
         PumpFor(350);
         SendMessageA(h, WM_RBUTTONUP, 0, MAKELPARAM(9, 9));
       },
       1},
      {"press, window gone",
       [&] {
         SendMessageA(h, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(9, 9));
         w.window()->Destroy();
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int busy = app.busy, notBusy = app.notBusy;
    c.run();
    EXPECT_EQ(app.busy - busy, app.notBusy - notBusy);
    EXPECT_GE(app.notBusy - notBusy, c.spans);
    if (c.spans == 0) {
      EXPECT_EQ(0, app.busy - busy);
    }
  }
  EXPECT_FALSE(IsWindow(h));
}

// ---- shell file drops ----

// A WM_DROPFILES block of the shell's kind: names at point (client pixels).
HDROP MakeDrop(const std::vector<std::string>& names, POINT point) {
  std::string list;
  for (const std::string& n : names) list += n + '\0';
  list += '\0';
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + list.size());
  auto* d = static_cast<DROPFILES*>(GlobalLock(h));
  d->pFiles = sizeof(DROPFILES);
  d->pt = point;
  d->fNC = FALSE;
  d->fWide = FALSE;
  std::memcpy(reinterpret_cast<char*>(d) + sizeof(DROPFILES), list.data(), list.size());
  GlobalUnlock(h);
  return HDROP(h);
}

const char kFileHandler[] =
    "Sub FD_DragAndDrop(source As Object, x As Single, y As Single, state As Long, effect As Long)\n"
    "  evLog = evLog & state & \" \" & effect & \" \" & x & \",\" & y & \" \" & source.FileName & \";\"\n"
    "  If InStr(source.FileName, \"stop\") > 0 Then effect = 0\n"
    "End Sub\n";

TEST(FileDrop, OneDragAndDropPerFileWithMoreFilesUntilTheLast) {
  DragWindow w("FD", kFileHandler);
  HWND h = w.window()->HWindow;
  float x = 0, y = 0;
  w.window()->Pixels2Units(TPoint(15, 25), x, y);
  const std::string at = " " + Number(x) + "," + Number(y) + " ";
  struct Case {
    std::vector<std::string> names;
    std::string want;
  } cases[] = {
      {{"C:\\a.txt", "C:\\b.txt", "C:\\c.txt"},
       "4 -1" + at + "C:\\a.txt;4 -1" + at + "C:\\b.txt;4 0" + at + "C:\\c.txt;"},
      {{"C:\\one.txt"}, "4 0" + at + "C:\\one.txt;"},
      {{"C:\\stop.txt", "C:\\b.txt", "C:\\c.txt"}, "4 -1" + at + "C:\\stop.txt;"},
      {{"C:\\a.txt", "C:\\stop.txt", "C:\\c.txt"}, "4 -1" + at + "C:\\a.txt;4 -1" + at + "C:\\stop.txt;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names.front());
    const std::string before = w.log();
    HDROP drop = MakeDrop(c.names, POINT{15, 25});
    SendMessageA(h, WM_DROPFILES, (WPARAM)drop, 0);
    EXPECT_EQ(before + c.want, w.log());
    EXPECT_EQ(0u, GlobalSize(HGLOBAL(drop)));  // finished: the block is gone
  }
}

TEST(FileDrop, ANameThatCannotBeCopiedEndsTheDropWhichIsStillFinished) {
  DragWindow w("FD", kFileHandler);
  Steps doubles;
  IWWindow::DragSteps().buildMedium = &FailingBuilder;
  const long live = IWXferObj::Live();
  HDROP drop = MakeDrop({"C:\\a.txt", "C:\\b.txt"}, POINT{1, 1});
  SendMessageA(w.window()->HWindow, WM_DROPFILES, (WPARAM)drop, 0);
  EXPECT_EQ("", w.log());
  EXPECT_EQ(0u, GlobalSize(HGLOBAL(drop)));
  EXPECT_EQ(live, IWXferObj::Live());
}

TEST(FileDrop, AFormLoadedWithFileDropAcceptsFilesWhileShown) {
  std::string error;
  ASSERT_TRUE(
      formkit::ReadObjects("Type FileDropForm From Form\nEnd Type\n"
                           "Begin Code\n  FileDropForm.FileDrop = True\nEnd Code\n",
                           &error))
      << error;
  IWForm* f = IWForm::Native(ObjectStore::find("FileDropForm"));
  ASSERT_NE(nullptr, f);
  EXPECT_EQ(-1, f->pdGetFileDrop());
  f->imShow();
  ASSERT_NE(nullptr, f->HWindow);
  HWND h = f->HWindow;
  EXPECT_NE(0, GetWindowLongA(h, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  EXPECT_TRUE(f->IsDropRegistered());
  f->imUnload();
  EXPECT_TRUE(!IsWindow(h) || (GetWindowLongA(h, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) == 0);
  EXPECT_FALSE(f->IsDropRegistered());
  f->imShow();  // shown again: accepts again
  EXPECT_NE(0, GetWindowLongA(f->HWindow, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  f->imUnload();
}

// ---- a whole OLE drag between two windows, by real mouse input ----

TEST(RealDrag, TextDraggedFromOneWindowIsDroppedOnAnother) {
  OleInitialize(nullptr);  // the drag loop's own window class
  DragWindow source("RS",
                    "Sub RS_DragStart(xfd As Object, x As Single, y As Single)\n"
                    "  xfd.Text = \"carried text\"\n"
                    "  evLog = evLog & \"dragged \" & xfd.Drag(3) & \";\"\n"
                    "End Sub\n");
  DragWindow target("RT",
                    "Sub RT_DragAndDrop(source As Object, x As Single, y As Single, state As Long, effect As "
                    "Long)\n"
                    "  If state = 3 Then evLog = evLog & \"dropped \" & source.Text & \";\"\n"
                    "  If state <> 2 Then effect = 1\n"
                    "End Sub\n");
  ASSERT_TRUE(source.window()->SetDragMode(kDragLeft));
  // Both on screen side by side, the target on a parent of its own.
  for (DragWindow* w : {&source, &target}) {
    SetWindowPos(w->parent(), HWND_TOPMOST, w == &source ? 0 : 320, 0, 300, 200, SWP_SHOWWINDOW);
    MoveWindow(w->window()->HWindow, 10, 10, 200, 100, TRUE);
  }
  PumpFor(200);
  const POINT from = source.screen(50, 50), to = target.screen(100, 50);
  std::atomic<bool> done(false);
  std::thread feeder([&] {
    Sleep(200);
    testkit::MouseTo(from.x, from.y);
    Sleep(150);
    testkit::LeftButton(true);
    Sleep(150);
    for (int i = 1; i <= 12; ++i) {
      testkit::MouseTo(from.x + (to.x - from.x) * i / 12, from.y + (to.y - from.y) * i / 12);
      Sleep(60);
    }
    Sleep(200);
    testkit::LeftButton(false);
    Sleep(300);
    done = true;
  });
  testkit::PumpUntil([&] { return done && !source.log().empty(); }, 15000);
  feeder.join();
  PumpFor(200);
  EXPECT_EQ("dropped carried text;", target.log());
  EXPECT_EQ("dragged 1;", source.log());
}

}  // namespace

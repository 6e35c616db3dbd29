// What a "GLControl" draws reaches the screen: ovrun.exe runs an application whose form
// (with a menu bar, so that its client area does not start where its window does) holds
// two GL views; each view's Paint clears to its own colour, draws a triangle of another
// and swaps the buffers through declared OpenGL functions. The screen itself is read
// (BitBlt from the screen's DC, as a person sees it, not the GL buffer) at each view's
// background and at its triangle: when the form first shows, and again after another
// window covered the views and went away, so that they were painted once more; then with
// the form partly past the screen's left and top edges, painted there, and once it has
// come back. One program: a GL context is slow to make.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "ovrunkit.h"
#include "testkit/formdriver.h"
#include "testkit/testkit.h"

namespace {

const char kCaption[] = "GL views on screen";

const char kModule[] =
    "' Two GL views on a form with a menu bar; each Paint clears, draws a triangle and\n"
    "' swaps the buffers.\n"
    "Begin Code\n"
    "  ModuleManager.PublishObjectDLL(\"oviui1\")\n"
    "  ModuleManager.PublishObjectDLL(\"oviui2\")\n"
    "End Code\n"
    "\n"
    "Type ViewBar From MenuBar\n"
    "End Type\n"
    "\n"
    "Type Form1 From Form\n"
    "  Type Blue From GLControl\n"
    "  End Type\n"
    "  Type Green From GLControl\n"
    "  End Type\n"
    "  Declare Sub glClearColor Lib \"opengl32\" (ByVal r As Single, ByVal g As Single, ByVal b As Single, "
    "ByVal a As Single)\n"
    "  Declare Sub glClear Lib \"opengl32\" (ByVal mask As Long)\n"
    "  Declare Sub glColor3f Lib \"opengl32\" (ByVal r As Single, ByVal g As Single, ByVal b As Single)\n"
    "  Declare Sub glBegin Lib \"opengl32\" (ByVal mode As Long)\n"
    "  Declare Sub glVertex2f Lib \"opengl32\" (ByVal x As Single, ByVal y As Single)\n"
    "  Declare Sub glEnd Lib \"opengl32\" ()\n"
    "  Declare Function SwapBuffers Lib \"gdi32\" (ByVal dc As Long) As Long\n"
    "\n"
    "  Sub Triangle()\n"
    "    glBegin 4\n"
    "    glVertex2f -0.5, -0.5\n"
    "    glVertex2f 0.5, -0.5\n"
    "    glVertex2f 0, 0.5\n"
    "    glEnd\n"
    "  End Sub\n"
    "\n"
    "  Sub Blue_Paint()\n"
    "    Dim swapped As Long\n"
    "    glClearColor 0, 0, 0.5, 1\n"
    "    glClear &H4000\n"
    "    glColor3f 1, 0, 0\n"
    "    Triangle\n"
    "    swapped = SwapBuffers(Blue.hDC)\n"
    "  End Sub\n"
    "\n"
    "  Sub Green_Paint()\n"
    "    Dim swapped As Long\n"
    "    glClearColor 0, 0.5, 0, 1\n"
    "    glClear &H4000\n"
    "    glColor3f 1, 1, 0\n"
    "    Triangle\n"
    "    swapped = SwapBuffers(Green.hDC)\n"
    "  End Sub\n"
    "End Type\n"
    "\n"
    "Type GlApp From Application\n"
    "  Sub Startup()\n"
    "    MainForm = Form1\n"
    "  End Sub\n"
    "\n"
    "  Function CanClose() As Integer\n"
    "    CanClose = True\n"
    "  End Function\n"
    "End Type\n"
    "\n"
    "Begin Code\n"
    "  ViewBar.InsertItem \"Help\", \"&Help\", 0\n"
    "  Form1.MenuBar = ViewBar\n"
    "  Form1.Caption = \"GL views on screen\"\n"
    "  Form1.Move 1500, 1500, 6600, 4200\n"
    "  Form1.Blue.Move 150, 150, 2700, 2700\n"
    "  Form1.Green.Move 3300, 300, 2700, 2400\n"
    "End Code\n";

// A place of the screen and the colour a view's Paint puts there.
struct Spot {
  const char* what;
  POINT at;
  COLORREF want;
};

std::string Hex(COLORREF c) {
  char s[16];
  std::snprintf(s, sizeof s, "#%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
  return s;
}

// The GL views of a form, left to right.
std::vector<HWND> ViewsOf(HWND form) {
  std::vector<HWND> views;
  EnumChildWindows(
      form,
      [](HWND w, LPARAM list) {
        if (testkit::ClassOf(w) == "OrvanelGLControl") reinterpret_cast<std::vector<HWND>*>(list)->push_back(w);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&views));
  std::sort(views.begin(), views.end(), [](HWND a, HWND b) {
    RECT ra, rb;
    GetWindowRect(a, &ra);
    GetWindowRect(b, &rb);
    return ra.left < rb.left;
  });
  return views;
}

// A view's background near its top left corner, and its triangle (clip space
// (-0.5,-0.5) (0.5,-0.5) (0,0.5)) a quarter below the middle, in screen pixels.
void AddSpots(HWND view, const char* name, COLORREF back, COLORREF front, std::vector<Spot>* spots) {
  RECT r;
  GetClientRect(view, &r);
  POINT corner = {3, 3}, inside = {r.right / 2, r.bottom / 2 + r.bottom / 8};
  ClientToScreen(view, &corner);
  ClientToScreen(view, &inside);
  spots->push_back({name, corner, back});
  spots->push_back({name, inside, front});
}

// Reads the screen until every spot shows its colour (at most 10 s); "" then, else what
// the spots showed at the last reading.
std::string ScreenShows(const std::vector<Spot>& spots, const std::string& when) {
  std::string seen;
  for (DWORD start = GetTickCount(); GetTickCount() - start < 10000; Sleep(100)) {
    testkit::Image screen = testkit::Capture(nullptr);
    seen.clear();
    for (const Spot& s : spots) {
      COLORREF c = screen.Pixel(s.at.x, s.at.y);
      if (c != s.want) seen += std::string(" ") + s.what + " at (" + std::to_string(s.at.x) + "," +
                               std::to_string(s.at.y) + ") shows " + Hex(c) + ", not " + Hex(s.want) + ";";
    }
    if (seen.empty()) return "";
  }
  return when + ":" + seen;
}

// A plain white window of this process over rect of the screen, shown and painted.
HWND CoverWith(const RECT& rect) {
  HWND w = CreateWindowExA(WS_EX_TOPMOST, "STATIC", "", WS_POPUP | WS_VISIBLE | SS_WHITERECT, rect.left,
                           rect.top, rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
  UpdateWindow(w);
  return w;
}

void Pump(DWORD ms) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < ms; Sleep(20)) {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  }
}

// The views' spots: each view's background near its top left corner and its triangle,
// Blue's first.
std::vector<Spot> SpotsOf(const std::vector<HWND>& views) {
  std::vector<Spot> spots;
  AddSpots(views[0], "Blue's background", RGB(0, 0, 128), RGB(255, 0, 0), &spots);
  spots[1].what = "Blue's triangle";
  AddSpots(views[1], "Green's background", RGB(0, 128, 0), RGB(255, 255, 0), &spots);
  spots[3].what = "Green's triangle";
  return spots;
}

// The views' screen rectangles covered by another window, then uncovered, so that the
// views are painted again; "" when the screen showed white at every spot while they were
// covered and the spots' own colours after, else what it showed.
std::string CoverAndUncover(const std::vector<HWND>& views, const std::vector<Spot>& spots) {
  RECT both, second;
  GetWindowRect(views[0], &both);
  GetWindowRect(views[1], &second);
  UnionRect(&both, &both, &second);
  HWND cover = CoverWith(both);
  Pump(300);
  std::vector<Spot> white;
  for (Spot s : spots) {
    s.want = RGB(255, 255, 255);
    white.push_back(s);
  }
  std::string problem = ScreenShows(white, "covered");
  DestroyWindow(cover);
  if (!problem.empty()) return problem;
  Pump(100);
  return ScreenShows(spots, "uncovered");
}

// Both views as the form shows, covered and uncovered; "" or what the screen showed.
std::string CheckViews(HWND form) {
  SetWindowPos(form, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(form);
  std::vector<HWND> views = ViewsOf(form);
  if (views.size() != 2) return "the form holds " + std::to_string(views.size()) + " GL views, not 2";
  if (!GetMenu(form)) return "the form shows no menu bar";
  const std::vector<Spot> spots = SpotsOf(views);
  std::string problem = ScreenShows(spots, "shown");
  if (!problem.empty()) return problem;
  return CoverAndUncover(views, spots);
}

// Moves the form's top left corner to x, y of the screen (as a person drags it) and waits
// until it stands there.
bool MoveFormTo(HWND form, int x, int y) {
  SetWindowPos(form, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  for (DWORD start = GetTickCount(); GetTickCount() - start < 5000; Sleep(50)) {
    RECT r;
    GetWindowRect(form, &r);
    if (r.left == x && r.top == y) {
      Pump(300);
      return true;
    }
  }
  return false;
}

// The views on a form partly past the screen's left and top edges (Blue's left part off
// the screen), painted there, then on the form moved back: each view's picture where the
// view is, the spots on the screen checked, the whole of both views once the form is back
// (no part of a view left as it was while off the screen).
std::string CheckViewsPastTheEdges(HWND form) {
  SetWindowPos(form, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(form);
  std::vector<HWND> views = ViewsOf(form);
  if (views.size() != 2) return "the form holds " + std::to_string(views.size()) + " GL views, not 2";
  std::string problem = ScreenShows(SpotsOf(views), "shown");
  if (!problem.empty()) return problem;
  RECT home;
  GetWindowRect(form, &home);
  RECT blue;
  GetWindowRect(views[0], &blue);
  // Blue's left edge 60 pixels past the screen's and its top 20 pixels past the screen's
  // top (the form's caption and menu bar off the screen).
  const int x = home.left - (blue.left + 60), y = home.top - (blue.top + 20);
  if (!MoveFormTo(form, x, y)) return "the form did not move past the edges";
  GetWindowRect(views[0], &blue);
  if (blue.left >= 0 || blue.top >= 0) return "Blue is not partly past the edges";
  // The spots on the screen's part of the views: each background at its visible top left
  // corner, each triangle a quarter below its view's middle (on the screen: 120 of
  // Blue's 180 pixels across, 160 down).
  std::vector<Spot> spots = SpotsOf(views);
  for (Spot& spot : spots) spot.at = {std::max(spot.at.x, 3L), std::max(spot.at.y, 3L)};
  problem = CoverAndUncover(views, spots);
  if (!problem.empty()) return "past the edges: " + problem;
  if (!MoveFormTo(form, home.left, home.top)) return "the form did not come back";
  // Back on the screen: both views whole, the part that was off the screen included,
  // without another paint asked for.
  spots = SpotsOf(views);
  RECT b;
  GetWindowRect(views[0], &b);
  spots.push_back({"Blue's background where it was past the left edge", {b.left + 3, (b.top + b.bottom) / 2},
                   RGB(0, 0, 128)});
  spots.push_back({"Blue's background where it was past the top edge", {(b.left + b.right) / 2, b.top + 3},
                   RGB(0, 0, 128)});
  problem = ScreenShows(spots, "back");
  return problem.empty() ? "" : problem;
}

TEST(GLControlScreen, EachViewShowsWhatItsPaintDrewAtItsPlace) {
  std::string seen;
  testkit::ProcessOutcome out = ovrunkit::RunDriven(
      "glviews.obo", kModule, "GlApp", kCaption,
      [](HWND form, DWORD) -> std::string {
        std::string problem = CheckViews(form);
        if (problem.empty()) problem = CheckViewsPastTheEdges(form);
        if (!problem.empty()) testkit::Screenshot(testkit::ProgramFolder() + "\\glcontrol_screen_failed.png");
        // Closed whatever was seen, so that the program ends.
        if (!testkit::CloseForm(form) && problem.empty()) problem = "the form did not close";
        return problem;
      },
      &seen, 90000);
  EXPECT_EQ("", seen);  // the screen at a failure: glcontrol_screen_failed.png beside the program
  EXPECT_TRUE(out.finished);
  EXPECT_EQ(0u, out.exitCode);
  for (const auto& box : out.boxes) ADD_FAILURE() << box.caption << ": " << box.text;
}

}  // namespace

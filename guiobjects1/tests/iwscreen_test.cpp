// oviui1 loaded and published by the store, and "Screen" read and driven from Basic on
// the X display: metrics, the global mouse pointer, font families, the window walk.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "basicrunner.h"
#include "guiobjects1/dllinstance.h"
#include "guiobjects1/iwscreen.h"
#include "protokit.h"
#include "store/signature.h"
#include "utils/dllutils.h"
#include "winlib/applicat.h"
#include "winlib/module.h"

namespace {

using namespace protokit;

// The Screen tests call this first: it runs App(), publishes oviui1 through the store and returns
// what the store finds under "Screen", so each of them can also run alone. Properties are then
// read by Basic(), which wraps an expression in a small function and returns its result as text.
// Expected values come from Win32 calls made in the same process, such as Caps(), so the tests
// follow the display rather than fixed numbers. Where Basic cannot show enough, the native
// IWScreen is called directly.
InterObjRep* Screen() {
  App();
  ObjectStore::PublishObjectDLL("oviui1");
  return ObjectStore::find("Screen");
}

// The value of a Basic expression (of type: "Long", "String" ...) as text.
std::string Basic(const std::string& expression, const char* type = "Long") {
  // The given type becomes the function's return type, so it has to suit the expression. A failed
  // run is recorded as a non-fatal failure with the expression and its error, and the caller still
  // gets a string to compare.
  BasicOutcome out = BasicRunner::CompileAndRun(
      "Function F() As " + std::string(type) + "\n  F = " + expression + "\nEnd Function\n", "F");
  EXPECT_TRUE(out.ok) << expression << ": " << out.error;
  return out.result;
}

// The null window stands for the whole screen, and its DC has to be released with the same null
// window.
int Caps(int index) {
  HDC dc = GetDC(nullptr);
  int v = GetDeviceCaps(dc, index);
  ReleaseDC(nullptr, dc);
  return v;
}

TEST(Library, LoadsWithItsResourcesAndServesItsTable) {
  HMODULE h = LoadLibraryA("oviui1.dll");
  ASSERT_NE(nullptr, h);
  for (const char* name : {"DllEntryPoint", "DllGetClassObject", "DllCanUnloadNow", "POD_Populate"})
    EXPECT_NE(nullptr, GetProcAddress(h, name)) << name;
  EXPECT_NE(std::string::npos, std::string(DLLUtils::AttachedDLLs().data()).find("oviui1"));
  TModule* module = DllInstance::Module();
  ASSERT_NE(nullptr, module);
  // The module object must wrap the very handle LoadLibraryA returned, or the resource lookups
  // below would search another module.
  EXPECT_EQ(h, module->GetInstance());
  EXPECT_NE(nullptr, module->LoadIcon(MAKEINTRESOURCEA(1000)));
  EXPECT_NE(nullptr, module->FindResource(MAKEINTRESOURCEA(32599), (const char*)RT_DIALOG));

  typedef HRESULT(STDAPICALLTYPE * GetClassObjectFn)(REFCLSID, REFIID, void**);
  // The function is taken from the export table by name, the way COM itself reaches it, instead of
  // being linked to.
  auto getClassObject = reinterpret_cast<GetClassObjectFn>(GetProcAddress(h, "DllGetClassObject"));
  struct Row {
    const char* clsid;
    HRESULT result;
  } rows[] = {
      {"{785a0280-acda-11ce-8d9a-0040900071a7}", S_OK},    // Screen
      {"{785a0281-acda-11ce-8d9a-0040900071a7}", S_OK},    // Window
      {"{785a0282-acda-11ce-8d9a-0040900071a7}", S_OK},    // Form
      {"{785a0283-acda-11ce-8d9a-0040900071a7}", S_OK},    // ObjectBox
      {"{785a0284-acda-11ce-8d9a-0040900071a7}", S_OK},    // Control
      {"{785a0285-acda-11ce-8d9a-0040900071a7}", S_OK},    // Button
      {"{785a0286-acda-11ce-8d9a-0040900071a7}", S_OK},    // ButtonGadget
      {"{785a0287-acda-11ce-8d9a-0040900071a7}", S_OK},    // Bitmap
      {"{785a0288-acda-11ce-8d9a-0040900071a7}", S_OK},    // Font
      {"{785a0289-acda-11ce-8d9a-0040900071a7}", S_OK},    // XferData
      {"{785a028a-acda-11ce-8d9a-0040900071a7}", S_OK},    // ControlGroup
      {"{785a028b-acda-11ce-8d9a-0040900071a7}", S_OK},    // Menu
      {"{785a028c-acda-11ce-8d9a-0040900071a7}", S_OK},    // MenuBar
      {"{785a028d-acda-11ce-8d9a-0040900071a7}", S_OK},    // PopupMenu
      {"{785a028e-acda-11ce-8d9a-0040900071a7}", S_OK},    // RecordSet
      {"{785a028f-acda-11ce-8d9a-0040900071a7}", S_OK},    // Printer
      {"{785a0290-acda-11ce-8d9a-0040900071a7}", E_FAIL},  // no such row
  };
  // The accepted ids run from ...280 to ...28f, which is 16 classes; ...290 is the first one past
  // the table and has to fail.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.clsid);
    IClassFactory* f = nullptr;
    EXPECT_EQ(r.result, getClassObject(ClassId(r.clsid), IID_IClassFactory, (void**)&f));
    if (f) f->Release();
  }
  // The factories of Screen, Window, Form, ObjectBox, Control, Button, ButtonGadget,
  // Bitmap, Font, XferData and ControlGroup, the three menu classes', RecordSet's and
  // Printer's.
  EXPECT_EQ(16, DllInstance::TheDll()->ObjectCount());
  EXPECT_STREQ("Printer", DllInstance::Row(kOviui1Printer).name);
}

TEST(Screen, PublishedAndReadFromBasic) {
  InterObjRep* screen = Screen();
  ASSERT_NE(nullptr, screen);
  EXPECT_STREQ("Orvanel.Screen", screen->progId());
  EXPECT_EQ(nullptr, screen->parent());
  EXPECT_EQ(screen, IWScreen::PO_GetObject());
  ASSERT_NE(nullptr, dynamic_cast<IWScreen*>(screen->ROCDataPtr(0)));
  EXPECT_TRUE(screen->signature()->isCompFieldsDefined());

  int dpiX = Caps(LOGPIXELSX), dpiY = Caps(LOGPIXELSY);
  ASSERT_GT(dpiX, 0);
  // The literal 15 is 1440 twips per inch / 96 dpi, so it is checked just at that resolution; the
  // table below works at others.
  if (dpiX == 96) {
    EXPECT_EQ("15", Basic("Screen.TwipsPerPixelX"));
  }
  // The twips per pixel are cut to a whole number before the multiplication, so the brackets
  // matter. At 110 dpi the factor is 13 and 1920 pixels give 24960 twips, while 1920 * 1440 / 110
  // would give 25134.
  struct Row {
    const char* property;
    long value;
  } rows[] = {
      {"TwipsPerPixelX", 1440 / dpiX},
      {"TwipsPerPixelY", 1440 / dpiY},
      {"Width", Caps(HORZRES) * (1440 / dpiX)},
      {"Height", Caps(VERTRES) * (1440 / dpiY)},
      {"pixelWidth", Caps(HORZRES)},
      {"pixelHeight", Caps(VERTRES)},
      {"mmWidth", Caps(HORZSIZE)},
      {"mmHeight", Caps(VERTSIZE)},
      {"pixelsPerInchX", dpiX},
      {"pixelsPerInchY", dpiY},
  };
  for (const Row& r : rows)
    EXPECT_EQ(std::to_string(r.value), Basic(std::string("Screen.") + r.property)) << r.property;
  // The multiplication has to come first: at 120 dpi, 12 * 120 / 96 is 15, but 120 / 96 alone
  // would be cut to 1.
  EXPECT_EQ(15, IWScreen::TwipsPerPixelX() * dpiX / 96);
  // Read-only.
  BasicOutcome out = BasicRunner::CompileAndRun("Sub S()\n  Screen.Width = 5\nEnd Sub\n", "S");
  EXPECT_FALSE(out.ok);
}

TEST(Screen, MousePointerThroughTheGlobalCursor) {
  Screen();
  TApplication app("oviui1_screen_test");
  // The index is the MousePointer number, so cursors[7] is IDC_SIZENS; 0 stands for no global
  // cursor.
  const LPCSTR cursors[] = {nullptr,     IDC_ARROW,    IDC_CROSS,  IDC_IBEAM,    IDC_ICON,
                            IDC_SIZEALL, IDC_SIZENESW, IDC_SIZENS, IDC_SIZENWSE, IDC_SIZEWE,
                            IDC_UPARROW, IDC_WAIT,     IDC_NO,     IDC_HELP};
  struct Row {
    long set;
    long reads;
    LPCSTR cursor;
  };
  // The valid numbers run downwards and end at 0. A 5 is then set before 99, and a 7 before -1, so
  // that an out-of-range number is seen to reset a pointer that was really set, not just to leave
  // 0 as it was.
  std::vector<Row> rows;
  for (long i = 13; i >= 0; --i) rows.push_back({i, i, cursors[i]});
  rows.push_back({5, 5, IDC_SIZEALL});
  rows.push_back({99, 0, nullptr});
  rows.push_back({7, 7, IDC_SIZENS});
  rows.push_back({-1, 0, nullptr});
  for (const Row& r : rows) {
    SCOPED_TRACE(r.set);
    EXPECT_TRUE(Basic("0") == "0");
    BasicOutcome out =
        BasicRunner::CompileAndRun("Function F() As Long\n  Screen.MousePointer = " + std::to_string(r.set) +
                                       "\n  F = Screen.MousePointer\nEnd Function\n",
                                   "F");
    EXPECT_TRUE(out.ok) << out.error;
    EXPECT_EQ(std::to_string(r.reads), out.result);
    // LoadCursorA with a null instance returns the shared system cursor, the same handle on each
    // call, so comparing handles is enough.
    EXPECT_EQ(r.cursor ? LoadCursorA(nullptr, r.cursor) : nullptr, app.GetGlobalCursor());
    // CursorEnum undoes CursorID for valid numbers; 99 and -1 come back as 0.
    EXPECT_EQ(r.reads, IWScreen::CursorEnum(IWScreen::CursorID(r.set)));
  }
  // 14 is the first number past the table and has no cursor id; an id outside the table likewise
  // reads as 0.
  EXPECT_EQ(0u, IWScreen::CursorID(14));
  EXPECT_EQ(0, IWScreen::CursorEnum(12345));
  Basic("0");
  BasicRunner::CompileAndRun("Sub S()\n  Screen.MousePointer = 0\nEnd Sub\n", "S");
}

int CALLBACK FirstFamily(const LOGFONTA* f, const TEXTMETRICA*, DWORD, LPARAM out) {
  *reinterpret_cast<std::string*>(out) = f->lfFaceName;
  // Returning 0 stops the enumeration, so the string keeps the first family.
  return 0;
}

TEST(Screen, FontFamilies) {
  Screen();
  long count = std::stol(Basic("Screen.FontCount"));
  ASSERT_GT(count, 0);
  std::string first;
  HDC dc = GetDC(nullptr);
  // A null family name lists one font for each family, in the order that Fonts(0) is expected to
  // follow.
  EnumFontFamiliesA(dc, nullptr, &FirstFamily, reinterpret_cast<LPARAM>(&first));
  ReleaseDC(nullptr, dc);
  EXPECT_EQ(first, Basic("Screen.Fonts(0)", "String"));
  EXPECT_NE("", Basic("Screen.Fonts(" + std::to_string(count - 1) + ")", "String"));
  // Valid indexes are 0 to FontCount - 1. One past the end and a negative one give an empty string
  // without a Basic error, since Basic() also checks that the run succeeded.
  EXPECT_EQ("", Basic("Screen.Fonts(Screen.FontCount)", "String"));
  EXPECT_EQ("", Basic("Screen.Fonts(-1)", "String"));
}

// Counts this process's top-level windows: the tests run side by side on one desktop, so
// other processes' windows come and go while a walk runs.
BOOL CALLBACK CountWindow(HWND h, LPARAM n) {
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  if (pid == GetCurrentProcessId()) ++*reinterpret_cast<int*>(n);
  return TRUE;
}

TEST(Screen, EnumWindowsCallsABasicMemberPerWindow) {
  InterObjRep* screen = Screen();
  // This window has no parent, so it is top-level and the count below is at least 1. It is not
  // visible, but EnumWindows lists hidden windows too.
  HWND mine = CreateWindowA("STATIC", "oviui1 screen test", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                            nullptr, nullptr);
  ASSERT_NE(nullptr, mine);
  int windows = 0;
  EnumWindows(&CountWindow, (LPARAM)&windows);

  BasicRunner walker;
  BasicOutcome compiled;
  ASSERT_TRUE(
      walker.compile("Dim calls As Long\n"
                     "Function Visit(ByVal h As Long) As Long\n"
                     "  calls = calls + 1\n"
                     "  Visit = 0\n"
                     "End Function\n"
                     "Function StopHere(ByVal h As Long) As Long\n"
                     "  calls = calls + 1\n"
                     "  StopHere = 5\n"
                     "End Function\n",
                     compiled))
      << compiled.error;
  IWScreen* native = dynamic_cast<IWScreen*>(screen->ROCDataPtr(0));
  ASSERT_NE(nullptr, native);
  InterObj target(walker.object());
  // A member that returns 0 lets the walk go on; any other value stops it and becomes the result,
  // so StopHere gives 5 after one call. An empty member name gives -1 and calls nothing.
  struct Row {
    const char* member;
    long result;
    int calls;  // -1: every window
  } rows[] = {{"Visit", 0, -1}, {"StopHere", 5, 1}, {"", -1, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.member);
    // The counter lives in the Basic object across rows, so it has to be cleared before each walk.
    Set(walker.object(), "calls", new DirectValue<long, 2>(0));
    EXPECT_EQ(r.result, native->imEnumWindows(&target, r.member));
    long calls = LongOf(walker.object()->evalIMember("calls", nullptr));
    if (r.calls < 0)
      EXPECT_GE(calls, windows);  // at least each of our own windows
    else
      EXPECT_EQ(r.calls, calls);
  }
  InterObj nothing;
  // An empty reference, a null pointer and Basic's Nothing all give -1; the last also takes the
  // path through Basic's argument passing.
  EXPECT_EQ(-1, native->imEnumWindows(&nothing, "Visit"));
  EXPECT_EQ(-1, native->imEnumWindows(nullptr, "Visit"));
  EXPECT_EQ("-1", Basic("Screen.EnumWindows(Nothing, \"Visit\")"));
  DestroyWindow(mine);
}

}  // namespace

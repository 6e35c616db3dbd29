// The launcher prints to "Debug": ovrun.exe runs a text module that publishes the
// developer tools, prints without an object before the output window exists, shows it,
// and writes what the window's control holds (its WM_GETTEXT) to a file read here.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

#include "testkit/testkit.h"

namespace {

using testkit::ProgramFolder;

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// "Startup" ends the run: the exit code is the text's length (or 255 without a window).
const char* const kModule =
    "Begin Code\n"
    "  ModuleManager.PublishObjectDLL(\"ovdev\")\n"
    "End Code\n"
    "\n"
    "Type DebugPrint From Application\n"
    "  Declare Function GetWindow Lib \"user32\" (ByVal hWnd As Long, ByVal cmd As Long) As Long\n"
    "  Declare Function GetWindowTextA Lib \"user32\" (ByVal hWnd As Long, ByVal text As String, ByVal size As Long) As Long\n"
    "  Declare Function CreateFileA Lib \"kernel32\" (ByVal fileName As String, ByVal access As Long, ByVal share As Long, ByVal security As Long, ByVal disposition As Long, ByVal attributes As Long, ByVal template As Long) As Long\n"
    "  Declare Function WriteFile Lib \"kernel32\" (ByVal handle As Long, ByVal text As String, ByVal length As Long, written As Long, ByVal overlapped As Long) As Long\n"
    "  Declare Function CloseHandle Lib \"kernel32\" (ByVal handle As Long) As Long\n"
    "\n"
    "  Sub Startup()\n"
    "    Dim text As String\n"
    "    Dim n As Long\n"
    "    Dim handle As Long\n"
    "    Dim written As Long\n"
    "    Print 1; \"a\"; Tab(10); 2.5\n"
    "    Debug.Show()\n"
    "    If Debug.hWnd = 0 Then\n"
    "      ExitCode = 255\n"
    "      Exit Sub\n"
    "    End If\n"
    "    Print \"shown\"\n"
    "    text = Space(200)\n"
    "    n = GetWindowTextA(GetWindow(Debug.hWnd, 5), text, 200)\n"
    "    text = Left(text, n)\n"
    "    handle = CreateFileA(\"printed.txt\", &H40000000, 0, 0, 2, &H80, 0)\n"
    "    WriteFile handle, text, Len(text), written, 0\n"
    "    CloseHandle handle\n"
    "    ExitCode = n\n"
    "  End Sub\n"
    "End Type\n";

TEST(LauncherPrintTarget, PrintWithoutAnObjectReachesTheDebugWindow) {
  testkit::TestDataDir dir("ovdev_debugprint");
  std::ofstream(dir.File("debugprint.obo"), std::ios::binary) << kModule;
  testkit::ProcessBoxes boxes;
  testkit::ProcessOutcome out =
      boxes.Run("\"" + ProgramFolder() + "\\ovrun.exe\" debugprint.obo -app DebugPrint", 90000, dir.Path().c_str());
  ASSERT_TRUE(out.finished);
  EXPECT_TRUE(out.boxes.empty()) << out.boxes[0].caption << ": " << out.boxes[0].text;
  // The store's print layout: Tab(10) is column 10, a line ends with "\r\n".
  const std::string expected = "1a       2.5\r\nshown\r\n";
  EXPECT_EQ(expected, ReadWholeFile(dir.File("printed.txt")));
  EXPECT_EQ(expected.size(), (size_t)out.exitCode);
}

}  // namespace

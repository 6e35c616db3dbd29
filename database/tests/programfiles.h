// What the Basic programs of the tests that ovrun runs share to talk with their test:
// members of an application that keep a report, write a file (Save) and wait for one the
// test writes (WaitFor, a minute at most), through kernel32 declared in Basic.
#pragma once

#include <string>

namespace programfiles {

inline const std::string& Members() {
  static const std::string text =
      "  Declare Function CreateFileA Lib \"kernel32\" (ByVal fileName As String, ByVal access As Long, ByVal "
      "share As Long, ByVal security As Long, ByVal disposition As Long, ByVal attributes As Long, ByVal "
      "template As Long) As Long\n"
      "  Declare Function WriteFile Lib \"kernel32\" (ByVal handle As Long, ByVal text As String, ByVal length "
      "As Long, written As Long, ByVal overlapped As Long) As Long\n"
      "  Declare Function CloseHandle Lib \"kernel32\" (ByVal handle As Long) As Long\n"
      "  Declare Function GetFileAttributesA Lib \"kernel32\" (ByVal fileName As String) As Long\n"
      "  Declare Sub Sleep Lib \"kernel32\" (ByVal milliseconds As Long)\n"
      "  Dim Report As String\n\n"
      "  Sub Save(ByVal fileName As String, ByVal text As String)\n"
      "    Dim handle As Long\n    Dim written As Long\n"
      "    handle = CreateFileA(fileName, &H40000000, 0, 0, 2, &H80, 0)\n"
      "    WriteFile handle, text, Len(text), written, 0\n    CloseHandle handle\n  End Sub\n\n"
      "  Sub WaitFor(ByVal fileName As String)\n"
      "    Dim waited As Long\n"
      "    Do While GetFileAttributesA(fileName) = -1 And waited < 6000\n"
      "      Sleep 10\n      waited = waited + 1\n    Loop\n  End Sub\n\n";
  return text;
}

}  // namespace programfiles

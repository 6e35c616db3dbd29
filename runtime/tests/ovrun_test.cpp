// ovrun.exe as a program: started with CreateProcess, its boxes answered from here.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "launchertest.h"
#include "olecls/oclstorage.h"
#include "olecls/oclstream.h"
#include "runtime/cmdline.h"
#include "testkit/formdriver.h"
#include "testkit/inputfeed.h"
#include "testkit/testkit.h"

using namespace launchertest;

namespace {

std::string Ovrun() { return "\"" + ProgramFolder() + "\\ovrun.exe\""; }

const DWORD kMinusOne = DWORD(-1);

// The "Error" box of a Basic error on the second line of "Startup": where, then what.
std::string StartupErrorText(const std::string& message) {
  return "For the object 'Main' in Startup at line #2:  " + message;
}

TEST(Ovrun, ACommandLineThatDoesNotFitShowsTheUsageBox) {
  testkit::TestDataDir dir("ovrun_usage");
  const char* lines[] = {
      "", "a.obo", "a.obo -app", "-app Main x", "a.obo b.obo -app", "a.obo - Main x", "a.obo / Main x"};
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    testkit::ProcessBoxes boxes;
    testkit::ProcessOutcome out = boxes.Run(Ovrun() + " " + line, 60000, dir.Path().c_str());
    ASSERT_TRUE(out.started);
    ASSERT_TRUE(out.finished);
    EXPECT_EQ(kMinusOne, out.exitCode);
    ASSERT_EQ(1u, out.boxes.size());
    EXPECT_EQ("RORAZA", out.boxes[0].caption);
    EXPECT_EQ(0u, out.boxes[0].text.find("Usage: runvyt MODULE... -app APP [-splash SFILE] [ARGS...]"))
        << out.boxes[0].text;
    EXPECT_NE(std::string::npos,
              out.boxes[0].text.find("ARGS... = command-line arguments for Orvanel application"));
  }
}

// The kit's runner tells a program that never started from one that ran: a missing
// program is not tried again and its error is kept.
TEST(Ovrun, AStartThatFailsIsReportedWithItsError) {
  testkit::ProcessBoxes boxes;
  testkit::ProcessOutcome out = boxes.Run("\"" + ProgramFolder() + "\\no-such-ovrun.exe\"", 60000);
  EXPECT_FALSE(out.started);
  EXPECT_FALSE(out.finished);
  EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), out.startError);
}

const char kDeclareFile[] =
    "Declare Function CreateFileA Lib \"kernel32\" (ByVal fileName As String, ByVal access As Long, "
    "ByVal share As Long, ByVal security As Long, ByVal disposition As Long, ByVal attributes As Long, "
    "ByVal template As Long) As Long";
const char kDeclareWrite[] =
    "Declare Function WriteFile Lib \"kernel32\" (ByVal handle As Long, ByVal text As String, "
    "ByVal length As Long, written As Long, ByVal overlapped As Long) As Long";
const char kDeclareClose[] = "Declare Function CloseHandle Lib \"kernel32\" (ByVal handle As Long) As Long";
const char kDeclareDivide[] =
    "Declare Function DivideBy Lib \"ovrun_testnative\" (ByVal a As Long, ByVal b As Long) As Long";

// "Startup" writes its argument count and a computed value to out.txt and sets ExitCode.
const char kStartup[] =
    "Sub Startup()\n"
    " Dim h As Long\n"
    " Dim n As Long\n"
    " Dim i As Integer\n"
    " Dim total As Long\n"
    " Dim text As String\n"
    " For i = 1 To 10\n"
    "  total = total + i * i\n"
    " Next i\n"
    " text = \"args=\" & ArgCount & \" total=\" & total\n"
    " h = CreateFileA(\"out.txt\", &H40000000, 0, 0, 2, &H80, 0)\n"
    " WriteFile h, text, Len(text), n, 0\n"
    " CloseHandle h\n"
    " ExitCode = 21\n"
    "End Sub\n";

TEST(Ovrun, StartupRunsAndTheRunEndsWithTheApplicationsExitCode) {
  testkit::TestDataDir dir("ovrun_startup_proc");
  WriteAppModule(dir.File("lib.obo"), "lib", "Helper", {});
  WriteAppModule(dir.File("main.obo"), "main", "Main",
                 {kDeclareFile, kDeclareWrite, kDeclareClose, kStartup});
  struct Case {
    const char* line;
    const char* written;
  } cases[] = {
      {"lib.obo main.obo -app Main", "args=1 total=385"},
      {"lib.obo main.obo /APP Main -splash missing.bmp x y", "args=3 total=385"},
      {"main.obo -app Main -splash", "args=2 total=385"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    DeleteFileA(dir.File("out.txt").c_str());
    testkit::ProcessBoxes boxes;
    testkit::ProcessOutcome out = boxes.Run(Ovrun() + " " + c.line, 60000, dir.Path().c_str());
    ASSERT_TRUE(out.finished);
    EXPECT_EQ(21u, out.exitCode);
    EXPECT_TRUE(out.boxes.empty()) << out.boxes[0].caption << ": " << out.boxes[0].text;
    EXPECT_EQ(c.written, ReadWholeFile(dir.File("out.txt")));
  }
}

TEST(Ovrun, BadInputEndsWithABoxAndMinusOne) {
  testkit::TestDataDir dir("ovrun_bad_proc");
  WriteAppModule(dir.File("main.obo"), "main", "Main", {});
  std::ofstream(dir.File("junk.obo"), std::ios::binary) << "\xD0\xCF\x11\xE0 damaged";
  struct Case {
    const char* line;
    std::string text;
  } cases[] = {
      {"main.obo -app Nope", "Error: could not find application object: Nope"},
      {"missing.obo -app Main", "could not be opened. The file was not found."},
      {"junk.obo -app Main",
       "could not be opened. It is not a module file: neither a compound file nor a text object file."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    testkit::ProcessBoxes boxes;
    testkit::ProcessOutcome out = boxes.Run(Ovrun() + " " + c.line, 60000, dir.Path().c_str());
    ASSERT_TRUE(out.finished);
    EXPECT_EQ(kMinusOne, out.exitCode);
    // The launcher's box alone: a file that is no module is refused before any reader
    // could ask about it.
    ASSERT_EQ(1u, out.boxes.size());
    EXPECT_EQ("Error", out.boxes[0].caption);
    EXPECT_NE(std::string::npos, out.boxes[0].text.find(c.text)) << out.boxes[0].text;
  }
}

// A memory fault in native code called from "Startup", after a module variable changed:
// the memory-fault box alone, the run ends with -1, and nothing is saved (the
// module file stays byte for byte as it was).
TEST(Ovrun, AHardwareFaultInStartupSavesNothingAndEndsWithMinusOne) {
  testkit::TestDataDir dir("ovrun_startfault_proc");
  std::string path = dir.File("main.obo");
  WriteAppModule(path, "main", "Main",
                 {"Declare Sub RtlMoveMemory Lib \"kernel32\" (ByVal dest As Long, ByVal src As Long, "
                  "ByVal length As Long)",
                  "Dim Counter As Integer",
                  "Sub Startup()\n Counter = Counter + 1\n RtlMoveMemory 0, 0, 100\n ExitCode = 5\nEnd Sub\n"});
  const std::string before = ReadWholeFile(path);
  ASSERT_FALSE(before.empty());
  testkit::ProcessBoxes boxes;
  testkit::ProcessOutcome out = boxes.Run(Ovrun() + " main.obo -app Main", 60000, dir.Path().c_str());
  ASSERT_TRUE(out.finished);
  EXPECT_EQ(kMinusOne, out.exitCode);
  ASSERT_EQ(1u, out.boxes.size());
  EXPECT_EQ("Error", out.boxes[0].caption);
  EXPECT_EQ(0u, out.boxes[0].text.find("A program error has occurred: the program accessed memory it does not own"))
      << out.boxes[0].text;
  EXPECT_TRUE(before == ReadWholeFile(path)) << "the module file changed";
}

// A String never assigned given by value to a method that loops past the break poll, twice
// in one expression of another method (the second call runs on the caller's text until the
// poll gives it a frame): "Startup" goes on to set the exit code, and no box comes.
TEST(Ovrun, AStringNeverAssignedGivenByValueAcrossThePollRunsToTheEnd) {
  testkit::TestDataDir dir("ovrun_lenttext_proc");
  std::ofstream(dir.File("main.obo"), std::ios::binary)
      << "Type Main From Application\n"
         "  Function Slow(ByVal s As String) As Long\n    Dim k As Long\n    For k = 1 To 100\n    Next k\n"
         "    Slow = Len(s)\n  End Function\n"
         "  Function Measure() As Long\n    Dim w As String\n    Measure = Slow(w) + Slow(w)\n  End Function\n"
         "  Sub Startup()\n    ExitCode = Measure() + 7\n  End Sub\nEnd Type\n";
  testkit::ProcessBoxes boxes;
  testkit::ProcessOutcome out = boxes.Run(Ovrun() + " main.obo -app Main", 60000, dir.Path().c_str());
  ASSERT_TRUE(out.finished);
  EXPECT_EQ(7u, out.exitCode);
  EXPECT_TRUE(out.boxes.empty()) << out.boxes[0].caption << ": " << out.boxes[0].text;
}

// A text object file the reader stops in: the reader's box, answered as the user would,
// then the launcher's own message naming the file, the line and the error; a class of a
// library that the file does not publish names the missing line.
TEST(Ovrun, LoadErrorsNameTheFileTheLineAndTheMissingPublication) {
  testkit::TestDataDir dir("ovrun_loaderrors");
  const char kSyntax[] =
      "Type Main From Application\n  Sub Startup()\n    ExitCode = = 3\n  End Sub\nEnd Type\n";
  const char kBrokenFirst[] =
      "Type Helper\n  Sub Go()\n    x = = 1\n  End Sub\nEnd Type\n\n"
      "Type Main From Application\n  Sub Startup()\n    ExitCode = 3\n  End Sub\nEnd Type\n";
  const char kNoOviui2[] =
      "Begin Code\n  ModuleManager.PublishObjectDLL(\"oviui1\")\nEnd Code\n"
      "Type Form1 From Form\n  Type Label1 From Label\n  End Type\nEnd Type\n";
  const char kNoOviui1[] = "Type Form1 From Form\nEnd Type\n";
  struct Case {
    const char* file;
    const char* text;
    int answer;               // to the reader's box
    const char* readerBox;    // its text
    const char* launcherBox;  // the launcher's "Error" box
  } cases[] = {
      {"syntax.obo", kSyntax, IDNO, "Parsing error in file: syntax.obo at line: 3\n\n@\n\nOk to continue?",
       "The text object file \"syntax.obo\" could not be read: the error at line 3 stopped it.\n\n@"},
      {"partial.obo", kBrokenFirst, IDYES,
       "Parsing error in file: partial.obo at line: 3\n\n@\n\nOk to continue?",
       "Error: could not find application object: Main\n\n"
       "Only part of the text object file \"partial.obo\" was read: reading stopped at line 3, where this "
       "error "
       "was found:\n\n@\n\nWhat the file defines after that line was not loaded."},
      {"nooviui2.obo", kNoOviui2, IDNO,
       "Parsing error in file: nooviui2.obo at line: 5\n\n@\n\n'Label' is published by the library "
       "\"oviui2\", "
       "which this file does not publish. Add the line\n    ModuleManager.PublishObjectDLL(\"oviui2\")\n"
       "to a Code block before the first use of 'Label'.\n\nOk to continue?",
       "The text object file \"nooviui2.obo\" could not be read: the error at line 5 stopped it.\n\n@\n\n"
       "'Label' is published by the library \"oviui2\", which this file does not publish. Add the line\n"
       "    ModuleManager.PublishObjectDLL(\"oviui2\")\nto a Code block before the first use of 'Label'."},
      {"nooviui1.obo", kNoOviui1, IDNO,
       "Parsing error in file: nooviui1.obo at line: 1\n\n@\n\n'Form' is published by the library "
       "\"oviui1\", "
       "which this file does not publish. Add the line\n    ModuleManager.PublishObjectDLL(\"oviui1\")\n"
       "to a Code block before the first use of 'Form'.\n\nOk to continue?",
       "The text object file \"nooviui1.obo\" could not be read: the error at line 1 stopped it.\n\n@\n\n"
       "'Form' is published by the library \"oviui1\", which this file does not publish. Add the line\n"
       "    ModuleManager.PublishObjectDLL(\"oviui1\")\nto a Code block before the first use of 'Form'."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::ofstream(dir.File(c.file), std::ios::binary) << c.text;
    testkit::ProcessBoxes boxes;
    boxes.Answer("Error while parsing", c.answer);
    testkit::ProcessOutcome out = boxes.Run(Ovrun() + " " + c.file + " -app Main", 60000, dir.Path().c_str());
    ASSERT_TRUE(out.finished);
    EXPECT_EQ(kMinusOne, out.exitCode);
    ASSERT_EQ(2u, out.boxes.size());
    EXPECT_EQ("Error while parsing", out.boxes[0].caption);
    // "@" stands for the parser's own description of the error, the same in both boxes.
    const std::string& reader = out.boxes[0].text;
    std::string pattern = c.readerBox;
    size_t at = pattern.find('@');
    ASSERT_EQ(pattern.substr(0, at), reader.substr(0, at)) << reader;
    size_t tail = pattern.size() - at - 1;
    ASSERT_GE(reader.size(), at + tail) << reader;
    EXPECT_EQ(pattern.substr(at + 1), reader.substr(reader.size() - tail)) << reader;
    std::string error = reader.substr(at, reader.size() - tail - at);
    EXPECT_FALSE(error.empty());
    std::string launcher = c.launcherBox;
    launcher.replace(launcher.find('@'), 1, error);
    EXPECT_EQ("Error", out.boxes[1].caption);
    EXPECT_EQ(launcher, out.boxes[1].text);
  }
}

// Every box a run showed, caption and text, for a failure's message.
std::string BoxTexts(const testkit::ProcessOutcome& out) {
  std::string all;
  for (const testkit::AnsweredBox& b : out.boxes) all += "[" + b.caption + "] " + b.text + "\n";
  return all;
}

// "oviui2" builds on "oviui1": a file that publishes it without "oviui1" first is told
// the line it lacks, where the library fails and where a class of it is missing after
// the user went on; one that publishes neither is told both lines; a line that is only
// in a comment or a literal is not there.
TEST(Ovrun, AFilePublishingALibraryWithoutTheOneItBuildsOnIsToldTheLineItLacks) {
  testkit::TestDataDir dir("ovrun_publishorder");
  const std::string oviui2 = "Begin Code\n  ModuleManager.PublishObjectDLL(\"oviui2\")\nEnd Code\n";
  const std::string label = "Type Label1 From Label\nEnd Type\n";
  const std::string lacksOviui1 =
      "The library \"oviui2\" builds on the library \"oviui1\", which this file does not publish. Add the "
      "line\n    ModuleManager.PublishObjectDLL(\"oviui1\")\nto a Code block before the line that publishes "
      "\"oviui2\".";
  const std::string labelLacksOviui1 =
      "'Label' is published by the library \"oviui2\", which builds on the library \"oviui1\": "
      "this file does not publish \"oviui1\". Add the line\n    ModuleManager.PublishObjectDLL(\"oviui1\")\n"
      "to a Code block before the line that publishes \"oviui2\".";
  const std::string labelLacksBoth =
      "'Label' is published by the library \"oviui2\", which builds on the library \"oviui1\"; this file "
      "publishes neither. Add the lines\n    ModuleManager.PublishObjectDLL(\"oviui1\")\n"
      "    ModuleManager.PublishObjectDLL(\"oviui2\")\nto a Code block before the first use of 'Label'.";
  struct Case {
    const char* file;
    std::string text;
    int answer;                                              // to the reader's first box
    std::vector<std::pair<const char*, std::string>> boxes;  // caption, and a part of the text
  } cases[] = {
      {"stopped.obo",
       oviui2 + label,
       IDNO,
       {{"Error during code section execution", lacksOviui1},
        {"Error", "could not be read: the error at line 2 stopped it."},
        {"Error", lacksOviui1}}},
      {"wenton.obo",
       oviui2 + label,
       IDYES,
       {{"Error during code section execution", lacksOviui1},
        {"Error while parsing", labelLacksOviui1},
        {"Error", "Only part of the text object file \"wenton.obo\" was read"},
        {"Error", labelLacksOviui1}}},
      {"neither.obo", label, IDNO, {{"Error while parsing", labelLacksBoth}, {"Error", labelLacksBoth}}},
      // A line commented out (by a quote, at a line's end, by Rem) or written in a literal
      // publishes nothing.
      {"commented.obo",
       "' ModuleManager.PublishObjectDLL(\"oviui1\")\n"
       "Begin Code\n"
       "  Rem ModuleManager.PublishObjectDLL(\"oviui1\")\n"
       "  ModuleManager.PublishObjectDLL(\"oviui2\") ' after ModuleManager.PublishObjectDLL(\"oviui1\")\n"
       "End Code\n"
       "Type Notes\n  Dim Said As String\nEnd Type\n"
       "Begin Code\n  Notes.Said = \"ModuleManager.PublishObjectDLL(\"\"oviui1\"\")\"\nEnd Code\n" +
           label,
       IDNO,
       {{"Error during code section execution", lacksOviui1}, {"Error", lacksOviui1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::ofstream(dir.File(c.file), std::ios::binary) << c.text;
    testkit::ProcessBoxes boxes;
    boxes.Answer("Error during code section execution", c.answer);
    boxes.Answer("Error while parsing", c.answer);
    testkit::ProcessOutcome out = boxes.Run(Ovrun() + " " + c.file + " -app Main", 60000, dir.Path().c_str());
    ASSERT_TRUE(out.finished);
    EXPECT_EQ(kMinusOne, out.exitCode);
    size_t shown = 0;
    for (const auto& want : c.boxes) {
      // Parts of one box follow each other in the list under the same caption.
      while (shown < out.boxes.size() && out.boxes[shown].caption != want.first) ++shown;
      ASSERT_LT(shown, out.boxes.size()) << want.first << " with " << want.second << "\n" << BoxTexts(out);
      EXPECT_NE(std::string::npos, out.boxes[shown].text.find(want.second)) << BoxTexts(out);
    }
    // The hint asks only for the line the file lacks.
    if (c.text.find("oviui2") != std::string::npos) {
      for (const testkit::AnsweredBox& b : out.boxes) {
        EXPECT_EQ(std::string::npos,
                  b.text.find("Add the line\n    ModuleManager.PublishObjectDLL(\"oviui2\")"))
            << BoxTexts(out);
      }
    }
  }
}

// A text module damaged on its first line that is not blank (a stray "End Code", a
// statement) is text all the same: the reader's box names that line, as it names the
// second and the last, and the launcher's box the file and the line. So does a text
// with one stray control byte or byte-order mark outside its literals and comments: the
// reader's box names the byte too. A file that is not text (a NUL, many control bytes, UTF-16, a cut
// compound file) is still no module: the launcher's box alone says so.
TEST(ModuleFiles, ATextFileDamagedOnLineOneGivesItsLine) {
  testkit::TestDataDir dir("ovrun_damagedline");
  const std::string app =
      "Type Main From Application\n  Sub Startup()\n    ExitCode = 3\n  End Sub\nEnd Type\n";
  struct Case {
    const char* file;
    std::string text;
    int line;                    // named by both boxes
    const char* said = nullptr;  // and what the reader's box says of it
  } damaged[] = {
      {"strayend.obo", "End Code\n" + app, 1},
      {"statement.obo", "ExitCode = 3\n" + app, 1},
      {"blankfirst.obo", "\n  \n\tEnd Code\n" + app, 3},
      {"second.obo", "' the application\nEnd Code\n" + app, 2},
      {"last.obo", app + "End Code\n", 6},
      {"straytype.obo", "Type\x01Main From Application\n" + app.substr(27), 1,
       "invalid character (0x01) in column 5"},
      {"straystatement.obo",
       "Type Main From Application\n  Sub Startup()\n    ExitCode = \x1B"
       "3\n" +
           app.substr(60),
       3, "invalid character (0x1B) in column 16"},
      {"straydelete.obo", app.substr(0, 26) + "\x7F" + app.substr(26), 1,
       "invalid character (0x7F) in column 27"},
      // A UTF-8 byte-order mark where two files were joined, and pasted into a line (the
      // one at the very start is skipped).
      {"joinedmark.obo", "\xEF\xBB\xBF" + app + "\xEF\xBB\xBFType Other\nEnd Type\n", 6,
       "invalid character (byte-order mark EF BB BF) in column 1"},
      {"pastedmark.obo", app.substr(0, 58) + "\xEF\xBB\xBF" + app.substr(58), 3,
       "invalid character (byte-order mark EF BB BF) in column 16"},
  };
  for (const Case& c : damaged) {
    SCOPED_TRACE(c.file);
    std::ofstream(dir.File(c.file), std::ios::binary) << c.text;
    testkit::ProcessBoxes boxes;
    boxes.Answer("Error while parsing", IDNO);
    testkit::ProcessOutcome out = boxes.Run(Ovrun() + " " + c.file + " -app Main", 60000, dir.Path().c_str());
    ASSERT_TRUE(out.finished);
    EXPECT_EQ(kMinusOne, out.exitCode);
    ASSERT_EQ(2u, out.boxes.size()) << BoxTexts(out);
    const std::string line = std::to_string(c.line);
    EXPECT_EQ("Error while parsing", out.boxes[0].caption);
    EXPECT_EQ(0u, out.boxes[0].text.find("Parsing error in file: " + std::string(c.file) + " at line: " + line +
                                         "\n\n"))
        << out.boxes[0].text;
    if (c.said) {
      EXPECT_NE(std::string::npos, out.boxes[0].text.find(c.said)) << out.boxes[0].text;
    }
    EXPECT_EQ("Error", out.boxes[1].caption);
    EXPECT_EQ(0u, out.boxes[1].text.find("The text object file \"" + std::string(c.file) +
                                         "\" could not be read: the error at line " + line + " stopped it."))
        << out.boxes[1].text;
  }

  std::string utf16 = "\xFF\xFE";
  for (char ch : app) utf16 += std::string(1, ch) + '\0';
  const Case foreign[] = {
      {"binary.obo", app + std::string("\0\0\x01\x02", 4), 0},
      {"controls.obo", app + std::string(200, '\x02'), 0},
      {"utf16.obo", utf16, 0},
      {"archive.obo", std::string("PK\x03\x04\x14\0\0\0\x08\0", 10) + "main.obo", 0},
      {"picture.obo", std::string("BM\x46\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0", 18), 0},
      {"signature.obo", "\xD0\xCF\x11\xE0" + app, 0},
  };
  for (const Case& c : foreign) {
    SCOPED_TRACE(c.file);
    std::ofstream(dir.File(c.file), std::ios::binary) << c.text;
    testkit::ProcessBoxes boxes;
    testkit::ProcessOutcome out = boxes.Run(Ovrun() + " " + c.file + " -app Main", 60000, dir.Path().c_str());
    ASSERT_TRUE(out.finished);
    EXPECT_EQ(kMinusOne, out.exitCode);
    ASSERT_EQ(1u, out.boxes.size()) << BoxTexts(out);
    EXPECT_EQ("Error", out.boxes[0].caption);
    EXPECT_NE(std::string::npos,
              out.boxes[0].text.find("could not be opened. It is not a module file: neither a compound file "
                                     "nor a text object file."))
        << out.boxes[0].text;
  }
}

// Every control byte but the line feed (which ends a line), as a file written by another
// program may hold them.
std::string ControlBytes() {
  std::string bytes;
  for (char c = 1; c < 32; ++c)
    if (c != '\n') bytes += c;
  return bytes;
}

// Control bytes are text inside a literal and a comment (a quote comment, one at a
// declaration's end and a Rem), however many: the module reads and runs, and a save
// writes them back so that they read again the same; a property's text holding them and
// a caret escape is written as Basic that gives it back.
TEST(ModuleFiles, ControlBytesInLiteralsAndCommentsAreTextAndSurviveASave) {
  testkit::TestDataDir dir("ovrun_controlbytes");
  const std::string bytes = ControlBytes();
  const std::string literalLine = "    s = \"" + bytes + "\"  ' " + bytes + "\n";
  const std::string main =
      "Type Main From Application\n"
      "  Dim Kept As String  ' @\n"
      "  Function Want() As String\n"
      "    Dim i As Integer\n"
      "    For i = 1 To 31\n"
      "      If i <> 10 Then Want = Want & Chr(i)\n"
      "    Next i\n"
      "  End Function\n"
      "  Function Check() As Long\n"
      "    Dim s As String\n"
      "    s = \"@\"  ' @\n"
      "    Rem @\n"
      "    If s = Want() Then Check = 1\n"
      "    If Kept = Want() & \"^^A\" & Chr(34) Then Check = Check + 2\n"
      "  End Function\n"
      "  Sub Startup()\n"
      "    ExitCode = Check()\n"
      "  End Sub\n"
      "End Type\n"
      "Type Save From Application\n"
      "  Sub Startup()\n"
      "    Main.Kept = Main.Want() & \"^^A\" & Chr(34)\n"
      "    ExitCode = Main.Check()\n"
      "    If ModuleManager.SaveModule(Main) Then ExitCode = ExitCode + 4\n"
      "  End Sub\n"
      "End Type\n";
  std::string text = "' @\n" + main;  // each @ stands for the bytes
  for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + bytes.size()))
    text.replace(at, 1, bytes);
  const std::string path = dir.File("bytes.obo");
  std::ofstream(path, std::ios::binary) << text;
  testkit::ProcessBoxes save;
  testkit::ProcessOutcome out = save.Run(Ovrun() + " bytes.obo -app Save", 60000, dir.Path().c_str());
  ASSERT_TRUE(out.finished);
  EXPECT_TRUE(out.boxes.empty()) << BoxTexts(out);
  EXPECT_EQ(7u, out.exitCode);  // the literal, the text set and the save

  const std::string written = ReadWholeFile(path);
  EXPECT_NE(std::string::npos, written.find(literalLine)) << written;
  EXPECT_EQ(0u, written.find("' " + bytes + "\n")) << written;
  EXPECT_NE(std::string::npos, written.find("Dim Kept As String  ' " + bytes + "\n")) << written;
  EXPECT_NE(std::string::npos, written.find("Rem " + bytes + "\n")) << written;
  EXPECT_NE(std::string::npos, written.find(".Kept = Chr$(1) & Chr$(2) & ")) << written;
  testkit::ProcessBoxes again;
  out = again.Run(Ovrun() + " bytes.obo -app Main", 60000, dir.Path().c_str());
  ASSERT_TRUE(out.finished);
  EXPECT_TRUE(out.boxes.empty()) << BoxTexts(out);
  EXPECT_EQ(3u, out.exitCode);  // the literal and the text read back
}

// A control byte outside literals and comments, alone in a short module (under 64 bytes)
// and in a longer one: the reader's box names its line and column, each of the 31 bytes
// loaded from Basic in one run. Tab, vertical tab, form feed and carriage return are
// blanks there, and the old end-of-file mark (Ctrl+Z) ends a text when only blanks
// follow it.
TEST(ModuleFiles, AStrayControlByteIsNamedWithItsLineAndColumn) {
  testkit::TestDataDir dir("ovrun_straybytes");
  struct Case {
    std::string file;
    std::string text;
    std::string said;  // in the reader's box; "": the module loads
  };
  std::vector<Case> cases;
  for (int b = 1; b < 32; ++b) {
    if (b == '\n') continue;
    const std::string n = std::to_string(b);
    const bool blank = b == '\t' || b == '\v' || b == '\f' || b == '\r';
    char said[64];
    std::snprintf(said, sizeof said, "at line: 3\n\ninvalid character (0x%02X) in column 7", b);
    // "Type B<n>\nDim X As Long\nDim Y <b>As Long\nEnd Type\n": 47 or 48 bytes.
    cases.push_back(
        {"b" + n + ".obo",
         "Type B" + n + "\nDim X As Long\nDim Y " + std::string(1, char(b)) + "As Long\nEnd Type\n",
         blank ? "" : said});
  }
  const std::string longer = "' A text of more than 64 bytes: the same rule.\nType Long1\n  Dim X As Long\n";
  cases.push_back({"long.obo", longer + "  Dim Y\x1B As Long\nEnd Type\n",
                   "at line: 4\n\ninvalid character (0x1B) in column 8"});
  cases.push_back({"eof.obo", "Type Eof1\nEnd Type\n\x1A", ""});
  cases.push_back({"eofs.obo", "Type Eof2\nEnd Type\r\n\x1A\x1A \r\n", ""});
  cases.push_back(
      {"eofmid.obo", "Type Eof3\n\x1A\nEnd Type\n", "at line: 2\n\ninvalid character (0x1A) in column 1"});
  std::string loads;
  for (const Case& c : cases) {
    std::ofstream(dir.File(c.file), std::ios::binary) << c.text;
    loads += "    Try\n      m = ModuleManager.LoadModule(\"" + c.file + "\")\n      Loaded = Loaded & \"" +
             c.file + " \"\n    Catch\n    End Try\n";
  }
  std::ofstream(dir.File("main.obo"), std::ios::binary)
      << "Type Main From Application\n  Dim Loaded As String\n  Sub Startup()\n    Dim m As Long\n"
      << loads << "    If Loaded = \"b9.obo b11.obo b12.obo b13.obo eof.obo eofs.obo \" Then ExitCode = 9\n"
      << "  End Sub\nEnd Type\n";
  testkit::ProcessBoxes boxes;
  for (const Case& c : cases)
    if (!c.said.empty()) boxes.Answer("Error while parsing", IDNO);
  testkit::ProcessOutcome out = boxes.Run(Ovrun() + " main.obo -app Main", 120000, dir.Path().c_str());
  ASSERT_TRUE(out.finished);
  EXPECT_EQ(9u, out.exitCode) << BoxTexts(out);
  size_t box = 0;
  for (const Case& c : cases) {
    if (c.said.empty()) continue;
    SCOPED_TRACE(c.file);
    ASSERT_LT(box, out.boxes.size()) << BoxTexts(out);
    EXPECT_EQ("Error while parsing", out.boxes[box].caption);
    EXPECT_NE(std::string::npos, out.boxes[box].text.find(c.file + " " + c.said)) << out.boxes[box].text;
    ++box;
  }
  EXPECT_EQ(box, out.boxes.size()) << BoxTexts(out);
}

// A module that starts with a UTF-8 byte-order mark (as many editors write one), its lines
// ending in CR LF: the mark is skipped, the module runs, and a save writes a text that
// reads again. A file of the mark alone, or of the mark and a line end, is empty. (A mark
// anywhere else is damage: ATextFileDamagedOnLineOneGivesItsLine.)
TEST(ModuleFiles, AByteOrderMarkAtTheStartIsSkipped) {
  testkit::TestDataDir dir("ovrun_byteordermark");
  const std::string mark = "\xEF\xBB\xBF";
  const std::string app =
      "' Written by an editor that marks its files.\r\n"
      "Type Main From Application\r\n"
      "  Sub Startup()\r\n"
      "    ExitCode = 12\r\n"
      "  End Sub\r\n"
      "End Type\r\n"
      "Type Save From Application\r\n"
      "  Sub Startup()\r\n"
      "    If ModuleManager.SaveModule(Main) Then ExitCode = 13\r\n"
      "  End Sub\r\n"
      "End Type\r\n";
  const std::string path = dir.File("marked.obo");
  std::ofstream(path, std::ios::binary) << mark + app;
  for (const char* run : {"Main", "Save", "Main"}) {
    SCOPED_TRACE(run);
    testkit::ProcessBoxes boxes;
    testkit::ProcessOutcome out = boxes.Run(Ovrun() + " marked.obo -app " + run, 60000, dir.Path().c_str());
    ASSERT_TRUE(out.finished);
    EXPECT_TRUE(out.boxes.empty()) << BoxTexts(out);
    EXPECT_EQ(std::string(run) == "Save" ? 13u : 12u, out.exitCode);
  }
  EXPECT_EQ(0u, ReadWholeFile(path).find("' Written by an editor that marks its files."))
      << ReadWholeFile(path);

  for (const std::string& empty : {mark, mark + "\r\n"}) {
    SCOPED_TRACE(empty.size());
    std::ofstream(dir.File("empty.obo"), std::ios::binary) << empty;
    testkit::ProcessBoxes boxes;
    testkit::ProcessOutcome out = boxes.Run(Ovrun() + " empty.obo -app Main", 60000, dir.Path().c_str());
    ASSERT_TRUE(out.finished);
    EXPECT_EQ(kMinusOne, out.exitCode);
    ASSERT_EQ(1u, out.boxes.size()) << BoxTexts(out);
    EXPECT_EQ("Error", out.boxes[0].caption);
    EXPECT_NE(std::string::npos,
              out.boxes[0].text.find("could not be opened. The file is empty, so it is not a module file."))
        << out.boxes[0].text;
  }
}

TEST(Ovrun, ADivisionByZeroInNativeCodeIsAnFPExceptionBasicCanCatch) {
  testkit::TestDataDir dir("ovrun_fpe_proc");
  // The test library lies beside ovrun.exe; the store searches the program's folder.
  WriteAppModule(
      dir.File("caught.obo"), "caught", "Main",
      {kDeclareDivide,
       "Sub Startup()\n Try\n  ExitCode = DivideBy(7, 0)\n Catch\n  ExitCode = 66\n End Try\nEnd Sub\n"});
  WriteAppModule(dir.File("uncaught.obo"), "uncaught", "Main",
                 {kDeclareDivide, "Sub Startup()\n ExitCode = DivideBy(7, 0)\nEnd Sub\n"});
  testkit::ProcessBoxes caught;
  testkit::ProcessOutcome out = caught.Run(Ovrun() + " caught.obo -app Main", 60000, dir.Path().c_str());
  ASSERT_TRUE(out.finished);
  EXPECT_EQ(66u, out.exitCode);
  EXPECT_TRUE(out.boxes.empty());

  testkit::ProcessBoxes uncaught;
  out = uncaught.Run(Ovrun() + " uncaught.obo -app Main", 60000, dir.Path().c_str());
  ASSERT_TRUE(out.finished);
  EXPECT_EQ(kMinusOne, out.exitCode);
  ASSERT_EQ(1u, out.boxes.size());
  EXPECT_EQ("Error", out.boxes[0].caption);
  // "Integer division by zero." (32706); the emulated 32-bit lane's processor reports
  // the same fault as an invalid operation (32705).
  const std::string& text = out.boxes[0].text;
  EXPECT_TRUE(text == StartupErrorText("Integer division by zero.") ||
              text == StartupErrorText("Invalid floating-point operation."))
      << text;
}

// raise(SIGFPE) in native code: an FPException Basic catches (each raise its own, and
// nothing after the raise runs); uncaught in "Startup", its box and -1.
TEST(Ovrun, ARaisedFloatingPointSignalIsAnFPExceptionBasicCanCatch) {
  testkit::TestDataDir dir("ovrun_sigfpe_proc");
  const char* declares[] = {"Declare Function RaiseFpe Lib \"ovrun_testnative\" () As Long",
                            "Declare Function CallCount Lib \"ovrun_testnative\" () As Long"};
  WriteAppModule(dir.File("caught.obo"), "caught", "Main",
                 {declares[0], declares[1],
                  "Sub Startup()\n Dim n As Long, r As Long\n Try\n  r = RaiseFpe()\n Catch\n  n = n + 1\n"
                  " End Try\n Try\n  r = RaiseFpe()\n Catch\n  n = n + 1\n End Try\n"
                  " ExitCode = 60 + n + 10 * CallCount() + 20 * r\nEnd Sub\n"});
  WriteAppModule(dir.File("uncaught.obo"), "uncaught", "Main",
                 {declares[0], declares[1], "Sub Startup()\n ExitCode = RaiseFpe()\nEnd Sub\n"});
  testkit::ProcessBoxes caught;
  testkit::ProcessOutcome out = caught.Run(Ovrun() + " caught.obo -app Main", 60000, dir.Path().c_str());
  ASSERT_TRUE(out.finished);
  EXPECT_EQ(62u, out.exitCode);
  EXPECT_TRUE(out.boxes.empty()) << out.boxes[0].caption << ": " << out.boxes[0].text;

  testkit::ProcessBoxes uncaught;
  out = uncaught.Run(Ovrun() + " uncaught.obo -app Main", 60000, dir.Path().c_str());
  ASSERT_TRUE(out.finished);
  EXPECT_EQ(kMinusOne, out.exitCode);
  ASSERT_EQ(1u, out.boxes.size());
  EXPECT_EQ("Error", out.boxes[0].caption);
  EXPECT_EQ(StartupErrorText("Floating-point exception raised by the program."), out.boxes[0].text);
}

// Once the application has shut down, the launcher ends its process at once: the
// libraries get no detach notification, yet what the run wrote is complete (a C stream
// left open included) and the exit code is the application's, for every way out.
TEST(Ovrun, TheProcessEndsAtOnceWithItsWorkFlushedAndItsExitCode) {
  testkit::TestDataDir dir("ovrun_end_proc");
  const char* declares[] = {
      "Declare Function OpenStream Lib \"ovrun_testnative\" (ByVal path As String) As Long",
      "Declare Sub WriteStream Lib \"ovrun_testnative\" (ByVal text As String)",
      "Declare Sub NoteProcessDetach Lib \"ovrun_testnative\" (ByVal path As String)", kDeclareDivide};
  std::string expected;
  for (int i = 1; i <= 200; ++i) expected += "line " + std::to_string(i) + "\n";
  struct Case {
    const char* ending;  // the end of "Startup"
    DWORD code;
    size_t boxes;
  } cases[] = {
      {" ExitCode = 42\n", 42, 0},
      {" ExitCode = 0\n", 0, 0},
      {" ExitCode = DivideBy(7, 0)\n", kMinusOne, 1},  // an error box, then -1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ending);
    std::vector<std::string> members(std::begin(declares), std::end(declares));
    members.push_back(std::string("Sub Startup()\n Dim i As Integer\n NoteProcessDetach \"detach.txt\"\n") +
                      " If OpenStream(\"stream.txt\") = 0 Then Exit Sub\n" +
                      " For i = 1 To 200\n  WriteStream \"line \" & i & Chr(10)\n Next i\n" + c.ending +
                      "End Sub\n");
    WriteAppModule(dir.File("main.obo"), "main", "Main", members);
    DeleteFileA(dir.File("stream.txt").c_str());
    DeleteFileA(dir.File("detach.txt").c_str());
    testkit::ProcessBoxes boxes;
    testkit::ProcessOutcome out = boxes.Run(Ovrun() + " main.obo -app Main", 60000, dir.Path().c_str());
    ASSERT_TRUE(out.finished);
    EXPECT_EQ(c.code, out.exitCode);
    EXPECT_EQ(c.boxes, out.boxes.size());
    EXPECT_EQ(expected, ReadWholeFile(dir.File("stream.txt")));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(dir.File("detach.txt").c_str()))
        << "the process exited instead of ending at once";
  }
}

// The sample application, a text object file, end to end.
TEST(Ovrun, TheHelloSampleWritesItsFileAndEndsWithItsCode) {
  std::string samples = WinePath(OV_SAMPLES_DIR);
  testkit::TestDataDir dir("ovrun_hello");
  ASSERT_TRUE(CopyFileA((samples + "\\hello.obo").c_str(), dir.File("hello.obo").c_str(), FALSE));
  testkit::ProcessBoxes boxes;
  testkit::ProcessOutcome out = boxes.Run(Ovrun() + " hello.obo -app Hello", 60000, dir.Path().c_str());
  ASSERT_TRUE(out.finished);
  EXPECT_TRUE(out.boxes.empty()) << out.boxes[0].caption << ": " << out.boxes[0].text;
  EXPECT_EQ(120u, out.exitCode);  // 376, the sum of the first twelve, modulo 256
  EXPECT_EQ("Hello from Orvanel. Fibonacci: 1 1 2 3 5 8 13 21 34 55 89 144\r\nSum: 376\r\n",
            ReadWholeFile(dir.File("hello.txt")));
}

// The control store's count stream, as hex ("" when there is none).
std::string ControlCount(const std::string& path) {
  OCLStorage file(path.c_str(), 0, STGM_READ | STGM_SHARE_DENY_WRITE);
  if (!file.is()) return "no file";
  OCLStorage store(file.storage(), "OleControlStore", 0, STGM_READ | STGM_SHARE_EXCLUSIVE);
  if (!store.is()) return "";
  OCLStream s(store.storage(), "NumberOfOleControls", 0, STGM_READ | STGM_SHARE_EXCLUSIVE);
  if (!s.is()) return "";
  std::string hex;
  for (ULONG i = 0, n = s.size(); i < n; ++i) {
    UCHAR c = 0;
    s.read(&c);
    char two[4];
    snprintf(two, sizeof two, "%02x", c);
    hex += two;
  }
  return hex;
}

// The "Contents" text of control storage name in a module file ("" when missing).
std::string ControlContents(const std::string& path, const char* name) {
  OCLStorage file(path.c_str(), 0, STGM_READ | STGM_SHARE_DENY_WRITE);
  if (!file.is()) return "";
  OCLStorage store(file.storage(), "OleControlStore", 0, STGM_READ | STGM_SHARE_EXCLUSIVE);
  if (!store.is()) return "";
  OCLStorage control(store.storage(), name, 0, STGM_READ | STGM_SHARE_EXCLUSIVE);
  if (!control.is()) return "";
  OCLStream s(control.storage(), "Contents", 0, STGM_READ | STGM_SHARE_EXCLUSIVE);
  if (!s.is()) return "";
  char* text = nullptr;
  s.read(&text);
  std::string out = text ? text : "";
  delete[] text;
  return out;
}

// A module file changed by its application is saved when ovrun ends; the OLE controls'
// storages in it stay, with their count.
TEST(Ovrun, ACompoundModuleIsSavedWithItsOleControlStorage) {
  testkit::TestDataDir dir("ovrun_olestore_proc");
  std::string path = dir.File("main.obo");
  WriteAppModule(
      path, "main", "Main",
      {"Dim Counter As Integer", "Sub Startup()\n Counter = Counter + 1\n ExitCode = Counter\nEnd Sub\n"});
  {
    OCLStorage file(path.c_str(), 0, STGM_READWRITE | STGM_SHARE_EXCLUSIVE);
    ASSERT_TRUE(file.is());
    OCLStorage store(file.storage(), "OleControlStore", 1, STGM_READWRITE | STGM_SHARE_EXCLUSIVE);
    ASSERT_TRUE(store.is());
    for (const char* name : {"1", "2"}) {
      OCLStorage control(store.storage(), name, 1, STGM_READWRITE | STGM_SHARE_EXCLUSIVE);
      OCLStream contents(control.storage(), "Contents", 1, STGM_READWRITE | STGM_SHARE_EXCLUSIVE);
      contents.write((std::string("object ") + name).c_str());
    }
    OCLStream count(store.storage(), "NumberOfOleControls", 1, STGM_READWRITE | STGM_SHARE_EXCLUSIVE);
    count.write((ULONG)1);
    count.write((ULONG)2);
  }
  for (unsigned run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    testkit::ProcessBoxes boxes;
    testkit::ProcessOutcome out = boxes.Run(Ovrun() + " main.obo -app Main", 60000, dir.Path().c_str());
    ASSERT_TRUE(out.finished);
    EXPECT_TRUE(out.boxes.empty()) << out.boxes[0].caption << ": " << out.boxes[0].text;
    EXPECT_EQ(run, out.exitCode) << "the counter was saved";
    EXPECT_EQ("0100000002000000", ControlCount(path));
    EXPECT_EQ("object 1", ControlContents(path, "1"));
    EXPECT_EQ("object 2", ControlContents(path, "2"));
  }
}

// The names of the libraries a program's image imports at load time (its import
// directory; delay-loaded ones are not among them). Empty when the file is no image.
std::vector<std::string> LoadTimeImports(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> names;
  auto at = [&](size_t offset, size_t size) { return offset + size <= image.size() ? &image[offset] : nullptr; };
  const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(at(0, sizeof(IMAGE_DOS_HEADER)));
  if (!dos || dos->e_magic != IMAGE_DOS_SIGNATURE) return names;
  const IMAGE_NT_HEADERS* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(at(dos->e_lfanew, sizeof(IMAGE_NT_HEADERS)));
  if (!nt || nt->Signature != IMAGE_NT_SIGNATURE) return names;
  const IMAGE_SECTION_HEADER* sections = IMAGE_FIRST_SECTION(nt);
  const size_t first = reinterpret_cast<const char*>(sections) - image.data();
  // A relative address as a file offset (0: in no section).
  auto fileOffset = [&](DWORD rva) -> size_t {
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i) {
      const IMAGE_SECTION_HEADER* h = reinterpret_cast<const IMAGE_SECTION_HEADER*>(
          at(first + i * sizeof(IMAGE_SECTION_HEADER), sizeof(IMAGE_SECTION_HEADER)));
      if (h && rva >= h->VirtualAddress && rva < h->VirtualAddress + h->SizeOfRawData)
        return rva - h->VirtualAddress + h->PointerToRawData;
    }
    return 0;
  };
  size_t d = fileOffset(nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress);
  for (; d; d += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
    const IMAGE_IMPORT_DESCRIPTOR* entry =
        reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(at(d, sizeof(IMAGE_IMPORT_DESCRIPTOR)));
    if (!entry || !entry->Name) break;
    const size_t name = fileOffset(entry->Name);
    if (!name || !at(name, 1)) break;
    names.push_back(image.c_str() + name);
  }
  return names;
}

// The OLE controls' library serves module files with their own storage only: the launcher
// and the stub load it at their first such module (the compound module above), so that
// an application of text modules starts without it and the libraries it needs. The
// 32-bit programs import it at load time instead (runtime/CMakeLists.txt: the linker's
// i386 delay-load thunks are not trusted), which this says as what they import.
TEST(Ovrun, TheOleControlLibraryIsLoadedOnlyWhenNeeded) {
#ifdef _WIN64
  const bool delayLoaded = true;
#else
  const bool delayLoaded = false;
#endif
  for (const char* program : {"ovrun.exe", "ovapp.exe"}) {
    SCOPED_TRACE(program);
    std::vector<std::string> imports = LoadTimeImports(ProgramFolder() + "\\" + program);
    bool store = false, controls = false;
    for (const std::string& name : imports) {
      store = store || _stricmp(name.c_str(), "ovstore.dll") == 0;
      controls = controls || _stricmp(name.c_str(), "oviui2.dll") == 0;
    }
    EXPECT_TRUE(store) << "the import table was read";
    EXPECT_EQ(!delayLoaded, controls);
  }
}

// A text module whose object keeps its text in the side file: the application changes
// the text while it runs, but the module is the user's source, so ovrun writes neither
// file back and every run starts from the same text.
TEST(Ovrun, ATextModuleAndItsTextResourcesAreNotWrittenBackByARun) {
  testkit::TestDataDir dir("ovrun_textres_proc");
  const std::string source =
      "Begin Code\n"
      "  ModuleManager.PublishObjectDLL(\"ovrun_testmemo\")\n"
      "End Code\n\n"
      "Type Main From Application\n"
      "  Sub Startup()\n"
      "    Memo1.Text = Memo1.Text & \" and more\"\n"
      "    ExitCode = Len(Memo1.Text)\n"
      "  End Sub\n"
      "End Type\n\n"
      "Type Memo1 From MemoText\n"
      "End Type\n\n"
      "Begin Code\n"
      "With Memo1\n"
      "  .LoadText(\"main.oro\", 0)\n"
      "End With\n"
      "End Code\n";
  std::ofstream(dir.File("main.obo"), std::ios::binary) << source;
  std::string record = std::string("\x04\x03\x02\x01MEMO\x0a\0\0\0", 12) + "first text";
  std::ofstream(dir.File("main.oro"), std::ios::binary) << record;
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    testkit::ProcessBoxes boxes;
    testkit::ProcessOutcome out = boxes.Run(Ovrun() + " main.obo -app Main", 60000, dir.Path().c_str());
    ASSERT_TRUE(out.finished);
    EXPECT_TRUE(out.boxes.empty()) << out.boxes[0].caption << ": " << out.boxes[0].text;
    EXPECT_EQ(19u, out.exitCode);  // "first text and more", from the same text each run
    EXPECT_EQ(source, ReadWholeFile(dir.File("main.obo")));
    EXPECT_EQ(record, ReadWholeFile(dir.File("main.oro")));
  }
}

}  // namespace

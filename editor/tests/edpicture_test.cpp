// Picture insertion on formatted-text windows through the real korvoimg.dll: named by
// its seam and chosen in its open-file dialog, cancelled, a missing or bad file, and, in
// copies of this program, a folder without the library and one whose library lacks the
// entry.
#include <gtest/gtest.h>

#include <windows.h>

#include <tlhelp32.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "edformat.h"
#include "edlines.h"
#include "edpaint.h"
#include "edpicture.h"
#include "edrecord.h"
#include "edtesthelp.h"
#include "editor/korvoedit.h"
#include "testkit/testkit.h"

using namespace ked;

namespace {

// Process-wide environment variable that gives the command its file name without a dialog. Tests
// that leave it unset depend on that: if the command gets as far as choosing a file, a dialog must
// appear in boxes_.
constexpr char kSeam[] = "KORVOIMG_FILE";
constexpr char kChildVariable[] = "OV_PICTURE_CHILD";  // the text a copy of this test expects
constexpr char kNoBox[] = "-";                         // or that it expects no box
// A row of 24 pixels takes 72 bytes, already a multiple of 4. The height is also the row height
// that ExpectPictureLine demands, so changing it here changes both the file and the expectation.
constexpr int kPictureWidth = 24, kPictureHeight = 18;
enum { IdNameCombo = 1148, IdNameEdit = 1152 };

// A 24-bit bitmap file, all red.
void WriteBitmap(const std::string& path) {
  // Bitmap rows are padded to a multiple of 4 bytes: (72 + 3) & ~3 stays 72 here, while a width of
  // 25 would give 75 and round up to 76.
  int stride = (kPictureWidth * 3 + 3) & ~3;
  BITMAPFILEHEADER file = {};
  BITMAPINFOHEADER info = {};
  info.biSize = sizeof info;
  info.biWidth = kPictureWidth;
  info.biHeight = kPictureHeight;
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biSizeImage = static_cast<DWORD>(stride * kPictureHeight);
  file.bfType = 0x4D42;
  // The two headers take 14 + 40 bytes, so the pixels start at offset 54. With 72 * 18 = 1296
  // bytes of pixels the whole file is 1350 bytes long.
  file.bfOffBits = sizeof file + sizeof info;
  file.bfSize = file.bfOffBits + info.biSizeImage;
  std::vector<unsigned char> pixels(info.biSizeImage, 0);
  // Each pixel is stored as blue, green, red, so offset 2 is the red byte; the other two stay 0.
  // As the rows are all alike, the bottom-up order of the format does not matter.
  for (int y = 0; y < kPictureHeight; ++y)
    for (int x = 0; x < kPictureWidth; ++x) pixels[static_cast<size_t>(y * stride + x * 3 + 2)] = 0xFF;
  // Binary mode keeps bytes equal to a line feed from being expanded. The stream closes when the
  // function returns, so the file is complete before a caller hands its name to the editor.
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(&file), sizeof file);
  out.write(reinterpret_cast<const char*>(&info), sizeof info);
  out.write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
}

class Pictures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitEditor(GetModuleHandleA(nullptr)); }
  // A file name left in the variable would turn a dialog test into a named-file test, so each test
  // starts with it cleared.
  void SetUp() override {
    edtest::IniClearOptions();
    SetEnvironmentVariableA(kSeam, nullptr);
  }
  void TearDown() override {
    SetEnvironmentVariableA(kSeam, nullptr);
    // The windows go before the fixture's members are destroyed, so the children made by Make are
    // gone before parent_ is.
    for (HWND w : windows_) DestroyWindow(w);
  }
  // A child of the hidden parent, or a visible top-level window to be drawn.
  HWND Make(DWORD style = ES_KE_FORMATTED, bool visible = false) {
    HWND w = visible ? edtest::MakeEditor(nullptr, style | WS_POPUP | WS_VISIBLE, nullptr, 0, 320, 160)
                     : edtest::MakeEditor(parent_.Handle(), style);
    windows_.push_back(w);
    // The tests count on this start: two lines with the caret in the second, at column 1. A
    // picture line must then land between "one" and "two". The caret is set directly in the
    // record, so currentLine and lineNumber have to be changed together.
    SendMessageA(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("one\r\ntwo"));
    EditorRecord* rec = record_of(w);
    rec->currentLine = rec->firstLine->next;
    rec->lineNumber = 2;
    rec->caretColumn = 1;
    return w;
  }
  static LRESULT Insert(HWND w) { return SendMessageA(w, KE_INSERT_PICTURE, 0, 0); }
  // GetModuleHandleA neither loads a library nor adds a reference, so asking does not disturb the
  // answer.
  static bool LibraryLoaded() { return GetModuleHandleA(kImageLibrary) != nullptr; }
  // The picture went into a new line before the caret line: its format is the picture.
  static void ExpectPictureLine(HWND w, LRESULT result) {
    ASSERT_NE(0, result);
    HBITMAP picture = reinterpret_cast<HBITMAP>(result);
    EXPECT_EQ(OBJ_BITMAP, static_cast<int>(GetObjectType(picture)));
    EditorRecord* rec = record_of(w);
    ASSERT_EQ(3, rec->lineCount);
    LineRecord* line = rec->firstLine->next;
    EXPECT_EQ(0, line->length);
    EXPECT_EQ(std::string("two"), std::string(line->next->text));
    EXPECT_TRUE(line->flags & LF_PICTURE);
    const FormatRecord* entry = line_format(rec, line);
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ(static_cast<uint32_t>(FA_PICTURE), entry->attributes & FA_PICTURE);
    // The entry is compared through handle_word rather than with the full HBITMAP value.
    EXPECT_EQ(handle_word(picture), entry->handle);
    EXPECT_EQ(kPictureHeight, row_height(rec, line)) << "the row is as high as the bitmap";
  }
  testkit::BoxAnswerer boxes_;
  edtest::Parent parent_;
  std::vector<HWND> windows_;
};

TEST_F(Pictures, PlainWindowAnswersZeroWithoutABox) {
  // Style 0 lacks ES_KE_FORMATTED. The variable is unset as well, so a command that went on to
  // choose a file would leave a box behind.
  HWND w = Make(0);
  EXPECT_EQ(0, Insert(w));
  EXPECT_TRUE(boxes_.Boxes().empty());
  EXPECT_EQ(2, record_of(w)->lineCount);
  EXPECT_FALSE(LibraryLoaded());
}

TEST_F(Pictures, NamedBitmapGoesIntoANewLineBeforeTheCaretLine) {
  testkit::TestDataDir dir("edpicture_named");
  std::string file = dir.File("red.bmp");
  WriteBitmap(file);
  SetEnvironmentVariableA(kSeam, file.c_str());
  HWND w = Make(ES_KE_FORMATTED, true);
  // The requests the command sends to its own window are the public format message.
  FormatRecord none = {};
  // Pins the record's size, so a change of fields or packing that alters it stops the test before
  // any picture is inserted.
  ASSERT_EQ(57u, sizeof none);
  LRESULT result = Insert(w);
  ExpectPictureLine(w, result);
  EXPECT_FALSE(LibraryLoaded()) << "the library is freed after each insertion";
  EXPECT_TRUE(boxes_.Boxes().empty());
  // Drawn (the window is visible): the row shows the red picture.
  InvalidateRect(w, nullptr, TRUE);
  // Sends WM_PAINT at once if anything is invalid; the test runs no message loop that would
  // deliver it before the capture.
  UpdateWindow(w);
  testkit::Image image = testkit::Capture(w);
  testkit::SavePng(image, "edpicture_inserted.png");
  // Counts strongly red pixels with some tolerance in each channel. The picture has 24 * 18 = 432
  // pixels and half of them, 216, are enough, so the check does not depend on an exact match of
  // every pixel.
  int red = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if (GetRValue(image.Pixel(x, y)) > 200 && GetGValue(image.Pixel(x, y)) < 60 &&
          GetBValue(image.Pixel(x, y)) < 60)
        ++red;
  EXPECT_GE(red, kPictureWidth * kPictureHeight / 2) << "the picture is drawn";
  // A second insertion loads the library again.
  LRESULT again = Insert(w);
  EXPECT_NE(0, again);
  EXPECT_EQ(4, record_of(w)->lineCount);
  EXPECT_FALSE(LibraryLoaded());
}

TEST_F(Pictures, TheOpenFileDialogChoosesTheFile) {
  testkit::TestDataDir dir("edpicture_dialog");
  std::string file = dir.File("chosen.bmp");
  WriteBitmap(file);
  HWND w = Make();
  // The callback runs inside Insert, while the file name it captures by reference is still alive.
  // The name field is tried under the combo box id first and under the edit id if that fails.
  boxes_.Script(IDOK, [&](HWND box) {
    if (!testkit::SetItemText(box, IdNameCombo, file.c_str()))
      testkit::SetItemText(box, IdNameEdit, file.c_str());
    return 0;
  });
  ExpectPictureLine(w, Insert(w));
  ASSERT_EQ(1u, boxes_.Boxes().size());
  EXPECT_EQ("Insert Picture", boxes_.Boxes()[0].caption);
  EXPECT_FALSE(LibraryLoaded());
}

TEST_F(Pictures, CancelInTheDialogInsertsNothing) {
  HWND w = Make();
  boxes_.Script(IDCANCEL);
  EXPECT_EQ(0, Insert(w));
  EXPECT_EQ(2, record_of(w)->lineCount);
  // Exactly one box means that the dialog was all that appeared: a cancelled choice is not
  // followed by an error message.
  EXPECT_EQ(1u, boxes_.Boxes().size()) << "the dialog was shown";
  EXPECT_FALSE(LibraryLoaded());
}

TEST_F(Pictures, AMissingOrBadFileIsReportedAndInsertsNothing) {
  testkit::TestDataDir dir("edpicture_bad");
  std::string bad = dir.File("bad.bmp");
  // The temporary stream is destroyed at the end of this statement, which writes and closes the
  // file before the loop uses it.
  std::ofstream(bad) << "this is no bitmap";
  // Each file gets a new window, but boxes_ collects over both passes. As the variable names the
  // file no dialog opens, so the two boxes are the two error messages, in the order of this list.
  for (const std::string& file : {dir.File("missing.bmp"), bad}) {
    SetEnvironmentVariableA(kSeam, file.c_str());
    HWND w = Make();
    EXPECT_EQ(0, Insert(w)) << file;
    EXPECT_EQ(2, record_of(w)->lineCount) << file;
  }
  std::vector<testkit::AnsweredBox> shown = boxes_.Boxes();
  ASSERT_EQ(2u, shown.size());
  EXPECT_NE(std::string::npos, shown[0].text.find("Cannot load the picture")) << shown[0].text;
  EXPECT_NE(std::string::npos, shown[0].text.find("missing.bmp")) << shown[0].text;
  EXPECT_NE(std::string::npos, shown[1].text.find("bad.bmp")) << shown[1].text;
  EXPECT_FALSE(LibraryLoaded());
}

TEST_F(Pictures, ReadOnlyWindowRefusesTheCommand) {
  HWND w = Make();
  // The window has the formatted style, so the refusal comes from the read-only state and not from
  // the check for plain windows.
  SendMessageA(w, KE_EM_SETREADONLY, 1, 0);
  EXPECT_EQ(0, Insert(w));
  EXPECT_TRUE(boxes_.Boxes().empty());
  EXPECT_EQ(2, record_of(w)->lineCount);
}

// ---- copies of this program without the library, or with one that lacks the entry ----

// Run only in a copy: the insertion fails with the text the parent named (or silently).
TEST_F(Pictures, InACopyTheLoadFailureIsShown) {
  char expected[128];
  // The call returns 0 when the variable does not exist, as in an ordinary run, and the test is
  // skipped. RunCopy sets it for the copy alone.
  if (!GetEnvironmentVariableA(kChildVariable, expected, sizeof expected))
    GTEST_SKIP() << "run by the copies";
  HWND w = Make();
  EXPECT_EQ(0, Insert(w));
  if (std::string(expected) == kNoBox) {
    EXPECT_TRUE(boxes_.Boxes().empty());
  } else {
    ASSERT_EQ(1u, boxes_.Boxes().size());
    EXPECT_EQ(std::string(expected), boxes_.Boxes()[0].text);
  }
  EXPECT_EQ("one\r\ntwo\r\n", edtest::Text(w)) << "the text is unchanged";
  // Also holds when the library was loaded but its entry was not found: the failure path has to
  // free it too.
  EXPECT_FALSE(LibraryLoaded());
}

// Copies this program and the modules it loaded from its folder, but no image library.
std::string CopyThisProgram(const testkit::TestDataDir& dir, std::string* folder) {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  *folder = std::string(self, std::strrchr(self, '\\') - self);
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0);
  MODULEENTRY32 entry = {};
  // Module32First fails unless the structure's size is filled in beforehand.
  entry.dwSize = sizeof entry;
  for (BOOL more = Module32First(snap, &entry); more; more = Module32Next(snap, &entry)) {
    std::string path = entry.szExePath;
    size_t slash = path.rfind('\\');
    std::string name = path.substr(slash + 1);
    // Comparing folders leaves out system modules, which load from elsewhere. Both comparisons
    // ignore case, since Windows may report the same path in different spellings. Leaving out the
    // image library by name keeps the copy without it even if it is loaded at this moment.
    if (slash != std::string::npos && lstrcmpiA(path.substr(0, slash).c_str(), folder->c_str()) == 0 &&
        lstrcmpiA(name.c_str(), kImageLibrary) != 0)
      CopyFileA(path.c_str(), dir.File(name).c_str(), FALSE);
  }
  CloseHandle(snap);
  CopyFileA(self, dir.File("edpicture_copy.exe").c_str(), FALSE);
  return dir.File("edpicture_copy.exe");
}

// Runs the one test meant for copies and returns its exit code, 0 for success. DWORD(-1) means the
// process did not start, and DWORD(-2) that no exit code was obtained, for example after the time
// limit.
DWORD RunCopy(const testkit::TestDataDir& dir, const std::string& program, const char* expected) {
  // The quotes keep a path with blanks together as one argument. The filter keeps the copy from
  // running the tests that would make further copies.
  std::string line =
      "\"" + program + "\" --gtest_brief=1 --gtest_filter=Pictures.InACopyTheLoadFailureIsShown";
  // The child receives this process's environment as it is when CreateProcessA is called, so the
  // variable is set before and removed right after, whether or not the start succeeded.
  SetEnvironmentVariableA(kChildVariable, expected);
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  // Together with the inherit argument TRUE this sends the copy's output to the same place as this
  // program's, where a failure can be read.
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION pi = {};
  BOOL started =
      CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, dir.Path().c_str(), &si, &pi);
  SetEnvironmentVariableA(kChildVariable, nullptr);
  if (!started) return DWORD(-1);
  DWORD code = DWORD(-2);
  // Waits two minutes at most. A copy that hangs, say on a box nobody answers, is ended, and code
  // keeps its DWORD(-2) because the 99 is not read back.
  if (WaitForSingleObject(pi.hProcess, 120000) == WAIT_OBJECT_0)
    GetExitCodeProcess(pi.hProcess, &code);
  else
    TerminateProcess(pi.hProcess, 99);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return code;
}

TEST(PictureLibrary, AFolderWithoutTheLibraryShowsItsText) {
  testkit::TestDataDir dir("edpicture_nolibrary");
  std::string folder;
  std::string program = CopyThisProgram(dir, &folder);
  EXPECT_EQ(0u, RunCopy(dir, program, "Cannot load KORVOIMG.DLL")) << "the copy's output is above";
}

TEST(PictureLibrary, ALibraryWithoutTheEntryShowsItsText) {
  testkit::TestDataDir dir("edpicture_noentry");
  std::string folder;
  std::string program = CopyThisProgram(dir, &folder);
  // The substitute takes the real library's name in the copy's folder. Were this copy to fail, the
  // program would report a missing library instead, so the test stops here.
  ASSERT_TRUE(CopyFileA((folder + "\\korvoimg_noentry.dll").c_str(), dir.File(kImageLibrary).c_str(), FALSE));
  EXPECT_EQ(0u, RunCopy(dir, program, "Cannot load OPENPICTUREFILE()")) << "the copy's output is above";
}

TEST(PictureLibrary, AHandleThatIsNoBitmapInsertsNothing) {
  testkit::TestDataDir dir("edpicture_brush");
  std::string folder;
  std::string program = CopyThisProgram(dir, &folder);
  ASSERT_TRUE(CopyFileA((folder + "\\korvoimg_brush.dll").c_str(), dir.File(kImageLibrary).c_str(), FALSE));
  // Here the load itself succeeds, so the copy is told to expect no box: the insertion answers 0
  // silently and the text stays as it was.
  EXPECT_EQ(0u, RunCopy(dir, program, kNoBox)) << "the copy's output is above";
}

}  // namespace

// Files: the line reader, the "KEPATH" search, load progress, the save rules, the
// formatted-text file (a golden layout, damaged files refused whole, a seeded mutation
// run), and saves that fail without touching the old file.
#include <gtest/gtest.h>

#include <io.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "edfile.h"
#include "edformat.h"
#include "edlines.h"
#include "edmem.h"
#include "edrecord.h"
#include "edtesthelp.h"
#include "editor/korvoedit.h"
#include "testkit/testkit.h"

using namespace ked;

namespace {

// Unsigned, so that bytes above 0x7F compare and print as 128 to 255 and not as negative numbers.
typedef std::vector<unsigned char> Bytes;

// Binary mode matters: in text mode the C library would turn each LF into CR LF and the tests
// could not lay down exact breaks. It returns void because ASSERT_TRUE needs that.
void Put(const std::string& path, const std::string& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_TRUE(f) << path;
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}
void Put(const std::string& path, const Bytes& bytes) { Put(path, std::string(bytes.begin(), bytes.end())); }
// A file that can't be opened gives the marker "(missing)" instead of a failure, so a test can
// expect that nothing was written. Binary mode keeps CR and 0x1A bytes as they are on disk.
std::string Get(const std::string& path) {
  std::string bytes;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return "(missing)";
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
  fclose(f);
  return bytes;
}
// Lists a directory without "." and "..", in the order the system gives. The tests use it to prove
// that a save leaves no helper file behind; they expect a single name, so the order does not
// matter.
std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((dir + "\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    if (strcmp(data.cFileName, ".") && strcmp(data.cFileName, "..")) names.push_back(data.cFileName);
  } while (FindNextFileA(find, &data));
  FindClose(find);
  return names;
}

// Reads the line records directly and by their length, so there is no final break to strip and odd
// bytes in a line survive.
std::vector<std::string> Lines(HWND w) {
  std::vector<std::string> lines;
  for (LineRecord* l = record_of(w)->firstLine; l; l = l->next) lines.emplace_back(l->text, l->length);
  return lines;
}

// Little-endian building blocks of the expected formatted file.
void U16(Bytes& b, uint16_t v) {
  b.push_back(v & 0xFF);
  b.push_back(v >> 8);
}
// Low half first, and each half low byte first, so 2 becomes 02 00 00 00.
void U32(Bytes& b, uint32_t v) {
  U16(b, v & 0xFFFF);
  U16(b, v >> 16);
}
// A stored line is 26 bytes of fields, then the text without a terminator, then a byte 10. The
// fields are three zero values, length and capacity of 4 bytes each, then flags, format index and
// height of 2 bytes each. "ab" therefore takes 29 bytes, and "c" takes 28.
void Line(Bytes& b, const char* text, uint32_t capacity, uint16_t flags, uint16_t format, uint16_t height) {
  U32(b, 0), U32(b, 0), U32(b, 0);
  U32(b, static_cast<uint32_t>(strlen(text)));
  U32(b, capacity);
  U16(b, flags), U16(b, format), U16(b, height);
  b.insert(b.end(), text, text + strlen(text));
  b.push_back(10);
}
// One format entry is always 57 bytes: five 4-byte values, the pitch byte, 32 bytes of face name
// and a last 4-byte zero.
void Entry(Bytes& b, uint32_t attributes, int32_t height, uint32_t colour, uint8_t pitch, const char* face) {
  U32(b, 0), U32(b, attributes), U32(b, static_cast<uint32_t>(height)), U32(b, 0), U32(b, colour);
  b.push_back(pitch);
  // The whole array goes into the file, so it is zeroed first to make the bytes after the name
  // predictable. The face must be shorter than 32 characters for strcpy to fit.
  char padded[32] = {};
  strcpy(padded, face);
  b.insert(b.end(), padded, padded + 32);
  U32(b, 0);
}

// The file of two lines "ab" and "c", the second in bold 20-point Tahoma, RGB(1, 2, 3).
Bytes Golden() {
  Bytes b;
  // The head is the magic and the number of lines. The reader takes a file for formatted text by
  // this magic, so the damage tests leave these four bytes alone.
  U32(b, 0x062A9671);
  U32(b, 2);
  Line(b, "ab", 16, 0, 0, 14);
  Line(b, "c", 16, 0, 1, 20);
  // The table's head: the number of formats, the capacity and a 4-byte zero, 8 bytes in all. Both
  // entries follow it directly.
  U16(b, 2), U16(b, 8), U32(b, 0);
  // Heights in the entries are in twentieths of a point, 14 * 20 = 280, while the lines above hold
  // plain 14 and 20. The colour is asked from the system, because the default format takes the
  // window text colour of the machine that runs the test.
  Entry(b, 0, 14 * 20, GetSysColor(COLOR_WINDOWTEXT), 5, "Courier New");
  Entry(b, FA_BOLD, 20 * 20, RGB(1, 2, 3), 5, "Tahoma");
  return b;
}

class Files : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitEditor(GetModuleHandleA(nullptr));
    // A null key deletes the whole "fonts" section, so no font setting left in the file can change
    // the default format that the golden bytes contain.
    WritePrivateProfileStringA("fonts", nullptr, nullptr, edtest::IniPath().c_str());
  }
  void SetUp() override {
    edtest::IniClearOptions();
    // A null value removes the variable, so a path set on the machine can't make a file turn up
    // from elsewhere.
    SetEnvironmentVariableA("KEPATH", nullptr);
  }
  void TearDown() override {
    // Lifts the limits on writes and allocations first, since an assertion may have left the test
    // while one was in force, and the windows are destroyed after this.
    fail_writes_after(-1);
    fail_allocations_after(-1);
    for (HWND w : windows_) DestroyWindow(w);
    SetEnvironmentVariableA("KEPATH", nullptr);
    EXPECT_EQ(boxes_.Boxes().size(), expectedBoxes_) << "a box nobody expected";
  }
  // An empty name becomes a null pointer, which creates the window without a file.
  HWND Make(const std::string& name, DWORD style = 0) {
    HWND w = edtest::MakeEditor(parent_.Handle(), style, name.empty() ? nullptr : name.c_str());
    windows_.push_back(w);
    return w;
  }
  static LRESULT Save(HWND w, const std::string& name) {
    return SendMessageA(w, KE_SAVE_FILE, 0, reinterpret_cast<LPARAM>(name.c_str()));
  }
  // A formatted window holding the golden file's document.
  HWND MakeGoldenDocument() {
    HWND w = Make("", ES_KE_FORMATTED);
    EditorRecord* rec = record_of(w);
    SendMessageA(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("ab\r\nc"));
    // The format request applies at the current line, so the record is moved to "c" first;
    // currentLine and lineNumber have to change together.
    rec->currentLine = rec->lastLine;
    rec->lineNumber = 2;
    FormatRecord request = {};
    // The first word says which parts of the request count: the FM_ bits pick height, colour and
    // face, and FA_BOLD picks that attribute, whose new value is in attributes.
    request.firstWord = FA_BOLD | FM_HEIGHT | FM_COLOUR | FM_FACE;
    request.attributes = FA_BOLD;
    // 20 points in twentieths of a point, the same 400 that Golden writes as 20 * 20.
    request.height = 400;
    request.colour = RGB(1, 2, 3);
    strcpy(request.face, "Tahoma");
    SendMessageA(w, KE_SET_FORMAT, 0, reinterpret_cast<LPARAM>(&request));
    return w;
  }
  // A window created with a damaged file is a new window, and the box says so.
  void ExpectRefused(HWND w, const std::string& path) {
    EditorRecord* rec = record_of(w);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->lineCount, 1);
    EXPECT_EQ(rec->firstLine->length, 0);
    EXPECT_FALSE(rec->state & ST_FORMATTED);
    EXPECT_FALSE(GetWindowLongA(w, GWL_STYLE) & ES_KE_FORMATTED);
    // Raises the expected count by one for each refusal, so that TearDown's comparison still
    // holds. The macro evaluates its arguments once, so the increment happens once.
    ASSERT_EQ(boxes_.Boxes().size(), ++expectedBoxes_);
    EXPECT_EQ(boxes_.Boxes().back().text, "Can't read the file '" + path + "'");
    EXPECT_EQ(boxes_.Boxes().back().caption, "Code Editor");
  }

  // Members are destroyed in reverse order: the data directory goes first, when TearDown has
  // already destroyed the windows, and the box answerer last.
  testkit::BoxAnswerer boxes_;
  size_t expectedBoxes_ = 0;
  edtest::Parent parent_;
  std::vector<HWND> windows_;
  testkit::TestDataDir dir_{"edfile"};
};

// A CR not followed by LF is a break of its own, so "one\r\r\ntwo" has an empty line in the
// middle. A final break adds no line after it, and an empty file still gives one empty line. The
// byte 0x1A ends the text only at the start of a line; within a line it is kept as a character.
// 0xFF is data too and must not be mistaken for the end of the file.
TEST_F(Files, LineReader) {
  // Longer than one line may be: the reader cuts after 32766 characters, and the remaining 7234 go
  // into a line of their own.
  std::string longLine(40000, 'q');
  struct Case {
    const char* name;
    std::string bytes;
    const char* option;
    const char* value;
    // Expected lines without their breaks. With real tabs off, tabs fill up to multiples of 8: in
    // "a\tb\t\tc" the "b" lands at column 8 and "c" at 24. TabFill gives the code of the filling
    // character, 46 being a full stop. With HighBitsOff, 0x8D 0x8A become CR LF and do break the
    // line, so the bit is cleared before breaks are looked for.
    std::vector<std::string> lines;
  } cases[] = {
      {"crcrlf", "one\r\r\ntwo", nullptr, nullptr, {"one", "", "two"}},
      {"lone breaks", "a\nb\rc\r\n", nullptr, nullptr, {"a", "b", "c"}},
      {"no final break", "x\r\ny", nullptr, nullptr, {"x", "y"}},
      {"final break", "x\r\ny\r\n", nullptr, nullptr, {"x", "y"}},
      {"end of text", "one\r\n\x1Atwo\r\nthree", nullptr, nullptr, {"one"}},
      {"end mid-line", "one\r\nt\x1Awo\r\n", nullptr, nullptr, {"one", "t\x1Awo"}},
      {"long", longLine, nullptr, nullptr, {std::string(32766, 'q'), std::string(7234, 'q')}},
      {"real tabs", "a\tb", nullptr, nullptr, {"a\tb"}},
      {"expanded tabs", "a\tb\t\tc", "UseRealTabs", "0", {"a       b               c"}},
      {"tab fill", "\tz", "TabFill", "46", {"........z"}},  // with UseRealTabs off
      {"high bits",
       "\xC1\xE2\x8D\x8A"
       "c",
       "HighBitsOff",
       "1",
       {"Ab", "c"}},
      {"high bits kept", "\xC1\xE2", nullptr, nullptr, {"\xC1\xE2"}},
      {"0xFF byte",
       "a\xFF"
       "b",
       nullptr,
       nullptr,
       {"a\xFF"
        "b"}},
      {"empty", "", nullptr, nullptr, {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Options stay in the settings file between rounds, so each case starts by clearing those of
    // the one before.
    edtest::IniClearOptions();
    if (c.option) edtest::IniSet(c.option, c.value);
    // The fill character shows only when tabs are expanded, so this case needs the second option
    // as well.
    if (c.option && !strcmp(c.option, "TabFill")) edtest::IniSet("UseRealTabs", "0");
    std::string path = dir_.File("plain.txt");
    Put(path, c.bytes);
    HWND w = Make(path);
    EXPECT_EQ(Lines(w), c.lines);
    EditorRecord* rec = record_of(w);
    EXPECT_EQ(rec->lineCount, static_cast<int>(c.lines.size()));
    EXPECT_EQ(rec->currentLine, rec->firstLine);
    EXPECT_STREQ(rec->fileName, path.c_str());
    // Capacity must be exactly what line_capacity gives for the length, and the tab flag must tell
    // whether a tab is really in the text; expanded tabs must not leave it set. The empty file is
    // left out of this check.
    for (LineRecord* l = rec->firstLine; l && !c.bytes.empty(); l = l->next) {
      EXPECT_EQ(l->capacity, line_capacity(l->length));
      EXPECT_EQ((l->flags & LF_HAS_TABS) != 0, memchr(l->text, '\t', l->length) != nullptr);
    }
  }
}

TEST_F(Files, SearchThroughKEPATH) {
  testkit::TestDataDir a("edfile_a"), b("edfile_b");
  Put(b.File("found.txt"), std::string("from b\r\n"));
  Put(a.File("other.txt"), std::string("from a\r\n"));
  // A mixed run of blanks, semicolon, comma and tab counts as one separator. The second directory
  // ends in a backslash, and the expected name has only one there, so none is added to it. The
  // first directory does not hold the file, so the search has to go on past it.
  std::string value = a.Path() + " ;, \t" + b.Path() + "\\";
  SetEnvironmentVariableA("KEPATH", value.c_str());
  HWND w = Make("found.txt");
  EXPECT_EQ(Lines(w), std::vector<std::string>{"from b"});
  EXPECT_STREQ(record_of(w)->fileName, b.File("found.txt").c_str()) << "the path that opened";
  HWND missing = Make("nowhere.txt");
  EXPECT_EQ(Lines(missing), std::vector<std::string>{""});
  // A file found nowhere leaves an empty document that keeps the name as it was given.
  EXPECT_STREQ(record_of(missing)->fileName, "nowhere.txt");
  // "Untitled" is never looked for.
  Put(a.File("Untitled"), std::string("never\r\n"));
  // Asked for in lower case while the file on disk has a capital: the name is compared without
  // regard to case, and the file is not read although the search could find it.
  HWND untitled = Make("untitled");
  EXPECT_EQ(Lines(untitled), std::vector<std::string>{""});
}

TEST_F(Files, ProgressReports) {
  std::string path = dir_.File("hundred.txt");
  std::string text;
  for (int i = 0; i < 100; ++i) text += "12345678\r\n";  // 10 bytes a line: 1 % each
  Put(path, text);
  struct Case {
    WPARAM every;
    std::vector<int> stages;
    std::vector<int> percents;
  } cases[] = {
      {static_cast<WPARAM>(-10),
       {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2},
       {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 100}},
      {40, {0, 1, 1, 2}, {0, 40, 80, 100}},
      {0, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<long long>(c.every));
    HWND w = Make("");
    SendMessageA(w, KE_SET_READ_NOTIFY_LINES, c.every, 0);
    // Drops what creating the window sent, so that only the load's notices are compared.
    parent_.Clear();
    EXPECT_EQ(SendMessageA(w, KE_LOAD_FILE, 0, reinterpret_cast<LPARAM>(path.c_str())), 1);
    std::vector<int> stages, percents;
    for (const edtest::ProgressNotice& p : parent_.progress) {
      stages.push_back(static_cast<int>(p.stage));
      percents.push_back(p.percent);
      EXPECT_EQ(p.fileLength, 1000);
    }
    EXPECT_EQ(stages, c.stages);
    EXPECT_EQ(percents, c.percents);
    if (!parent_.progress.empty()) {
      EXPECT_EQ(parent_.progress.back().lineCount, 100);
    }
    EXPECT_EQ(record_of(w)->lineCount, 100);
  }
  // A window created with the file reports to its parent too.
  edtest::IniSet("LinesForReadNotify", "40");
  parent_.Clear();
  HWND created = Make(path);
  EXPECT_EQ(record_of(created)->lineCount, 100);
  std::vector<WPARAM> stages;
  for (const edtest::ProgressNotice& p : parent_.progress) stages.push_back(p.stage);
  EXPECT_EQ(stages, (std::vector<WPARAM>{0, 1, 1, 2}));
  edtest::IniClearOptions();

  // The parent stops the load: at the start nothing is read; later the lines so far stay.
  HWND w = Make("");
  SendMessageA(w, KE_SET_READ_NOTIFY_LINES, 30, 0);
  parent_.Clear();
  // This answer goes to the opening notice. Zero ends the load there: no closing notice comes, and
  // the one line counted is that of the empty window.
  parent_.progressAnswer = 0;
  SendMessageA(w, KE_LOAD_FILE, 0, reinterpret_cast<LPARAM>(path.c_str()));
  EXPECT_EQ(record_of(w)->lineCount, 1);
  ASSERT_EQ(parent_.progress.size(), 1u) << "cancelled before anything was read";
  EXPECT_EQ(parent_.progress[0].stage, 0u);
  HWND partly = Make("");
  SendMessageA(partly, KE_SET_READ_NOTIFY_LINES, 30, 0);
  parent_.Clear();
  parent_.progressAnswer = 1;
  // This answer goes to the reports, while the opening notice is answered with 1 so that reading
  // starts. The first report comes after 30 lines and stops the load; the closing notice is still
  // sent, and says 100 percent although 70 lines were not read.
  parent_.reportAnswer = 0;
  SendMessageA(partly, KE_LOAD_FILE, 0, reinterpret_cast<LPARAM>(path.c_str()));
  EXPECT_EQ(record_of(partly)->lineCount, 30);
  ASSERT_EQ(parent_.progress.size(), 3u);
  EXPECT_EQ(parent_.progress[2].stage, 2u);
  EXPECT_EQ(parent_.progress[2].percent, 100);
}

// The state of one window is carried through all the steps, so each expected list depends on the
// loads before it. An empty document is replaced and takes the file's name; otherwise the file is
// inserted, the name stays and the document counts as changed.
TEST_F(Files, LoadCommandReplacesOrInserts) {
  std::string one = dir_.File("one.txt"), two = dir_.File("two.txt");
  Put(one, std::string("1a\r\n1b\r\n"));
  Put(two, std::string("2a\r\n2b\r\n"));
  HWND w = Make("");
  EditorRecord* rec = record_of(w);
  EXPECT_EQ(SendMessageA(w, KE_LOAD_FILE, 0, reinterpret_cast<LPARAM>(dir_.File("no").c_str())), 0);
  EXPECT_EQ(SendMessageA(w, KE_LOAD_FILE, 0, reinterpret_cast<LPARAM>(one.c_str())), 1);
  EXPECT_EQ(Lines(w), (std::vector<std::string>{"1a", "1b"})) << "an empty document is replaced";
  EXPECT_STREQ(rec->fileName, one.c_str());
  EXPECT_EQ(SendMessageA(w, EM_GETMODIFY, 0, 0), 0);
  // The current line is the first: the file goes after it, and the caret to its first line.
  EXPECT_EQ(SendMessageA(w, KE_LOAD_FILE, 0, reinterpret_cast<LPARAM>(two.c_str())), 1);
  EXPECT_EQ(Lines(w), (std::vector<std::string>{"1a", "2a", "2b", "1b"}));
  EXPECT_EQ(rec->lineNumber, 2);
  EXPECT_STREQ(rec->fileName, one.c_str()) << "an insertion keeps the name";
  EXPECT_EQ(SendMessageA(w, EM_GETMODIFY, 0, 0), 1);
  // Otherwise before the current line.
  rec->currentLine = rec->lastLine;
  rec->lineNumber = 4;
  SendMessageA(w, KE_LOAD_FILE, 0, reinterpret_cast<LPARAM>(one.c_str()));
  EXPECT_EQ(Lines(w), (std::vector<std::string>{"1a", "2a", "2b", "1a", "1b", "1b"}));
  EXPECT_EQ(rec->lineNumber, 4);
  EXPECT_EQ(rec->lineCount, 6);
  // wParam -1 with a name replaces.
  SendMessageA(w, KE_LOAD_FILE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(two.c_str()));
  EXPECT_EQ(Lines(w), (std::vector<std::string>{"2a", "2b"}));
  EXPECT_STREQ(rec->fileName, two.c_str());
  // An open handle is read from its position and left open; lParam -1 replaces.
  HFILE file = _lopen(one.c_str(), OF_READ);
  ASSERT_NE(file, HFILE_ERROR);
  // Skips "1a\r\n", 4 bytes, so only "1b" is read. A load from a handle knows no path, so the
  // window keeps its earlier name.
  _llseek(file, 4, FILE_BEGIN);
  EXPECT_EQ(SendMessageA(w, KE_LOAD_FILE, static_cast<WPARAM>(file), -1), 1);
  EXPECT_EQ(Lines(w), std::vector<std::string>{"1b"});
  EXPECT_STREQ(rec->fileName, two.c_str());
  // A closed handle would give an error here. The call also rewinds the file, so the next load
  // reads both lines.
  EXPECT_EQ(_llseek(file, 0, FILE_BEGIN), 0) << "still open";
  // lParam 0 inserts instead of replacing. The current line is the first, so the file goes after
  // it.
  EXPECT_EQ(SendMessageA(w, KE_LOAD_FILE, static_cast<WPARAM>(file), 0), 1);
  EXPECT_EQ(Lines(w), (std::vector<std::string>{"1b", "1a", "1b"}));
  _lclose(file);
}

// Saving under a name writes a break after every line, also the last, sets the change counter to 0
// and stores the name for later saves without one. Text in a window that never had a name can't be
// saved without giving one, and answers 0.
TEST_F(Files, SaveRules) {
  // An untouched new window answers 1 and writes nothing.
  HWND fresh = Make("");
  EXPECT_EQ(SendMessageA(fresh, KE_SAVE_FILE, 0, 0), 1);
  EXPECT_EQ(Get("Untitled"), "(missing)");
  SendMessageA(fresh, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("text"));
  EXPECT_EQ(SendMessageA(fresh, KE_SAVE_FILE, 0, 0), 0) << "no usable name";
  std::string path = dir_.File("saved.txt");
  EXPECT_EQ(Save(fresh, path), 1);
  EXPECT_EQ(Get(path), "text\r\n");
  EXPECT_STREQ(record_of(fresh)->fileName, path.c_str());
  EXPECT_EQ(SendMessageA(fresh, EM_GETMODIFY, 0, 0), 0);
  SendMessageA(fresh, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("again\r\nx"));
  EXPECT_EQ(SendMessageA(fresh, KE_SAVE_FILE, 0, 0), 1) << "the stored name";
  EXPECT_EQ(Get(path), "again\r\nx\r\n");
  EXPECT_EQ(Entries(dir_.Path()), std::vector<std::string>{"saved.txt"}) << "nothing left beside it";

  // A relative name is taken against the current directory, dots removed.
  char cwd[MAX_PATH];
  GetCurrentDirectoryA(sizeof cwd, cwd);
  // The current directory belongs to the whole process, so it is put back right after the save,
  // before anything else is checked.
  SetCurrentDirectoryA(dir_.Path().c_str());
  CreateDirectoryA("sub", nullptr);
  EXPECT_EQ(Save(fresh, "sub\\..\\.\\relative.txt"), 1);
  SetCurrentDirectoryA(cwd);
  EXPECT_EQ(Get(dir_.File("relative.txt")), "again\r\nx\r\n");

  // Soft returns: lines read with CR LF keep it, the others get CR alone.
  edtest::IniSet("UseSoftReturns", "1");
  std::string soft = dir_.File("soft.txt");
  Put(soft, std::string("a\r\nb\rc\nd\r\n"));
  HWND w = Make(soft);
  EXPECT_EQ(Save(w, soft), 1);
  EXPECT_EQ(Get(soft), "a\r\nb\rc\rd\r\n");

  // A handle: plain text, the change counter left alone.
  std::string handled = dir_.File("handle.txt");
  HFILE file = _lcreat(handled.c_str(), 0);
  // An odd value, so that a counter left alone can be told from one that was reset or raised. A
  // save under a name would have set it to 0.
  SendMessageA(fresh, EM_SETMODIFY, 5, 0);
  EXPECT_EQ(SendMessageA(fresh, KE_SAVE_FILE, static_cast<WPARAM>(file), 0), 1);
  _lclose(file);
  EXPECT_EQ(Get(handled), "again\r\nx\r\n");
  EXPECT_EQ(SendMessageA(fresh, EM_GETMODIFY, 0, 0), 5);
}

// A run of blanks is replaced by tabs as far as it reaches a multiple of 8, and the rest stays. In
// "a" with 10 blanks the tab goes to column 8 and 3 blanks remain; in "ab  c" the run ends before
// column 8 and stays. Blanks inside quotes are kept, and a quote after a backslash opens nothing,
// so the run after it is replaced.
TEST_F(Files, EntabOutsideQuotes) {
  edtest::IniSet("EntabLine", "1");
  struct Case {
    const char* line;
    const char* saved;
  } cases[] = {
      {"a          b", "a\t   b"},
      {"                x", "\t\tx"},
      {"ab  c", "ab  c"},
      {"abcdefg   h", "abcdefg\t  h"},
      {"x = \"a        b\"", "x = \"a        b\""},
      {"'q'       z", "'q'\t  z"},
      {"\"it's\"        y", "\"it's\"\t      y"},  // the quote inside stays text
      {"\\\"        y", "\\\"\t  y"},
  };
  std::string path = dir_.File("entab.txt");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    HWND w = Make("");
    SendMessageA(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(c.line));
    ASSERT_EQ(Save(w, path), 1);
    EXPECT_EQ(Get(path), std::string(c.saved) + "\r\n");
  }
  // Runs starting at column 257 or later stay blanks.
  std::string late = std::string(260, 'x') + "           y";
  HWND w = Make("");
  SendMessageA(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(late.c_str()));
  ASSERT_EQ(Save(w, path), 1);
  EXPECT_EQ(Get(path), late + "\r\n");
}

TEST_F(Files, FormattedFileMatchesTheGoldenLayout) {
  HWND w = MakeGoldenDocument();
  std::string path = dir_.File("golden.ked");
  ASSERT_EQ(Save(w, path), 1);
  Bytes golden = Golden();
  std::string written = Get(path);
  // Asserted before the loop, which indexes both by the same position.
  ASSERT_EQ(written.size(), golden.size());
  for (size_t i = 0; i < golden.size(); ++i)
    EXPECT_EQ(static_cast<unsigned char>(written[i]), golden[i]) << "byte " << i;

  // Read back: the same document, a formatted-text window, fonts made for the entries.
  HWND back = Make(path);
  EditorRecord* rec = record_of(back);
  EXPECT_TRUE(rec->state & ST_FORMATTED);
  EXPECT_TRUE(GetWindowLongA(back, GWL_STYLE) & ES_KE_FORMATTED);
  EXPECT_EQ(Lines(back), (std::vector<std::string>{"ab", "c"}));
  ASSERT_EQ(rec->formatCount, 2);
  EXPECT_EQ(rec->formatCapacity, 8);
  EXPECT_EQ(rec->lastLine->formatIndex, 1);
  EXPECT_EQ(rec->lastLine->formatHeight, 20);
  const FormatRecord& bold = rec->formats[1];
  EXPECT_EQ(bold.attributes, static_cast<uint32_t>(FA_BOLD));
  EXPECT_EQ(bold.colour, RGB(1, 2, 3));
  EXPECT_STREQ(bold.face, "Tahoma");
  EXPECT_NE(bold.handle, 0u);
  std::string again = dir_.File("again.ked");
  // Saving what was read must give the same bytes, which shows that reading lost or changed
  // nothing that the file stores.
  ASSERT_EQ(Save(back, again), 1);
  EXPECT_EQ(Get(again), written) << "written and read back equal";
  // The load command reads any file as plain text.
  HWND plain = Make("");
  SendMessageA(plain, KE_LOAD_FILE, 0, reinterpret_cast<LPARAM>(path.c_str()));
  EXPECT_FALSE(record_of(plain)->state & ST_FORMATTED);
}

// Each round spoils one thing in the golden file and expects nothing of it to be loaded, not even
// the lines before the damage. A line's length must be below its capacity, and a format index
// below the number of formats, so the smallest bad values are 16 and 2 here.
TEST_F(Files, DamagedFormattedFilesAreRefusedWhole) {
  const Bytes golden = Golden();
  // The patch offsets count on this layout: 8 bytes of head, lines of 29 and 28, the table's head
  // of 8 and two entries of 57. The lines start at 8 and 37, the table at 65 and its entries at 73
  // and 130. A changed layout has to stop here, before the patches hit other fields.
  ASSERT_EQ(golden.size(), 187u);
  struct Patch {
    const char* what;
    // Offset from the start of the file. In the first line, 20 is the length, 24 the capacity, 34
    // the text and 36 the end byte; 59 is the second line's format index, and 134 and 138 are the
    // second entry's attributes and height.
    size_t at;
    int width;  // 1, 2 or 4 bytes; 0 appends one byte
    uint32_t value;
  } patches[] = {
      {"no lines", 4, 4, 0},
      {"more lines than stored", 4, 4, 3},
      {"line count beyond the file", 4, 4, 0xFFFFFFFF},
      {"length equal to capacity", 20, 4, 16},
      {"length past the file", 20, 4, 0x7FFFFFFF},
      {"negative length", 20, 4, 0xFFFFFFFF},
      {"huge capacity", 24, 4, 0x7FFFFFFF},
      {"NUL in the text", 34, 1, 0},
      {"no line end byte", 36, 1, 'X'},
      {"format index past the table", 59, 2, 2},
      {"no formats", 65, 2, 0},
      {"more formats than stored", 65, 2, 3},
      {"capacity below count", 67, 2, 1},
      {"unknown attribute", 134, 4, 0x10},
      {"height out of range", 138, 4, 0x7FFFFFFF},
      {"trailing byte", 0, 0, 0},
  };
  std::string path = dir_.File("damaged.ked");
  for (const Patch& p : patches) {
    SCOPED_TRACE(p.what);
    Bytes b = golden;
    if (p.width == 0) b.push_back(0);
    // Writes the value low byte first, as the file stores it. For width 0 the loop does nothing
    // and the byte appended above is the only damage.
    for (int i = 0; i < p.width; ++i) b[p.at + i] = static_cast<unsigned char>(p.value >> (8 * i));
    Put(path, b);
    ExpectRefused(Make(path), path);
  }
  {
    SCOPED_TRACE("face without a terminator");
    Bytes b = golden;
    // Covers the second entry's whole face field, 21 bytes into the entry at 130, so no zero byte
    // is left in it.
    memset(&b[151], 'A', 32);
    Put(path, b);
    ExpectRefused(Make(path), path);
  }
  // Every length on the 64-bit build; the emulated lane, where each refusal's box waits
  // on a display and a wine server shared with the other tests, tries every third (the
  // field widths are the patches' business above; the cut-off reads are the same code at
  // every length).
  const size_t stride = static_cast<size_t>(testkit::Rounds(1, 3));
  // Starts at 4, where only the magic is left, because a shorter file is not taken for formatted
  // text. The full size is not included, being the valid file.
  for (size_t size = 4; size < golden.size(); size += stride) {
    SCOPED_TRACE(testing::Message() << "truncated to " << size);
    Put(path, Bytes(golden.begin(), golden.begin() + size));
    ExpectRefused(Make(path), path);
  }
  // A file too short for the magic is plain text.
  Put(path, Bytes(golden.begin(), golden.begin() + 3));
  HWND w = Make(path);
  EXPECT_EQ(record_of(w)->firstLine->length, 3);
  // A formatted window stays one when its file is refused.
  Put(path, Bytes(golden.begin(), golden.begin() + 100));
  HWND styled = Make(path, ES_KE_FORMATTED);
  EXPECT_TRUE(record_of(styled)->state & ST_FORMATTED);
  EXPECT_EQ(record_of(styled)->formatCount, 1);
  EXPECT_EQ(record_of(styled)->lineCount, 1);
  // Counted by hand, because ExpectRefused wants a window without the formatted style and this one
  // keeps it.
  expectedBoxes_++;
}

TEST_F(Files, FailedSaveLeavesTheOldFile) {
  std::string path = dir_.File("precious.txt");
  const std::string old = "old contents\r\nline two\r\n";
  struct Case {
    const char* what;
    DWORD style;
    // How much may be written before writes fail: 0 fails from the very first, and -1 lifts the
    // limit.
    int64_t budget;
    // A failed formatted save shows a box of its own, while a failed plain save only reports
    // through its return value.
    int boxes;
  } cases[] = {
      {"plain, nothing written", 0, 0, 0},
      {"plain, mid-line", 0, 7, 0},
      {"formatted, in the head", ES_KE_FORMATTED, 5, 1},
      {"formatted, in the entries", ES_KE_FORMATTED, 90, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put(path, old);
    HWND w = Make("", c.style);
    SendMessageA(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("new text\r\nthat is longer"));
    fail_writes_after(c.budget);
    // -2 means that writing failed after the save had begun; the cases at the end, where the
    // target can't be replaced or created, give -1.
    EXPECT_EQ(Save(w, path), -2);
    fail_writes_after(-1);
    EXPECT_EQ(Get(path), old);
    EXPECT_EQ(Entries(dir_.Path()), std::vector<std::string>{"precious.txt"});
    EXPECT_NE(SendMessageA(w, EM_GETMODIFY, 0, 0), 0) << "still unsaved";
    expectedBoxes_ += c.boxes;
    ASSERT_EQ(boxes_.Boxes().size(), expectedBoxes_);
    if (c.boxes) {
      EXPECT_EQ(boxes_.Boxes().back().text, "Error while writing!\nThe disk may be full.");
    }
    // With the limit lifted the same window saves to the same name, so the failure left neither
    // the document nor the target in a state that blocks a second try.
    EXPECT_EQ(Save(w, path), 1);
    EXPECT_NE(Get(path), old);
  }
  // A read-only file is neither replaced nor opened for writing.
  Put(path, old);
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
  HWND w = Make("");
  SendMessageA(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("new"));
  EXPECT_EQ(Save(w, path), -1);
  // The attribute has to come off again, or the file could not be deleted when the test directory
  // is cleaned up.
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(Get(path), old);
  EXPECT_EQ(Save(w, dir_.File("no such dir\\x.txt")), -1);
}

// Seeded mutations of a valid formatted file through the reader: no crash, and every
// file is either refused whole or loaded into a consistent document.
TEST_F(Files, MutatedFormattedFiles) {
  const Bytes golden = Golden();
  // A fixed seed gives the same mutants on every run, so the number in a failure message is enough
  // to reproduce it.
  testkit::FuzzRandom random(20261210);
  testkit::FuzzGuard guard(20000);
  std::string path = dir_.File("mutant.ked");
  int refused = 0, loaded = 0;
  const int mutants = testkit::Rounds(400, 100);
  for (int i = 0; i < mutants; ++i) {
    Bytes b = golden;
    // Four kinds of damage: one to three changed bytes, a cut, an inserted byte that shifts all
    // that follows, and a 4-byte value overwritten. All positions start at 4 to keep the magic,
    // since without it the file would be read as plain text and miss the formatted reader.
    switch (random.Below(4)) {
      case 0:
        for (unsigned n = 1 + random.Below(3); n; --n)
          b[4 + random.Below(static_cast<unsigned>(b.size() - 4))] =
              static_cast<unsigned char>(random.Below(256));
        break;
      case 1:
        b.resize(4 + random.Below(static_cast<unsigned>(b.size() - 4)));
        break;
      case 2: {
        size_t at = 4 + random.Below(static_cast<unsigned>(b.size() - 4));
        b.insert(b.begin() + at, static_cast<unsigned char>(random.Below(256)));
        break;
      }
      default: {
        // Leaving out 8 bytes makes room for the magic in front and the four bytes written at the
        // end: with 187 bytes the highest start is 182.
        size_t at = 4 + random.Below(static_cast<unsigned>(b.size() - 8));
        // Half of these are all ones, which is -1 in a signed field; the others are small enough
        // to pass for lengths and counts, and go somewhat past what 16 bits hold.
        uint32_t v = random.Below(2) ? 0xFFFFFFFFu : static_cast<uint32_t>(random.Below(70000));
        for (int k = 0; k < 4; ++k) b[at + k] = static_cast<unsigned char>(v >> (8 * k));
      }
    }
    guard.Begin("mutant " + std::to_string(i));
    Put(path, b);
    size_t boxesBefore = boxes_.Boxes().size();
    // Made without the fixture's Make, so that the window can be destroyed in the same round,
    // while the guard is still watching.
    HWND w = edtest::MakeEditor(parent_.Handle(), 0, path.c_str());
    EditorRecord* rec = record_of(w);
    ASSERT_NE(rec, nullptr);
    // A box is the only sign of a refusal. Without one the file counts as loaded and has to pass
    // the checks of the other branch.
    if (boxes_.Boxes().size() > boxesBefore) {
      ++refused;
      EXPECT_EQ(rec->lineCount, 1) << i;
      EXPECT_EQ(rec->firstLine->length, 0) << i;
      EXPECT_FALSE(rec->state & ST_FORMATTED) << i;
    } else {
      ++loaded;
      int count = 0;
      for (LineRecord* l = rec->firstLine; l; l = l->next, ++count) {
        // A length below the capacity leaves room for the terminator. The strlen check that
        // follows then shows that the terminator stands right at the length and that no zero byte
        // is inside the text.
        ASSERT_LT(l->length, l->capacity) << i;
        ASSERT_EQ(static_cast<int32_t>(strlen(l->text)), l->length) << i;
        if (rec->state & ST_FORMATTED) {
          // The index is used to look up the line's format, so it must lie inside the table.
          ASSERT_LT(l->formatIndex, rec->formatCount) << i;
        }
      }
      EXPECT_EQ(count, rec->lineCount) << i;
      EXPECT_LE(rec->formatCount, rec->formatCapacity) << i;
    }
    DestroyWindow(w);
    guard.End();
  }
  // The number of refusals depends on the mutants, so it is taken as it came; what matters about
  // it is checked below.
  expectedBoxes_ = boxes_.Boxes().size();
  // Keeps the run from passing with one branch hardly used. With 400 mutants more than 200 must be
  // refused and more than 10 loaded, so a reader that refused everything or accepted everything
  // would fail.
  EXPECT_GT(refused, mutants / 2);
  EXPECT_GT(loaded, mutants / 40);
}

}  // namespace

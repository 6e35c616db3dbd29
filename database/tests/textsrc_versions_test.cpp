// Text tables read and written while other programs change their files, as programs run
// by ovrun see them, the files read back:
// - one database object shared by two Dynasets: set B has read its first rows, set A the
//   whole file, and then another program replaces, rewrites, grows, cuts or deletes the
//   file, or rewrites it in the same size and puts its time back. B never reads on into
//   the other version: it stops with a message naming the file, keeps its whole rows of
//   the first, and neither its SaveFile nor its UpdateAll writes anything; A keeps the
//   version it read whole; a set given the database afterwards, one of another database
//   object, and B after Refresh read the file as it is now. Delimited and fixed-width
//   files.
// - two copies of an application saving one table in a loop at the same moment: every
//   save is either written with the other copy's rows kept, or refused; none undoes
//   another.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "programfiles.h"
#include "textkit.h"

namespace {

using namespace textkit;

// Members of the programs' applications: a report, files written and waited for.
const std::string kFileMembers = programfiles::Members();

const char kHeader[] = "Begin Code\n  ModuleManager.PublishObjectDLL(\"ovdb\")\nEnd Code\n\n";

// A text table of rows numbered from first to last: "Person0001;Oldtown0001", or in
// columns 10 and 12 wide, with its name line.
std::string Rows(bool fixed, int first, int last, const char* town) {
  std::string file;
  char row[64];
  for (int i = first; i <= last; ++i) {
    snprintf(row, sizeof row, fixed ? "Person%04d%s%04d \r\n" : "Person%04d;%s%04d\r\n", i, town, i);
    file += row;
  }
  return file;
}
std::string NameLine(bool fixed) { return fixed ? "NAME      CITY        \r\n" : "NAME;CITY\r\n"; }
std::string Table(bool fixed, int rows, const char* town) { return NameLine(fixed) + Rows(fixed, 1, rows, town); }

// The rows a file holds under its name line (a last row without delimiter too).
int RowsIn(const std::string& file) {
  int lines = 0;
  size_t at = 0;
  for (size_t end; (end = file.find("\r\n", at)) != std::string::npos; at = end + 2) ++lines;
  if (at < file.size()) ++lines;
  return lines > 0 ? lines - 1 : 0;
}

// What another program does to the file once set A has read it whole and set B part of
// it; answers the file as it then is ("" when gone).
struct Change {
  const char* name;
  std::string (*apply)(const std::string& path, bool fixed);
};

std::string Replaced(const std::string& path, bool fixed) {  // written beside it, then moved over it
  const std::string bytes = Table(fixed, 9000, "Newtown");
  WriteFile(path + ".new", bytes);
  MoveFileExA((path + ".new").c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
  return bytes;
}
std::string Rewritten(const std::string& path, bool fixed) {  // the same file written anew
  const std::string bytes = Table(fixed, 9000, "Newtown");
  WriteFile(path, bytes);
  return bytes;
}
std::string Grown(const std::string& path, bool fixed) {  // rows appended
  std::ofstream(path, std::ios::binary | std::ios::app) << Rows(fixed, 3001, 9000, "Oldtown");
  return ReadFile(path);
}
std::string Shrunk(const std::string& path, bool) {  // cut in the middle of a row
  std::string bytes = ReadFile(path);
  bytes.resize(bytes.size() * 2 / 3 + 5);
  WriteFile(path, bytes);
  return bytes;
}
std::string SameSize(const std::string& path, bool fixed) {  // every row changed, not its length
  const std::string bytes = Table(fixed, 3000, "Newtown");
  WriteFile(path, bytes);
  return bytes;
}
std::string SameTime(const std::string& path, bool fixed) {  // and its last write time put back
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  FILETIME written = {};
  GetFileTime(h, nullptr, nullptr, &written);
  CloseHandle(h);
  const std::string bytes = SameSize(path, fixed);
  h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                  nullptr);
  SetFileTime(h, nullptr, nullptr, &written);
  CloseHandle(h);
  return bytes;
}
std::string Deleted(const std::string& path, bool) {
  DeleteFileA(path.c_str());
  return "";
}

// Deleted comes last: its message differs.
const Change kChanges[] = {
    {"replaced", Replaced}, {"rewritten", Rewritten}, {"grown", Grown},       {"shrunk", Shrunk},
    {"samesize", SameSize}, {"sametime", SameTime},   {"deleted", Deleted},
};

// The statements of one change's road, on people<n>.csv; each outcome a line of the
// report, "<n> <what> ...": "<n> <step> done" or "<n> <step> refused: <why>", and a set's
// state "<n> <set> <rows read> <read complete> <current row>".
std::string Road(int n, bool fixed) {
  const std::string no = std::to_string(n), file = "\"people" + no + ".csv\"";
  const std::string db = "PeopleFile" + no, own = "OwnFile" + no;
  const std::string a = "SetA" + no, b = "SetB" + no, c = "SetC" + no, d = "SetD" + no;
  auto line = [&](const std::string& what) {
    return "      Report = Report & \"" + no + " \" & " + what + " & Chr(10)\n";
  };
  auto attempt = [&](const std::string& what, const std::string& statements) {
    return "    Try\n" + statements + line("\"" + what + " done\"") + "    Catch StoreException(reason As String)\n" +
           line("\"" + what + " refused: \" & reason") + "    End Try\n";
  };
  auto state = [&](const std::string& name, const std::string& set) {
    return attempt(name + "state", line("\"" + name + " \" & " + set + ".RowsRead & \" \" & " + set +
                                        ".ReadComplete & \" \" & " + set + ".CurrentRecord.Value()"));
  };
  const std::string widths =
      fixed ? "    " + db + ".FieldWidthList = \"10,12\"\n    " + own + ".FieldWidthList = \"10,12\"\n" : "";
  return widths + "    " + db + ".Connect = " + file + "\n    Set " + b + ".Database = " + db +
         "\n    For i = 1 To 199\n      " + b + ".MoveNext\n    Next i\n    Set " + a + ".Database = " + db + "\n    " +
         a + ".MoveLast\n" + state("A", a) + state("B", b) + "    Save \"read" + no +
         ".txt\", \"read\"\n    WaitFor \"go" + no + ".txt\"\n" +
         attempt("walk", "      Do While " + b + ".EOF = False\n        " + b + ".MoveNext\n      Loop\n") +
         state("B", b) + attempt("copy", "      " + b + ".SaveFile \"copy" + no + ".csv\"\n") +
         attempt("update",
                 "      " + b + ".CurrentRecord.Fields(\"CITY\").Modify \"Edited\"\n      " + b + ".UpdateAll\n") +
         attempt("whole", "      " + a + ".SaveFile \"whole" + no + ".csv\"\n") +
         attempt("later", "      Set " + c + ".Database = " + db + "\n      " + c + ".MoveLast\n") + state("C", c) +
         attempt("own", "      " + own + ".Connect = " + file + "\n      Set " + d + ".Database = " + own + "\n      " +
                            d + ".MoveLast\n") +
         state("D", d) + attempt("refresh", "      " + b + ".Refresh\n      " + b + ".MoveLast\n") + state("B", b);
}

std::string ReadersProgram(bool fixed, int cases) {
  const std::string kind = fixed ? "FixedAscii" : "DelimitedAscii";
  std::string text = kHeader, statements = "    Dim i As Long\n";
  for (int n = 1; n <= cases; ++n) {
    const std::string no = std::to_string(n);
    for (const std::string& t : {"PeopleFile" + no, "OwnFile" + no}) text += "Type " + t + " From " + kind + "\nEnd Type\n\n";
    for (const char* s : {"SetA", "SetB", "SetC", "SetD"}) text += "Type " + std::string(s) + no + " From Dynaset\nEnd Type\n\n";
    statements += Road(n, fixed);
  }
  return text + "Type Readers From Application\n" + kFileMembers + "  Sub Startup()\n" + statements +
         "    Save \"report.txt\", Report\n    ExitCode = 0\n  End Sub\nEnd Type\n";
}

// The report's lines of one road, by what they say: "A", "B" (three times: before the
// change, after the walk, after Refresh), "walk", "copy", ..., in order.
std::map<std::string, std::vector<std::string>> RoadReport(const std::string& report, int n) {
  std::map<std::string, std::vector<std::string>> lines;
  std::istringstream in(report);
  const std::string prefix = std::to_string(n) + " ";
  for (std::string line; std::getline(in, line);) {
    if (line.compare(0, prefix.size(), prefix) != 0) continue;
    line = line.substr(prefix.size());
    size_t cut = line.find_first_of(" :");
    lines[line.substr(0, cut)].push_back(line.substr(cut == std::string::npos ? line.size() : cut + 1));
  }
  return lines;
}

// "<rows read> <read complete> <current row>".
struct SetState {
  long rows = -1;
  bool complete = false;
  std::string row;
};
SetState StateOf(const std::string& text) {
  SetState s;
  std::istringstream in(text);
  std::string complete;
  in >> s.rows >> complete;
  s.complete = complete == "True" || complete == "-1";
  std::getline(in, s.row);
  if (!s.row.empty() && s.row[0] == ' ') s.row.erase(0, 1);
  return s;
}

// The row a file holds under number n (1 the first row after the name line), without its
// delimiter; "" when there is none.
std::string RowOf(const std::string& file, long n) {
  size_t at = 0;
  for (long i = 0; i < n; ++i) {
    at = file.find("\r\n", at);
    if (at == std::string::npos) return "";
    at += 2;
  }
  size_t end = file.find("\r\n", at);
  return file.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

void ReadersRoad(bool fixed) {
  const int cases = (int)(sizeof kChanges / sizeof kChanges[0]);
  testkit::TestDataDir dir(fixed ? "ovdb_versions_fixed" : "ovdb_versions");
  const std::string old = Table(fixed, 3000, "Oldtown");
  for (int n = 1; n <= cases; ++n) WriteFile(dir.File("people" + std::to_string(n) + ".csv"), old);
  WriteFile(dir.File("readers.obo"), ReadersProgram(fixed, cases));
  // The other program: once the sets have read, the file is changed and the program told.
  std::vector<std::string> after(cases);
  std::string late;
  std::thread other([&] {
    for (int n = 1; n <= cases; ++n) {
      const std::string no = std::to_string(n);
      DWORD start = GetTickCount();
      while (GetFileAttributesA(dir.File("read" + no + ".txt").c_str()) == INVALID_FILE_ATTRIBUTES) {
        if (GetTickCount() - start > 60000) {
          late = "the program never read people" + no + ".csv";
          return;
        }
        Sleep(10);
      }
      after[n - 1] = kChanges[n - 1].apply(dir.File("people" + no + ".csv"), fixed);
      WriteFile(dir.File("go" + no + ".txt"), "go");
    }
  });
  testkit::ProcessBoxes boxes;
  testkit::ProcessOutcome out =
      boxes.Run("\"" + testkit::ProgramFolder() + "\\ovrun.exe\" readers.obo -app Readers", 120000, dir.Path().c_str());
  other.join();
  EXPECT_EQ("", late);
  ASSERT_TRUE(out.finished);
  EXPECT_EQ("", Boxes(out));
  const std::string report = ReadFile(dir.File("report.txt"));
  for (int n = 1; n <= cases; ++n) {
    const Change& change = kChanges[n - 1];
    const std::string no = std::to_string(n), now = after[n - 1];
    SCOPED_TRACE(std::string(change.name) + " (people" + no + ".csv)");
    auto lines = RoadReport(report, n);
    ASSERT_EQ(1u, lines["A"].size()) << report;
    ASSERT_EQ(3u, lines["B"].size()) << report;
    // Before the change: A has read the file whole, B its first rows.
    const SetState a = StateOf(lines["A"][0]), before = StateOf(lines["B"][0]);
    EXPECT_EQ(3000, a.rows);
    EXPECT_TRUE(a.complete);
    EXPECT_EQ(RowOf(old, 3000), a.row);
    EXPECT_EQ(RowOf(old, 200), before.row);
    EXPECT_FALSE(before.complete);
    // B stops with the message; its rows are the first version's, whole, none cut.
    const std::string gone = n == cases ? " can no longer be read" : " changed while its rows were read";
    const std::string message = "refused: Database error: File people" + no + ".csv" + gone;
    ASSERT_EQ(1u, lines["walk"].size());
    EXPECT_EQ(0u, lines["walk"][0].find(message)) << lines["walk"][0];
    const SetState walked = StateOf(lines["B"][1]);
    EXPECT_EQ(before.rows, walked.rows);
    EXPECT_FALSE(walked.complete);
    EXPECT_GE(walked.rows, 200);
    EXPECT_LT(walked.rows, 3000);
    const long at = (long)(walked.row.size() >= 10 ? atol(walked.row.substr(6, 4).c_str()) : 0);
    EXPECT_EQ(RowOf(old, at), walked.row);
    EXPECT_LE(at, walked.rows);
    // Neither B's SaveFile nor its UpdateAll writes; the other program's file stays.
    EXPECT_EQ(0u, lines["copy"][0].find(message)) << lines["copy"][0];
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(dir.File("copy" + no + ".csv").c_str()));
    EXPECT_EQ(0u, lines["update"][0].find(message)) << lines["update"][0];
    if (now.empty())
      EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(dir.File("people" + no + ".csv").c_str()));
    else
      EXPECT_TRUE(ReadFile(dir.File("people" + no + ".csv")) == now);
    // A wrote the version it read, whole.
    EXPECT_EQ("done", lines["whole"][0]);
    EXPECT_TRUE(ReadFile(dir.File("whole" + no + ".csv")) == old);
    // A set given the database now, one of another database object, and B after Refresh
    // read the file as it is now, to its last row.
    const std::string last = RowOf(now, RowsIn(now));
    for (const auto& set : {std::make_pair(std::string("C"), lines["C"][0]),
                            std::make_pair(std::string("D"), lines["D"][0]),
                            std::make_pair(std::string("B refreshed"), lines["B"][2])}) {
      SCOPED_TRACE(set.first);
      const SetState s = StateOf(set.second);
      EXPECT_EQ(RowsIn(now), s.rows);
      EXPECT_TRUE(s.complete);
      EXPECT_EQ(last, s.row);
    }
    EXPECT_EQ("done", lines["later"][0]);
    EXPECT_EQ("done", lines["own"][0]);
    EXPECT_EQ("done", lines["refresh"][0]);
  }
}

TEST(TextSource, ASetReadsOneVersionOfItsFile) { ReadersRoad(false); }
TEST(TextSource, AFixedWidthSetReadsOneVersionOfItsFile) { ReadersRoad(true); }

// One copy of the saving application: over a delimited and a fixed-width table of one
// file each, it reads each afresh, adds a row named after itself and the round, and
// writes, round after round; each outcome goes to its report.
std::string SaverProgram(const std::string& copy, int rounds) {
  std::string text = kHeader;
  text += "Type Names From DelimitedAscii\nEnd Type\n\nType Widths From FixedAscii\nEnd Type\n\n";
  text += "Type NameSet From Dynaset\nEnd Type\n\nType WidthSet From Dynaset\nEnd Type\n\n";
  auto round = [&](const std::string& set, const std::string& tag) {
    return "      Try\n        " + set + ".Refresh\n        " + set + ".AddNew\n        " + set +
           ".CurrentRecord.Fields(\"NAME\").Modify \"" + tag + "\" & i\n        " + set +
           ".UpdateAll\n        Report = Report & \"" + tag + "\" & i & \" written\" & Chr(10)\n"
           "      Catch DatabaseError(reason As String)\n        Report = Report & \"" + tag +
           "\" & i & \" refused: \" & reason & Chr(10)\n      End Try\n";
  };
  return text + "Type Saver" + copy + " From Application\n" + kFileMembers +
         "  Sub Startup()\n    Dim i As Long\n"
         "    Names.Connect = \"names.csv\"\n    Set NameSet.Database = Names\n"
         "    Widths.FieldWidthList = \"10,12\"\n    Widths.Connect = \"widths.txt\"\n"
         "    Set WidthSet.Database = Widths\n"
         "    Save \"ready" + copy + ".txt\", \"ready\"\n    WaitFor \"go.txt\"\n"
         "    For i = 1 To " + std::to_string(rounds) + "\n" +
         round("NameSet", copy + "n") + round("WidthSet", copy + "w") +
         "    Next i\n    Save \"report" + copy + ".txt\", Report\n    ExitCode = 0\n  End Sub\nEnd Type\n";
}

// Two copies save the same two tables at the same moment, round after round: a save is
// either written, keeping every row the other copy wrote before it, or refused (the file
// changed since this copy read it, or the other copy held it open for reading), and a
// refused row is nowhere. The files read back hold exactly the rows reported written.
TEST(TextSource, TwoCopiesSavingAtOnceLoseNoRows) {
  const int rounds = testkit::Rounds(60, 20);
  testkit::TestDataDir dir("ovdb_saving_copies");
  WriteFile(dir.File("names.csv"), Table(false, 3, "Oldtown"));
  WriteFile(dir.File("widths.txt"), Table(true, 3, "Oldtown"));
  std::vector<testkit::ProcessOutcome> outs(2);
  std::vector<std::thread> copies;
  const char* const names[] = {"A", "B"};
  for (int k = 0; k < 2; ++k) {
    WriteFile(dir.File(std::string("saver") + names[k] + ".obo"), SaverProgram(names[k], rounds));
    copies.emplace_back([&, k] {
      testkit::ProcessBoxes boxes;
      outs[k] = boxes.Run("\"" + testkit::ProgramFolder() + "\\ovrun.exe\" saver" + names[k] + ".obo -app Saver" +
                              names[k],
                          120000, dir.Path().c_str());
    });
  }
  bool ready = false;
  for (DWORD start = GetTickCount(); !ready && GetTickCount() - start < 60000; Sleep(10))
    ready = GetFileAttributesA(dir.File("readyA.txt").c_str()) != INVALID_FILE_ATTRIBUTES &&
            GetFileAttributesA(dir.File("readyB.txt").c_str()) != INVALID_FILE_ATTRIBUTES;
  WriteFile(dir.File("go.txt"), "go");  // both at once
  for (std::thread& t : copies) t.join();
  ASSERT_TRUE(ready);
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(names[k]);
    ASSERT_TRUE(outs[k].finished);
    EXPECT_EQ("", Boxes(outs[k]));
  }
  // Each save's outcome, and the rows each file holds.
  std::set<std::string> written[2];  // [0] names.csv, [1] widths.txt
  int refusals = 0, saves = 0;
  for (const char* copy : names) {
    std::istringstream report(ReadFile(dir.File(std::string("report") + copy + ".txt")));
    for (std::string line; std::getline(report, line);) {
      ++saves;
      const std::string tag = line.substr(0, line.find(' '));
      const bool widths = tag.size() > 1 && tag[1] == 'w';
      if (line.find(" written") == tag.size()) {
        written[widths].insert(tag);
        continue;
      }
      ++refusals;
      const bool known = line.find("was changed after its rows were read") != std::string::npos ||
                         line.find("another program has it open") != std::string::npos;
      EXPECT_TRUE(known) << line;
    }
  }
  EXPECT_EQ(2 * 2 * rounds, saves);
  for (int t = 0; t < 2; ++t) {
    const bool fixed = t == 1;
    SCOPED_TRACE(fixed ? "widths.txt" : "names.csv");
    const std::string file = ReadFile(dir.File(fixed ? "widths.txt" : "names.csv"));
    EXPECT_EQ(0u, file.find(Table(fixed, 3, "Oldtown")));  // the rows before stay, in place
    std::multiset<std::string> held;
    std::istringstream rows(file.substr(Table(fixed, 3, "Oldtown").size()));
    for (std::string row; std::getline(rows, row);) {
      if (!row.empty() && row.back() == '\r') row.pop_back();
      std::string name = fixed ? row.substr(0, 10) : row.substr(0, row.find(';'));
      while (!name.empty() && name.back() == ' ') name.pop_back();
      held.insert(name);
    }
    // Every row a save wrote is there once (none undone by the other copy's save), and
    // no row of a refused save.
    for (const std::string& row : written[t]) EXPECT_EQ(1u, held.count(row)) << row << " written, then lost";
    for (const std::string& row : held) EXPECT_EQ(1u, written[t].count(row)) << row << " held, not reported written";
    EXPECT_FALSE(written[t].empty());
  }
  printf("%d saves: %zu and %zu written, %d refused\n", saves, written[0].size(), written[1].size(), refusals);
  // No lock file stays behind.
  for (const char* lock : {"names.csv.lock", "widths.txt.lock"})
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(dir.File(lock).c_str())) << lock;
}

}  // namespace

// The text record source through Basic and the Dynaset: reading delimited and
// fixed-width files row by row and column by column, lazy reading in chunks, editing
// against golden files, finds, and the safe writing of the file.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "textkit.h"

namespace {

using namespace textkit;

const char* const kPeople = " NAME ; CITY \r\nAnn;Oslo\r\nBob;Rome\r\nCy;Lima";

// A DelimitedAscii "<name>Db" and a Dynaset "<name>" for Basic, with the file written.
struct Bound {
  Bound(const std::string& name, const std::string& file, const std::string& bytes, bool fixedWidth = false)
      : dir("ovdb_" + name), path(dir.File(file)), ds(name), db(name + "Db") {
    WriteFile(path, bytes);
    if (fixedWidth)
      NewFixed(db);
    else
      NewDelimited(db);
    dynaset = NewDynaset(ds);
    EXPECT_NE(nullptr, ObjectStore::find(db.c_str())) << db;
    for (auto& r : dynkit::App().reports) ADD_FAILURE() << r;
  }
  // Connects the database (after the settings given) and binds the Dynaset.
  std::string Open(const std::string& settings = "") {
    return Basic(settings + db + ".Connect = \"" + path + "\"\nSet " + ds + ".Database = " + db + "\n");
  }
  testkit::TestDataDir dir;
  std::string path, ds, db;
  iDynaset* dynaset = nullptr;
};

// Column col of the current row.
std::string CurrentCell(iDynaset* ds, long col) {
  InterObj row(ds->pdGetCurrentRecord());
  iDynaset* cur = iDynaset::Native(row.get());
  iDynaset* cell = cur ? iDynaset::Native(cur->imColumn(col)) : nullptr;
  return cell ? Text(cell->pdGetValue()) : "<none>";
}

std::string Walk(const std::string& ds) {
  return Basic("Do Until " + ds + ".EOF\n  Print " + ds + ".CurrentRecord.Column(0).Value() & \"|\" & " + ds +
               ".CurrentRecord.Column(1).Value()\n  " + ds + ".MoveNext\nLoop\n");
}

TEST(TextSource, ReadsADelimitedFileWithItsNames) {
  Bound b("Names", "people.csv", kPeople);
  EXPECT_EQ("", b.Open());
  EXPECT_EQ("NAME, CITY\r\n", Basic("Print Names.FieldList"));
  EXPECT_EQ("Ann|Oslo\r\nBob|Rome\r\nCy|Lima\r\n", Walk("Names"));
  EXPECT_EQ(3, b.dynaset->pdGetRowsRead());
  EXPECT_EQ(-1, b.dynaset->pdGetReadComplete());
  // Columns by name and the whole column, rows joined by the RowDelimiter.
  EXPECT_EQ("Rome\r\nOslo\r\nRome\r\nLima\r\n",
            Basic("Print Names.Row(1).Fields(\"city\").Value()\nPrint Names.Fields(\"CITY\").Value()"));
  EXPECT_EQ("Bob;Rome\r\n", Basic("Print Names.Row(1).Value()"));
}

TEST(TextSource, FirstLineIsARowWithTheSwitchFalse) {
  Bound b("NoNames", "people.csv", kPeople);
  EXPECT_EQ("", b.Open("NoNamesDb.FirstLineAsFieldNames = False\n"));
  EXPECT_EQ("FIELD_0, FIELD_1\r\n", Basic("Print NoNames.FieldList"));
  EXPECT_EQ(" NAME | CITY \r\nAnn|Oslo\r\nBob|Rome\r\nCy|Lima\r\n", Walk("NoNames"));
}

// Rows that cross the 5000-byte chunk borders, one of them starting at offset 4998.
TEST(TextSource, RowsCrossTheChunkBorders) {
  std::string file = "A;" + std::string(4998 - 4, 'x') + "\r\n";
  ASSERT_EQ(4998u, file.size());
  file += "B;border\r\n";
  std::vector<std::string> want = {"A", "B"};
  for (int i = 0; i < 3000; ++i) {
    std::string key = "C" + std::to_string(i);
    file += key + ";" + std::string((size_t)(i % 37), 'v') + "\r\n";
    want.push_back(key);
  }
  Bound b("Borders", "borders.txt", file);
  EXPECT_EQ("", b.Open("BordersDb.FirstLineAsFieldNames = False\n"));
  EXPECT_EQ("B;border\r\nborder\r\n",
            Basic("Print Borders.Row(1).Value()\nPrint Borders.Row(1).Column(1).Value()"));
  std::vector<std::string> got;
  while (!b.dynaset->pdGetEOF()) {
    got.push_back(CurrentCell(b.dynaset, 0));
    b.dynaset->imMoveNext();
  }
  EXPECT_EQ(want, got);
  EXPECT_EQ((long)want.size(), b.dynaset->pdGetRowsRead());
  // And back: MovePrev walks the same rows the other way.
  b.dynaset->imMoveLast();
  for (size_t i = want.size(); i-- > 0;) {
    ASSERT_EQ(want[i], CurrentCell(b.dynaset, 0)) << i;
    b.dynaset->imMovePrev();
  }
  EXPECT_EQ(-1, b.dynaset->pdGetBOF());
}

// The last row is read with a delimiter; the file keeps it without one until a row is
// added after it.
TEST(TextSource, LastRowWithoutDelimiterKeepsItsEnd) {
  Bound b("NoEnd", "noend.csv", "a;1\r\nb;2");
  EXPECT_EQ("", b.Open("NoEndDb.FirstLineAsFieldNames = False\n"));
  EXPECT_EQ("a|1\r\nb|2\r\n", Walk("NoEnd"));
  EXPECT_EQ("", Basic("NoEnd.MoveLast\nNoEnd.CurrentRecord.Column(1).Modify \"3\"\nNoEnd.UpdateAll"));
  EXPECT_EQ("a;1\r\nb;3", ReadFile(b.path));
  EXPECT_EQ("", Basic("NoEnd.AddNew\nNoEnd.CurrentRecord.Column(0).Modify \"c\"\nNoEnd.UpdateAll"));
  EXPECT_EQ("a;1\r\nb;3\r\nc;\r\n", ReadFile(b.path));
}

TEST(TextSource, LineFeedRowsWithAnExpressionAddCrLfRows) {
  Bound b("Lf", "lf.csv", "a;1\nb;2\n");
  EXPECT_EQ("", b.Open("LfDb.FirstLineAsFieldNames = False\nLfDb.RowDelimiterExpr = \"\\r?\\n\"\n"));
  EXPECT_EQ("a|1\r\nb|2\r\n", Walk("Lf"));
  EXPECT_EQ("", Basic("Lf.AddNew\nLf.CurrentRecord.Column(0).Modify \"c\"\nLf.UpdateAll"));
  EXPECT_EQ("a;1\nb;2\nc;\r\n", ReadFile(b.path));
}

TEST(TextSource, ReadsAFixedWidthFile) {
  Bound b("Fixed", "fixed.txt", "Ann Oslo  Extra     \r\nBob Rome  Other     \r\n", true);
  EXPECT_EQ("", b.Open("FixedDb.FirstLineAsFieldNames = False\nFixedDb.FieldWidthList = \"4,6\"\n"));
  EXPECT_EQ("FIELD_0, FIELD_1\r\n", Basic("Print Fixed.FieldList"));
  EXPECT_EQ("Ann |Oslo  \r\nBob |Rome  \r\n", Walk("Fixed"));
  // No field past the width list: Column refuses it. AddColumn makes a third field,
  // which holds the row's text past the widths.
  std::string refused = Basic("Print Fixed.Row(1).Column(2).Value()");
  EXPECT_NE(std::string::npos, refused.find("Column: There is no field 2 (FieldCount is 2).")) << refused;
  EXPECT_EQ("|Other     |\r\n", Basic("Fixed.AddColumn\nPrint \"|\" & Fixed.Row(1).Column(2).Value() & \"|\""));
}

TEST(TextSource, FixedWidthNamesAreTrimmed) {
  Bound b("FixedNames", "fixed.txt", " ID Name      \r\n1   Ann       \r\n", true);
  EXPECT_EQ("", b.Open("FixedNamesDb.FieldWidthList = \"4,10\"\n"));
  EXPECT_EQ("ID, Name\r\n1   |Ann       \r\n",
            Basic("Print FixedNames.FieldList\nPrint FixedNames.CurrentRecord.Column(0).Value() & \"|\" & "
                  "FixedNames.CurrentRecord.Fields(\"name\").Value()"));
}

// Opening a large file and reading its first rows reads a few chunks; MoveLast reads all.
TEST(TextSource, ReadsLazily) {
  std::string file;
  file.reserve(20u << 20);
  char line[64];
  long rows = 0;
  for (; file.size() < (20u << 20); ++rows) {
    snprintf(line, sizeof line, "%07ld;abcdefghijklmnopqrstuvwxyz012\r\n", rows);
    file += line;
  }
  Bound b("Lazy", "big.csv", file);
  long before = TextSource::ChunksRead();
  EXPECT_EQ("", b.Open("LazyDb.FirstLineAsFieldNames = False\n"));
  for (int i = 0; i < 9; ++i) b.dynaset->imMoveNext();
  EXPECT_EQ(9, b.dynaset->pdGetCurrentRecordNumber());
  EXPECT_EQ(
      "0000009|abcdefghijklmnopqrstuvwxyz012\r\n",
      Basic("Print Lazy.CurrentRecord.Column(0).Value() & \"|\" & Lazy.CurrentRecord.Column(1).Value()"));
  EXPECT_LE(TextSource::ChunksRead() - before, 3);
  EXPECT_EQ(0, b.dynaset->pdGetReadComplete());
  b.dynaset->imMoveLast();
  EXPECT_EQ(-1, b.dynaset->pdGetReadComplete());
  EXPECT_EQ(rows, b.dynaset->pdGetRowsRead());
  EXPECT_EQ(rows - 1, b.dynaset->pdGetCurrentRecordNumber());
}

TEST(TextSource, EditsADelimitedFile) {
  Bound b("Edit", "people.csv", "NAME;CITY\r\nAnn;Oslo\r\nBob;Rome\r\nCy;Lima\r\n");
  EXPECT_EQ("", b.Open());
  EXPECT_EQ("NAME, CITY, FIELD_2\r\n", Basic("Edit.CurrentRecord.Fields(\"CITY\").Modify \"Bergen\"\n"
                                             "Edit.MoveNext\n"
                                             "Edit.Delete\n"
                                             "Edit.AddNew\n"
                                             "Edit.CurrentRecord.Column(0).Modify \"Dan\"\n"
                                             "Edit.CurrentRecord.Column(1).Modify \"Paris\"\n"
                                             "Edit.AddAt 0\n"
                                             "Edit.CurrentRecord.Modify \"Eve;Quito\"\n"
                                             "Edit.AddColumn\n"
                                             "Print Edit.FieldList\n"
                                             "Edit.UpdateAll\n"));
  EXPECT_EQ(Golden("edit_delimited.txt"), ReadFile(b.path));
  EXPECT_EQ(4, b.dynaset->pdGetRowsRead());
  // The file read again gives the same rows.
  EXPECT_EQ("", Basic("Edit.Refresh"));
  EXPECT_EQ("NAME, CITY, FIELD_2\r\nEve|Quito\r\nAnn|Bergen\r\nCy|Lima\r\nDan|Paris\r\n",
            Basic("Print Edit.FieldList") + Walk("Edit"));
}

TEST(TextSource, EditsAFixedWidthFile) {
  Bound b("FEdit", "fixed.txt", "NAME  CITY      \r\nAnn   Oslo      \r\nBob   Rome      \r\n", true);
  EXPECT_EQ("", b.Open("FEditDb.FieldWidthList = \"6,10\"\n"));
  EXPECT_EQ("", Basic("FEdit.Row(1).Fields(\"CITY\").Modify \"Bergen\"\n"
                      "FEdit.AddAt 0\n"
                      "FEdit.CurrentRecord.Modify \"Eve   Quito\"\n"
                      "FEdit.UpdateAll\n"));
  EXPECT_EQ(Golden("edit_fixed.txt"), ReadFile(b.path));
}

TEST(TextSource, DeleteAllEmptiesTheSelection) {
  Bound b("Wipe", "wipe.csv", "a;1\r\nb;2\r\nc;3\r\n");
  EXPECT_EQ("", b.Open("WipeDb.FirstLineAsFieldNames = False\n"));
  EXPECT_EQ("", Basic("Wipe.Rows(0, 2).Column(1).DeleteAll\nWipe.Row(2).DeleteAll\nWipe.UpdateAll"));
  EXPECT_EQ("a;\r\nb;\r\n", ReadFile(b.path));
  EXPECT_EQ(2, b.dynaset->pdGetRowsRead());
  EXPECT_EQ("", Basic("Wipe.DeleteAll\nWipe.UpdateAll"));
  EXPECT_EQ("", ReadFile(b.path));
  EXPECT_EQ(-1, b.dynaset->pdGetEOF());
}

TEST(TextSource, ModifyBeyondTheLastColumnIsRefused) {
  Bound b("Beyond", "beyond.csv", "a;1\r\nb;2\r\n");
  EXPECT_EQ("", b.Open("BeyondDb.FirstLineAsFieldNames = False\n"));
  // Column refuses a field past the last one itself; a range of columns starting there
  // reaches the source's own refusal.
  std::string out = Basic("Beyond.CurrentRecord.Column(2).Modify \"x\"");
  EXPECT_NE(std::string::npos, out.find("Column: There is no field 2 (FieldCount is 2).")) << out;
  out = Basic("Beyond.CurrentRecord.Columns(2, 1).Modify \"x\"");
  EXPECT_NE(std::string::npos, out.find("Attempt to modify non-existant Column")) << out;
  EXPECT_EQ("a;1\r\nb;2", Text(b.dynaset->pdGetValue()));
}

// A Modify with no current row is refused naming the call, as every other refusal is;
// the file is unchanged.
TEST(TextSource, ModifyWithoutARowIsRefused) {
  Bound b("NoRow", "norow.csv", "a;1\r\nb;2\r\n");
  EXPECT_EQ("", b.Open("NoRowDb.FirstLineAsFieldNames = False\n"));
  struct Case {
    const char* statements;
    const char* error;
  } cases[] = {
      {"NoRow.MoveLast\nNoRow.MoveNext\nNoRow.CurrentRecord.Column(0).Modify \"x\"", "Modify: There is no current row."},
      {"NoRow.MoveFirst\nNoRow.MovePrev\nNoRow.CurrentRecord.Modify \"x;y\"", "Modify: There is no current row."},
  };
  for (const Case& c : cases) {
    std::string out = Basic(c.statements);
    EXPECT_NE(std::string::npos, out.find(c.error)) << c.statements << "\n" << out;
  }
  EXPECT_EQ("b\r\n", Basic("NoRow.MoveLast\nPrint NoRow.CurrentRecord.Column(0).Value()"));
  EXPECT_EQ("", Basic("NoRow.UpdateAll"));
  EXPECT_EQ("a;1\r\nb;2\r\n", ReadFile(b.path));
}

TEST(TextSource, FindsByRegularExpression) {
  Bound b("Find", "find.csv", "NAME;CITY\r\nAnn;Oslo\r\nBob;Rome\r\nCy;Lima\r\nAbe;Rio\r\n");
  EXPECT_EQ("", b.Open());
  // (A caret in a Basic string literal makes a control character: Chr$(94) is "^".)
  struct Case {
    const char* statements;
    long row;
    long noMatch;
  } cases[] = {
      {"Find.FindFirst Chr$(94) & \"A\"", 0, 0},
      {"Find.FindNext Chr$(94) & \"A\"", 3, 0},
      {"Find.FindNext Chr$(94) & \"A\"", 3, -1},
      {"Find.FindLast \"m\"", 2, 0},
      {"Find.FindPrev \"o\"", 1, 0},
      {"Find.FindPrev \"Lima\"", 1, -1},
      {"Find.Fields(\"CITY\").FindFirst Chr$(94) & \"R\"", 1, 0},
      {"Find.Fields(\"NAME\").FindFirst \"Lima\"", 1, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ("", Basic(c.statements)) << c.statements;
    EXPECT_EQ(c.row, b.dynaset->pdGetCurrentRecordNumber()) << c.statements;
    EXPECT_EQ(c.noMatch, b.dynaset->pdGetNoMatch()) << c.statements;
  }
}

// ---- the faults mended ----

// Update writes every row of the file, also those beyond the chunks read so far.
TEST(TextSource, UpdateKeepsTheRowsNotYetRead) {
  std::string file;
  for (int i = 0; file.size() < 10 * TextSource::kChunkSize; ++i)
    file += "row" + std::to_string(i) + ";value\r\n";
  Bound b("TenChunks", "ten.csv", file);
  EXPECT_EQ("", b.Open("TenChunksDb.FirstLineAsFieldNames = False\n"));
  EXPECT_EQ("", Basic("TenChunks.CurrentRecord.Column(1).Modify \"changed\"\nTenChunks.UpdateAll"));
  std::string want = file;
  want.replace(want.find("value"), 5, "changed");
  EXPECT_EQ(want, ReadFile(b.path));
}

TEST(TextSource, UpdateOfAReadOnlyFileChangesNothing) {
  Bound b("ReadOnly", "ro.csv", "a;1\r\nb;2\r\n");
  EXPECT_EQ("", b.Open("ReadOnlyDb.FirstLineAsFieldNames = False\n"));
  EXPECT_EQ("", Basic("ReadOnly.CurrentRecord.Column(1).Modify \"9\""));
  ASSERT_TRUE(SetFileAttributesA(b.path.c_str(), FILE_ATTRIBUTE_READONLY));
  std::string out = Basic("ReadOnly.UpdateAll");
  EXPECT_NE(std::string::npos, out.find("Cannot write file " + b.path)) << out;
  SetFileAttributesA(b.path.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ("a;1\r\nb;2\r\n", ReadFile(b.path));
  EXPECT_EQ("a;9\r\nb;2", Text(b.dynaset->pdGetValue()));
  // No temporary file is left behind.
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA((b.dir.Path() + "\\*.tmp").c_str(), &found);
  EXPECT_EQ(INVALID_HANDLE_VALUE, h);
  if (h != INVALID_HANDLE_VALUE) FindClose(h);
}

// Another program reading the file holds it without delete sharing: a reader that lets go
// within a moment does not fail the save; one that never lets go fails it with the file as it
// was and the edit kept.
struct HeldFile {
  HeldFile(const std::string& path, DWORD holdMs) : holdMs(holdMs) {
    handle = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (holdMs) thread = CreateThread(nullptr, 0, Release, this, 0, nullptr);
  }
  ~HeldFile() {
    if (thread) {
      WaitForSingleObject(thread, INFINITE);
      CloseHandle(thread);
    } else if (handle != INVALID_HANDLE_VALUE) {
      CloseHandle(handle);
    }
  }
  static DWORD WINAPI Release(void* p) {
    auto* self = static_cast<HeldFile*>(p);
    Sleep(self->holdMs);
    CloseHandle(self->handle);
    return 0;
  }
  HANDLE handle = INVALID_HANDLE_VALUE;
  HANDLE thread = nullptr;
  DWORD holdMs;
};

TEST(TextSource, AReaderHoldingTheFileForAMomentDoesNotFailTheSave) {
  Bound b("Held", "held.csv", "a;1\r\nb;2\r\n");
  EXPECT_EQ("", b.Open("HeldDb.FirstLineAsFieldNames = False\n"));
  EXPECT_EQ("", Basic("Held.CurrentRecord.Column(1).Modify \"9\""));
  {
    HeldFile reader(b.path, 300);
    ASSERT_NE(INVALID_HANDLE_VALUE, reader.handle);
    EXPECT_EQ("", Basic("Held.UpdateAll"));
  }
  EXPECT_EQ("a;9\r\nb;2\r\n", ReadFile(b.path));

  EXPECT_EQ("", Basic("Held.CurrentRecord.Column(1).Modify \"7\""));
  {
    HeldFile reader(b.path, 0);  // held until the save has given up
    ASSERT_NE(INVALID_HANDLE_VALUE, reader.handle);
    std::string out = Basic("Held.UpdateAll");
    EXPECT_NE(std::string::npos, out.find("Cannot write file " + b.path)) << out;
  }
  EXPECT_EQ("a;9\r\nb;2\r\n", ReadFile(b.path));
  EXPECT_EQ("", Basic("Held.UpdateAll"));
  EXPECT_EQ("a;7\r\nb;2\r\n", ReadFile(b.path));
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA((b.dir.Path() + "\\*.tmp").c_str(), &found);
  EXPECT_EQ(INVALID_HANDLE_VALUE, h);
  if (h != INVALID_HANDLE_VALUE) FindClose(h);
}

// Another copy of the application writing the file holds its lock file: a save waits for
// it and then writes, never while it is held.
TEST(TextSource, ASaveWaitsWhileAnotherCopyHoldsTheLock) {
  Bound b("Locked", "Locked.csv", "a;1\r\nb;2\r\n");
  EXPECT_EQ("", b.Open("LockedDb.FirstLineAsFieldNames = False\n"));
  EXPECT_EQ("", Basic("Locked.CurrentRecord.Column(1).Modify \"9\""));
  struct Holder {
    std::string lock, file, seen;
    HANDLE handle = INVALID_HANDLE_VALUE;
    static DWORD WINAPI Release(void* p) {
      auto* self = static_cast<Holder*>(p);
      Sleep(300);
      self->seen = ReadFile(self->file);  // what the file holds while the lock is held
      CloseHandle(self->handle);
      return 0;
    }
  } holder{b.dir.File("locked.csv.lock"), b.path, "", INVALID_HANDLE_VALUE};
  holder.handle = CreateFileA(holder.lock.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, holder.handle);
  HANDLE thread = CreateThread(nullptr, 0, Holder::Release, &holder, 0, nullptr);
  EXPECT_EQ("", Basic("Locked.UpdateAll"));
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  EXPECT_EQ("a;1\r\nb;2\r\n", holder.seen);
  EXPECT_EQ("a;9\r\nb;2\r\n", ReadFile(b.path));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(holder.lock.c_str()));  // gone with its last handle
}

TEST(TextSource, NoNameLineIsInventedWithTheSwitchFalse) {
  Bound b("NoLine", "noline.csv", "a;1\r\nb;2\r\n");
  EXPECT_EQ("", b.Open("NoLineDb.FirstLineAsFieldNames = False\n"));
  EXPECT_EQ("", Basic("NoLine.UpdateAll"));
  EXPECT_EQ("a;1\r\nb;2\r\n", ReadFile(b.path));
}

// A plain text source writes the text alone, whatever the switch says.
TEST(TextSource, PlainTextSourceWritesNoNameLine) {
  Bound b("Plain", "plain.csv", "N;C\r\na;1\r\n");
  EXPECT_EQ("", b.Open());
  iDelimitedDBase* db = iDelimitedDBase::Native(ObjectStore::find("PlainDb"));
  ASSERT_NE(nullptr, db);
  Faultp<RecordSourceRep> source(db->makePlainTextSource());
  ASSERT_TRUE(source.is());
  EXPECT_EQ("a;1", Text(source->pdGetValue(source->rootView())));
  source->imUpdate();
  EXPECT_EQ("a;1\r\n", ReadFile(b.path));
}

TEST(TextSource, ConnectedRightAfterConnect) {
  Bound b("Conn", "conn.csv", "a;1\r\n");
  EXPECT_EQ("", b.Open());
  iDelimitedDBase* db = iDelimitedDBase::Native(ObjectStore::find("ConnDb"));
  EXPECT_EQ(-1, db->pdGetConnected());
  db->pdSetConnect((b.dir.Path() + "\\missing.csv").c_str());
  EXPECT_EQ(0, db->pdGetConnected());
  // A name that cannot be opened gives a source without rows; nothing fails.
  EXPECT_EQ("", Basic("Conn.Refresh\nConn.MoveNext\nConn.MoveLast"));
  EXPECT_EQ(0, b.dynaset->pdGetRowsRead());
  EXPECT_EQ(-1, b.dynaset->pdGetEOF());
}

// A file cut short while it is read: the reading stops with a message naming the file,
// the rows already read stay whole, nothing of the other version (nor a row cut at its
// end) turns up, and the set is not written over the file. Refresh reads it as it is.
TEST(TextSource, AFileThatShrinksStopsTheReading) {
  std::string file;  // past what one read of the file takes in
  long rows = 0;
  for (; file.size() < 40 * TextSource::kChunkSize; ++rows) file += "row" + std::to_string(rows) + ";x\r\n";
  Bound b("Shrink", "shrink.csv", file);
  EXPECT_EQ("", b.Open("ShrinkDb.FirstLineAsFieldNames = False\n"));
  b.dynaset->imMoveNext();
  EXPECT_EQ("row1", CurrentCell(b.dynaset, 0));
  long known = b.dynaset->pdGetRowsRead();
  EXPECT_EQ(0, b.dynaset->pdGetReadComplete());
  {
    std::ofstream cut(b.path, std::ios::binary | std::ios::trunc);
    cut << "gone;y\r\n";
  }
  const std::string stopped = "error: Database error: File " + b.path + " changed while its rows were read";
  std::string out = Basic("Shrink.MoveLast");
  EXPECT_EQ(0u, out.find(stopped)) << out;
  EXPECT_EQ(0, b.dynaset->pdGetReadComplete());
  const long read = b.dynaset->pdGetRowsRead();
  EXPECT_GE(read, known);
  EXPECT_LT(read, rows);
  EXPECT_EQ("row1", CurrentCell(b.dynaset, 0));
  // Every row kept is whole, and the message stays until Refresh.
  out = Basic("Shrink.CurrentRecordNumber = " + std::to_string(read - 1) +
              "\nPrint Shrink.CurrentRecord.Value()\nShrink.MoveNext");
  EXPECT_EQ(0u, out.find("row" + std::to_string(read - 1) + ";x\r\n" + stopped)) << out;
  EXPECT_EQ(read, b.dynaset->pdGetRowsRead());
  out = Basic("Shrink.CurrentRecord.Column(1).Modify \"z\"\nShrink.UpdateAll");
  EXPECT_EQ(0u, out.find(stopped)) << out;
  EXPECT_EQ("gone;y\r\n", ReadFile(b.path));
  EXPECT_EQ("", Basic("Shrink.Refresh"));
  EXPECT_EQ("gone|y\r\n", Walk("Shrink"));
}

// Bad input: a 1 MB row without any delimiter.
TEST(TextSource, ReadsAHugeRow) {
  std::string file("ab;1\r\n");
  file += std::string(1u << 20, 'z');
  Bound b("Huge", "huge.csv", file);
  EXPECT_EQ("", b.Open("HugeDb.FirstLineAsFieldNames = False\n"));
  EXPECT_EQ("ab\r\n", Text(iDynaset::Native(b.dynaset->imColumn(0))->pdGetValue()).substr(0, 4));
  b.dynaset->imMoveNext();
  InterObj row(b.dynaset->pdGetCurrentRecord());
  EXPECT_EQ(1u << 20, Text(iDynaset::Native(row.get())->pdGetValue()).size());
  EXPECT_EQ(2, b.dynaset->pdGetRowsRead());
}

// A value one column cannot hold is refused with the field's name, the row unchanged;
// a value for several columns is still split over them.
TEST(TextSource, AValueTheFileCannotHoldIsRefused) {
  Bound d("Hold", "hold.csv", "NAME;CITY\r\nAnn;Oslo\r\n");
  EXPECT_EQ("", d.Open());
  std::string out = Basic("Hold.CurrentRecord.Fields(\"CITY\").Modify \"Os;lo\"");
  EXPECT_NE(std::string::npos, out.find("The value of field CITY holds the field delimiter \";\"")) << out;
  EXPECT_EQ("Ann;Oslo", Text(d.dynaset->pdGetValue()));
  EXPECT_EQ("", Basic("Hold.CurrentRecord.Modify \"Bo;Rome\""));
  EXPECT_EQ("Bo;Rome", Text(d.dynaset->pdGetValue()));

  Bound f("HoldFixed", "hold.txt", "NAME  CITY      \r\nAnn   Oslo      \r\n", true);
  EXPECT_EQ("", f.Open("HoldFixedDb.FieldWidthList = \"6,10\"\n"));
  out = Basic("HoldFixed.CurrentRecord.Fields(\"NAME\").Modify \"Annabel\"");
  EXPECT_NE(std::string::npos, out.find("The value of field NAME is longer than its 6 characters")) << out;
  EXPECT_EQ("Ann   Oslo      ", Text(f.dynaset->pdGetValue()));
  EXPECT_EQ("", Basic("HoldFixed.CurrentRecord.Fields(\"NAME\").Modify \"Annie\""));
  EXPECT_EQ("Annie Oslo      ", Text(f.dynaset->pdGetValue()));
}

// ---- writing only what changed ----

struct KeptFile {
  const char* name;
  std::string bytes;
  const char* settings;  // Basic run before Connect; "Db." stands for the database
  long row, column;      // the field edited (row -1: none) and its new value
  const char* value;
  const char* before;    // the line holding it, before and after
  const char* after;
};

std::string Settings(const char* settings, const std::string& db) {
  std::string s = settings;
  for (size_t at = 0; (at = s.find("Db.", at)) != std::string::npos; at += db.size() + 1) s.replace(at, 3, db + ".");
  return s;
}

// Every line not edited is written as the file had it: the name line with its spaces, the
// file's own line ends, a last line without end, ragged rows.
TEST(TextSource, UpdateAllWritesOnlyWhatChanged) {
  const std::vector<KeptFile> files = {
      {"HeaderOnly", " Name ;City  \r\n", "", -1, 0, "", "", ""},
      {"LfOnly", "Name;City\nAnn;Oslo\nBob;Rome\n", "Db.RowDelimiter = Chr(10)\n", 1, 1, "Pisa", "Bob;Rome", "Bob;Pisa"},
      {"CrOnly", "Name;City\rAnn;Oslo\rBob;Rome\r", "Db.RowDelimiter = Chr(13)\n", 0, 0, "Eve", "Ann;Oslo", "Eve;Oslo"},
      {"NoFinalEnd", " NAME ; CITY \r\nAnn;Oslo\r\nBob;Rome", "", 1, 1, "Pisa", "Bob;Rome", "Bob;Pisa"},
      {"Ragged", "a;b;c\r\n1\r\n2;3;4;5\r\n;\r\n", "Db.FirstLineAsFieldNames = False\n", 2, 1, "x", "2;3;4;5",
       "2;x;4;5"},
  };
  for (const KeptFile& f : files) {
    SCOPED_TRACE(f.name);
    Bound b(f.name, std::string(f.name) + ".csv", f.bytes);
    ASSERT_EQ("", b.Open(Settings(f.settings, b.db)));
    // Browse every row, then write with nothing edited.
    std::string walked = Walk(b.ds);
    EXPECT_EQ(std::string::npos, walked.find("error")) << walked;
    EXPECT_EQ("", Basic(b.ds + ".UpdateAll"));
    EXPECT_EQ(f.bytes, ReadFile(b.path));
    if (f.row < 0) continue;
    EXPECT_EQ("", Basic(b.ds + ".Row(" + std::to_string(f.row) + ").Column(" + std::to_string(f.column) +
                        ").Modify \"" + f.value + "\"\n" + b.ds + ".UpdateAll"));
    std::string want = f.bytes;
    want.replace(want.find(f.before), strlen(f.before), f.after);
    EXPECT_EQ(want, ReadFile(b.path));
  }
}

// The text as a UTF-16 file with its byte order mark holds it.
std::string Utf16(const std::string& ascii) {
  std::string bytes = "\xFF\xFE";
  for (char c : ascii) bytes += std::string(1, c) + '\0';
  return bytes;
}

// Files the source cannot cut into text rows are refused when bound, and never written.
TEST(TextSource, RefusesFilesThatHoldNoTextRows) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* why;
  };
  const std::vector<Case> cases = {
      {"Utf16", Utf16("Name;City\r\nAnn;Oslo\r\n"), "cannot be read as text"},
      {"Nuls", std::string("a\0b;1\r\nc;2\r\n", 12), "cannot be read as text"},
      {"LfLines", "Name;City\nAnn;Oslo\nBob;Rome\n", "has several lines but no row delimiter \"\\r\\n\""},
      {"CrLines", "Name;City\rAnn;Oslo\r", "has several lines but no row delimiter \"\\r\\n\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bound b(c.name, std::string(c.name) + ".csv", c.bytes);
    std::string out = b.Open();
    EXPECT_NE(std::string::npos, out.find("File " + b.path + " " + c.why)) << out;
    EXPECT_EQ(0, b.dynaset->pdGetRowsRead());
    out = Basic(b.ds + ".AddNew\n" + b.ds + ".UpdateAll");
    EXPECT_NE(std::string::npos, out.find(c.why)) << out;
    EXPECT_EQ(c.bytes, ReadFile(b.path));
  }
  // Told the file's line end, the same file reads.
  Bound b("LfTold", "lftold.csv", "Name;City\nAnn;Oslo\n");
  EXPECT_EQ("", b.Open("LfToldDb.RowDelimiterExpr = Chr(10)\n"));
  EXPECT_EQ("Ann|Oslo\r\n", Walk("LfTold"));
}


// ---- width lists, another file, SaveFile ----

// A width list that is not whole numbers from 1 to 32767 is refused naming the list; the
// widths stay, and so do the rows a bound Dynaset reads.
TEST(TextSource, BadWidthListsAreRefused) {
  Bound b("BadWidths", "widths.txt", "Ann   Oslo      \r\nBob   Rome      \r\n", true);
  EXPECT_EQ("", b.Open("BadWidthsDb.FirstLineAsFieldNames = False\nBadWidthsDb.FieldWidthList = \"6,10\"\n"));
  const char* const bad[] = {"x,y", "2147483647,1", "6,x", "6,-2", "6,0", "", "6,,10", "6;10", "6,32768", "6.5,10",
                             "6,10 4", "0x10"};
  for (const char* list : bad) {
    std::string out = Basic(std::string("BadWidthsDb.FieldWidthList = \"") + list + "\"");
    EXPECT_NE(std::string::npos, out.find(std::string("Database error: Illegal FieldWidthList \"") + list + "\""))
        << list << ": " << out;
    EXPECT_EQ("6, 10", Text(iFixedDBase::Native(ObjectStore::find("BadWidthsDb"))->pdGetFieldWidthList())) << list;
  }
  EXPECT_EQ("Ann   |Oslo      \r\nBob   |Rome      \r\n", Walk("BadWidths"));
  // FieldWidth keeps to the same widths, so that the list can always be set back.
  for (const char* w : {"0", "32768", "-1"}) {
    std::string out = Basic(std::string("BadWidthsDb.FieldWidth = ") + w);
    EXPECT_NE(std::string::npos, out.find("Illegal FieldWidth.")) << w << ": " << out;
  }
  EXPECT_EQ("6, 10", Text(iFixedDBase::Native(ObjectStore::find("BadWidthsDb"))->pdGetFieldWidthList()));
  // Blanks around a width are no fault; the largest width is taken.
  EXPECT_EQ("", Basic("BadWidthsDb.FieldWidthList = \" 6 , 32767\""));
  EXPECT_EQ("6, 32767", Text(iFixedDBase::Native(ObjectStore::find("BadWidthsDb"))->pdGetFieldWidthList()));
}

// Connect pointed at another file and the Database set again: the rows, the names and the
// edits are the new file's. Until then the old rows are never written over it, nor mixed
// with its bytes.
TEST(TextSource, ReconnectReadsTheNewFile) {
  std::string big = "NAME;CITY\r\n";
  for (int i = 0; big.size() < 3 * TextSource::kChunkSize; ++i) big += "p" + std::to_string(i) + ";town\r\n";
  Bound b("Reconnect", "first.csv", big);
  const std::string other = b.dir.File("other.txt");
  const std::string otherBytes = "NAME;QTY\r\nBolt;5\r\nNut;7\r\n";
  WriteFile(other, otherBytes);
  EXPECT_EQ("", b.Open());
  EXPECT_EQ("p0", CurrentCell(b.dynaset, 0));
  EXPECT_EQ(0, b.dynaset->pdGetReadComplete());  // the first chunk only

  // Connect alone: the old rows stay, read no further from the new file, and are not
  // written over it.
  EXPECT_EQ("", Basic("ReconnectDb.Connect = \"" + other + "\"\n"));
  EXPECT_EQ("", Basic("Reconnect.CurrentRecord.Fields(\"CITY\").Modify \"Oslo\""));
  std::string out = Basic("Reconnect.UpdateAll");
  EXPECT_NE(std::string::npos, out.find("the rows were read from " + b.path + ", but Connect names " + other)) << out;
  EXPECT_EQ(otherBytes, ReadFile(other));
  EXPECT_EQ(big, ReadFile(b.path));
  b.dynaset->imMoveLast();
  EXPECT_EQ(std::string::npos, Text(b.dynaset->pdGetValue()).find("Bolt"));

  // The Database set again reads the file Connect names, and its edits go there.
  EXPECT_EQ("", Basic("Set Reconnect.Database = ReconnectDb\n"));
  EXPECT_EQ("NAME, QTY\r\n", Basic("Print Reconnect.FieldList"));
  EXPECT_EQ("Bolt|5\r\nNut|7\r\n", Walk("Reconnect"));
  EXPECT_EQ(2, b.dynaset->pdGetRowsRead());
  EXPECT_EQ("", Basic("Reconnect.MoveFirst\nReconnect.CurrentRecord.Fields(\"QTY\").Modify \"6\"\nReconnect.UpdateAll"));
  EXPECT_EQ("NAME;QTY\r\nBolt;6\r\nNut;7\r\n", ReadFile(other));
  EXPECT_EQ(big, ReadFile(b.path));

  // The same Database again with the same file changes nothing: the edit stays.
  EXPECT_EQ("", Basic("Reconnect.CurrentRecord.Fields(\"QTY\").Modify \"9\"\nSet Reconnect.Database = ReconnectDb\n"));
  EXPECT_EQ("Bolt;9", Text(b.dynaset->pdGetValue()).substr(0, 6));
  // Back to the first file through the Dynaset's own Connect.
  EXPECT_EQ("", Basic("Reconnect.Connect = \"" + b.path + "\"\n"));
  EXPECT_EQ("p0", CurrentCell(b.dynaset, 0));
}

// Rows read in part when the database let go of the file (Disconnect) are never written
// back over it, whatever the name it is connected under again: the rest would be lost.
TEST(TextSource, RowsReadInPartAreNotWrittenBack) {
  std::string big = "NAME;CITY\r\n";
  for (int i = 0; big.size() < 3 * TextSource::kChunkSize; ++i) big += "p" + std::to_string(i) + ";town\r\n";
  Bound b("InPart", "part.csv", big);
  EXPECT_EQ("", b.Open());
  EXPECT_EQ("", Basic("InPart.CurrentRecord.Fields(\"CITY\").Modify \"Oslo\"\nInPartDb.Disconnect\n"
                      "InPart.MoveLast\nInPartDb.Connect = \"" + b.dir.Path() + "\\.\\part.csv\"\n"));
  std::string out = Basic("InPart.UpdateAll");
  EXPECT_NE(std::string::npos, out.find("Update: only the first rows of " + b.path + " were read before Connect"))
      << out;
  EXPECT_EQ(big, ReadFile(b.path));
  // Refresh reads it whole again, and an edit then reaches the file.
  EXPECT_EQ("", Basic("InPart.Refresh\nInPart.CurrentRecord.Fields(\"CITY\").Modify \"Oslo\"\nInPart.UpdateAll"));
  std::string want = big;
  want.replace(want.find("town"), 4, "Oslo");
  EXPECT_EQ(want, ReadFile(b.path));
}

struct SavedCase {
  const char* name;
  bool fixed;
  const char* settings;  // "Db." stands for the database
  std::string bytes;
  const char* selection;  // the Dynaset's view saved ("" the whole set)
  std::string saved;
  const char* fields;     // read back with the same settings: FieldList
  const char* first;      // and the first row's first field
};

// SaveFile writes what the same settings read back: the name line when they have one,
// each row with its RowDelimiter (the last one too), the columns the selection covers.
TEST(Dynaset, SaveFileReadsBack) {
  const SavedCase cases[] = {
      {"SaveNames", false, "", "NAME;QTY\r\nBolt;5\r\nNut;7", "", "NAME;QTY\r\nBolt;5\r\nNut;7\r\n", "NAME, QTY",
       "Bolt"},
      {"SaveBare", false, "Db.FirstLineAsFieldNames = False\n", "Bolt;5\r\nNut;7\r\n", "", "Bolt;5\r\nNut;7\r\n",
       "FIELD_0, FIELD_1", "Bolt"},
      {"SaveColumns", false, "", "NAME;QTY;BIN\r\nBolt;5;a\r\nNut;7;b\r\n", ".Columns(1, 2)",
       "QTY;BIN\r\n5;a\r\n7;b\r\n", "QTY, BIN", "5"},
      {"SaveRow", false, "", "NAME;QTY\r\nBolt;5\r\nNut;7\r\n", ".Row(1)", "NAME;QTY\r\nNut;7\r\n", "NAME, QTY",
       "Nut"},
      {"SaveLf", false, "Db.RowDelimiter = Chr(10)\nDb.FieldDelimiter = \"|\"\n", "NAME|QTY\nBolt|5\nNut|7\n", "",
       "NAME|QTY\nBolt|5\nNut|7\n", "NAME, QTY", "Bolt"},
      {"SaveFixed", true, "Db.FieldWidthList = \"6,4\"\n", "NAME  QTY \r\nBolt  5   \r\nNut   7   ", "",
       "NAME  QTY \r\nBolt  5   \r\nNut   7   \r\n", "NAME, QTY", "Bolt  "},
      {"SaveFixedBare", true, "Db.FieldWidthList = \"6,4\"\nDb.FirstLineAsFieldNames = False\n",
       "Bolt  5   \r\nNut   7   \r\n", "", "Bolt  5   \r\nNut   7   \r\n", "FIELD_0, FIELD_1", "Bolt  "},
  };
  for (const SavedCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bound b(c.name, "parts.txt", c.bytes, c.fixed);
    ASSERT_EQ("", b.Open(Settings(c.settings, b.db)));
    std::string copy = b.dir.File("copy.txt");
    ASSERT_EQ("", Basic(b.ds + c.selection + ".SaveFile \"" + copy + "\""));
    EXPECT_EQ(c.saved, ReadFile(copy));
    EXPECT_EQ(c.bytes, ReadFile(b.path));  // the table's own file stays

    // Read back with the same settings: the same field names and values.
    Bound back(std::string(c.name) + "Back", "unused.txt", "", c.fixed);
    back.path = copy;
    ASSERT_EQ("", back.Open(Settings(c.settings, back.db)));
    EXPECT_EQ(std::string(c.fields) + "\r\n", Basic("Print " + back.ds + ".FieldList"));
    EXPECT_EQ(c.first, CurrentCell(back.dynaset, 0));
    back.dynaset->imMoveLast();
    EXPECT_EQ(std::string(c.selection) == ".Row(1)" ? 1 : 2, back.dynaset->pdGetRowsRead());
  }
  // A field the set does not have answers Nothing (as the Dynaset's Fields does for any
  // unknown name); its use is the Basic error about Nothing.
  Bound none("SaveMissing", "parts.txt", "NAME;QTY\r\nBolt;5\r\n");
  ASSERT_EQ("", none.Open());
  EXPECT_EQ("Nothing\r\n", Basic("If SaveMissing.Fields(\"PRICE\") = Nothing Then Print \"Nothing\""));
}

}  // namespace

namespace {

using namespace textkit;

// Every layout property of both kinds set to a value it cannot read the file by, before
// and after the rows are read: refused with a DatabaseError naming the property and the
// value, and the rows read as before. What is taken is read right: the switch or the
// widths changed while an edit waits leave the file's lines as they were.
TEST(TextSource, EveryLayoutPropertyRefusesWhatItCannotRead) {
  struct Bad {
    bool fixed;
    const char* property;
    const char* value;  // as Basic writes it
    const char* refusal;
  };
  const Bad bad[] = {
      {true, "FieldIndex", "2", "Illegal FieldIndex. 2 is no field: the fields are 0 to 1."},
      {true, "FieldIndex", "-1", "Illegal FieldIndex. -1 is no field"},
      {true, "FieldIndex", "40000", "Illegal FieldIndex. 40000 is no field"},
      {true, "FieldCount", "0", "Illegal FieldCount. 0 is no count of fields"},
      {true, "FieldCount", "-1", "Illegal FieldCount. -1 is no count of fields"},
      {true, "FieldCount", "32768", "Illegal FieldCount. 32768 is no count of fields"},
      {true, "FieldWidth", "0", "Illegal FieldWidth. 0 is no width"},
      {true, "FieldWidth", "-5", "Illegal FieldWidth. -5 is no width"},
      {true, "FieldWidth", "32768", "Illegal FieldWidth. 32768 is no width"},
      {true, "FieldWidthList", "\"\"", "Illegal FieldWidthList \"\""},
      {true, "FieldWidthList", "\"0\"", "Illegal FieldWidthList \"0\""},
      {true, "FieldWidthList", "\"6,40000\"", "Illegal FieldWidthList \"6,40000\""},
      {true, "FieldWidthList", "\"six\"", "Illegal FieldWidthList \"six\""},
      {false, "FieldDelimiter", "\"\"", "Illegal FieldDelimiter expression \"\""},
      {false, "FieldDelimiterExpr", "\"x*\"", "Illegal FieldDelimiterExpr expression \"x*\""},
      {false, "RowDelimiter", "\"\"", "Illegal RowDelimiter expression \"\""},
      {false, "RowDelimiterExpr", "\"[a\"", "Illegal RowDelimiterExpr expression \"[a\""},
  };
  const std::string fixedFile = "NAME  CITY      \r\nAnn   Oslo      \r\nBob   Rome      \r\n";
  const std::string delimitedFile = "NAME;CITY\r\nAnn;Oslo\r\nBob;Rome\r\n";
  int n = 0;
  for (const Bad& b : bad) {
    for (bool afterReading : {false, true}) {
      SCOPED_TRACE(std::string(b.property) + " = " + b.value + (afterReading ? " after reading" : " before"));
      Bound t("Layout" + std::to_string(n++), "layout.txt", b.fixed ? fixedFile : delimitedFile, b.fixed);
      const std::string set = t.db + "." + b.property + " = " + b.value;
      const std::string widths = b.fixed ? t.db + ".FieldWidthList = \"6,10\"\n" : "";
      std::string out;
      if (afterReading) {
        ASSERT_EQ("", t.Open(widths));
        out = Basic(set);
      } else {
        out = Basic(widths + set);
        ASSERT_EQ("", t.Open());
      }
      EXPECT_NE(std::string::npos, out.find(std::string("Database error: ") + b.refusal)) << out;
      EXPECT_EQ(b.fixed ? "Ann   |Oslo      \r\nBob   |Rome      \r\n" : "Ann|Oslo\r\nBob|Rome\r\n", Walk(t.ds));
      if (b.fixed) {
        EXPECT_EQ("6, 10", Text(iFixedDBase::Native(ObjectStore::find(t.db.c_str()))->pdGetFieldWidthList()));
      }
    }
  }

  // Taken while an edit waits: the switch, and the widths.
  const struct {
    bool fixed;
    const char* change;
    std::string written;
  } taken[] = {
      {false, "FirstLineAsFieldNames = False", "NAME;CITY\r\nAnn;Bergen\r\nBob;Rome\r\n"},
      {true, "FirstLineAsFieldNames = False", "NAME  CITY      \r\nAnn   Bergen    \r\nBob   Rome      \r\n"},
      {true, "FieldWidthList = \"3,13\"", "NAME  CITY      \r\nAnn   Bergen    \r\nBob   Rome      \r\n"},
  };
  for (const auto& c : taken) {
    SCOPED_TRACE(c.change);
    Bound t("Taken" + std::to_string(n++), "taken.txt", c.fixed ? fixedFile : delimitedFile, c.fixed);
    ASSERT_EQ("", t.Open(c.fixed ? t.db + ".FieldWidthList = \"6,10\"\n" : ""));
    EXPECT_EQ("", Basic(t.ds + ".CurrentRecord.Fields(\"CITY\").Modify \"Bergen\"\n" + t.db + "." + c.change + "\n" +
                        t.ds + ".UpdateAll"));
    EXPECT_EQ(c.written, ReadFile(t.path));
  }
}

}  // namespace

// A Dynaset's inline "ODBC" database: the block's golden bytes (the reserved value 0),
// loading it back connected with its rows read, cut blocks, a data source that cannot
// be reached at load (the load completes, one report, a later Refresh connects), and
// the text unload's lines read back through the text object file reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "odbckit.h"
#include "olecls/oclstream.h"
#include "parser/ovparse.h"

namespace {

using namespace odbckit;
using storekit::Bytes;
using storekit::LoadBytes;
using storekit::SaveBytes;
using dynkit::LoadError;
using dynkit::PutText;

void PutLong(Bytes& b, int32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back((uint8_t)((uint32_t)v >> (8 * i)));
}

struct Settings {
  std::string connect, recordSource;
  int32_t autoUpdate, isolation, timeout;
  std::string logFile;
};

// Revision 1, a null database reference, kind 1 and the settings, flag 0, no parent.
Bytes InlineBlock(const Settings& s) {
  Bytes b = {1, 0};
  PutLong(b, 1);
  PutText(b, s.connect);
  PutText(b, s.recordSource);
  PutLong(b, s.autoUpdate);
  PutLong(b, s.isolation);
  PutLong(b, s.timeout);
  PutLong(b, 0);  // reserved
  PutText(b, s.logFile);
  b.insert(b.end(), {0, 0, 0});
  return b;
}

const char kSource[] = "SELECT label FROM numbered WHERE id = 3";

// Reads the text unload cmds onto the Dynaset target through the text object file
// reader (a file of that name in the current folder, removed after); the store error or
// "".
std::string ReadUnload(const std::string& target, const std::string& cmds) {
  std::string path = "dynaset_odbc_" + target + ".txt";
  {
    std::ofstream f(path, std::ios::binary);
    f << "Begin Code\n With " << target << "\n" << cmds << " End With\nEnd Code\n";
  }
  InterObj none;
  OpenModuleResource open(dynkit::TestModule());
  std::string error = StoreErrorOf([&] { ParserReadTextObjectFile(path.c_str(), none, 1); });
  std::remove(path.c_str());
  return error;
}

TEST(DynasetInlineOdbc, GoldenBlockAndLoadBack) {
  iDynaset* d = NewDynaset("InlOdbc");
  ASSERT_EQ("", Basic(std::string("InlOdbc.Connect = \"OrvanelTest\"\nInlOdbc.RecordSource = \"") + kSource +
                      "\"\nInlOdbc.Database.AutoUpdate = True\nInlOdbc.Database.QueryTimeout = 15"));
  iOdbcDBase* db = iOdbcDBase::Native(d->pdGetDatabase());
  ASSERT_NE(nullptr, db);
  int32_t level = (int32_t)db->pdGetIsolationLevel();
  EXPECT_NE(0, level);
  Bytes golden = InlineBlock({"OrvanelTest", kSource, -1, level, 15, ""});
  EXPECT_EQ(golden, SaveBytes(*d));

  // Loaded: connected once, the rows read once, the settings applied.
  iDynaset* back = NewDynaset("InlOdbcBack");
  size_t reports = dynkit::App().reports.size();
  Trace trace("inline_load");
  LoadBytes(*back, golden);
  EXPECT_EQ(reports, dynkit::App().reports.size());
  std::vector<std::string> lines = trace.Stop();
  EXPECT_EQ(1u, Calls(lines, "jxConnect").size());
  // Connect runs one statement of its own (the first table's fields); the rows' one once.
  size_t rowStatements = 0;
  for (const std::string& call : Calls(lines, "jxExecSQL"))
    if (call.find(kSource) != std::string::npos) ++rowStatements;
  EXPECT_EQ(1u, rowStatements);
  // The connection takes the timeout it had, then the stored one.
  std::vector<std::string> timeouts = Calls(lines, "jxSetQueryTimeout");
  ASSERT_EQ(2u, timeouts.size());
  EXPECT_NE(std::string::npos, timeouts[1].find(", 15)")) << timeouts[1];
  EXPECT_EQ("-1|row 3|-1|15\r\n",
            Basic("Print InlOdbcBack.Database.Connected & \"|\" & InlOdbcBack.Value() & \"|\" & "
                  "InlOdbcBack.Database.AutoUpdate & \"|\" & InlOdbcBack.Database.QueryTimeout"));
  EXPECT_EQ(golden, SaveBytes(*back));
  d->pdSetDatabase(nullptr);
  back->pdSetDatabase(nullptr);
}

TEST(DynasetInlineOdbc, CutBlocksFailAndLeaveTheDynasetUnbound) {
  Bytes whole = InlineBlock({"OrvanelTest", kSource, 0, 0, 60, ""});
  const size_t connectEnd = 2 + 4 + 4 + sizeof("OrvanelTest");
  struct Cut {
    const char* where;
    size_t length;
  } cuts[] = {
      {"in the kind", 4},
      {"in the Connect text", connectEnd - 3},
      {"after Connect (connected by then)", connectEnd},
      {"in the numbers", whole.size() - 3 - 5 - 8},
      {"before LogFile", whole.size() - 3 - 5},
      {"before the flag", whole.size() - 3},
  };
  for (const Cut& c : cuts) {
    iDynaset* d = NewDynaset(std::string("InlCut") + std::to_string(c.length));
    size_t reports = dynkit::App().reports.size();
    std::string error = LoadError(d, Bytes(whole.begin(), whole.begin() + (long)c.length));
    EXPECT_NE(std::string::npos, error.find("'Dynaset'")) << c.where << ": " << error;
    EXPECT_EQ(nullptr, d->pdGetDatabase()) << c.where;
    EXPECT_EQ(reports, dynkit::App().reports.size()) << c.where;
  }
}

// The unix folder of the ODBC settings (the drivers run on the host's side).
std::string HostFolder() {
  const char* d = getenv("ODBCSYSINI");
  return d ? d : "";
}

TEST(DynasetInlineOdbc, ADataSourceMissingAtLoadIsReportedOnceAndRefreshConnects) {
  SKIP_IN_LANE_WITHOUT_DSNLESS_CONNECT();
  std::string host = HostFolder();
  if (host.empty()) GTEST_SKIP() << "no ODBC settings folder";
  std::string folder = host + "/ovdb_inline_missing";
  std::string winFolder = "Z:" + folder;
  DeleteFileA((winFolder + "/x.db").c_str());
  RemoveDirectoryA(winFolder.c_str());
  // The data source's database lies in a folder that is not there yet.
  std::string connect = "DRIVER=SQLite3;Database=" + folder + "/x.db";
  Bytes block = InlineBlock({connect, "SELECT 7 AS n", -1, 0, 33, ""});

  iDynaset* d = NewDynaset("InlMissing");
  size_t reports = dynkit::App().reports.size();
  EXPECT_EQ("", LoadError(d, block));
  ASSERT_EQ(reports + 1, dynkit::App().reports.size());
  EXPECT_NE("", dynkit::App().reports.back());
  EXPECT_EQ(connect + "|0|SELECT 7 AS n|-1|33\r\n",
            Basic("Print InlMissing.Connect & \"|\" & InlMissing.Database.Connected & \"|\" & "
                  "InlMissing.RecordSource & \"|\" & InlMissing.Database.AutoUpdate & \"|\" & "
                  "InlMissing.Database.QueryTimeout"));
  // Saved again as it was loaded.
  EXPECT_EQ(block, SaveBytes(*d));
  // Still missing: Refresh fails with the library's text and keeps the settings.
  std::string out = Basic("InlMissing.Refresh");
  EXPECT_EQ(0u, out.rfind("error: ", 0)) << out;
  EXPECT_EQ(connect + "\r\n", Basic("Print InlMissing.Connect"));
  // Back: Refresh connects and reads the rows.
  ASSERT_TRUE(CreateDirectoryA(winFolder.c_str(), nullptr));
  EXPECT_EQ("-1|7|33\r\n", Basic("InlMissing.Refresh\nPrint InlMissing.Database.Connected & \"|\" & "
                                 "InlMissing.Value() & \"|\" & InlMissing.Database.QueryTimeout"));
  EXPECT_EQ(reports + 1, dynkit::App().reports.size());
  d->pdSetDatabase(nullptr);
  DeleteFileA((winFolder + "/x.db").c_str());
  RemoveDirectoryA(winFolder.c_str());
}

// A data source name nobody registered: the same, with the library's text reported.
TEST(DynasetInlineOdbc, AnUnknownDataSourceNameIsReportedOnce) {
  Bytes block = InlineBlock({"OrvanelNoSuchSource", kSource, 0, 0, 60, ""});
  iDynaset* d = NewDynaset("InlUnknown");
  size_t reports = dynkit::App().reports.size();
  EXPECT_EQ("", LoadError(d, block));
  ASSERT_EQ(reports + 1, dynkit::App().reports.size());
  EXPECT_EQ(std::string::npos, dynkit::App().reports.back().find("[JXLIB]")) << dynkit::App().reports.back();
  EXPECT_EQ(std::string("OrvanelNoSuchSource|0|") + kSource + "\r\n",
            Basic("Print InlUnknown.Connect & \"|\" & InlUnknown.Database.Connected & \"|\" & "
                  "InlUnknown.RecordSource"));
  EXPECT_EQ(block, SaveBytes(*d));
  d->pdSetDatabase(nullptr);
}

TEST(DynasetInlineOdbc, TextUnloadLinesReadBack) {
  jxTraceOff();
  iDynaset* d = NewDynaset("InlUnload");
  // A name with a double quote cannot be made: the setter says so and keeps the name.
  const std::string logFile = "Q:\\no \"such\" folder\\t.txt";
  ASSERT_EQ("", Basic(std::string("InlUnload.DatabaseType = 1\nInlUnload.Connect = \"OrvanelTest\"\n"
                                  "InlUnload.RecordSource = \"") +
                      kSource + "\"\nInlUnload.Database.QueryTimeout = 25\nInlUnload.Database.AutoUpdate = True"));
  std::string out = Basic("InlUnload.Database.LogFile = \"Q:\\no \"\"such\"\" folder\\t.txt\"");
  EXPECT_EQ(0u, out.rfind("error: ", 0)) << out;
  long level = iOdbcDBase::Native(d->pdGetDatabase())->pdGetIsolationLevel();
  ValString cmds("");
  EXPECT_EQ(-1, d->imTextUnload(" ", &cmds));
  // Connected first, the statement opened after the connection's settings, the log
  // file last.
  EXPECT_EQ(std::string(" .DatabaseType = \"ODBC\"\n"
                        " .Connect = \"OrvanelTest\"\n"
                        " .Database.AutoUpdate := True\n"
                        " .Database.IsolationLevel := ") +
                std::to_string(level) +
                "\n"
                " .Database.QueryTimeout := 25\n"
                " .RecordSource = \"" +
                kSource +
                "\"\n"
                " .Database.LogFile := \"Q:\\no \"\"such\"\" folder\\t.txt\"\n",
            cmds.str());

  // Read back onto another Dynaset: everything but the last line is taken, and the
  // last one names the file exactly as it was.
  iDynaset* back = NewDynaset("InlUnloadBack");
  size_t reports = dynkit::App().reports.size();
  std::string error = ReadUnload("InlUnloadBack", cmds.str());
  std::string reported = dynkit::App().reports.size() > reports ? dynkit::App().reports.back() : error;
  EXPECT_NE(std::string::npos, reported.find("such\" folder")) << reported;
  EXPECT_EQ(kDatabaseOdbc, back->pdGetDatabaseType());
  EXPECT_EQ("OrvanelTest|row 3|-1|25|" + logFile + "\r\n",
            Basic("Print InlUnloadBack.Connect & \"|\" & InlUnloadBack.Value() & \"|\" & "
                  "InlUnloadBack.Database.AutoUpdate & \"|\" & InlUnloadBack.Database.QueryTimeout & \"|\" & "
                  "InlUnloadBack.Database.LogFile"));
  d->pdSetDatabase(nullptr);
  back->pdSetDatabase(nullptr);
}

// The fields' formats (kept in the stream block) are kept in the text unload too, once
// the statement has opened: read back, each field has its format and the current field
// is the one it was.
TEST(DynasetInlineOdbc, FieldFormatsComeBackFromTheText) {
  jxTraceOff();
  iDynaset* d = NewDynaset("InlFormats");
  ASSERT_EQ("", Basic("InlFormats.Connect = \"OrvanelTest\"\n"
                      "InlFormats.RecordSource = \"SELECT id, label, amount FROM numbered\"\n"
                      "InlFormats.FieldIndex = 2\nInlFormats.FieldFormat = \"#,##0.00\"\n"
                      "InlFormats.FieldIndex = 0\nInlFormats.FieldFormat = \"0\"\"x\"\n"
                      "InlFormats.FieldIndex = 1"));
  ValString cmds("");
  EXPECT_EQ(-1, d->imTextUnload(" ", &cmds));
  const std::string lines = cmds.str();
  const std::string formats =
      " .RecordSource = \"SELECT id, label, amount FROM numbered\"\n"
      " .FieldIndex = 0\n .FieldFormat = \"0\"\"x\"\n"
      " .FieldIndex = 2\n .FieldFormat = \"#,##0.00\"\n"
      " .FieldIndex = 1\n .Database.LogFile := \"\"\n";
  ASSERT_GE(lines.size(), formats.size());
  EXPECT_EQ(formats, lines.substr(lines.size() - formats.size())) << lines;
  iDynaset* back = NewDynaset("InlFormatsBack");
  EXPECT_EQ("", ReadUnload("InlFormatsBack", lines)) << lines;
  EXPECT_EQ("1|0\"x|<>|#,##0.00\r\n",
            Basic("Dim s As String\ns = InlFormatsBack.FieldIndex & \"|\"\nInlFormatsBack.FieldIndex = 0\n"
                  "s = s & InlFormatsBack.FieldFormat & \"|<\"\nInlFormatsBack.FieldIndex = 1\n"
                  "s = s & InlFormatsBack.FieldFormat & \">|\"\nInlFormatsBack.FieldIndex = 2\n"
                  "Print s & InlFormatsBack.FieldFormat"));
  // A set without formats unloads no such lines.
  d->pdSetRecordSource("SELECT id FROM numbered");
  ValString plain("");
  d->imTextUnload(" ", &plain);
  EXPECT_EQ(std::string::npos, plain.str().find(".Field")) << plain.str();
  d->pdSetDatabase(nullptr);
  back->pdSetDatabase(nullptr);
}

// An ODBC set saved as a text unload and read back by the text object file reader: its
// rows are all there (a statement opened before the isolation level was set came back
// with its first row alone), and its edits reach the database as AutoUpdate says, seen
// through a connection of the test's own. A Modify goes into its row; the row is written
// when its edit ends. Update (and a move, which updates first) writes it whatever
// AutoUpdate holds; a row left by the positioning of another Modify is written then with
// AutoUpdate True, and held back until UpdateAll with AutoUpdate False.
TEST(DynasetInlineOdbc, AnAutoUpdateSetReadBackFromTextHasItsRows) {
  jxTraceOff();
  struct Step {
    const char* run;  // "%S" stands for the set read back
    const char* rowsTrue;
    const char* rowsFalse;
  } const steps[] = {
      {"%S.Row(1).Column(1).Modify \"deux\"", "1|one;2|two;3|three", "1|one;2|two;3|three"},
      {"%S.Update", "1|one;2|deux;3|three", "1|one;2|deux;3|three"},
      {"%S.Row(2).Column(1).Modify \"drei\"", "1|one;2|deux;3|three", "1|one;2|deux;3|three"},
      {"%S.Row(0).Column(1).Modify \"un\"", "1|one;2|deux;3|drei", "1|one;2|deux;3|three"},
      {"%S.MoveLast", "1|un;2|deux;3|drei", "1|un;2|deux;3|three"},
      {"%S.UpdateAll", "1|un;2|deux;3|drei", "1|un;2|deux;3|drei"},
  };
  for (bool autoUpdate : {true, false}) {
    const std::string on = autoUpdate ? "True" : "False", name = "InlAuto" + on, back = name + "Back";
    SCOPED_TRACE("AutoUpdate " + on);
    Peer peer;
    Table table(peer, "inl_auto", "id INTEGER PRIMARY KEY, name VARCHAR(20)", {"1, 'one'", "2, 'two'", "3, 'three'"});
    ASSERT_TRUE(table.made);
    iDynaset* d = NewDynaset(name.c_str());
    ASSERT_EQ("", Basic(name + ".DatabaseType = 1\n" + name + ".Connect = \"OrvanelTest\"\n" + name +
                        ".RecordSource = \"SELECT * FROM inl_auto ORDER BY id\"\n" + name +
                        ".Database.AutoUpdate = " + on));
    ValString cmds("");
    EXPECT_EQ(-1, d->imTextUnload(" ", &cmds));
    iDynaset* read = NewDynaset(back.c_str());
    EXPECT_EQ("", ReadUnload(back, cmds.str())) << cmds.str();
    EXPECT_EQ((autoUpdate ? "-1" : "0") + std::string("|two|3\r\n"),
              Basic(back + ".MoveLast\nPrint " + back + ".Database.AutoUpdate & \"|\" & " + back +
                    ".Row(1).Column(1).Value() & \"|\" & " + back + ".RowsRead"));
    for (const Step& step : steps) {
      std::string run = step.run;
      run.replace(run.find("%S"), 2, back);
      EXPECT_EQ("", Basic(run));
      EXPECT_EQ(autoUpdate ? step.rowsTrue : step.rowsFalse, peer.Rows("SELECT * FROM inl_auto ORDER BY id"))
          << "after " << run;
    }
    d->pdSetDatabase(nullptr);
    read->pdSetDatabase(nullptr);
  }
}

// A field format count no block could hold fails before anything is sized.
TEST(DynasetInlineOdbc, AHugeFormatCountFailsAtOnce) {
  Bound b("HugeCount");
  ASSERT_EQ("", b.opened);
  OdbcSource* source = b.source();
  ASSERT_NE(nullptr, source);
  IStream* stream = storekit::NewStream({0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0});
  std::string error;
  try {
    OCLStream in(stream);
    source->read(in, 1);
  } catch (const OCLStreamException& e) {
    error = e.what();
  }
  stream->Release();
  EXPECT_NE(std::string::npos, error.find("a field format count")) << error;
  Basic("HugeCountDb.Close");
}

}  // namespace

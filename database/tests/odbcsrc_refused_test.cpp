// A row whose write the database refuses because another program changed it since it was
// read: Update says so and tries again when asked, the next action that leaves the row
// drops its edit instead of being refused in turn and reads the row afresh (a new edit of
// it is then written), and UpdateAll writes the changes held back for the other rows. On
// SQLite and PostgreSQL, with a plain Dynaset.
#include <gtest/gtest.h>

#include <string>

#include "odbckit.h"
#include "pg_support.h"

namespace {

using namespace odbckit;

std::string ForSet(std::string run, const std::string& ds) {
  for (size_t at; (at = run.find('%')) != std::string::npos;)
    run.replace(at, 2, run[at + 1] == 'S' ? ds : ds + "Db");
  return run;
}

struct DataSource {
  const char* name;
  const char* dsn;
};

TEST(OdbcRefused, LeavingTheRowDropsItsEditAndUpdateAllWritesTheRest) {
  // Tables named in lower case, as PostgreSQL keeps them: the library finds their keys.
  for (const DataSource& d : {DataSource{"sqlite", kDsn}, DataSource{"postgres", "OrvanelPostgres"}}) {
    if (d.dsn != std::string(kDsn) && !PostgresServer::available()) continue;
    // Each action that leaves the refused row: a move, CurrentRecordNumber, a find, UpdateAll.
    int n = 0;
    for (const char* leave : {"%S.MoveNext\n", "%S.CurrentRecordNumber = 1\n",
                              "%S.FindFirst \"name = 'b'\"\n", "%S.UpdateAll\n"}) {
      SCOPED_TRACE(std::string(d.name) + ": " + leave);
      const std::string t = std::string("refused_") + d.name + std::to_string(++n);
      Peer peer(d.dsn);
      Table table(peer, t, "id INTEGER PRIMARY KEY, name VARCHAR(20)", {"1, 'a'", "2, 'b'", "3, 'c'"});
      ASSERT_TRUE(table.made);
      Bound b(t, "", d.dsn);
      ASSERT_EQ("", b.opened);
      // Row 2's change is held back as the statement leaves it for row 0, whose edit stays.
      EXPECT_EQ(
          "", Basic(ForSet(
                  "%D.AutoUpdate = False\n%S.RecordSource = \"SELECT * FROM " + t +
                      " ORDER BY id\"\n"
                      "%S.Row(2).Fields(\"name\").Modify \"cx\"\n%S.Row(0).Fields(\"name\").Modify \"ax\"\n",
                  t)));
      ASSERT_EQ(0, peer.Run("UPDATE " + t + " SET name = 'a2' WHERE id = 1"));
      for (int attempt = 0; attempt < 2; ++attempt) {
        std::string refused = Basic(ForSet("%S.Update\n", t));
        EXPECT_NE(std::string::npos, refused.find("Unable to lock this record")) << refused;
      }
      EXPECT_EQ("", Basic(ForSet(leave, t)));
      EXPECT_EQ("", Basic(ForSet("%S.UpdateAll\n", t)));
      EXPECT_EQ("1|a2;2|b;3|cx", peer.Rows("SELECT * FROM " + t + " ORDER BY id"));
      // The row was read afresh: it shows the other program's value, and a new edit of it
      // is written; the set goes on: an edit of another row is written.
      EXPECT_EQ("a2\r\n", Basic(ForSet("Print %S.Row(0).Fields(\"name\").Value()\n", t)));
      EXPECT_EQ("", Basic(ForSet("%S.CurrentRecordNumber = 0\n%S.CurrentRecord.Fields(\"name\").Modify \"a3\"\n"
                                 "%S.Update\n%S.CurrentRecordNumber = 1\n"
                                 "%S.CurrentRecord.Fields(\"name\").Modify \"bx\"\n%S.Update\n",
                                 t)));
      EXPECT_EQ("1|a3;2|bx;3|cx", peer.Rows("SELECT * FROM " + t + " ORDER BY id"));
      Basic(t + "Db.Close");
    }
  }
}

}  // namespace

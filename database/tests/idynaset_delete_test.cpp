// Delete on every kind of source: a Basic walk that deletes as it goes meets every row
// and leaves exactly the rows it kept (read back through a connection of the test or the
// file's bytes); finds that delete every match; the row shown right after a Delete.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pg_support.h"
#include "odbckit.h"

namespace {

using namespace odbckit;

const std::vector<std::string> kKeys = {"1", "2", "3", "4", "5", "6"};
// Rows 2, 3 and 5 hold "x": what the finds look for.
bool HoldsX(const std::string& key) { return key == "2" || key == "3" || key == "5"; }
std::string ValueOf(const std::string& key) { return HoldsX(key) ? "x" : "v" + key; }

// One kind of source over rows of the keys given (the six rows unless told): it opens
// "<name>" for Basic and reads back the keys left once UpdateAll ran.
class Kind {
 public:
  virtual ~Kind() = default;
  std::string Open(const std::string& name, const std::vector<std::string>& keys = kKeys) {
    keys_ = keys;
    return OpenKeys(name);
  }
  virtual std::string KeysLeft() = 0;
  // A find target that matches the rows holding "x".
  virtual std::string XTarget() const = 0;

 protected:
  virtual std::string OpenKeys(const std::string& name) = 0;
  std::vector<std::string> keys_;
};

class OdbcKind : public Kind {
 public:
  OdbcKind(const char* dsn, bool autoUpdate) : dsn_(dsn), autoUpdate_(autoUpdate), peer_(dsn) {}
  std::string OpenKeys(const std::string& name) override {
    std::vector<std::string> rows;
    for (const std::string& k : keys_) rows.push_back(k + ", '" + ValueOf(k) + "'");
    table_.reset(new Table(peer_, name, "id INTEGER PRIMARY KEY, v VARCHAR(8)", rows));
    if (!table_->made) return "no table";
    bound_.reset(new Bound(name, "", dsn_));
    return bound_->opened + Basic(bound_->db + ".AutoUpdate = " + (autoUpdate_ ? "True" : "False") + "\n" +
                                  name + ".RecordSource = \"SELECT id, v FROM " + name + " ORDER BY 1\"\n");
  }
  std::string KeysLeft() override {
    std::string rows = peer_.Rows("SELECT id FROM " + table_->name() + " ORDER BY id");
    Basic(bound_->db + ".Close");
    return rows;
  }
  std::string XTarget() const override { return "v = 'x'"; }

 private:
  std::string dsn_;
  bool autoUpdate_;
  Peer peer_;
  std::unique_ptr<Table> table_;
  std::unique_ptr<Bound> bound_;
};

class TextKind : public Kind {
 public:
  explicit TextKind(bool fixedWidth) : fixed_(fixedWidth) {}
  std::string OpenKeys(const std::string& name) override {
    std::string bytes = fixed_ ? "" : "id;v\r\n";
    for (const std::string& k : keys_) bytes += Line(k);
    dir_.reset(new testkit::TestDataDir("ovdb_" + name));
    path_ = dir_->File(name + ".txt");
    textkit::WriteFile(path_, bytes);
    textkit::NewDynaset(name);
    if (fixed_)
      textkit::NewFixed(name + "Db");
    else
      textkit::NewDelimited(name + "Db");
    std::string settings =
        fixed_ ? name + "Db.FirstLineAsFieldNames = False\n" + name + "Db.FieldWidthList = \"2,4\"\n" : "";
    return Basic(settings + name + "Db.Connect = \"" + path_ + "\"\nSet " + name + ".Database = " + name + "Db\n");
  }
  std::string KeysLeft() override {
    std::string want = fixed_ ? "" : "id;v\r\n";
    std::string bytes = ReadFile(path_);
    if (bytes.compare(0, want.size(), want) != 0) return "header lost: " + bytes;
    std::string keys;
    for (const std::string& k : keys_)
      if (bytes.find(Line(k)) != std::string::npos) {
        keys += (keys.empty() ? "" : ";") + k;
        want += Line(k);
      }
    // Nothing but the kept rows, in their order.
    if (bytes != want) return "stray bytes: " + bytes;
    return keys;
  }
  std::string XTarget() const override { return "x"; }

 private:
  std::string Line(const std::string& key) const {
    std::string v = ValueOf(key);
    return fixed_ ? key + " " + v + std::string(4 - v.size(), ' ') + "\r\n" : key + ";" + v + "\r\n";
  }
  bool fixed_;
  std::unique_ptr<testkit::TestDataDir> dir_;
  std::string path_;
};

struct KindCase {
  const char* name;
  std::function<Kind*()> make;
  bool postgres;
};

std::vector<KindCase> Kinds() {
  return {
      {"SqliteAuto", [] { return new OdbcKind("OrvanelTest", true); }, false},
      {"SqliteHeld", [] { return new OdbcKind("OrvanelTest", false); }, false},
      {"PostgresAuto", [] { return new OdbcKind("OrvanelPostgres", true); }, true},
      {"PostgresHeld", [] { return new OdbcKind("OrvanelPostgres", false); }, true},
      {"Delimited", [] { return new TextKind(false); }, false},
      {"Fixed", [] { return new TextKind(true); }, false},
  };
}

// The key of the current row, as Basic reads it.
std::string Key(const std::string& ds) { return "Trim(" + ds + ".CurrentRecord.Column(0).Value())"; }

TEST(Dynaset, DeleteWhileWalking) {
  struct Pattern {
    const char* name;
    const char* condition;  // Basic, over the key k
    std::function<bool(const std::string&)> deletes;
  };
  const std::vector<Pattern> patterns = {
      {"None", "False", [](const std::string&) { return false; }},
      {"EveryOther", "InStr(\",2,4,6,\", \",\" & k & \",\") > 0",
       [](const std::string& k) { return k == "2" || k == "4" || k == "6"; }},
      {"ThreeTogether", "InStr(\",2,3,4,\", \",\" & k & \",\") > 0",
       [](const std::string& k) { return k == "2" || k == "3" || k == "4"; }},
      {"All", "True", [](const std::string&) { return true; }},
      {"TheLast", "k = \"6\"", [](const std::string& k) { return k == "6"; }},
  };
  for (const KindCase& kc : Kinds()) {
    if (kc.postgres && !PostgresServer::available()) continue;
    for (const Pattern& p : patterns) {
      SCOPED_TRACE(std::string(kc.name) + " " + p.name);
      std::unique_ptr<Kind> kind(kc.make());
      std::string ds = std::string("dw") + kc.name + p.name;
      ASSERT_EQ("", kind->Open(ds));
      std::string walked = Basic("Dim k As String\nDo Until " + ds + ".EOF\n  k = " + Key(ds) +
                                 "\n  Print k\n  If " + p.condition + " Then " + ds + ".Delete\n  " + ds +
                                 ".MoveNext\nLoop\n" + ds + ".UpdateAll\n");
      std::string visited, left;
      for (const std::string& k : kKeys) {
        visited += k + "\r\n";
        if (!p.deletes(k)) left += (left.empty() ? "" : ";") + k;
      }
      EXPECT_EQ(visited, walked);
      EXPECT_EQ(left, kind->KeysLeft());
    }
  }
}

// FindFirst, then Delete and FindNext until nothing matches: every match goes.
TEST(Dynaset, DeleteEveryMatchOfAFind) {
  for (const KindCase& kc : Kinds()) {
    if (kc.postgres && !PostgresServer::available()) continue;
    SCOPED_TRACE(kc.name);
    std::unique_ptr<Kind> kind(kc.make());
    std::string ds = std::string("df") + kc.name;
    ASSERT_EQ("", kind->Open(ds));
    std::string target = kind->XTarget();
    std::string found = Basic(ds + ".FindFirst \"" + target + "\"\nDo Until " + ds + ".NoMatch\n  Print " + Key(ds) +
                              "\n  " + ds + ".Delete\n  " + ds + ".FindNext \"" + target + "\"\nLoop\n" + ds +
                              ".UpdateAll\n");
    EXPECT_EQ("2\r\n3\r\n5\r\n", found);
    EXPECT_EQ("1;4;6", kind->KeysLeft());
  }
}

// Right after a Delete the row that followed is current; MovePrev reaches the one before.
TEST(Dynaset, ValueAndMovePrevRightAfterDelete) {
  for (const KindCase& kc : Kinds()) {
    if (kc.postgres && !PostgresServer::available()) continue;
    SCOPED_TRACE(kc.name);
    std::unique_ptr<Kind> kind(kc.make());
    std::string ds = std::string("dp") + kc.name;
    ASSERT_EQ("", kind->Open(ds));
    EXPECT_EQ("4\r\n2\r\n", Basic(ds + ".CurrentRecordNumber = 2\n" + ds + ".Delete\nPrint " + Key(ds) + "\n" + ds +
                                    ".MovePrev\nPrint " + Key(ds) + "\n" + ds + ".UpdateAll\n"));
    EXPECT_EQ("1;2;4;5;6", kind->KeysLeft());
  }
}

// Where a Delete leaves the set: the current row's number, BOF and EOF, and its key.
std::string Place(const std::string& ds) {
  return "Print " + ds + ".CurrentRecordNumber & \" \" & " + ds + ".BOF & \" \" & " + ds + ".EOF & \" \" & " + Key(ds) +
         "\n";
}

// A Delete of the first row of a set just opened, whatever number of rows it has read so
// far: the row that followed is current and shown; the only row gone leaves the set
// empty, before its first row and past its last. A second Delete takes the next row.
TEST(Dynaset, DeleteOnAFreshSet) {
  struct Case {
    const char* name;
    const char* moves;  // Basic run before the Delete ("%S" the set)
    std::vector<std::string> keys;
    const char* after;        // Place after the Delete
    const char* afterSecond;  // Place after a second Delete ("" when none)
    const char* left;
  } const cases[] = {
      {"BeforeAnyMove", "", kKeys, "0 0 0 2\r\n", "0 0 0 3\r\n", "3;4;5;6"},
      {"AfterMoveLastMoveFirst", "%S.MoveLast\n%S.MoveFirst\n", kKeys, "0 0 0 2\r\n", "0 0 0 3\r\n", "3;4;5;6"},
      {"TheOnlyRow", "", {"1"}, "-1 -1 -1 \r\n", "", ""},
  };
  for (const KindCase& kc : Kinds()) {
    if (kc.postgres && !PostgresServer::available()) continue;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(kc.name) + " " + c.name);
      std::unique_ptr<Kind> kind(kc.make());
      std::string ds = std::string("dz") + kc.name + c.name;
      ASSERT_EQ("", kind->Open(ds, c.keys));
      std::string moves = c.moves;
      for (size_t at; (at = moves.find("%S")) != std::string::npos;) moves.replace(at, 2, ds);
      EXPECT_EQ(c.after, Basic(moves + ds + ".Delete\n" + Place(ds)));
      if (*c.afterSecond) {
        EXPECT_EQ(c.afterSecond, Basic(ds + ".Delete\n" + Place(ds)));
      }
      EXPECT_EQ("", Basic(ds + ".UpdateAll"));
      EXPECT_EQ(c.left, kind->KeysLeft());
    }
  }
}

// Before the first row (MovePrev from the first), then back to it: a Delete there shows
// the row that followed, and a second Delete takes that one.
TEST(Dynaset, DeleteAfterBOF) {
  for (const KindCase& kc : Kinds()) {
    if (kc.postgres && !PostgresServer::available()) continue;
    SCOPED_TRACE(kc.name);
    std::unique_ptr<Kind> kind(kc.make());
    std::string ds = std::string("db") + kc.name;
    ASSERT_EQ("", kind->Open(ds));
    EXPECT_EQ("-1 -1 0 \r\n", Basic(ds + ".MoveFirst\n" + ds + ".MovePrev\n" + Place(ds)));
    EXPECT_EQ("0 0 0 1\r\n", Basic(ds + ".MoveFirst\n" + Place(ds)));
    EXPECT_EQ("0 0 0 2\r\n", Basic(ds + ".Delete\n" + Place(ds)));
    EXPECT_EQ("0 0 0 3\r\n", Basic(ds + ".Delete\n" + Place(ds)));
    EXPECT_EQ("1 0 0 4\r\n", Basic(ds + ".MoveNext\n" + ds + ".MoveNext\n" + Place(ds)));
    EXPECT_EQ("", Basic(ds + ".UpdateAll"));
    EXPECT_EQ("3;4;5;6", kind->KeysLeft());
  }
}

// A Delete's mark goes with the rows it was made on: rows read again through a new
// RecordSource walk from their first row, and MoveNext goes on to the second.
TEST(Dynaset, RowsReadAgainForgetADelete) {
  for (const KindCase& kc : Kinds()) {
    const std::string name = kc.name;
    if (name.find("Auto") == std::string::npos || (kc.postgres && !PostgresServer::available())) continue;
    SCOPED_TRACE(kc.name);
    std::unique_ptr<Kind> kind(kc.make());
    std::string ds = std::string("dr") + kc.name;
    ASSERT_EQ("", kind->Open(ds));
    EXPECT_EQ("0 0 0 2\r\n", Basic(ds + ".Delete\n" + Place(ds)));
    EXPECT_EQ("1 0 0 3\r\n", Basic(ds + ".RecordSource = \"SELECT id, v FROM " + ds + " ORDER BY 1\"\n" + ds +
                                       ".MoveNext\n" + Place(ds)));
    EXPECT_EQ("2;3;4;5;6", kind->KeysLeft());
  }
}

}  // namespace

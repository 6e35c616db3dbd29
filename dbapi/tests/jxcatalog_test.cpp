// Catalogue result sets on the library's objects: the layout of each listing, the search
// values of jxTables, the data sources with their "Extension" and "HDBC", the column,
// procedure-column and type listings reworked to the library's type codes (SQLite, the
// scripted driver, PostgreSQL by the test kit's rule where its server does not run),
// reading and binding rows, and the end of every kind without a leak.
#include "dbapi/jxcatalog.h"
#include "dbapi/jxdriver.h"
#include "dbapi/jxlib.h"

#include "fake_driver.h"
#include "jxlib_session.h"
#include "libcatalog.h"
#include "pg_support.h"
#include "ram_internal.h"

#include "dbsql/bcvconvert.h"
#include "dbsql/sqlhstmt.h"
#include "dbsql/sqltypemap.h"
#include "testkit/testkit.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

const char kTest[] = "DSN=OrvanelTest";
const char kFiles[] = "DSN=OrvanelFiles";
const char kPostgres[] = "DSN=OrvanelPostgres";

lib_catalog* catalogOf(int16_t hstmt) {
  lib_handle* r = recordOf(hstmt);
  return r ? static_cast<lib_catalog*>(r->statement) : nullptr;
}

std::string text(const char* p) { return p ? p : "<none>"; }

// Column c of the current row as text ("<null>" for NULL), read through jxValCharBuf.
std::string value(int16_t h, int16_t c) {
  char buffer[1001];
  strcpy(buffer, "<untouched>");
  int16_t status = jxValCharBuf(h, buffer, c, nullptr, 0);
  if (status != 0) return "<status " + std::to_string(status) + ">";
  if (jxWarning() == -2) return std::string("<null>") + buffer;
  return buffer;
}

// The rows of a catalogue statement until pick(h) holds; false at the end. A row whose
// bound text was cut (-1) is a row.
bool fetchUntil(int16_t h, const std::function<bool(int16_t)>& pick) {
  for (int i = 0; i < 10000; ++i) {
    int16_t status = jxFetchNext(h);
    if (status != 0 && status != -1) return false;
    if (pick(h)) return true;
  }
  return false;
}

std::string layoutOf(int16_t h) {
  std::string out = std::to_string(jxNumCols(h)) + ":";
  for (int16_t c = 1; c <= jxNumCols(h); ++c)
    out += " " + text(jxColName(h, c)) + "/" + std::to_string(jxColType(h, c)) + "/" +
           std::to_string(jxColWidth(h, c));
  return out;
}

struct Connection {
  explicit Connection(const char* text) : hdbc(jxConnect(text)) {}
  ~Connection() {
    if (hdbc > 0) jxDisconnect(hdbc);
  }
  int16_t hdbc;
};

TEST(Catalogue, TheLayoutOfEachListing) {
  Library lib;
  Connection c(kTest);
  ASSERT_GT(c.hdbc, 0) << jxErrMsg();
  struct Case {
    const char* name;
    std::function<int16_t()> open;
    const char* layout;
  } cases[] = {
      {"sources", [] { return jxSources(1); }, "4: Source/1/33 Extension/1/33 HDBC/5/2 Remarks/1/258"},
      {"databases", [&] { return jxDatabases(c.hdbc); }, "2: Database/1/129 Remarks/1/257"},
      {"tables", [&] { return jxTables(c.hdbc, nullptr, nullptr, nullptr, 1); },
       "5: Table_Qualifier/1/129 Table_Owner/1/129 Table/1/129 Type/5/2 Remarks/1/257"},
      {"columns", [&] { return jxColumns(c.hdbc, "alltypes"); },
       "12: Table_Qualifier/1/129 Table_Owner/1/129 Table/1/129 Column/1/129 Type/5/2 Width/4/4 DBType/5/2 "
       "Type_Name/1/129 Attr1/5/2 Attr2/5/2 Nullable/5/2 Remarks/1/257"},
      {"type info", [&] { return jxTypeInfo(c.hdbc); },
       "16: Type_Name/1/129 Type/5/2 DBType/5/2 Width/4/4 Attr1/5/2 Attr2/5/2 Literal_Prefix/1/129 "
       "Literal_Suffix/1/129 Create_Params/1/129 Nullable/5/2 Case_Sensitive/5/2 Searchable/5/2 Unsigned/5/2 "
       "Money/5/2 Auto_Increment/5/2 Local_Type_Name/1/129"},
  };
  for (const Case& k : cases) {
    int16_t h = k.open();
    ASSERT_GT(h, 0) << k.name << " " << jxErrMsg();
    EXPECT_EQ(layoutOf(h), k.layout) << k.name;
    // Only the visible columns have numbers.
    EXPECT_EQ(jxColType(h, static_cast<int16_t>(jxNumCols(h) + 1)), 0) << k.name;
    EXPECT_EQ(jxErr(), 4103) << k.name;
    lib_handle* r = recordOf(h);
    EXPECT_EQ(r->flags & LIB_H_CATALOG_BITS, LIB_H_CATALOG_BITS) << k.name;
    EXPECT_EQ(r->useCount, 0) << k.name;
    EXPECT_EQ(jxEndSQL(h), 0) << k.name;
  }
}

TEST(Catalogue, ProcedureColumnsLayoutAndColumnTypesOnTheScriptedDriver) {
  REQUIRE_FAKE_DRIVER();
  Library lib;
  FakeDriver fake("jxcatalogproc",
                  "result PROCEDURECOLUMNS\n"
                  "columns Q O P C CT:short DT:short TN PR:int LE:int SC:short RA:short NU:short RE\n"
                  "row ARCHIVE | dbo | sp_fill | @count | 1 | 4 | int | 10 | 4 | 0 | 10 | 1 | \\N\n"
                  "row ARCHIVE | dbo | sp_fill | @total | 3 | 3 | decimal | 10 | 12 | 2 | 10 | 2 | \\N\n"
                  "row ARCHIVE | dbo | sp_fill | RETURN | 5 | 12 | varchar | 30 | 30 | \\N | \\N | 0 | x\n");
  Connection c(fake.connect().c_str());
  ASSERT_GT(c.hdbc, 0) << jxErrMsg();
  int16_t h = jxProcedureColumns(c.hdbc, "sp_fill");
  ASSERT_GT(h, 0) << jxErrMsg();
  EXPECT_EQ(layoutOf(h),
            "12: Proc_Qualifier/1/129 Proc_Owner/1/129 Proc_Name/1/129 Column/1/129 Column_Type/5/2 "
            "Data_Type/5/2 Type_Name/1/129 Width/4/4 Attr1/5/2 Attr2/5/2 Nullable/5/2 Remarks/1/257");
  struct Row {
    const char* column;
    int columnType, dataType, width;
    const char *attr1, *attr2, *nullable;
  } rows[] = {{"@count", 2, sqlODBCtoSQLdatatype(SQL_INTEGER),
               bcvmaxlen(sqlODBCtoSQLdatatype(SQL_INTEGER), 4, 1), "<null>", "<null>", "1"},
              {"@total", 4, BCV_DECIMAL, bcvmaxlen(BCV_DECIMAL, 10 + 2 * 65536, 1), "10", "2", "100"},
              {"RETURN", 1, sqlODBCtoSQLdatatype(SQL_VARCHAR),
               bcvmaxlen(sqlODBCtoSQLdatatype(SQL_VARCHAR), 30, 1), "<null>", "<null>", "0"}};
  for (const Row& row : rows) {
    ASSERT_EQ(jxFetchNext(h), 0) << row.column << " " << jxErrMsg();
    EXPECT_EQ(value(h, 4), row.column);
    EXPECT_EQ(jxValInt(h, 5), row.columnType) << row.column;
    EXPECT_EQ(jxValInt(h, 6), row.dataType) << row.column;
    EXPECT_EQ(jxValLong(h, 8), row.width) << row.column;
    EXPECT_EQ(value(h, 9), row.attr1) << row.column;
    EXPECT_EQ(value(h, 10), row.attr2) << row.column;
    EXPECT_EQ(value(h, 11), row.nullable) << row.column;
  }
  EXPECT_EQ(jxFetchNext(h), -5);
  EXPECT_EQ(jxFetchNext(h), -5);
  EXPECT_EQ(jxEndSQL(h), 0);
  // A procedure name is required.
  EXPECT_EQ(jxProcedureColumns(c.hdbc, nullptr), 0);
  EXPECT_NE(jxErr(), 0);
}

TEST(Catalogue, ColumnsOfAlltypesOnSqlite) {
  Library lib;
  Connection c(kTest);
  ASSERT_GT(c.hdbc, 0) << jxErrMsg();
  int16_t h = jxColumns(c.hdbc, "alltypes");
  ASSERT_GT(h, 0) << jxErrMsg();
  std::vector<std::string> seen;
  while (jxFetchNext(h) == 0) {
    std::string column = value(h, 4);
    seen.push_back(column);
    const int type = jxValInt(h, 5);
    const int32_t width = jxValLong(h, 6);
    jxValInt(h, 7);
    value(h, 8);
    const std::string attr1 = value(h, 9), attr2 = value(h, 10);
    if (column == "c_char") {
      EXPECT_TRUE(type == BCV_CHAR || type == BCV_VARCHAR) << type;
      EXPECT_EQ(width, 11);
      EXPECT_EQ(attr1, "<null>");
      EXPECT_EQ(attr2, "<null>");
    }
  }
  EXPECT_EQ(seen.size(), 19u);
  EXPECT_EQ(jxEndSQL(h), 0);
  // A table name is required: no statement, nothing left behind (the first refusal
  // leaves its messages on the thread's list, as the second does).
  EXPECT_EQ(jxColumns(c.hdbc, nullptr), 0);
  EXPECT_NE(jxErr(), 0);
  const uint32_t chunks = jxram::chunksInUse();
  EXPECT_EQ(jxColumns(c.hdbc, nullptr), 0);
  EXPECT_EQ(jxram::chunksInUse(), chunks);
}

TEST(Catalogue, ScriptedNullabilityOfTwoIsUnknown) {
  REQUIRE_FAKE_DRIVER();
  Library lib;
  FakeDriver fake("jxcatalogcols",
                  "result COLUMNS\n"
                  "columns Q O T C DT:short TN PR:int LE:int SC:short RA:short NU:short RE\n"
                  "row \\N | dbo | orders | id | 4 | int | 10 | 4 | 0 | 10 | 0 | \\N\n"
                  "row \\N | dbo | orders | note | 12 | varchar | 20 | 20 | \\N | \\N | 2 | \\N\n");
  Connection c(fake.connect().c_str());
  ASSERT_GT(c.hdbc, 0) << jxErrMsg();
  int16_t h = jxColumns(c.hdbc, "orders");
  ASSERT_GT(h, 0) << jxErrMsg();
  const char* nullable[] = {"0", "100"};
  for (const char* wanted : nullable) {
    ASSERT_EQ(jxFetchNext(h), 0) << jxErrMsg();
    EXPECT_EQ(jxValInt(h, 11), atoi(wanted));
  }
  EXPECT_EQ(jxEndSQL(h), 0);
}

TEST(Catalogue, TablesSearchValuesAndRows) {
  Library lib;
  Connection c(kTest);
  ASSERT_GT(c.hdbc, 0) << jxErrMsg();
  int16_t h = jxTables(c.hdbc, "*", "*", "*", 31);
  ASSERT_GT(h, 0) << jxErrMsg();
  lib_catalog* cat = catalogOf(h);
  EXPECT_STREQ(cat->columns[0].value, "%");
  EXPECT_STREQ(cat->columns[1].value, "%");
  EXPECT_STREQ(cat->columns[2].value, "%");
  EXPECT_EQ(cat->argument, 31);
  EXPECT_TRUE(fetchUntil(h, [](int16_t s) {
    value(s, 1);
    value(s, 2);
    return value(s, 3) == "alltypes";
  })) << jxErrMsg();
  EXPECT_EQ(jxValInt(h, 4), 1);
  EXPECT_EQ(jxEndSQL(h), 0);
  // An empty owner on a driver without owners stays empty.
  h = jxTables(c.hdbc, "", "", "numbered", 1);
  ASSERT_GT(h, 0) << jxErrMsg();
  if (engineOf(c.hdbc)->flagsA & CMG_A_NO_OWNERS) {
    EXPECT_STREQ(catalogOf(h)->columns[1].value, "");
  }
  EXPECT_EQ(jxEndSQL(h), 0);
  // Patterns longer than their column are cut to it.
  std::string longName(400, 'n');
  h = jxTables(c.hdbc, longName.c_str(), longName.c_str(), longName.c_str(), 1);
  ASSERT_GT(h, 0) << jxErrMsg();
  EXPECT_EQ(strlen(catalogOf(h)->columns[0].value), 128u);
  EXPECT_EQ(strlen(catalogOf(h)->columns[2].value), 128u);
  EXPECT_EQ(jxEndSQL(h), 0);
  // A catalogue statement has no ODBC statement.
  h = jxTables(c.hdbc, nullptr, nullptr, nullptr, 1);
  EXPECT_EQ(jxGetODBCHstmt(h), nullptr);
  EXPECT_EQ(jxErr(), 4133);
  EXPECT_EQ(jxEndSQL(h), 0);
}

TEST(Catalogue, FileQualifiersSplitAtTheColon) {
  struct Case {
    const char *given, *qualifier, *owner;
  } cases[] = {{"X:\\data", "X", "\\data"}, {"\\data", "", "\\data"}, {"C:", "C", ""}, {"X:a:b", "X", "a:b"}};
  for (const Case& k : cases) {
    char q[129], o[129];
    strcpy(q, k.given);
    strcpy(o, "old");
    lib_catalog_column qualifier{}, owner{};
    qualifier.value = q;
    qualifier.width = sizeof q;
    owner.value = o;
    owner.width = sizeof o;
    libCatalogSplitQualifier(&qualifier, &owner);
    EXPECT_STREQ(q, k.qualifier) << k.given;
    EXPECT_STREQ(o, k.owner) << k.given;
  }
  // On the file data source the listing runs with the split search and ends cleanly.
  Library lib;
  Connection c(kFiles);
  ASSERT_GT(c.hdbc, 0) << jxErrMsg();
  ASSERT_TRUE(engineOf(c.hdbc)->flagsB & CMG_B_FILE_PATTERN);
  int16_t h = jxTables(c.hdbc, "X:\\data", nullptr, nullptr, 1);
  ASSERT_GT(h, 0) << jxErrMsg();
  jxFetchNext(h);
  EXPECT_EQ(jxEndSQL(h), 0);
}

TEST(Catalogue, OwnersTypesAndDecimalsOnPostgres) {
  REQUIRE_POSTGRES();
  Library lib;
  Connection c(kPostgres);
  ASSERT_GT(c.hdbc, 0) << jxErrMsg();
  // The owner defaults to the connection's user.
  int16_t h = jxTables(c.hdbc, nullptr, nullptr, nullptr, 1);
  ASSERT_GT(h, 0) << jxErrMsg();
  EXPECT_STREQ(catalogOf(h)->columns[1].value, "postgres");
  EXPECT_EQ(jxEndSQL(h), 0);
  h = jxColumns(c.hdbc, "alltypes");
  ASSERT_GT(h, 0) << jxErrMsg();
  ASSERT_TRUE(fetchUntil(h, [](int16_t s) {
    for (int16_t col = 1; col < 4; ++col) value(s, col);
    return value(s, 4) == "c_numeric";
  })) << jxErrMsg();
  EXPECT_EQ(jxValInt(h, 5), BCV_DECIMAL);
  EXPECT_EQ(jxValLong(h, 6), bcvmaxlen(BCV_DECIMAL, 12 + 3 * 65536, 1));
  value(h, 8);
  EXPECT_EQ(value(h, 9), "12");
  EXPECT_EQ(value(h, 10), "3");
  EXPECT_EQ(jxEndSQL(h), 0);
  // The parameters of a function of the test's own.
  h = jxExecSQL(c.hdbc,
                "CREATE OR REPLACE FUNCTION jxcatalog_scaled(amount integer, factor numeric(8,2)) "
                "RETURNS numeric AS 'SELECT amount * factor' LANGUAGE SQL");
  ASSERT_GT(h, 0) << jxErrMsg();
  EXPECT_EQ(jxEndSQL(h), 0);
  h = jxProcedureColumns(c.hdbc, "jxcatalog_scaled");
  ASSERT_GT(h, 0) << jxErrMsg();
  std::vector<std::string> parameters;
  while (jxFetchNext(h) == 0) {
    for (int16_t col = 1; col < 4; ++col) value(h, col);
    std::string column = value(h, 4);
    const int columnType = jxValInt(h, 5);
    const int dataType = jxValInt(h, 6);
    parameters.push_back(column + ":" + std::to_string(columnType) + ":" + std::to_string(dataType));
  }
  EXPECT_NE(std::find(parameters.begin(), parameters.end(), "amount:2:" + std::to_string(BCV_LONG)),
            parameters.end())
      << ::testing::PrintToString(parameters);
  EXPECT_NE(std::find(parameters.begin(), parameters.end(), "factor:2:" + std::to_string(BCV_DECIMAL)),
            parameters.end())
      << ::testing::PrintToString(parameters);
  EXPECT_EQ(jxEndSQL(h), 0);
  h = jxTypeInfo(c.hdbc);
  ASSERT_GT(h, 0) << jxErrMsg();
  EXPECT_TRUE(fetchUntil(h, [](int16_t s) { return value(s, 1) == "int4"; })) << jxErrMsg();
  EXPECT_EQ(jxValInt(h, 2), BCV_LONG);
  EXPECT_EQ(jxEndSQL(h), 0);
}

TEST(Catalogue, DatabasesOnSqliteAndFiles) {
  Library lib;
  Connection c(kTest);
  ASSERT_GT(c.hdbc, 0) << jxErrMsg();
  int16_t h = jxDatabases(c.hdbc);
  ASSERT_GT(h, 0) << jxErrMsg();
  int16_t first = jxFetchNext(h);
  EXPECT_TRUE(first == 0 || first == -5) << first << " " << jxErrMsg();
  EXPECT_EQ(jxEndSQL(h), 0);
  Connection files(kFiles);
  ASSERT_GT(files.hdbc, 0) << jxErrMsg();
  h = jxDatabases(files.hdbc);
  ASSERT_GT(h, 0) << jxErrMsg();
  EXPECT_EQ(jxFetchNext(h), -5);
  EXPECT_EQ(jxEndSQL(h), 0);
}

TEST(Catalogue, TypeInfoOnSqlite) {
  Library lib;
  Connection c(kTest);
  ASSERT_GT(c.hdbc, 0) << jxErrMsg();
  int16_t h = jxTypeInfo(c.hdbc);
  ASSERT_GT(h, 0) << jxErrMsg();
  int rows = 0;
  while (jxFetchNext(h) == 0) {
    ++rows;
    EXPECT_NE(value(h, 1), "");
    const int type = jxValInt(h, 2);
    EXPECT_TRUE(type >= 1) << type;
  }
  EXPECT_GT(rows, 5);
  EXPECT_EQ(jxEndSQL(h), 0);
}

TEST(Catalogue, SourcesWithExtensionAndConnections) {
  Library lib;
  OdbcIniKeys keys("OrvanelFake");
  keys.set("Extension", "Scripted files (*.fak)");
  int16_t h = jxSources(1);
  ASSERT_GT(h, 0) << jxErrMsg();
  EXPECT_EQ(recordOf(h)->parent, 0);
  std::vector<std::string> rows;
  int16_t status = 0;
  while ((status = jxFetchNext(h)) == 0) {
    std::string name = value(h, 1);
    std::string extension = value(h, 2);
    int16_t hdbc = jxValInt(h, 3);
    rows.push_back(name + "|" + extension + "|" + std::to_string(hdbc));
  }
  EXPECT_EQ(status, -5);
  auto has = [&](const std::string& row) { return std::find(rows.begin(), rows.end(), row) != rows.end(); };
  EXPECT_TRUE(has("OrvanelTest|<null>|0")) << ::testing::PrintToString(rows);
  EXPECT_TRUE(has("OrvanelFiles|*.ovd,*.ovx;*.ovz|0"));
  // Where the scripted driver is not built (the 32-bit lane) the driver manager leaves
  // its data source out of the listing.
  if (FakeDriver::available()) {
    EXPECT_TRUE(has("OrvanelFake|*.fak|0")) << ::testing::PrintToString(rows);
  }
  EXPECT_EQ(jxEndSQL(h), 0);

  // With a connection open: its handle, and only it with listing 2.
  Connection c(kTest);
  ASSERT_GT(c.hdbc, 0) << jxErrMsg();
  int16_t all = jxSources(0), connected = jxSources(2);
  ASSERT_GT(all, 0);
  ASSERT_GT(connected, 0);
  EXPECT_TRUE(fetchUntil(all, [](int16_t s) { return value(s, 1) == "OrvanelTest"; }));
  value(all, 2);
  EXPECT_EQ(jxValInt(all, 3), c.hdbc);
  std::vector<std::string> only;
  while (jxFetchNext(connected) == 0) only.push_back(value(connected, 1));
  EXPECT_EQ(only, std::vector<std::string>{"OrvanelTest"});
  // The statement belongs to no connection.
  Connection other(kFiles);
  ASSERT_GT(other.hdbc, 0);
  EXPECT_EQ(jxDisconnect(other.hdbc), 0);
  other.hdbc = 0;
  EXPECT_EQ(jxFetchNext(all), 0) << jxErrMsg();
  EXPECT_EQ(jxEndSQL(all), 0);
  EXPECT_EQ(jxEndSQL(connected), 0);
}

TEST(Catalogue, ReadingRows) {
  Library lib;
  int16_t h = jxSources(1);
  ASSERT_GT(h, 0) << jxErrMsg();
  char buffer[64];
  // No row yet; previous and random fetching are refused and leave no row.
  EXPECT_EQ(jxFetchPrev(h), 4133);
  EXPECT_EQ(jxValCharBuf(h, buffer, 1, nullptr, 0), -5);
  EXPECT_EQ(jxFetchRandom(h, 1), 4133);
  ASSERT_TRUE(fetchUntil(h, [&](int16_t s) {
    return jxValCharBuf(s, buffer, 1, nullptr, 10) == 0 && std::string(buffer) == "OrvanelPos";
  })) << jxErrMsg();
  EXPECT_EQ(jxWarning(), -1);
  EXPECT_EQ(jxDataLen(h), -1);
  // The next read of the column goes on after the ten characters given.
  EXPECT_EQ(jxValCharBuf(h, buffer, 1, nullptr, 10), 0);
  EXPECT_STREQ(buffer, "tgres");
  EXPECT_EQ(jxDataLen(h), 5);
  // "Extension" is NULL: -2 and no value.
  EXPECT_EQ(text(jxValChar(h, 2, nullptr, 0)), "<none>");
  EXPECT_EQ(jxWarning(), -2);
  EXPECT_EQ(jxDataLen(h), -2);
  // A maximum length on an integer column, then the integer.
  EXPECT_EQ(jxValCharBuf(h, buffer, 3, nullptr, 5), 4110);
  EXPECT_EQ(jxValInt(h, 3), 0);
  // The driver manager describes a data source by its driver.
  EXPECT_EQ(text(jxValChar(h, 4, nullptr, 0)), "PostgreSQL Unicode");
  // Lower columns are refused.
  EXPECT_EQ(jxValCharBuf(h, buffer, 1, nullptr, 0), 4106);
  EXPECT_EQ(jxFetchPrev(h), 4133);
  EXPECT_EQ(jxValCharBuf(h, buffer, 1, nullptr, 0), -5);
  EXPECT_EQ(jxEndSQL(h), 0);
}

// The four columns of a data-source row bound to variables, the name's of `room` bytes.
struct SourceRow {
  explicit SourceRow(int32_t room) : sourceLength(room) {}
  bool bind(int16_t h) {
    return jxBindColChar(h, 1, source, &sourceLength, nullptr) == 0 &&
           jxBindColChar(h, 2, extension, &extensionLength, nullptr) == 0 &&
           jxBindColInt(h, 3, &hdbc, &hdbcLength) == 0 &&
           jxBindColChar(h, 4, remarks, &remarksLength, nullptr) == 0;
  }
  char source[33], extension[33], remarks[258];
  int16_t hdbc = 0;
  int32_t sourceLength, extensionLength = 33, hdbcLength = 2, remarksLength = 258;
};

TEST(Catalogue, BindingRows) {
  Library lib;
  char source[33], extension[33], remarks[258];
  int16_t hdbc = 0;
  int32_t sourceLength = 16, extensionLength = 33, hdbcLength = 2, remarksLength = 258;
  // Out of order: column 3 after 1 is refused, 2 is then accepted. A variable without
  // room for the terminator is refused and leaves the count as it was.
  int16_t h = jxSources(1);
  ASSERT_GT(h, 0);
  int32_t none = 0;
  EXPECT_NE(jxBindColChar(h, 1, source, &none, nullptr), 0);
  EXPECT_EQ(none, 0);
  EXPECT_EQ(jxBindColChar(h, 1, source, &sourceLength, nullptr), 0);
  EXPECT_EQ(jxBindColInt(h, 3, &hdbc, &hdbcLength), 4106);
  EXPECT_EQ(jxBindColChar(h, 2, extension, &extensionLength, nullptr), 0);
  EXPECT_EQ(sourceLength, 16);
  // Two of four columns bound: every fetch refused.
  EXPECT_EQ(jxFetchNext(h), 4112);
  EXPECT_EQ(jxFetchNext(h), 4112);
  EXPECT_EQ(jxBindColInt(h, 3, &hdbc, &hdbcLength), 0);
  EXPECT_EQ(jxBindColChar(h, 4, remarks, &remarksLength, nullptr), 0);
  // A 15-character name fits a 16-byte variable whole.
  EXPECT_TRUE(fetchUntil(h, [&](int16_t) { return std::string(source) == "OrvanelPostgres"; })) << jxErrMsg();
  EXPECT_EQ(sourceLength, 15);
  EXPECT_EQ(extensionLength, -2);
  EXPECT_STREQ(remarks, "PostgreSQL Unicode");
  // Values are not read from a statement with bound columns.
  EXPECT_EQ(jxValCharBuf(h, source, 1, nullptr, 0), 4166);
  EXPECT_EQ(jxEndSQL(h), 0);
  // A name longer than the variable is cut to its room less the terminator.
  h = jxSources(1);
  SourceRow cut(8);
  ASSERT_TRUE(cut.bind(h)) << jxErrMsg();
  EXPECT_TRUE(fetchUntil(h, [&](int16_t) { return std::string(cut.remarks) == "SQLite3"; }));
  EXPECT_STREQ(cut.source, "Orvanel");
  EXPECT_EQ(cut.sourceLength, -1);
  EXPECT_EQ(jxEndSQL(h), 0);
}

// A data source of the driver manager for the scope of a case (its "odbc.ini" is
// restored at the end).
struct ExtraSource {
  explicit ExtraSource(const std::string& name)
      : path(FakeDriver::winPath(getenv("ODBCINI") ? getenv("ODBCINI") : "")) {
    saved = readAll(path);
    std::ofstream(path, std::ios::binary | std::ios::app) << "\n[" << name << "]\nDriver=SQLite3\n";
  }
  ~ExtraSource() { std::ofstream(path, std::ios::binary | std::ios::trunc) << saved; }
  std::string path, saved;
};

TEST(Catalogue, AThirtyTwoCharacterNameComesBackWhole) {
  const std::string name = "OrvanelDataSourceWithA32CharName";
  ASSERT_EQ(name.size(), 32u);
  // The 32-bit lane's driver manager (another build of it, which sorts the listing) does
  // not list a data source added to its file while the program runs.
  if (testkit::InLane32()) {
    GTEST_SKIP() << "the lane's driver manager does not see a data source added now";
  }
  ExtraSource extra(name);
  Library lib;
  int16_t h = jxSources(1);
  ASSERT_GT(h, 0);
  EXPECT_TRUE(fetchUntil(h, [&](int16_t s) { return value(s, 1) == name; })) << jxErrMsg();
  EXPECT_EQ(jxDataLen(h), 32);
  EXPECT_EQ(jxEndSQL(h), 0);
  // Bound into 33 bytes.
  h = jxSources(1);
  SourceRow row(33);
  ASSERT_TRUE(row.bind(h));
  EXPECT_TRUE(fetchUntil(h, [&](int16_t) { return std::string(row.source) == name; })) << jxErrMsg();
  EXPECT_EQ(row.sourceLength, 32);
  EXPECT_EQ(jxEndSQL(h), 0);
}

TEST(Catalogue, BoundValuesAreTraced) {
  Library lib;
  const char* trace = "dbapi_catalog_trace.txt";
  DeleteFileA(trace);
  ASSERT_EQ(jxTraceOn(trace), 0);
  ASSERT_EQ(jxSetTraceOptions(JXT_CALLS | JXT_VALUES), 0);
  SourceRow row(33);
  int16_t h = jxSources(1);
  ASSERT_GT(h, 0);
  ASSERT_TRUE(row.bind(h)) << jxErrMsg();
  // Every row (the driver manager's order differs between builds of it).
  bool files = false;
  while (jxFetchNext(h) == 0) files = files || std::string(row.source) == "OrvanelFiles";
  EXPECT_TRUE(files);
  EXPECT_EQ(jxEndSQL(h), 0);
  jxTraceOff();
  const std::string lines = readAll(trace);
  EXPECT_NE(lines.find("jxSources (1)"), std::string::npos);
  EXPECT_NE(lines.find("Bound Value (1, \"OrvanelFiles\")"), std::string::npos) << lines;
  EXPECT_NE(lines.find("Bound Value (2, \"*.ovd,*.ovx;*.ovz\")"), std::string::npos);
  EXPECT_NE(lines.find("Bound Value (3, \"0\")"), std::string::npos);
  EXPECT_NE(lines.find("Bound Value (2, (NULL))"), std::string::npos);
  DeleteFileA(trace);
}

// Statements in use in the task's table.
int statementsInUse() {
  lib_task* task = static_cast<lib_task*>(mdsGetPerTaskData(PTD_API_TASK));
  int n = 0;
  for (uint16_t i = 1; task && i < task->slotCount; ++i) {
    const lib_handle* r = task->handles[i];
    if (r && (r->flags & LIB_H_IN_USE) && (r->flags & LIB_H_STATEMENT)) ++n;
  }
  return n;
}

TEST(Catalogue, MemoryShortFreesTheHandle) {
  Library lib;
  Connection c(kTest);
  ASSERT_GT(c.hdbc, 0) << jxErrMsg();
  const int before = statementsInUse();
  int refused = 0;
  for (int skip = 0; skip < 80; ++skip) {
    jxram::failHeapAllocs(skip, 1);
    int16_t h = jxTables(c.hdbc, "*", "", "*", 1);
    jxram::failHeapAllocs(0, 0);
    if (h > 0) {
      EXPECT_EQ(jxEndSQL(h), 0) << skip;
    } else {
      ++refused;
    }
    EXPECT_EQ(statementsInUse(), before) << skip;
  }
  EXPECT_GT(refused, 10);
}

TEST(Catalogue, EndingEveryKindLeavesNothing) {
  Library lib;
  Connection c(kTest);
  ASSERT_GT(c.hdbc, 0) << jxErrMsg();
  cmg_capabilities* con = engineOf(c.hdbc);
  const uint32_t statements = sqlHstmtCount(con);
  auto round = [&] {
    int16_t hs[] = {jxSources(1), jxDatabases(c.hdbc), jxTables(c.hdbc, nullptr, nullptr, nullptr, 31),
                    jxColumns(c.hdbc, "alltypes"), jxTypeInfo(c.hdbc)};
    for (int16_t h : hs) {
      ASSERT_GT(h, 0) << jxErrMsg();
      jxFetchNext(h);
      EXPECT_EQ(jxEndSQL(h), 0);
    }
  };
  round();
  EXPECT_EQ(sqlHstmtCount(con), statements);
  const uint32_t chunks = jxram::chunksInUse();
  for (int i = 0; i < 100; ++i) round();
  EXPECT_EQ(jxram::chunksInUse(), chunks);
  EXPECT_EQ(sqlHstmtCount(con), statements);
}

// The engine's statements counted as each catalogue result set ends: the last end,
// during jxLibInit, must find none left on the connection.
cmg_capabilities* g_watched = nullptr;
uint32_t g_statementsAtLastEnd = 0;
JxStatus watchedEnd(lib_task* task, lib_handle* r) {
  JxStatus status = libCatalogEnd(task, r);
  if (g_watched) g_statementsAtLastEnd = sqlHstmtCount(g_watched);
  return status;
}

// jxLibInit over a live start ends every statement before the engine goes: catalogue
// listings of the engine and of the library, and a statement with bound columns and their
// masks. The heap is then as after a start with nothing open.
TEST(LibStartStop, InitEndsOpenStatements) {
  Library lib;
  ASSERT_EQ(jxLibInit(), 0);
  const uint32_t fresh = jxram::chunksInUse();
  Connection c(kTest);
  ASSERT_GT(c.hdbc, 0) << jxErrMsg();
  int16_t bound = jxExecSQL(c.hdbc, "SELECT c_numeric, c_varchar, c_date FROM alltypes");
  ASSERT_GT(bound, 0) << jxErrMsg();
  char number[32], text[48], date[40];
  int32_t numberLength = sizeof number, textLength = sizeof text, dateLength = sizeof date;
  EXPECT_EQ(jxBindColChar(bound, 1, number, &numberLength, "#,##0.000"), 0) << jxErrMsg();
  EXPECT_EQ(jxBindColChar(bound, 2, text, &textLength, "G"), 0) << jxErrMsg();
  EXPECT_EQ(jxBindColChar(bound, 3, date, &dateLength, "YYYY-MM-DD"), 0) << jxErrMsg();
  EXPECT_EQ(jxFetchNext(bound), 0) << jxErrMsg();
  int16_t listings[] = {jxTables(c.hdbc, nullptr, nullptr, nullptr, 31), jxColumns(c.hdbc, "alltypes"),
                        jxTypeInfo(c.hdbc), jxProcedureColumns(c.hdbc, "p")};
  for (int16_t h : listings) {
    ASSERT_GT(h, bound) << jxErrMsg();
    jxFetchNext(h);
  }
  g_watched = engineOf(c.hdbc);
  ASSERT_NE(g_watched, nullptr);
  EXPECT_GT(sqlHstmtCount(g_watched), 0u);
  g_statementsAtLastEnd = 99;
  libSetCatalogEnd(watchedEnd);
  EXPECT_EQ(jxLibInit(), 0);
  libSetCatalogEnd(libCatalogEnd);
  g_watched = nullptr;
  EXPECT_EQ(g_statementsAtLastEnd, 0u);
  EXPECT_EQ(jxram::chunksInUse(), fresh);
}

}  // namespace

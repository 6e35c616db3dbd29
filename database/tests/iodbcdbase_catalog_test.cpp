// "ODBC"'s catalogue lists through Basic: the tables and fields of the test data source
// after Connect, the data sources and drivers when asked, long names and long lists
// (over a database file the test makes), the index rules of the lists, and the ODBC
// installer's adding and managing of data sources.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "odbckit.h"
#include "pg_support.h"

namespace {

using namespace odbckit;

// The names of a list as Basic printed it ("a, b, c").
std::vector<std::string> Names(std::string list) {
  std::vector<std::string> names;
  if (!list.empty() && list.back() == '\n') list.pop_back();
  if (!list.empty() && list.back() == '\r') list.pop_back();
  size_t at = 0;
  while (!list.empty()) {
    size_t comma = list.find(", ", at);
    names.push_back(list.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
    if (comma == std::string::npos) break;
    at = comma + 2;
  }
  return names;
}

bool Has(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

long IndexOf(const std::vector<std::string>& names, const std::string& name) {
  auto it = std::find(names.begin(), names.end(), name);
  return it == names.end() ? -1 : (long)(it - names.begin());
}

// A SQLite database file of the test's own, reached without a data source; its tables
// are made through a connection of the test in one transaction.
class OwnDatabase {
 public:
  explicit OwnDatabase(const std::string& name) {
    const char* dir = std::getenv("ODBCSYSINI");  // a host folder the driver can reach
    path_ = std::string(dir ? dir : "/tmp") + "/" + name + "-" + std::to_string(GetCurrentProcessId()) + ".db";
    DeleteFileA(testkit::WinePath(path_).c_str());
    connect = "DRIVER=SQLite3;DATABASE=" + path_;
  }
  ~OwnDatabase() { DeleteFileA(testkit::WinePath(path_).c_str()); }
  // Runs the statements in one transaction; "" or the library's message.
  std::string Make(const std::vector<std::string>& statements) {
    int16_t hdbc = jxConnect(connect.c_str());
    if (!hdbc) return std::string("connect: ") + jxErrMsg();
    std::string error;
    if (jxBeginTran(hdbc)) error = std::string("begin: ") + jxErrMsg();
    for (size_t i = 0; error.empty() && i < statements.size(); ++i) {
      int16_t h = jxExecSQL(hdbc, statements[i].c_str());
      if (!h) error = statements[i] + ": " + jxErrMsg();
      else jxEndSQL(h);
    }
    if (error.empty() && jxCommit(hdbc)) error = std::string("commit: ") + jxErrMsg();
    jxDisconnect(hdbc);
    return error;
  }
  std::string connect;

 private:
  std::string path_;
};

TEST(OdbcCatalogue, TablesAndTheFieldsOfTheSelectedTable) {
  NewOdbc("Cat");
  ASSERT_EQ("-1\r\n", Basic("Cat.Connect = \"OrvanelTest\"\nPrint Cat.Connected"));
  std::vector<std::string> tables = Names(Basic("Print Cat.TableList"));
  // Names are listed as statements need them: quoted where the library quotes them.
  for (const char* fixture : {"alltypes", "numbered", "unkeyed", "customers", "orders", "memos", "thousand",
                              "\"A_B\"", "\"big_orders\"", "\"order lines\"", "contacts", "rig"})
    EXPECT_TRUE(Has(tables, fixture)) << fixture;
  EXPECT_EQ(std::to_string(tables.size()) + "\r\n", Basic("Print Cat.TableCount"));
  // The first table is selected at Connect, with its fields.
  EXPECT_EQ("0\r\n" + tables[0] + "\r\n", Basic("Print Cat.TableIndex\nPrint Cat.TableName"));

  // Each field of customers with its type and width (terminator included).
  long customers = IndexOf(tables, "customers");
  EXPECT_EQ("customers\r\ncust_id, name, city\r\n3\r\n",
            Basic("Cat.TableIndex = " + std::to_string(customers) +
                  "\nPrint Cat.TableName\nPrint Cat.FieldList\nPrint Cat.FieldCount"));
  struct Field {
    const char* name;
    const char* type;
    long width;
  } fields[] = {{"cust_id", "4", 4}, {"name", "1", 31}, {"city", "1", 31}};
  for (long i = 0; i < 3; ++i) {
    std::string out = Basic("Cat.FieldIndex = " + std::to_string(i) +
                            "\nPrint Cat.FieldName\nPrint Cat.FieldType\nPrint Cat.FieldMaxLength");
    EXPECT_EQ(std::string(fields[i].name) + "\r\n" + fields[i].type + "\r\n" + std::to_string(fields[i].width) +
                  "\r\n",
              out);
  }

  // alltypes: every column listed, the binary ones with FieldType None, none bound. The
  // driver gives BIGINT as a decimal.
  long alltypes = IndexOf(tables, "alltypes");
  EXPECT_EQ("19\r\nid, c_char, c_varchar, c_text, c_smallint, c_integer, c_bigint, c_tinyint, c_bit, c_real, "
            "c_float, c_double, c_numeric, c_decimal, c_date, c_time, c_timestamp, c_blob, c_varbinary\r\n",
            Basic("Cat.TableIndex = " + std::to_string(alltypes) + "\nPrint Cat.FieldCount\nPrint Cat.FieldList"));
  EXPECT_EQ("c_blob\r\n0\r\nc_varbinary\r\n0\r\nc_bigint\r\n3\r\nc_timestamp\r\n8\r\n",
            Basic("Cat.FieldIndex = 17\nPrint Cat.FieldName\nPrint Cat.FieldType\n"
                  "Cat.FieldIndex = 18\nPrint Cat.FieldName\nPrint Cat.FieldType\n"
                  "Cat.FieldIndex = 6\nPrint Cat.FieldName\nPrint Cat.FieldType\n"
                  "Cat.FieldIndex = 16\nPrint Cat.FieldName\nPrint Cat.FieldType"));

  // A table whose name is no plain identifier has its fields listed too.
  long lines = IndexOf(tables, "\"order lines\"");
  EXPECT_EQ("\"order lines\"\r\nid\r\n",
            Basic("Cat.TableIndex = " + std::to_string(lines) + "\nPrint Cat.TableName\nPrint Cat.FieldList"));

  // Close empties the tables and fields; Connected reads False.
  EXPECT_EQ("0\r\n0\r\n\r\n0\r\n\r\n\r\n0\r\n0\r\n",
            Basic("Cat.Close\nPrint Cat.Connected\nPrint Cat.TableCount\nPrint Cat.TableList\nPrint Cat.FieldCount\n"
                  "Print Cat.FieldList\nPrint Cat.FieldName\nPrint Cat.FieldType\nPrint Cat.FieldMaxLength"));
}

// PostgreSQL lists its system views first, named without their schema, so the first
// table cannot be selected from as listed: the connection must stand all the same.
TEST(OdbcCatalogue, AFirstTableThatCannotBeReadLeavesTheConnectionStanding) {
  REQUIRE_POSTGRES();
  NewOdbc("CatPg");
  ASSERT_EQ("-1\r\n", Basic("CatPg.Connect = \"OrvanelPostgres\"\nPrint CatPg.Connected"));
  std::vector<std::string> tables = Names(Basic("Print CatPg.TableList"));
  // The library quotes the names this driver needs quoted.
  const char* name = Has(tables, "numbered") ? "numbered" : "\"numbered\"";
  ASSERT_TRUE(Has(tables, name)) << Basic("Print CatPg.TableList");
  long numbered = IndexOf(tables, name);
  EXPECT_EQ("id, label, amount\r\n",
            Basic("CatPg.TableIndex = " + std::to_string(numbered) + "\nPrint CatPg.FieldList"));
  Basic("CatPg.Close");
}

TEST(OdbcCatalogue, IndexSettersOutsideTheirListAreIgnored) {
  iOdbcDBase* db = NewOdbc("Idx");
  // Nothing listed: every name is "", every index stays 0.
  EXPECT_EQ("\r\n\r\n\r\n\r\n\r\n\r\n0\r\n0\r\n",
            Basic("Print Idx.TableName\nPrint Idx.FieldName\nPrint Idx.DataSourceName\n"
                  "Print Idx.DataSourceExtension\nPrint Idx.DriverName\nPrint Idx.DataSourceList\n"
                  "Print Idx.FieldType\nPrint Idx.FieldMaxLength"));
  EXPECT_EQ("0\r\n0\r\n0\r\n0\r\n", Basic("Idx.TableIndex = 3\nIdx.FieldIndex = 1\nIdx.DataSourceIndex = 2\n"
                                          "Idx.DriverIndex = 5\nPrint Idx.TableIndex\nPrint Idx.FieldIndex\n"
                                          "Print Idx.DataSourceIndex\nPrint Idx.DriverIndex"));
  // With lists: values outside them leave the index where it was.
  ASSERT_EQ("", Basic("Idx.Connect = \"OrvanelTest\"\nIdx.UpdateDataSources\nIdx.UpdateDrivers"));
  for (const char* list : {"Table", "Field", "DataSource", "Driver"}) {
    std::string l = list;
    std::string out = Basic("Idx." + l + "Index = 1\nIdx." + l + "Index = -1\nPrint Idx." + l + "Index\nIdx." + l +
                            "Index = Idx." + l + "Count\nPrint Idx." + l + "Index");
    EXPECT_EQ("1\r\n1\r\n", out) << list;
  }
  db->imDisconnect();
}

// Run by itself as well (ovdb_iodbcdbase_catalog_first_test): the data sources are
// listed before the process's first connection.
TEST(OdbcCatalogue, DataSourcesAndDriversWhenAsked) {
  NewOdbc("Src");
  // Read only when asked.
  EXPECT_EQ("0\r\n0\r\n", Basic("Print Src.DataSourceCount\nPrint Src.DriverCount"));
  EXPECT_EQ("", Basic("Src.UpdateDataSources"));
  std::vector<std::string> sources = Names(Basic("Print Src.DataSourceList"));
  ASSERT_TRUE(Has(sources, "OrvanelTest")) << Basic("Print Src.DataSourceList");
  EXPECT_EQ(std::to_string(sources.size()) + "\r\n", Basic("Print Src.DataSourceCount"));
  struct Source {
    const char* name;
    const char* extension;
  } cases[] = {{"OrvanelTest", ""}, {"OrvanelFiles", "*.ovd,*.ovx;*.ovz"}};
  for (const Source& c : cases) {
    long at = IndexOf(sources, c.name);
    ASSERT_LE(0, at) << c.name;
    EXPECT_EQ(std::string(c.name) + "\r\n" + c.extension + "\r\n",
              Basic("Src.DataSourceIndex = " + std::to_string(at) +
                    "\nPrint Src.DataSourceName\nPrint Src.DataSourceExtension"));
  }

  // The installed drivers, as the ODBC installer lists them.
  EXPECT_EQ("", Basic("Src.UpdateDrivers"));
  std::string drivers = Basic("Dim i As Long\nFor i = 0 To Src.DriverCount - 1\nSrc.DriverIndex = i\n"
                              "Print Src.DriverName\nNext i");
  EXPECT_NE(std::string::npos, drivers.find("SQLite3\r\n")) << drivers;
  EXPECT_NE(std::string::npos, drivers.find("PostgreSQL Unicode\r\n")) << drivers;
}

TEST(OdbcCatalogue, LongNamesAndLongListsAreListedWhole) {
  SKIP_IN_LANE_WITHOUT_DSNLESS_CONNECT();
  OwnDatabase own("catalogue");
  const std::string longName = "a_table_name_of_exactly_forty_characters";
  ASSERT_EQ(40u, longName.size());
  std::vector<std::string> make = {"CREATE TABLE " + longName + "(a_column_name_longer_than_thirty_three INTEGER)"};
  for (int i = 0; i < 1099; ++i) make.push_back("CREATE TABLE t" + std::to_string(1000 + i) + "(id INTEGER)");
  ASSERT_EQ("", own.Make(make));

  NewOdbc("Many");
  ASSERT_EQ("-1\r\n1100\r\n", Basic("Many.Connect = \"" + own.connect + "\"\nPrint Many.Connected\n"
                                    "Print Many.TableCount"));
  std::vector<std::string> tables = Names(Basic("Print Many.TableList"));
  ASSERT_EQ(1100u, tables.size());
  // Listed whole, quoted as the library quotes a name this long.
  const std::string listed = "\"" + longName + "\"";
  EXPECT_TRUE(Has(tables, listed));
  EXPECT_TRUE(Has(tables, "t1000"));
  EXPECT_TRUE(Has(tables, "t2098"));  // past the first 1024
  long at = IndexOf(tables, listed);
  EXPECT_EQ(listed + "\r\na_column_name_longer_than_thirty_three\r\n",
            Basic("Many.TableIndex = " + std::to_string(at) + "\nPrint Many.TableName\nPrint Many.FieldList"));
  EXPECT_EQ("t2098\r\n", Basic("Many.TableIndex = 1099\nPrint Many.TableName"));
  Basic("Many.Close");
}

TEST(OdbcCatalogue, CreateDataSourceRefusalRaisesItsText) {
  NewOdbc("Make");
  struct Case {
    const char* driver;
    const char* dsn;
  } cases[] = {
      {"Orvanel No Such Driver", "OrvanelMade"},
      // The driver manager's drivers are Unix shared objects with no setup library the
      // installer could load to add a data source.
      {"SQLite3", "OrvanelMade"},
      {"", ""},
  };
  for (const Case& c : cases) {
    std::string out = Basic(std::string("Make.CreateDataSource 0, \"") + c.driver + "\", \"" + c.dsn + "\"");
    EXPECT_EQ("error: Cannot create DataSource.", out) << c.driver;
  }
  // Nothing was added.
  EXPECT_EQ("", Basic("Make.UpdateDataSources"));
  EXPECT_FALSE(Has(Names(Basic("Print Make.DataSourceList")), "OrvanelMade"));
}

// Wine's installer shows no data source dialog (its SQLManageDataSources does nothing
// and answers FALSE): the call comes back without an error, whatever the owner.
TEST(OdbcCatalogue, ManageDataSourcesReturns) {
  NewOdbc("Manage");
  HWND owner = CreateWindowExA(0, "STATIC", "owner", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  EXPECT_EQ("", Basic("Manage.ManageDataSources " + std::to_string((long)(intptr_t)owner)));
  EXPECT_EQ("", Basic("Manage.ManageDataSources 0"));
  if (owner) DestroyWindow(owner);
}

}  // namespace

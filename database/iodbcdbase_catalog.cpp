// iOdbcDBase: the catalogue lists of the connected data source (its tables and the
// fields of the selected table), and the reader of the library's catalogue result sets
// that the data source list uses too.
#include "database/iodbcdbase.h"

#include <cstring>
#include <string>
#include <vector>

#include "dbapi/jxcatalog.h"
#include "dbapi/jxcolumns.h"
#include "dbapi/jxconnect.h"
#include "dbapi/jxdriver.h"
#include "dbapi/jxerrors.h"
#include "dbapi/jxstatement.h"
#include "dbapi/jxvalues.h"
#include "store/storeexcept.h"
#include "store/valstring.h"
#include "utils/xexception.h"
#include "iodbcdbase_catalog.h"

#include <sqlext.h>

namespace {

// The library's value types as the FieldType enumeration names them; any other type
// (binary, say) is listed as kFieldNone.
enum CatalogueType : int16_t {
  kFieldNone = 0,
  kFieldChar = 1,
  kFieldVarChar = 2,
  kFieldDecimal = 3,
  kFieldLong = 4,
  kFieldInteger = 5,
  kFieldSingle = 6,
  kFieldDouble = 7,
  kFieldDateTime = 8
};

// jxSetTableCaching's mode for the connection's catalogue: kept while connected.
const int16_t kTableCachingOn = 2;
// Every kind of table the library lists: tables, views, procedures, system tables and
// synonyms.
const int16_t kAllTableKinds = JX_TABLES_TABLE | JX_TABLES_VIEW | JX_TABLES_PROCEDURE | JX_TABLES_SYSTEM |
                               JX_TABLES_SYNONYM;
// The table name's column of jxTables.
const size_t kTableNameColumn = 2;
// Rows read by one fetch loop; a full loop is followed by another until the result ends.
const int kRowsPerLoop = 1024;
// A bound column's room: its width as the library gives it, 0 as 1, at most this.
const int32_t kMostWidth = 1024;

// True when the driver describes the column as bytes.
bool BinaryColumn(SQLHSTMT hstmt, int16_t column) {
  SQLSMALLINT type = 0;
  if (!hstmt || !SQL_SUCCEEDED(SQLDescribeCol(hstmt, (SQLUSMALLINT)column, nullptr, 0, nullptr, &type, nullptr,
                                               nullptr, nullptr)))
    return false;
  return type == SQL_BINARY || type == SQL_VARBINARY || type == SQL_LONGVARBINARY;
}

int32_t BoundWidth(int32_t width) { return width <= 0 ? 1 : width > kMostWidth ? kMostWidth : width; }

// The library's message, taken before the statement ends, then raised.
[[noreturn]] void EndAndRaise(int16_t hstmt) {
  char buffer[JX_ERRMSG_SIZE] = "";
  jxErrMsgBuf(buffer);
  buffer[JX_ERRMSG_SIZE - 1] = '\0';
  jxEndSQL(hstmt);
  iOdbcDBase::RaiseError(buffer);
}

}  // namespace

// ---- the reader of catalogue result sets ----

CatalogueScratch::CatalogueScratch(int16_t hstmt) {
  int16_t count = jxNumCols(hstmt);
  if (count <= 0) EndAndRaise(hstmt);
  columns_.resize((size_t)count);
  for (int16_t i = 0; i < count; ++i) {
    Column& c = columns_[(size_t)i];
    int16_t column = (int16_t)(i + 1);
    c.type = jxColType(hstmt, column);
    c.length = BoundWidth(jxColWidth(hstmt, column));
    // A number into a buffer of its own size (the pointer only names the type).
    auto bindNumber = [&](auto bind, auto* typed) {
      c.buffer.assign(sizeof *typed, '\0');
      c.length = (int32_t)c.buffer.size();
      return bind(hstmt, column, (decltype(typed))c.buffer.data(), &c.length);
    };
    int16_t status = 0;
    switch (c.type) {
      case kFieldChar:
      case kFieldVarChar:
      case kFieldDateTime:
        c.buffer.assign((size_t)c.length + 1, '\0');
        status = jxBindColChar(hstmt, column, c.buffer.data(), &c.length, "");
        break;
      case kFieldDecimal: {
        int16_t precision = jxColPrecision(hstmt, column), scale = jxColScale(hstmt, column);
        size_t room = (size_t)(precision / 2 + 1) + (size_t)(scale > 0 ? scale : 0);
        c.buffer.assign(room, '\0');
        c.length = (int32_t)room;
        status = jxBindColDecimal(hstmt, column, (unsigned char*)c.buffer.data(), &c.length, precision, scale);
        break;
      }
      case kFieldLong:
        status = bindNumber(jxBindColLong, (int32_t*)nullptr);
        break;
      case kFieldInteger:
        status = bindNumber(jxBindColInt, (int16_t*)nullptr);
        break;
      case kFieldSingle:
        status = bindNumber(jxBindColFloat, (float*)nullptr);
        break;
      case kFieldDouble:
        status = bindNumber(jxBindColDouble, (double*)nullptr);
        break;
      default:
        columns_.clear();
        jxEndSQL(hstmt);
        throw StoreException("bindVariables: Unknown type");
    }
    if (status > 0) EndAndRaise(hstmt);
  }
}

std::string CatalogueScratch::text(size_t column) const {
  if (column >= columns_.size()) return "";
  const Column& c = columns_[column];
  if (c.length == -2) return "";  // NULL
  if (c.type != kFieldChar && c.type != kFieldVarChar && c.type != kFieldDateTime) return "";
  size_t n = strnlen(c.buffer.data(), c.buffer.size());
  const char* p = c.buffer.data();
  // A name the driver marks with grave accents is listed without them.
  if (n && p[n - 1] == '`') --n;
  if (n && p[0] == '`') ++p, --n;
  return std::string(p, n);
}

void CatalogueScratch::ReadAll(int16_t hstmt, const std::function<void(const CatalogueScratch&)>& row) {
  CatalogueScratch scratch(hstmt);
  int16_t status = 0;
  for (;;) {
    int read = 0;
    while (read < kRowsPerLoop && (status = jxFetchNext(hstmt)) == 0) {
      row(scratch);
      ++read;
    }
    if (read < kRowsPerLoop || status != 0) break;
  }
  if (status != 0 && status != JXS_EOF) EndAndRaise(hstmt);
  jxEndSQL(hstmt);
}

// ---- tables and fields ----

void iOdbcDBase::clearCatalogue() {
  tableNames_.clear();
  fields_.clear();
  fieldIndex_ = 0;
}

void iOdbcDBase::readCatalogue() {
  clearCatalogue();
  if (jxSetTableCaching(hdbc_, kTableCachingOn)) RaiseLibraryError();
  readTables();
  // The first table listed may be one the connection cannot select from as named (a
  // system view of another schema, say): the connection stands, with no fields listed,
  // and selecting a table later reads its fields or raises what went wrong.
  try {
    readFields();
  } catch (const StoreException&) {
    fields_.clear();
    fieldIndex_ = 0;
  }
}

void iOdbcDBase::readTables() {
  int16_t h = jxTables(hdbc_, "*", "*", "*", kAllTableKinds);
  if (!h) RaiseLibraryError();
  std::vector<std::string> names;
  CatalogueScratch::ReadAll(h, [&](const CatalogueScratch& row) { names.push_back(row.text(kTableNameColumn)); });
  tableNames_.swap(names);
}

void iOdbcDBase::readFields() {
  fields_.clear();
  CatalogueKeepIndex(tableNames_.size(), &tableIndex_);
  if (tableNames_.empty() || !hdbc_) {
    fieldIndex_ = 0;
    return;
  }
  // The library lists each name as the statement needs it (quoted where it must be).
  std::string sql = "Select * From " + tableNames_[(size_t)tableIndex_];
  int16_t h = jxExecSQL(hdbc_, sql.c_str());
  if (!h) RaiseLibraryError();
  // The columns are described, not bound: a binary column (which the library reads as
  // text) and any type the enumeration does not name are listed with FieldType None.
  int16_t count = jxNumCols(h);
  SQLHSTMT odbc = jxGetODBCHstmt(h);
  std::vector<CatalogueField> fields;
  for (int16_t i = 1; i <= count; ++i) {
    char name[JX_COLUMN_NAME_SIZE] = "";
    int16_t status = jxColNameBuf(h, name, i);
    if (status > 0 || status == JXS_OUT_OF_MEMORY) EndAndRaise(h);
    CatalogueField f;
    f.name = name;
    int16_t type = jxColType(h, i);
    bool named = type >= kFieldChar && type <= kFieldDateTime && !BinaryColumn(odbc, i);
    f.type = named ? type : (int16_t)kFieldNone;
    f.width = BoundWidth(jxColWidth(h, i));
    fields.push_back(f);
  }
  jxEndSQL(h);
  fields_.swap(fields);
  CatalogueKeepIndex(fields_.size(), &fieldIndex_);
}

long iOdbcDBase::pdGetTableCount() { return (long)tableNames_.size(); }
ValStringRep* iOdbcDBase::pdGetTableList() { return new ValStringRep(CatalogueJoined(tableNames_)); }

ValStringRep* iOdbcDBase::pdGetTableName() {
  return CatalogueEntry(tableNames_, tableIndex_, "tableIndex < numberTables");
}

long iOdbcDBase::pdGetTableIndex() { return tableIndex_; }

void iOdbcDBase::pdSetTableIndex(long index) {
  if (CatalogueSelect(tableNames_.size(), index, &tableIndex_)) readFields();
}

long iOdbcDBase::pdGetFieldCount() { return (long)fields_.size(); }

ValStringRep* iOdbcDBase::pdGetFieldList() {
  std::vector<std::string> names;
  for (const CatalogueField& f : fields_) names.push_back(f.name);
  return new ValStringRep(CatalogueJoined(names));
}

ValStringRep* iOdbcDBase::pdGetFieldName() {
  if (fields_.empty()) return new ValStringRep("");
  if (fieldIndex_ < 0 || (size_t)fieldIndex_ >= fields_.size())
    utilsAssert("fieldIndex < numberFields", __FILE__, __LINE__);
  return new ValStringRep(fields_[(size_t)fieldIndex_].name);
}

long iOdbcDBase::pdGetFieldIndex() { return fieldIndex_; }

void iOdbcDBase::pdSetFieldIndex(long index) {
  CatalogueSelect(fields_.size(), index, &fieldIndex_);
}

long iOdbcDBase::pdGetFieldType() { return fields_.empty() ? 0 : fields_[(size_t)fieldIndex_].type; }
long iOdbcDBase::pdGetFieldMaxLength() { return fields_.empty() ? 0 : fields_[(size_t)fieldIndex_].width; }

// ---- shared with the data source and driver lists ----

std::string CatalogueJoined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) {
    if (!out.empty()) out += ", ";
    out += n;
  }
  return out;
}

ValStringRep* CatalogueEntry(const std::vector<std::string>& list, int32_t index, const char* assertion) {
  if (list.empty()) return new ValStringRep("");
  if (index < 0 || (size_t)index >= list.size()) utilsAssert(assertion, __FILE__, __LINE__);
  return new ValStringRep(list[(size_t)index]);
}

bool CatalogueSelect(size_t count, long index, int32_t* current) {
  if (index < 0 || (size_t)index >= count) return false;
  *current = (int32_t)index;
  return true;
}

void CatalogueKeepIndex(size_t count, int32_t* current) {
  if (*current < 0 || (size_t)*current >= count) *current = 0;
}

// The driver profile of a connection: what the driver can do (SQLGetInfo and
// SQLGetFunctions), its types (SQLGetTypeInfo), and the settings that the layer's own
// drivers answer through driver-specific information types and other drivers keep in
// the data source's section of "ODBC.INI". The profile decides later how SQL is
// written and how statements are shared.
#include "cmgenv_internal.h"
#include "sqlodbc_internal.h"
#include "dbsql/cmgdriver.h"
#include "dbsql/sqlhstmt.h"
#include "dbutil/jxmemory.h"
#include "dbutil/jxstrfunc.h"

#include <ctype.h>
#include <string.h>

namespace {

// Fills a cmg_capabilities from a connected driver and from the settings file, and frees its type
// and literal tables. cmgDriverProfile stores the source name first, because readSettings uses it
// as the section to look in, and then runs readSettings, readCapabilities and readTypes until one
// fails. SettingsReader treats a driver's refusal as a reason to look in the file, while
// infoShort, infoLong, infoText and hasFunction treat it as an error. Yes-or-no answers gather as
// bits in flagsA and flagsB, and later steps read earlier ones: readCapabilities tests
// CMG_B_TRANSACTIONS before it touches auto-commit.
const char kSettingsFile[] = "ODBC.INI";
// Text settings and driver answers are read into buffers of this size.
const uint16_t kTextSize = 1024;

// The words must stay in strcmp order, because cmgMergeReservedWords walks this list only once
// beside the second one. Byte order differs from dictionary order at the signs: '_' (95) sorts
// behind the capital letters, so CHARACTER_LENGTH comes before CHAR_LENGTH, and '-' (45) sorts
// before them, so END-EXEC comes before ESCAPE.
const char* const kBuiltinReserved[] = {"ABSOLUTE",
                                        "ADA",
                                        "ADD",
                                        "ALL",
                                        "ALLOCATE",
                                        "ALTER",
                                        "AND",
                                        "ANY",
                                        "ARE",
                                        "AS",
                                        "ASC",
                                        "ASSERTION",
                                        "AT",
                                        "AUTHORIZATION",
                                        "AVG",
                                        "BEGIN",
                                        "BETWEEN",
                                        "BIT",
                                        "BIT_LENGTH",
                                        "BY",
                                        "CASCADE",
                                        "CASCADED",
                                        "CASE",
                                        "CAST",
                                        "CATALOG",
                                        "CHAR",
                                        "CHARACTER",
                                        "CHARACTER_LENGTH",
                                        "CHAR_LENGTH",
                                        "CHECK",
                                        "CLOSE",
                                        "COALESCE",
                                        "COBOL",
                                        "COLLATE",
                                        "COLLATION",
                                        "COLUMN",
                                        "COMMIT",
                                        "COMPUTE",
                                        "CONNECT",
                                        "CONNECTION",
                                        "CONSTRAINT",
                                        "CONSTRAINTS",
                                        "CONTINUE",
                                        "CONVERT",
                                        "CORRESPONDING",
                                        "COUNT",
                                        "CREATE",
                                        "CURRENT",
                                        "CURRENT_DATE",
                                        "CURRENT_TIME",
                                        "CURRENT_TIMESTAMP",
                                        "CURSOR",
                                        "DATE",
                                        "DAY",
                                        "DEALLOCATE",
                                        "DEC",
                                        "DECIMAL",
                                        "DECLARE",
                                        "DEFERRABLE",
                                        "DEFERRED",
                                        "DELETE",
                                        "DESC",
                                        "DESCRIBE",
                                        "DESCRIPTOR",
                                        "DIAGNOSTICS",
                                        "DICTIONARY",
                                        "DISCONNECT",
                                        "DISPLACEMENT",
                                        "DISTINCT",
                                        "DOMAIN",
                                        "DOUBLE",
                                        "DROP",
                                        "ELSE",
                                        "END",
                                        "END-EXEC",
                                        "ESCAPE",
                                        "EXCEPT",
                                        "EXCEPTION",
                                        "EXEC",
                                        "EXECUTE",
                                        "EXISTS",
                                        "EXTERNAL",
                                        "EXTRACT",
                                        "FALSE",
                                        "FETCH",
                                        "FIRST",
                                        "FLOAT",
                                        "FOR",
                                        "FOREIGN",
                                        "FORTRAN",
                                        "FOUND",
                                        "FROM",
                                        "FULL",
                                        "GET",
                                        "GLOBAL",
                                        "GO",
                                        "GOTO",
                                        "GRANT",
                                        "GROUP",
                                        "HAVING",
                                        "HOUR",
                                        "IDENTITY",
                                        "IGNORE",
                                        "IMMEDIATE",
                                        "IN",
                                        "INCLUDE",
                                        "INDEX",
                                        "INDICATOR",
                                        "INITIALLY",
                                        "INNER",
                                        "INPUT",
                                        "INSENSITIVE",
                                        "INSERT",
                                        "INTEGER",
                                        "INTERSECT",
                                        "INTERVAL",
                                        "INTO",
                                        "IS",
                                        "ISOLATION",
                                        "JOIN",
                                        "KEY",
                                        "LANGUAGE",
                                        "LAST",
                                        "LEFT",
                                        "LEVEL",
                                        "LIKE",
                                        "LOCAL",
                                        "LOWER",
                                        "MATCH",
                                        "MAX",
                                        "MIN",
                                        "MINUTE",
                                        "MODULE",
                                        "MONTH",
                                        "MUMPS",
                                        "NAMES",
                                        "NATIONAL",
                                        "NCHAR",
                                        "NEXT",
                                        "NONE",
                                        "NOT",
                                        "NULL",
                                        "NULLIF",
                                        "NUMERIC",
                                        "OCTET_LENGTH",
                                        "OF",
                                        "OFF",
                                        "ON",
                                        "ONLY",
                                        "OPEN",
                                        "OPTION",
                                        "OPTIONS",
                                        "OR",
                                        "ORDER",
                                        "OUTER",
                                        "OUTPUT",
                                        "OVERLAPS",
                                        "PARTIAL",
                                        "PASCAL",
                                        "PLI",
                                        "POSITION",
                                        "PRECISION",
                                        "PREPARE",
                                        "PRESERVE",
                                        "PRIMARY",
                                        "PRIOR",
                                        "PRIVILEGES",
                                        "PROCEDURE",
                                        "PUBLIC",
                                        "RESTRICT",
                                        "REVOKE",
                                        "RIGHT",
                                        "ROLLBACK",
                                        "ROWS",
                                        "SCHEMA",
                                        "SCROLL",
                                        "SECOND",
                                        "SECTION",
                                        "SELECT",
                                        "SEQUENCE",
                                        "SET",
                                        "SIZE",
                                        "SMALLINT",
                                        "SOME",
                                        "SQL",
                                        "SQLCA",
                                        "SQLCODE",
                                        "SQLERROR",
                                        "SQLSTATE",
                                        "SQLWARNING",
                                        "SUBSTRING",
                                        "SUM",
                                        "SYSTEM",
                                        "TABLE",
                                        "TEMPORARY",
                                        "THEN",
                                        "TIME",
                                        "TIMESTAMP",
                                        "TIMEZONE_HOUR",
                                        "TIMEZONE_MINUTE",
                                        "TO",
                                        "TRANSACTION",
                                        "TRANSLATE",
                                        "TRANSLATION",
                                        "TRUE",
                                        "UNION",
                                        "UNIQUE",
                                        "UNKNOWN",
                                        "UPDATE",
                                        "UPPER",
                                        "USAGE",
                                        "USER",
                                        "USING",
                                        "WHEN",
                                        "WHENEVER",
                                        "WHERE",
                                        "WITH",
                                        "WORK",
                                        "YEAR"};
const uint16_t kBuiltinReservedCount = sizeof kBuiltinReserved / sizeof kBuiltinReserved[0];
// A word added or removed stops the build until the number here is changed too.
static_assert(sizeof kBuiltinReserved / sizeof kBuiltinReserved[0] == 219, "219 built-in reserved words");

// makeItemList puts these behind the configured terminators without comparing, so a word that the
// setting also names stands in the list twice.
const char* const kWhereBuiltins[] = {"COMPUTE", "FOR", "GROUP", "HAVING", "OPTIONS", "ORDER", "UNION"};

// Names of the layer's data sources after "J" and one more letter.
struct KindName {
  const char* name;
  uint16_t kind;
};
// Compared without regard to case with the source name from its third character on; the second
// character can be anything.
const KindName kPrefixedKinds[] = {
    {"DBF", CMG_DB_DBASE}, {"TXT", CMG_DB_TEXT},    {"XLS", CMG_DB_EXCEL}, {"SS", CMG_DB_SS},
    {"EE", CMG_DB_EE},     {"ORA", CMG_DB_ORA},     {"PDX", CMG_DB_PDX},   {"DB2", CMG_DB_DB2},
    {"XQL", CMG_DB_XQL},   {"BTR", CMG_DB_BTRIEVE}, {"ING", CMG_DB_ING},   {"XDB", CMG_DB_XDB},
    {"GUP", CMG_DB_GUP},   {"INF", CMG_DB_INF},     {"PRO", CMG_DB_PRO},   {"TDM", CMG_DB_TDM},
};
// Compared with the whole source name, and only for names that do not start with J and a further
// character.
const KindName kNamedKinds[] = {{"dBaseFile", CMG_DB_DBASE},
                                {"TextFile", CMG_DB_TEXT},
                                {"ExcelFile", CMG_DB_EXCEL},
                                {"Btrieve", CMG_DB_BTRIEVE}};

// SQLNativeSql translates a text without running it, so the tables named here need not exist.
const char kOuterJoinProbe[] = "{oj T1 LEFT OUTER JOIN T2 ON T1.f1 = T2.f2}";

// Works in place. The cast to unsigned char matters for characters above 127, since toupper is
// undefined for negative values other than EOF.
void upperCase(char* text) {
  for (; *text; ++text) *text = static_cast<char>(toupper(static_cast<unsigned char>(*text)));
}

// The items of a comma list, blanks round them dropped, up to the first empty one.
// Calls f(item, length) for each; f answers a JxStatus.
template <typename F>
JxStatus eachItem(const char* list, F f) {
  // A null or empty list gives no items. The list " a , b,,c" gives "a" and "b" and then stops at
  // the empty item, so "c" is not reached. The item passed to f points into the list and has no
  // terminating zero, so f has to use the length.
  for (const char* p = list; p && *p;) {
    const char* end = strchr(p, ',');
    if (!end) end = p + strlen(p);
    const char* a = p;
    const char* b = end;
    while (a < b && (*a == ' ' || *a == '\t')) ++a;
    while (b > a && (b[-1] == ' ' || b[-1] == '\t')) --b;
    if (a == b) break;
    if (f(a, static_cast<uint32_t>(b - a))) return 1;
    // Steps over the comma, or stays on the terminating zero so that the loop ends.
    p = *end ? end + 1 : end;
  }
  return 0;
}

// The reader of the profile's settings: the driver first (for the keys that have an
// information type), then the data source's section of "ODBC.INI".
class SettingsReader {
 public:
  // The section text is borrowed, not copied, so it must outlive the reader.
  SettingsReader(cmg_capabilities* con, SQLHDBC hdbc, const char* section)
      : con_(con), hdbc_(hdbc), section_(section ? section : "") {}

  // A number setting; a text that is not a number fails with 2110.
  JxStatus number(const char* key, uint16_t infoType, long fallback, long* out) {
    // An infoType of 0 marks a setting that only the file can hold. When the driver is asked and
    // refuses, the file is read instead and no error is set.
    if (infoType) {
      // The driver answers in 16 bits, so its numbers run from 0 to 65535, whereas the file can
      // also give negative or larger ones.
      SQLUSMALLINT value = 0;
      if (succeeded(SQLGetInfo(hdbc_, infoType, &value, sizeof value, nullptr))) {
        *out = value;
        return 0;
      }
    }
    char text[64] = "";
    GetPrivateProfileStringA(section_, key, "", text, sizeof text, kSettingsFile);
    const char* p = text;
    while (*p == ' ') ++p;
    // A missing key, an empty value and a value of blanks look alike here, and all give the
    // fallback.
    if (!*p) {
      *out = fallback;
      return 0;
    }
    if (!cmgParseNumber(text, -2147483647L, 2147483647L, out)) {
      // The message is filled in only when an error object can be had; the call fails either way.
      if (JxError* e = sqlErrorById(SQLMSG_SETTING_NOT_NUMBER)) *e << key << section_ << text;
      return 1;
    }
    return 0;
  }

  // A text setting into *out (allocated; an empty text when there is none). A text that
  // fills its buffer may have been cut: it fails with 2111.
  JxStatus text(const char* key, uint16_t infoType, char** out) {
    // The buffer passes to the caller, who frees it. *out is set only on success, so a caller's
    // null pointer stays null after a failure and can still go through its usual cleanup.
    char* buffer = static_cast<char*>(ramAllocZ(kTextSize));
    if (!buffer) return 1;
    bool fromDriver = false;
    if (infoType) {
      SQLSMALLINT length = 0;
      SQLRETURN rc = SQLGetInfo(hdbc_, infoType, buffer, kTextSize, &length);
      if (succeeded(rc)) {
        fromDriver = true;
        // The driver reports the full length without the terminating zero. A text of 1023
        // characters just fits the 1024 bytes, while 1024 or more was cut. A success with
        // information counts as cut as well, whatever the length says.
        if (length >= static_cast<SQLSMALLINT>(kTextSize) || rc == SQL_SUCCESS_WITH_INFO) {
          ramFree(buffer);
          if (JxError* e = sqlErrorById(SQLMSG_SETTING_TOO_LONG))
            *e << key << section_ << static_cast<unsigned long>(kTextSize - 1);
          return 1;
        }
      }
    }
    if (!fromDriver) {
      // Removes anything the refused driver call may have left in the buffer.
      buffer[0] = 0;
      DWORD n = GetPrivateProfileStringA(section_, key, "", buffer, kTextSize, kSettingsFile);
      // GetPrivateProfileString reports a cut text as size minus one, here 1023, which is also
      // what a text of exactly 1023 characters gives. The two cannot be told apart, so both are
      // refused, and the limit in the message is 1022, one less than for a driver's answer.
      if (n >= kTextSize - 1u) {
        ramFree(buffer);
        if (JxError* e = sqlErrorById(SQLMSG_SETTING_TOO_LONG))
          *e << key << section_ << static_cast<unsigned long>(kTextSize - 2);
        return 1;
      }
    }
    buffer[kTextSize - 1] = 0;
    *out = buffer;
    return 0;
  }

 private:
  cmg_capabilities* con_;
  SQLHDBC hdbc_;
  const char* section_;
};

// Checked information items.
JxStatus infoShort(cmg_capabilities* con, SQLHDBC hdbc, SQLUSMALLINT item, uint16_t* out) {
  // The answer goes through a local, so *out keeps its former value when the driver reports an
  // error.
  SQLUSMALLINT value = 0;
  if (cmgSetDriverError(con->owner, hdbc, nullptr, SQLGetInfo(hdbc, item, &value, sizeof value, nullptr)))
    return 1;
  *out = value;
  return 0;
}

// For items that ODBC defines as 32-bit masks. The driver writes as many bytes as the item has, so
// an item must be asked through the helper of its width.
JxStatus infoLong(cmg_capabilities* con, SQLHDBC hdbc, SQLUSMALLINT item, uint32_t* out) {
  SQLUINTEGER value = 0;
  if (cmgSetDriverError(con->owner, hdbc, nullptr, SQLGetInfo(hdbc, item, &value, sizeof value, nullptr)))
    return 1;
  *out = value;
  return 0;
}

// The buffer ends in a zero whatever the driver does: it is emptied before the call and its last
// byte is cleared afterwards. The size must therefore be at least 1.
JxStatus infoText(cmg_capabilities* con, SQLHDBC hdbc, SQLUSMALLINT item, char* buffer, SQLSMALLINT size) {
  SQLSMALLINT length = 0;
  buffer[0] = 0;
  if (cmgSetDriverError(con->owner, hdbc, nullptr, SQLGetInfo(hdbc, item, buffer, size, &length))) return 1;
  buffer[size - 1] = 0;
  return 0;
}

// A driver that cannot answer fails the profile here; where a missing answer is acceptable,
// probeFunction is used instead.
JxStatus hasFunction(cmg_capabilities* con, SQLHDBC hdbc, SQLUSMALLINT id, bool* out) {
  SQLUSMALLINT exists = 0;
  if (cmgSetDriverError(con->owner, hdbc, nullptr, SQLGetFunctions(hdbc, id, &exists))) return 1;
  *out = exists != 0;
  return 0;
}

// A probe that may fail without failing the profile: false then.
bool probeFunction(SQLHDBC hdbc, SQLUSMALLINT id) {
  SQLUSMALLINT exists = 0;
  return succeeded(SQLGetFunctions(hdbc, id, &exists)) && exists;
}

// A null text becomes an empty one, so a null result means only that memory is short.
char* copyText(const char* text) { return ramAllocStr(text ? text : ""); }

// An item list (texts each ended by a zero; an empty text ends the list) from a comma
// list, each item upper-cased when asked, then the extra words.
JxStatus makeItemList(const char* list, bool upper, const char* const* extra, size_t extraCount, char** out) {
  // The list "a, b" with the extra word "FOR" becomes a, zero, b, zero, FOR, zero, zero. An empty
  // list without extra words becomes a single zero, which readers see as the end at once.
  JxString built;
  if (built.initialize(static_cast<uint32_t>(strlen(list) + 64))) return 1;
  JxStatus status = eachItem(list, [&](const char* item, uint32_t length) -> JxStatus {
    // Kept as an offset rather than a pointer, because concat may move the text while it grows.
    uint32_t at = built.getLength();
    if (built.concat(item, length) || built.concat('\0')) return 1;
    if (upper) upperCase(const_cast<char*>(built.c_str()) + at);
    return 0;
  });
  if (status) return 1;
  for (size_t i = 0; i < extraCount; ++i)
    if (built.concat(extra[i]) || built.concat('\0')) return 1;
  if (built.concat('\0')) return 1;
  char* copy = static_cast<char*>(ramAlloc(built.getLength()));
  if (!copy) return 1;
  // Copied by length, as the zeros between the items would end a string copy after the first one.
  memcpy(copy, built.c_str(), built.getLength());
  // The former list is freed only once the new one is complete, so a failure leaves the connection
  // with the list it had.
  ramFree(*out);
  *out = copy;
  return 0;
}

// The extra reserved words: upper case, sorted in byte order, each once.
JxStatus reservedWordsOf(const char* list, char*** words, uint16_t* count) {
  *words = nullptr;
  *count = 0;
  // The list is walked twice: first to count the items, so that the array can be allocated in one
  // piece, then to copy them.
  uint32_t items = 0;
  eachItem(list, [&](const char*, uint32_t) -> JxStatus {
    ++items;
    return 0;
  });
  if (!items) return 0;
  // The merged count is a uint16_t. With 219 built-in words, at most 65535 - 219 = 65316 extra
  // ones keep it from overflowing, even when no word is in both lists.
  if (items > 0xFFFF - kBuiltinReservedCount) {
    if (JxError* e = sqlErrorById(SQLMSG_DRIVER_ANSWER))
      *e << "jxSqlReservedWords"
         << "too many words";
    return 1;
  }
  char** array = static_cast<char**>(ramAllocZ(items * sizeof(char*)));
  if (!array) return 1;
  uint32_t n = 0;
  JxStatus status = eachItem(list, [&](const char* item, uint32_t length) -> JxStatus {
    char* word = ramAllocStr(item, length);
    if (!word) return 1;
    // Upper case has to come before the sort: lower-case letters have higher byte values and would
    // put the words in an order that the merge cannot use.
    upperCase(word);
    array[n++] = word;
    return 0;
  });
  // Selection sort: the lists are short.
  for (uint32_t i = 0; !status && i + 1 < n; ++i) {
    // Equal words end up side by side and are not removed here; cmgMergeReservedWords drops the
    // repeats.
    uint32_t least = i;
    for (uint32_t j = i + 1; j < n; ++j)
      if (strcmp(array[j], array[least]) < 0) least = j;
    char* t = array[i];
    array[i] = array[least];
    array[least] = t;
  }
  if (status) {
    // n counts the words stored so far, so after a failure in the middle exactly those are freed.
    // The caller still sees the null array and zero count set at the start.
    for (uint32_t i = 0; i < n; ++i) ramFree(array[i]);
    ramFree(array);
    return 1;
  }
  *words = array;
  *count = static_cast<uint16_t>(n);
  return 0;
}

// The database kind, then the settings of the "ODBC.INI" table in their order.
JxStatus readSettings(cmg_capabilities* con, SQLHDBC hdbc) {
  SettingsReader settings(con, hdbc, con->sourceName);
  long value = 0;
  // The source's name decides first. The file is asked only when the name says nothing, and the
  // driver is not asked at all.
  con->databaseKind = cmgDatabaseKindOfName(con->sourceName);
  if (con->databaseKind == CMG_DB_OTHER) {
    if (settings.number("JxDatabaseDriver", 0, CMG_DB_OTHER, &value)) return 1;
    con->databaseKind = static_cast<uint16_t>(value);
  }
  if (settings.number("jxUseSqlColumns", 0, 1, &value)) return 1;
  // Only an explicit 0 turns the use of SQLColumns off, since the fallback is 1.
  if (value == 0) con->flagsB |= CMG_B_NO_SQL_COLUMNS;

  SQLUINTEGER capability = 0;
  if (!succeeded(SQLGetInfo(hdbc, CMG_INFO_CAPABILITY_BYTE, &capability, sizeof capability, nullptr)))
    capability = 0;
  // The capabilities sit in the top byte of the 32-bit answer. For example, 0xC8000000 gives 0xC8,
  // which has bits 7, 6 and 3 set and so raises CMG_A_DRIVER_BITS and the three matching flags in
  // flagsB. A driver that refuses the item counts as 0.
  con->driverBits = static_cast<uint8_t>(capability >> 24);
  uint8_t bits = con->driverBits;
  // The mask covers bits 3 to 7. The lower three stay readable in driverBits but raise no flag by
  // themselves.
  if (bits & 0xF8) con->flagsA |= CMG_A_DRIVER_BITS;
  if (bits & 0x80) con->flagsB |= CMG_B_DRIVER_BIT7;
  if (bits & 0x40) con->flagsB |= CMG_B_DRIVER_BIT6;
  if (bits & 0x10) con->flagsB |= CMG_B_DRIVER_BIT4;
  if (bits & 0x08) con->flagsB |= CMG_B_DRIVER_BIT3;
  if (bits & 0x20) con->flagsB |= CMG_B_DRIVER_BIT5;

  char* text = nullptr;
  // Setting the pointer to null after the free lets the same variable serve the next setting and
  // makes a repeated call harmless.
  auto freeText = [&]() {
    ramFree(text);
    text = nullptr;
  };
  // Reserved words: the driver's or the file's list merged with the built-in one.
  if (settings.text("jxSqlReservedWords", CMG_INFO_RESERVED_WORDS, &text)) return 1;
  char** extra = nullptr;
  uint16_t extraCount = 0;
  JxStatus status = reservedWordsOf(text, &extra, &extraCount);
  // The words have been copied by now, so the list is freed before the status is looked at, which
  // covers both outcomes.
  freeText();
  if (status) return 1;
  con->reservedWords =
      cmgMergeReservedWords(kBuiltinReserved, kBuiltinReservedCount, extra, extraCount, &con->reservedCount);
  // The merge made its own copies, so the extra words and their array are freed whether or not it
  // succeeded.
  for (uint16_t i = 0; i < extraCount; ++i) ramFree(extra[i]);
  ramFree(extra);
  if (!con->reservedWords) return 1;

  // Either step can fail, and freeText fits both: text is null when the reading failed and holds
  // the setting when building the list failed.
  if (settings.text("jxPseudoColumns", CMG_INFO_PSEUDO_COLUMNS, &text) ||
      makeItemList(text, false, nullptr, 0, &con->pseudoColumns))
    return freeText(), 1;
  freeText();
  if (settings.text("jxFromReservedWords", CMG_INFO_FROM_WORDS, &text) ||
      makeItemList(text, true, nullptr, 0, &con->fromReserved))
    return freeText(), 1;
  freeText();
  // Unlike the words of the FROM clause just before, these keep the case they were written in.
  if (settings.text("jxWhereClauseTerminators", CMG_INFO_WHERE_TERMINATORS, &text) ||
      makeItemList(text, false, kWhereBuiltins, sizeof kWhereBuiltins / sizeof kWhereBuiltins[0],
                   &con->whereTerminators))
    return freeText(), 1;
  freeText();

  // Each entry pairs a setting with the connection's field for it, so the loop below treats the
  // five character sets alike.
  struct CharSet {
    const char* key;
    uint16_t info;
    char** field;
  } sets[] = {{"jxColumnFirstChars", CMG_INFO_COLUMN_FIRST, &con->columnFirstChars},
              {"jxColumnMiddleChars", CMG_INFO_COLUMN_MIDDLE, &con->columnChars},
              {"jxTableFirstChars", CMG_INFO_TABLE_FIRST, &con->tableFirstChars},
              {"jxTableMiddleChars", CMG_INFO_TABLE_MIDDLE, &con->tableChars},
              {"jxDelimiters", CMG_INFO_DELIMITERS, &con->delimiters}};
  for (const CharSet& s : sets) {
    if (settings.text(s.key, s.info, &text)) return 1;
    // An empty setting leaves the field as it was. Otherwise the field takes the buffer over, and
    // text is set to null so that freeText does not free what the connection now owns.
    if (text[0]) {
      ramFree(*s.field);
      *s.field = text;
      text = nullptr;
    }
    freeText();
  }

  if (settings.number("jxQualifierSyntax", CMG_INFO_QUALIFIER_SYNTAX, 0, &value)) return 1;
  con->qualifierSyntax = static_cast<uint16_t>(value);
  if (settings.number("JxDataDictExtensions", CMG_INFO_DICTIONARY, 0, &value)) return 1;
  if (value) con->flagsB |= CMG_B_DICTIONARY;
  if (settings.number("JxDatabaseIsA", 0, 0, &value)) return 1;
  // Only the value 2 has an effect; other numbers are read and ignored.
  if (value == 2) con->flagsB |= CMG_B_DATABASE_IS_A;
  if (settings.text("jxLockingSyntax", CMG_INFO_LOCKING_SYNTAX, &text)) return 1;
  uint32_t lockingFlags = 0;
  // The status is held back until the text is freed, so that a syntax that is refused does not
  // leak it.
  const JxStatus syntax = cmgLockingSyntaxFlags(con, text, hdbc, &lockingFlags);
  freeText();
  if (syntax) return 1;
  con->flagsB |= lockingFlags;
  if (settings.number("JxLockingDuration", CMG_INFO_LOCKING_DURATION, 1, &value)) return 1;
  // The fallback is 1, so a source without the setting gets CMG_B_LOCK_DURATION1. A value other
  // than 1 and 2 sets neither flag.
  if (value == 1) con->flagsB |= CMG_B_LOCK_DURATION1;
  if (value == 2) con->flagsB |= CMG_B_LOCK_DURATION2;
  if (settings.number("JxFastSpecialColumns", CMG_INFO_FAST_SPECIAL, 0, &value)) return 1;
  // Both ends of the 16-bit range, 0 and 65535, leave the flag off, and so does a negative number
  // from the file.
  if (value >= 1 && value <= 65534) con->flagsA |= CMG_A_FAST_SPECIAL;
  if (settings.number("JxAccessConflicts", CMG_INFO_ACCESS_CONFLICTS, 0, &value)) return 1;
  if (value) con->flagsA |= CMG_A_ACCESS_CONFLICTS;
  if (settings.number("JxRemoveComments", 0, 0, &value)) return 1;
  if (value) con->flagsB |= CMG_B_REMOVE_COMMENTS;
  if (settings.number("JxMultipleResults", 0, 0, &value)) return 1;
  // Only 1 switches this on, in contrast to the settings around it that accept any number but 0.
  con->severalResults = value == 1;
  // Parameters: the length up to which a character value is ordinary character data (a
  // length outside 1-65535 keeps the layer's 254), and values written into the text.
  if (settings.number("JxParamCharLength", 0, 0, &value)) return 1;
  con->paramCharLength = value >= 1 && value <= 65535 ? static_cast<uint16_t>(value) : 0;
  if (settings.number("JxSubstituteParams", 0, 0, &value)) return 1;
  con->substituteParams = value != 0;
  // A starting value: readCapabilities replaces it when the driver says that it supports outer
  // joins, so it has to run after this function.
  con->outerJoinSyntax = CMG_OJ_NONE;
  return 0;
}

JxStatus appendType(cmg_capabilities* con, const CmgTypeEntry& entry) {
  // Grows the table by one entry through a local pointer, so a failed allocation leaves con->types
  // and its count valid. The entry is copied as it stands, and its texts then belong to the table;
  // after a failure they are still the caller's.
  void* grown = con->types;
  uint32_t size = (con->typeCount + 1u) * sizeof(CmgTypeEntry);
  if (grown ? ramResize(&grown, size) : !(grown = ramAlloc(size))) return 1;
  con->types = static_cast<CmgTypeEntry*>(grown);
  con->types[con->typeCount++] = entry;
  return 0;
}

JxStatus appendLiteral(cmg_capabilities* con, int16_t type, const char* prefix, const char* suffix) {
  void* grown = con->literals;
  uint32_t size = (con->literalCount + 1u) * sizeof(CmgLiteral);
  if (grown ? ramResize(&grown, size) : !(grown = ramAlloc(size))) return 1;
  con->literals = static_cast<CmgLiteral*>(grown);
  CmgLiteral& l = con->literals[con->literalCount];
  l.sqlType = type;
  l.prefix = copyText(prefix);
  l.suffix = copyText(suffix);
  // Counted before the copies are checked: if one of the two failed, cmgFreeProfile still finds
  // the entry and releases the other.
  ++con->literalCount;
  return !l.prefix || !l.suffix;
}

// An integer column of SQLGetTypeInfo: a driver that wrote only two bytes meant a
// signed 16-bit number.
int32_t integerColumn(SQLINTEGER value, SQLLEN indicator, int32_t ifNull) {
  if (indicator == SQL_NULL_DATA) return ifNull;
  // The row was zeroed before the fetch, so two bytes FF FF read as 65535 in the four-byte field;
  // the cast turns that into -1.
  if (indicator == 2) return static_cast<int16_t>(value & 0xFFFF);
  return value;
}

// The driver's types into the type table.
JxStatus readTypes(cmg_capabilities* con) {
  SQLHSTMT hstmt = nullptr;
  if (sqlAllocHstmt(con, &hstmt, SQL_HSTMT_ANY)) return 1;
  struct Row {
    char name[64];
    SQLSMALLINT dataType;
    SQLINTEGER precision;
    char prefix[129], suffix[129], createParams[32];
    SQLINTEGER nullable, caseSensitive, searchable, unsignedAttribute, money;
  } row;
  SQLLEN ind[11];
  JxStatus status = 0;
  SQLRETURN rc = SQLGetTypeInfo(hstmt, SQL_ALL_TYPES);
  // From here on failures are noted in status instead of returned, because the statement must
  // still be dropped at the end.
  if (sqlCheckHstmt(con, hstmt, rc)) status = 1;
  // The order is that of the SQLGetTypeInfo result: entry c is bound to column c + 1 and reports
  // its length or NULL in ind[c]. The tests on ind further down depend on these positions, so a
  // new entry must not shift them.
  struct Binding {
    SQLSMALLINT cType;
    void* target;
    SQLLEN size;
  } bindings[] = {{SQL_C_CHAR, row.name, sizeof row.name},
                  {SQL_C_SHORT, &row.dataType, sizeof row.dataType},
                  {SQL_C_LONG, &row.precision, sizeof row.precision},
                  {SQL_C_CHAR, row.prefix, sizeof row.prefix},
                  {SQL_C_CHAR, row.suffix, sizeof row.suffix},
                  {SQL_C_CHAR, row.createParams, sizeof row.createParams},
                  {SQL_C_LONG, &row.nullable, sizeof row.nullable},
                  {SQL_C_LONG, &row.caseSensitive, sizeof row.caseSensitive},
                  {SQL_C_LONG, &row.searchable, sizeof row.searchable},
                  {SQL_C_LONG, &row.unsignedAttribute, sizeof row.unsignedAttribute},
                  {SQL_C_LONG, &row.money, sizeof row.money}};
  for (SQLUSMALLINT c = 0; !status && c < 11; ++c)
    if (sqlCheckHstmt(con, hstmt,
                      SQLBindCol(hstmt, static_cast<SQLUSMALLINT>(c + 1), bindings[c].cType,
                                 bindings[c].target, bindings[c].size, &ind[c])))
      status = 1;
  while (!status) {
    // ODBC leaves a bound buffer untouched when the column is NULL, and a driver may write only
    // two bytes of a number. Without the clearing, parts of the row before would show through.
    memset(&row, 0, sizeof row);
    for (SQLLEN& i : ind) i = 0;
    rc = SQLFetch(hstmt);
    if (rc == SQL_NO_DATA_FOUND) break;
    // A cut text of a type row is no failure.
    if (rc != SQL_SUCCESS_WITH_INFO && sqlCheckHstmt(con, hstmt, rc)) {
      status = 1;
      break;
    }
    CmgTypeEntry entry;
    memset(&entry, 0, sizeof entry);
    entry.sqlType = ind[1] == SQL_NULL_DATA ? 0 : row.dataType;
    // An unknown precision is kept as -1, which sets it apart from a real 0; the other numbers
    // take 0 for NULL.
    entry.precision = integerColumn(row.precision, ind[2], -1);
    int32_t nullable = integerColumn(row.nullable, ind[6], 0);
    int32_t caseSensitive = integerColumn(row.caseSensitive, ind[7], 0);
    entry.searchable = static_cast<uint16_t>(integerColumn(row.searchable, ind[8], 0));
    int32_t unsignedAttribute = integerColumn(row.unsignedAttribute, ind[9], 0);
    int32_t money = integerColumn(row.money, ind[10], 0);
    if (unsignedAttribute) entry.attributes |= CMG_TYPE_UNSIGNED;
    if (money) entry.attributes |= CMG_TYPE_MONEY;
    if (nullable) entry.attributes |= CMG_TYPE_NULLABLE;
    if (caseSensitive) entry.attributes |= CMG_TYPE_CASE_SENSITIVE;
    if (ind[0] == SQL_NULL_DATA) row.name[0] = 0;
    if (ind[3] == SQL_NULL_DATA) row.prefix[0] = 0;
    if (ind[4] == SQL_NULL_DATA) row.suffix[0] = 0;
    if (ind[5] == SQL_NULL_DATA) row.createParams[0] = 0;
    entry.name = copyText(row.name);
    // A type without creation parameters has a null here rather than an empty text. The check that
    // follows therefore looks at row.createParams to tell a failed copy from a type that has none.
    entry.createParams = row.createParams[0] ? copyText(row.createParams) : nullptr;
    if (!entry.name || (row.createParams[0] && !entry.createParams) || appendType(con, entry)) {
      // The entry did not reach the table, so cmgFreeProfile would not find these texts.
      ramFree(entry.name);
      ramFree(entry.createParams);
      status = 1;
      break;
    }
    // Keeps the greatest length over all character types. The field has 16 bits, so a precision of
    // 100000 is stored as 65535, and an unknown precision of -1 does not count.
    if ((entry.sqlType == SQL_CHAR || entry.sqlType == SQL_VARCHAR) && entry.precision > con->longestChar)
      con->longestChar = static_cast<uint16_t>(entry.precision > 0xFFFF ? 0xFFFF : entry.precision);
    // The two comparisons mean the same: 16 digits or more, one beyond what a double holds for
    // certain.
    if ((entry.sqlType == SQL_DECIMAL && entry.precision > 15) ||
        (entry.sqlType == SQL_NUMERIC && entry.precision >= 16))
      con->flagsA |= CMG_A_WIDE_DECIMAL;
    // A NULL answer was turned into 0 above, so the indicator is tested too; otherwise a driver
    // that says nothing would count as having a type that refuses NULL.
    if (ind[6] != SQL_NULL_DATA && nullable == 0) con->flagsA |= CMG_A_NOT_NULLABLE_TYPE;
    // Prefixes and suffixes are kept for dates and bits only, and only when the driver names at
    // least one. The type entry is already in the table, so its texts are not freed on this
    // failure.
    if ((entry.sqlType == SQL_DATE || entry.sqlType == SQL_BIT) && (row.prefix[0] || row.suffix[0]) &&
        appendLiteral(con, entry.sqlType, row.prefix, row.suffix)) {
      status = 1;
      break;
    }
  }
  // Reached after success and after failure alike; a drop that fails makes the whole reading fail.
  if (sqlDropHstmt(con, hstmt, SQL_DROP)) status = 1;
  return status;
}

// The outer-join syntax from the driver's own form of an outer-join escape.
uint16_t outerJoinSyntax(SQLHDBC hdbc) {
  char* text = static_cast<char*>(ramAllocZ(kTextSize));
  // Short memory is not reported here: the driver then counts as having no outer-join syntax, and
  // the profile goes on.
  if (!text) return CMG_OJ_NONE;
  SQLINTEGER length = 0;
  uint16_t syntax = CMG_OJ_NONE;
  if (succeeded(SQLNativeSql(hdbc, reinterpret_cast<SQLCHAR*>(const_cast<char*>(kOuterJoinProbe)), SQL_NTS,
                             reinterpret_cast<SQLCHAR*>(text), kTextSize, &length))) {
    text[kTextSize - 1] = 0;
    // A condition such as "T1.f1 = T2.f2(+)" gives CMG_OJ_PLUS. A driver that hands the probe back
    // unchanged gives CMG_OJ_OUTER, as the word is in the probe itself. The star forms "*=" and
    // "=*" are looked for separately and added to the result.
    if (strstr(text, "(+)"))
      syntax = CMG_OJ_PLUS;
    else if (cmgFindCi(text, "OUTER"))
      syntax = CMG_OJ_OUTER;
    if (strstr(text, "*=") || strstr(text, "=*")) syntax = static_cast<uint16_t>(syntax | CMG_OJ_STAR);
  }
  ramFree(text);
  return syntax;
}

// What the driver says of itself: transactions, cursors, functions, names.
JxStatus readCapabilities(cmg_capabilities* con, SQLHDBC hdbc) {
  cmgInfo* env = con->owner;
  uint16_t txn = 0, value = 0;
  bool exists = false;
  if (infoShort(con, hdbc, SQL_TXN_CAPABLE, &txn) || hasFunction(con, hdbc, SQL_API_SQLTRANSACT, &exists))
    return 1;
  // Both answers are needed: the driver must claim transactions and also offer SQLTransact,
  // through which they are ended.
  if (txn != SQL_TC_NONE && exists) con->flagsB |= CMG_B_TRANSACTIONS;
  char yn[8] = "";
  // The result is not checked. If the driver refuses the item, the zero that yn starts with stands
  // for no outer joins.
  SQLGetInfo(hdbc, SQL_OUTER_JOINS, yn, sizeof yn, nullptr);
  con->outerJoins = static_cast<uint8_t>(yn[0]);
  // The pattern comes from the data source, so cmgDriverProfile has to copy it before this runs.
  if (con->filePattern)
    con->flagsB |= CMG_B_FILE_PATTERN;
  else
    con->flagsA |= CMG_A_NO_FILE_PATTERN;
  if (hasFunction(con, hdbc, SQL_API_SQLPRIMARYKEYS, &exists)) return 1;
  if (exists) con->flagsA |= CMG_A_PRIMARY_KEYS;
  uint32_t strings = 0;
  if (infoLong(con, hdbc, SQL_STRING_FUNCTIONS, &strings)) return 1;
  if (strings & SQL_FN_STR_UCASE) con->flagsA |= CMG_A_UCASE;
  // Also takes back CMG_A_SOURCE_UNPROFILED, which cmgDriverProfile may have set shortly before
  // from the data source's entry.
  con->flagsA = (con->flagsA | CMG_A_PROFILE_DONE) & ~static_cast<uint32_t>(CMG_A_SOURCE_UNPROFILED);

  // The cursor behaviour is asked with auto-commit off, as transactions see it.
  bool transactions = (con->flagsB & CMG_B_TRANSACTIONS) != 0;
  if (transactions &&
      cmgSetDriverError(env, hdbc, nullptr, SQLSetConnectOption(hdbc, SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF)))
    return 1;
  uint16_t commit = 0, rollback = 0;
  if (infoShort(con, hdbc, SQL_ACTIVE_STATEMENTS, &value) ||
      infoShort(con, hdbc, SQL_CURSOR_COMMIT_BEHAVIOR, &commit) ||
      infoShort(con, hdbc, SQL_CURSOR_ROLLBACK_BEHAVIOR, &rollback))
    return 1;
  // ODBC answers 0 when there is no limit or none is known, so only an exact 1 means that
  // statements have to take turns.
  if (value == 1) con->flagsA |= CMG_A_ONE_STATEMENT;
  if (commit != SQL_CB_PRESERVE) con->flagsA |= CMG_A_COMMIT_CLOSES;
  if (rollback != SQL_CB_PRESERVE) con->flagsA |= CMG_A_ROLLBACK_CLOSES;
  // The commit ends whatever transaction the questions may have opened, before auto-commit is
  // switched back on. Without transactions auto-commit was not touched, so nothing has to be
  // undone.
  if (transactions &&
      (cmgSetDriverError(env, hdbc, nullptr, SQLTransact(env->henv, hdbc, SQL_COMMIT)) ||
       cmgSetDriverError(env, hdbc, nullptr, SQLSetConnectOption(hdbc, SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_ON))))
    return 1;

  if (infoShort(con, hdbc, SQL_IDENTIFIER_CASE, &con->identifierCase)) return 1;
  // Only a driver that tells names apart by case gets the exact comparison; the other identifier
  // rules share the one that ignores case.
  con->compare = con->identifierCase == SQL_IC_SENSITIVE ? cmgCompare : cmgCompareCi;
  if (hasFunction(con, hdbc, SQL_API_SQLSETPARAM, &exists)) return 1;
  if (exists) con->flagsA |= CMG_A_SET_PARAM;
  if (hasFunction(con, hdbc, SQL_API_SQLPROCEDURES, &exists)) return 1;
  if (exists) con->flagsA |= CMG_A_PROCEDURES;
  SQLUINTEGER directions = 0;
  // A driver that cannot name its fetch directions is treated as offering none, which rules random
  // fetches out but does not fail the profile.
  if (!succeeded(SQLGetInfo(hdbc, SQL_FETCH_DIRECTION, &directions, sizeof directions, nullptr)))
    directions = 0;
  bool extended = probeFunction(hdbc, SQL_API_SQLEXTENDEDFETCH);
  if (extended && probeFunction(hdbc, SQL_API_SQLSETSCROLLOPTIONS) && (directions & SQL_FD_FETCH_ABSOLUTE))
    con->flagsA |= CMG_A_RANDOM_FETCH;
  bool positioned = false;
  if (cmgPositionedLocks(con, hdbc, &positioned)) return 1;
  if (positioned) con->flagsB |= CMG_B_POSITIONED_LOCKS;
  // Needs the answer of cmgPositionedLocks from just above, besides the two functions.
  if (extended && probeFunction(hdbc, SQL_API_SQLSETPOS) && positioned) con->flagsB |= CMG_B_SET_POS;

  // Two flags per event keep the three possible answers apart: SQL_CB_CLOSE sets both,
  // SQL_CB_DELETE sets only the first, and SQL_CB_PRESERVE sets neither.
  if (rollback != SQL_CB_PRESERVE) con->flagsB |= CMG_B_ROLLBACK_NOT_PRESERVE;
  if (rollback == SQL_CB_CLOSE) con->flagsB |= CMG_B_ROLLBACK_CLOSE;
  if (commit != SQL_CB_PRESERVE) con->flagsB |= CMG_B_COMMIT_NOT_PRESERVE;
  if (commit == SQL_CB_CLOSE) con->flagsB |= CMG_B_COMMIT_CLOSE;
  if (infoShort(con, hdbc, SQL_ACTIVE_CONNECTIONS, &value)) return 1;
  if (value == 1) con->flagsA |= CMG_A_ONE_CONNECTION;
  char text[80];
  if (infoText(con, hdbc, SQL_IDENTIFIER_QUOTE_CHAR, text, sizeof text)) return 1;
  // ODBC uses a blank to say that quoted identifiers are not supported; it is stored as 0, the
  // same as an empty answer.
  con->quoteChar = text[0] == ' ' ? 0 : static_cast<uint8_t>(text[0]);
  if (infoShort(con, hdbc, SQL_MAX_COLUMN_NAME_LEN, &con->maxColumnName) ||
      infoShort(con, hdbc, SQL_MAX_CURSOR_NAME_LEN, &con->maxCursorName) ||
      infoShort(con, hdbc, SQL_MAX_OWNER_NAME_LEN, &con->maxOwnerName) ||
      infoShort(con, hdbc, SQL_MAX_PROCEDURE_NAME_LEN, &con->maxProcedureName) ||
      infoShort(con, hdbc, SQL_MAX_QUALIFIER_NAME_LEN, &con->maxQualifierName))
    return 1;
  // A greatest length of 0 is how a driver says that it has no owner names. The qualifier length
  // is read the same way below, where the separator is asked for only if it is not 0.
  if (con->maxOwnerName == 0) con->flagsA |= CMG_A_NO_OWNERS;
  if (con->maxQualifierName) {
    if (infoText(con, hdbc, SQL_QUALIFIER_NAME_SEPARATOR, text, sizeof text)) return 1;
    ramFree(con->qualifierSeparator);
    if (!(con->qualifierSeparator = copyText(text))) return 1;
  }
  if (infoShort(con, hdbc, SQL_MAX_TABLE_NAME_LEN, &con->maxTableName) ||
      infoText(con, hdbc, SQL_SEARCH_PATTERN_ESCAPE, text, sizeof text))
    return 1;
  // Only the first character is used. An empty answer leaves the field as it was.
  if (text[0]) con->escapeChar = static_cast<uint8_t>(text[0]);
  // The probe is sent only after a plain 'Y'. With another letter or no answer, the CMG_OJ_NONE
  // from readSettings stands.
  if (con->outerJoins == 'Y') con->outerJoinSyntax = outerJoinSyntax(hdbc);
  return 0;
}

}  // namespace

const char* const* cmgBuiltinReservedWords(uint16_t* count) {
  // The count may be left out by passing null. The table itself is static, so the caller must not
  // free it or its words.
  if (count) *count = kBuiltinReservedCount;
  return kBuiltinReserved;
}

char** cmgMergeReservedWords(const char* const* a, uint16_t ca, const char* const* b, uint16_t cb,
                             uint16_t* count) {
  *count = 0;
  // Sized from the two lists: the merge never holds more than both together.
  uint32_t room = static_cast<uint32_t>(ca) + cb;
  // At least one pointer is allocated even for two empty lists, so a null result means only that
  // memory is short.
  char** out = static_cast<char**>(ramAllocZ((room ? room : 1) * sizeof(char*)));
  if (!out) return nullptr;
  uint32_t i = 0, j = 0, n = 0;
  while (i < ca || j < cb) {
    const char* next;
    if (j >= cb)
      next = a[i++];
    else if (i >= ca)
      next = b[j++];
    else {
      // Both lists must be sorted by strcmp. With AND, AS in one and AS, BY in the other, AND is
      // taken first, then the equal AS moves both positions on and is taken once, then BY: three
      // words in room for four.
      int c = strcmp(a[i], b[j]);
      next = c <= 0 ? a[i] : b[j];
      if (c <= 0) ++i;
      if (c >= 0) ++j;
    }
    // Catches a word repeated within one list, which the comparison above cannot see. Sorted input
    // puts repeats next to each other, so looking at the last word taken is enough.
    if (n && strcmp(out[n - 1], next) == 0) continue;
    if (!(out[n] = ramAllocStr(next))) {
      for (uint32_t k = 0; k < n; ++k) ramFree(out[k]);
      ramFree(out);
      return nullptr;
    }
    ++n;
  }
  // Giving the unused room back is optional: if the resize fails, the larger array is kept. An
  // empty result is left alone, since it would mean a resize to zero bytes.
  if (n < room && n) {
    void* shrunk = out;
    if (!ramResize(&shrunk, n * sizeof(char*))) out = static_cast<char**>(shrunk);
  }
  *count = static_cast<uint16_t>(n);
  return out;
}

uint16_t cmgDatabaseKindOfName(const char* sourceName) {
  if (!sourceName) return CMG_DB_OTHER;
  // For "jxtxt" the comparison starts at "txt" and gives CMG_DB_TEXT. A name of two characters
  // leaves an empty rest that matches nothing, and "J" alone goes on to the full names, where it
  // is not found either.
  if (toupper(static_cast<unsigned char>(sourceName[0])) == 'J' && sourceName[1]) {
    for (const KindName& k : kPrefixedKinds)
      if (strCompareCi(sourceName + 2, k.name) == 0) return k.kind;
    return CMG_DB_OTHER;
  }
  for (const KindName& k : kNamedKinds)
    if (strCompareCi(sourceName, k.name) == 0) return k.kind;
  return CMG_DB_OTHER;
}

JxStatus cmgDriverProfile(cmg_capabilities* con, SQLHDBC hdbc, const char* sourceName, const char* userId,
                          const char* databaseName) {
  if (!con) return cmgMissing("connection", "cmgDriverProfile");
  cmgInfo* env = con->owner;
  con->tableCaching = CMG_CACHE_TEMPORARY;
  // The old texts are freed before the new ones are copied, so sourceName and userId must not
  // point to the connection's own fields.
  ramFree(con->sourceName);
  ramFree(con->userId);
  con->sourceName = copyText(sourceName);
  con->userId = copyText(userId);
  if (!con->sourceName || !con->userId) return 1;
  upperCase(con->userId);

  const CmgDataSource* source = cmgFindSource(env, con->sourceName);
  if (source) {
    if (!(source->flags & CMG_SOURCE_PROFILED)) con->flagsA |= CMG_A_SOURCE_UNPROFILED;
    // A directory source gets CMG_A_PROFILED already here, and further down that flag sends the
    // database name to con->directory.
    if (source->flags & CMG_SOURCE_DIRECTORY) con->flagsA |= CMG_A_SOURCE_DIRECTORY | CMG_A_PROFILED;
    if (source->filePattern) {
      ramFree(con->filePattern);
      if (!(con->filePattern = copyText(source->filePattern))) return 1;
      con->flagsA |= CMG_A_FILE_DRIVER;
    }
  }
  // The order counts: the capabilities build on flags and starting values from the settings. The
  // first failure ends the chain, and what was stored until then stays in the connection.
  if (readSettings(con, hdbc) || readCapabilities(con, hdbc) || readTypes(con) ||
      cmgBoundBusyWaits(con, hdbc))
    return 1;
  cmgDbmsTraits(con, hdbc);

  if ((env->callerFlags & CMG_READ_ONLY) &&
      cmgSetDriverError(env, hdbc, nullptr, SQLSetConnectOption(hdbc, SQL_ACCESS_MODE, SQL_MODE_READ_ONLY)))
    return 1;
  if (databaseName && databaseName[0]) {
    // CMG_A_PROFILED must not be set for an ordinary source before this point, or its database
    // name would land in con->directory.
    char** place = (con->flagsA & CMG_A_PROFILED) ? &con->directory : &con->databaseName;
    ramFree(*place);
    if (!(*place = copyText(databaseName))) return 1;
  }
  char* user = static_cast<char*>(ramAllocZ(kTextSize));
  if (!user) return 1;
  if (infoText(con, hdbc, SQL_USER_NAME, user, kTextSize)) {
    ramFree(user);
    return 1;
  }
  // Three separate copies, so that one of them can be freed or replaced without touching the
  // others. A failed copy is noticed after the loop.
  char** owners[] = {&con->connectUser, &con->currentOwner, &con->defaultOwner};
  for (char** o : owners) {
    ramFree(*o);
    *o = copyText(user);
  }
  ramFree(user);
  if (!con->connectUser || !con->currentOwner || !con->defaultOwner) return 1;
  // Set for every kind of source only now that the driver has answered everything.
  con->flagsA |= CMG_A_PROFILED;
  cmgSetOptionDefaults(con);
  return 0;
}

void cmgFreeProfile(cmg_capabilities* con) {
  // The texts are freed before the array that holds their pointers.
  for (uint16_t i = 0; i < con->typeCount; ++i) {
    ramFree(con->types[i].name);
    ramFree(con->types[i].createParams);
  }
  ramFree(con->types);
  // Null pointers and zero counts make a second call harmless and let appendType and appendLiteral
  // start again with a fresh allocation.
  con->types = nullptr;
  con->typeCount = 0;
  for (uint16_t i = 0; i < con->literalCount; ++i) {
    ramFree(con->literals[i].prefix);
    ramFree(con->literals[i].suffix);
  }
  ramFree(con->literals);
  con->literals = nullptr;
  con->literalCount = 0;
}

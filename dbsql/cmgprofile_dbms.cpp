// What the driver profile decides by the database's own name (SQL_DBMS_NAME) rather than
// by the driver: the locking syntax where the data source sets none, how long a
// statement may wait for a database that another process holds before the driver's
// refusal comes back, how the number the database gave a new row is read back, the
// pseudo column that identifies a row where the driver names none, how long strings
// are read, the keywords a bare name must not be, the sizes and generated columns its
// driver does not report, and whether a row written is read back whole.
#include "cmgenv_internal.h"
#include "dbsql/cmgdriver.h"
#include "dbsql/sqlmessages.h"
#include "dbutil/jxstrfunc.h"
#include "dbutil/jxsubstring.h"

#include <stdio.h>
#include <string.h>

namespace {

const char kSettingsFile[] = "ODBC.INI";
const char kSyntaxSetting[] = "jxLockingSyntax";
// "JxPositionedLocks" of the data source: not 0, its database holds positioned locks.
const char kPositionedSetting[] = "JxPositionedLocks";
// "JxBusyTimeout" of the data source: milliseconds; unset, a few seconds.
const char kBusySetting[] = "JxBusyTimeout";
const long kBusyDefault = 5000;
// SQLite's driver tries a statement (and a commit) that found the database held again on
// its own, for as long as its connect keyword "Timeout" says in milliseconds: 100 s when
// the data source names none (and for 0), however short busy_timeout makes each try.
// Connected with the least it takes, it tries twice; each try then waits half the bound.
const char kRetryKeyword[] = "Timeout";
const char kRetryLookup[] = "TIMEOUT=";  // as cmgKeywordValue finds it
const char kRetryLeast[] = "1";
const long kTries = 2;

// How a database lets its busy waits be bounded.
enum BusyBound : uint8_t {
  BUSY_LEFT_ALONE,  // the database reports lock conflicts at once or through its own settings
  BUSY_PRAGMA,      // "PRAGMA busy_timeout": the milliseconds one statement retries
  BUSY_LOCK_TIMEOUT  // "lock_timeout": the milliseconds a statement waits for another's lock
};

struct DbmsRule {
  const char* dbmsName;  // SQL_DBMS_NAME, compared without case
  BusyBound busy;
  // The locking syntax unless "jxLockingSyntax" sets one. PostgreSQL's "FOR UPDATE OF"
  // names tables, not columns; SQLite locks the whole database, never a row.
  uint32_t lockingFlags;
  // The database holds positioned locks: SQLSetPos(SQL_LOCK_EXCLUSIVE) holds the row,
  // and the cursor of a locking SELECT can be named in "WHERE CURRENT OF". Neither
  // database has them: their drivers answer success to SQLSetPos and hold nothing, and
  // PostgreSQL's driver reads a SELECT without a server cursor, so "CURRENT OF" names
  // one that does not exist. Their rows are locked by the locking SELECT and written by
  // their keys.
  bool positionedLocksHold;
  // How a new row's key that the database numbered is read back (CmgNumberedKeys).
  CmgNumberedKeys numbered;
  // The pseudo column that identifies a row where the driver names no row identifier:
  // a write whose keys were chosen by type finds its row by it. SQLite's driver names
  // its rowid itself; PostgreSQL's names none, and a row's "ctid" stays its own while
  // the transaction that locked it lasts.
  const char* pseudoRowId;
  // Values read as text (CmgReadsAsText). PostgreSQL's driver, asked for a long string's
  // second and later pieces as bytes, puts a terminator in place of the last byte; asked
  // for a date or time as a structure, it gives a time without its fraction, an infinite
  // or BC date as the day of the call and a BC timestamp as a year below zero. SQLite's,
  // asked for a date or time the database keeps without seconds, leaves the seconds to
  // chance, and reads a day number as no date; asked for an integer, it wraps one beyond
  // 32 bits, and reads text or a fraction kept in a number column as no value or cut.
  uint8_t readsAsText;
  // The database's keywords that the built-in reserved words lack (cmg_capabilities::
  // keywordNames). PostgreSQL folds bare names to small letters, so a small-letter name
  // is written bare, and one spelt as a keyword of its own must still be quoted.
  const char* keywords;
  // The driver's size of a text or bytes column declared without one is its own
  // default (cmg_capabilities::defaultSizes): SQLite's driver reports 255 for a BLOB or
  // a VARCHAR (and SQLite keeps a value of any length whatever was declared);
  // PostgreSQL's 255 for an unsized varchar, 8190 for text, while both take any length.
  bool defaultSizes;
  // The query of the columns' generated and declared-size marks
  // (cmg_capabilities::columnFacts): an INSERT leaves a generated column out (both
  // databases refuse a value for it), and only a declared size bounds a value.
  const char* columnFacts;
  // A row written is read back whole (cmg_capabilities::readsRowsBack): both databases
  // give, in the write's own transaction, the row as the write and its triggers left it.
  bool readsRowsBack;
};
const char kPostgresKeywords[] =
    "ANALYSE\0ANALYZE\0ARRAY\0ASYMMETRIC\0BINARY\0BOTH\0CONCURRENTLY\0CROSS\0CURRENT_CATALOG\0"
    "CURRENT_ROLE\0CURRENT_SCHEMA\0CURRENT_USER\0DEFAULT\0DO\0FREEZE\0ILIKE\0ISNULL\0LATERAL\0"
    "LEADING\0LIMIT\0LOCALTIME\0LOCALTIMESTAMP\0NATURAL\0NOTNULL\0OFFSET\0PLACING\0REFERENCES\0"
    "RETURNING\0SESSION_USER\0SIMILAR\0SYMMETRIC\0SYSTEM_USER\0TABLESAMPLE\0TRAILING\0VARIADIC\0"
    "VERBOSE\0WINDOW\0";
const DbmsRule kRules[] = {
    {"SQLite", BUSY_PRAGMA, CMG_B_NO_ROW_LOCKS, false, CMG_NUMBERED_ROWID, nullptr, CMG_TEXT_DATES | CMG_TEXT_NUMBERS,
     nullptr, true, "SELECT name, hidden IN (2, 3), instr(type, '(') > 0 FROM pragma_table_xinfo(%n)", true},
    {"PostgreSQL", BUSY_LOCK_TIMEOUT, CMG_B_FOR_UPDATE, false, CMG_NUMBERED_SEQUENCE, "ctid",
     CMG_TEXT_LONG_STRINGS | CMG_TEXT_DATES, kPostgresKeywords, true,
     "SELECT attname, CASE WHEN attgenerated <> '' THEN 1 ELSE 0 END, CASE WHEN atttypmod >= 0 THEN 1 ELSE 0 END "
     "FROM pg_attribute WHERE attrelid = %s::regclass AND attnum > 0 AND NOT attisdropped", true},
};

struct SyntaxName {
  const char* name;
  uint32_t flags;
};
const SyntaxName kSyntaxes[] = {
    {"HOLDLOCK", CMG_B_HOLDLOCK},
    {"FOR UPDATE OF", 0},
    {"FOR UPDATE", CMG_B_FOR_UPDATE},
    {"NONE", CMG_B_NO_ROW_LOCKS},
};

const DbmsRule* ruleOf(SQLHDBC hdbc) {
  char name[128] = "";
  SQLSMALLINT length = 0;
  if (!SQL_SUCCEEDED(SQLGetInfo(hdbc, SQL_DBMS_NAME, name, sizeof name, &length))) return nullptr;
  name[sizeof name - 1] = 0;
  for (const DbmsRule& r : kRules)
    if (strCompareCi(name, r.dbmsName) == 0) return &r;
  return nullptr;
}

// The setting of the data source's section; a text that is no number fails with 2110.
JxStatus busySetting(const char* section, long* out) {
  if (!section) section = "";
  char text[64] = "";
  GetPrivateProfileStringA(section, kBusySetting, "", text, sizeof text, kSettingsFile);
  const char* p = text;
  while (*p == ' ') ++p;
  *out = kBusyDefault;
  if (!*p) return 0;
  if (!cmgParseNumber(text, 0, 2147483647L, out)) {
    if (JxError* e = sqlErrorById(SQLMSG_SETTING_NOT_NUMBER)) *e << kBusySetting << section << text;
    return 1;
  }
  return 0;
}

// Runs text on the connection; *value: the first column of its first row (0 when none).
JxStatus runScalar(cmg_capabilities* con, SQLHDBC hdbc, const char* text, long* value) {
  *value = 0;
  SQLHSTMT h = nullptr;
  if (cmgSetDriverError(con->owner, hdbc, nullptr, SQLAllocStmt(hdbc, &h))) return 1;
  SQLRETURN rc = SQLExecDirect(h, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)), SQL_NTS);
  JxStatus st = cmgSetDriverError(con->owner, hdbc, h, rc) ? 1 : 0;
  if (!st && SQL_SUCCEEDED(SQLFetch(h))) {
    SQLINTEGER n = 0;
    SQLLEN got = 0;
    if (SQL_SUCCEEDED(SQLGetData(h, 1, SQL_C_LONG, &n, sizeof n, &got)) && got != SQL_NULL_DATA) *value = n;
  }
  SQLFreeStmt(h, SQL_DROP);
  return st;
}

}  // namespace

JxStatus cmgLockingSyntaxFlags(const cmg_capabilities* con, const char* setting, SQLHDBC hdbc,
                               uint32_t* flags) {
  *flags = 0;
  const char* p = setting ? setting : "";
  while (*p == ' ') ++p;
  size_t n = strlen(p);
  while (n && p[n - 1] == ' ') --n;
  if (!n) {
    const DbmsRule* rule = ruleOf(hdbc);
    *flags = rule ? rule->lockingFlags : 0;
    return 0;
  }
  for (const SyntaxName& s : kSyntaxes)
    if (strCompareCi(p, static_cast<uint32_t>(n), s.name, static_cast<uint32_t>(strlen(s.name))) == 0) {
      *flags = s.flags;
      return 0;
    }
  // A misspelt syntax would lock with a clause the database may read otherwise.
  if (JxError* e = sqlErrorById(SQLMSG_LOCKING_SYNTAX))
    *e << kSyntaxSetting << (con->sourceName ? con->sourceName : "") << setting;
  return 1;
}

JxStatus cmgPositionedLocks(const cmg_capabilities* con, SQLHDBC hdbc, bool* hold) {
  *hold = false;
  const char* section = con->sourceName ? con->sourceName : "";
  char text[64] = "";
  GetPrivateProfileStringA(section, kPositionedSetting, "", text, sizeof text, kSettingsFile);
  const char* p = text;
  while (*p == ' ') ++p;
  if (*p) {
    long value = 0;
    if (!cmgParseNumber(text, -2147483647L, 2147483647L, &value)) {
      if (JxError* e = sqlErrorById(SQLMSG_SETTING_NOT_NUMBER)) *e << kPositionedSetting << section << text;
      return 1;
    }
    *hold = value != 0;
    return 0;
  }
  // Unset: only a database the table knows to hold them; any other is not trusted to.
  const DbmsRule* rule = ruleOf(hdbc);
  *hold = rule && rule->positionedLocksHold;
  return 0;
}

void cmgDbmsTraits(cmg_capabilities* con, SQLHDBC hdbc) {
  const DbmsRule* rule = ruleOf(hdbc);
  con->numberedKeys = static_cast<uint8_t>(rule ? rule->numbered : CMG_NUMBERED_UNKNOWN);
  con->pseudoRowId = rule ? rule->pseudoRowId : nullptr;
  con->readsAsText = rule ? rule->readsAsText : 0;
  con->keywordNames = rule ? rule->keywords : nullptr;
  con->defaultSizes = rule && rule->defaultSizes ? 1 : 0;
  con->columnFacts = rule ? rule->columnFacts : nullptr;
  con->readsRowsBack = rule && rule->readsRowsBack ? 1 : 0;
}

JxStatus cmgBoundBusyWaits(cmg_capabilities* con, SQLHDBC hdbc) {
  const DbmsRule* rule = ruleOf(hdbc);
  if (!rule || rule->busy == BUSY_LEFT_ALONE) return 0;
  long bound = 0;
  if (busySetting(con->sourceName, &bound)) return 1;
  // 0: the data source's own waiting stands, however long.
  if (!bound) return 0;
  const bool pragma = rule->busy == BUSY_PRAGMA;
  const long wait = pragma ? bound / kTries : bound;
  long now = 0;
  if (runScalar(con, hdbc,
                pragma ? "PRAGMA busy_timeout" : "SELECT setting FROM pg_settings WHERE name = 'lock_timeout'",
                &now))
    return 1;
  // A shorter wait that the data source chose stands.
  if (now > 0 && now <= wait) return 0;
  char text[64];
  snprintf(text, sizeof text, pragma ? "PRAGMA busy_timeout = %ld" : "SET lock_timeout = %ld", wait);
  return runScalar(con, hdbc, text, &now);
}

JxStatus cmgBusyConnectItem(SQLHDBC hdbc, const char* completed, const char** keyword, const char** value) {
  *keyword = *value = nullptr;
  const DbmsRule* rule = ruleOf(hdbc);
  if (!rule || rule->busy != BUSY_PRAGMA) return 0;
  JxString source, retry;
  long bound = 0;
  if (cmgKeywordValue(completed, "DSN=", &source) || busySetting(source.c_str(), &bound)) return 1;
  if (!bound) return 0;
  if (cmgKeywordValue(completed, kRetryLookup, &retry)) return 1;
  if (strcmp(retry.c_str(), kRetryLeast) == 0) return 0;
  *keyword = kRetryKeyword;
  *value = kRetryLeast;
  return 0;
}

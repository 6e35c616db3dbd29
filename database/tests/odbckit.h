// What the ODBC object's tests share: named "ODBC" objects and Dynasets for Basic (through
// textkit), the library's call trace of a stretch of a test, and tables of a test's own
// made and dropped through a connection of the test.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "database/iodbcdbase.h"
#include "database/odbcsrc.h"
#include "dbapi/jxlib.h"
#include "textkit.h"
#include "testkit/testkit.h"

namespace odbckit {

using textkit::Basic;
using textkit::NewDynaset;
using textkit::NewObject;
using textkit::ReadFile;
using textkit::StoreErrorOf;
using textkit::Text;

const char* const kDsn = "OrvanelTest";

inline iOdbcDBase* NewOdbc(const std::string& name) { return iOdbcDBase::Native(NewObject("ODBC", name)); }

// An "ODBC" object "<name>Db" connected to the test DSN and a Dynaset "<name>" bound to
// it, for Basic.
struct Bound {
  explicit Bound(const std::string& name, const std::string& source = "", const std::string& dsn = kDsn)
      : ds(name), db(name + "Db"), odbc(NewOdbc(db)), dynaset(NewDynaset(ds)) {
    std::string run = db + ".Connect = \"" + dsn + "\"\nSet " + ds + ".Database = " + db + "\n";
    if (!source.empty()) run += ds + ".RecordSource = \"" + source + "\"\n";
    opened = Basic(run);
  }
  OdbcSource* source() const { return dynamic_cast<OdbcSource*>(dynaset->recSource()); }
  std::string ds, db;
  iOdbcDBase* odbc;
  iDynaset* dynaset;
  std::string opened;
};

// The library's trace of the calls made while it lives (the calls' lines only).
class Trace {
 public:
  explicit Trace(const std::string& name) : path_("ovdb_" + name + "_trace.txt") {
    jxTraceOff();
    DeleteFileA(path_.c_str());
    jxTraceOn(path_.c_str());
    jxSetTraceOptions(JXT_CALLS | JXT_VALUES);
  }
  ~Trace() {
    jxTraceOff();
    DeleteFileA(path_.c_str());
  }
  // The lines so far; the trace stops.
  std::vector<std::string> Stop() {
    jxTraceOff();
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(path_));
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // The trace's own switching is not a call of the code under test.
      if (line.rfind("jxTraceO", 0) == 0 || line.rfind("jxSetTraceOptions", 0) == 0) continue;
      lines.push_back(line);
    }
    return lines;
  }

 private:
  std::string path_;
};

// The call lines (not the "returns" lines) that begin with name.
inline std::vector<std::string> Calls(const std::vector<std::string>& lines, const std::string& name) {
  std::vector<std::string> found;
  for (const std::string& l : lines)
    if (l.rfind(name + " ", 0) == 0 && l.find(" returns ") == std::string::npos) found.push_back(l);
  return found;
}

// Calls of any API function (every line that is not a return line).
inline size_t CallCount(const std::vector<std::string>& lines) {
  return (size_t)std::count_if(lines.begin(), lines.end(),
                               [](const std::string& l) { return l.find(" returns ") == std::string::npos; });
}

// A connection of the test's own, for making and checking its tables: to the data source
// named, or by a whole connect text ("DSN=...;Database=...").
class Peer {
 public:
  explicit Peer(const std::string& dsn = kDsn)
      : hdbc_(jxConnect((dsn.find('=') == std::string::npos ? "DSN=" + dsn : dsn).c_str())) {}
  ~Peer() {
    if (hdbc_) jxDisconnect(hdbc_);
  }
  // Runs a statement that returns no rows; its status.
  int16_t Run(const std::string& sql) {
    int16_t h = jxExecSQL(hdbc_, sql.c_str());
    if (!h) return jxErr();
    jxEndSQL(h);
    return 0;
  }
  // The rows of a query, columns joined by "|", rows by ";" (NULL as "<null>").
  std::string Rows(const std::string& sql) {
    int16_t h = jxExecSQL(hdbc_, sql.c_str());
    if (!h) return std::string("error: ") + jxErrMsg();
    std::string out;
    int16_t cols = jxNumCols(h);
    while (jxFetchNext(h) == 0) {
      if (!out.empty()) out += ";";
      for (int16_t c = 1; c <= cols; ++c) {
        char buffer[JX_VALUE_DEFAULT_LENGTH + 1] = "";
        int16_t status = jxValCharBuf(h, buffer, c, "", 0);
        if (c > 1) out += "|";
        out += status == JXS_NULL_VALUE || jxDataLen(h) == -2 ? "<null>" : buffer;
      }
    }
    jxEndSQL(h);
    return out;
  }

 private:
  int16_t hdbc_;
};

// A table of the test's own: made by the statement given, dropped at the end.
class Table {
 public:
  Table(Peer& peer, const std::string& name, const std::string& columns,
        const std::vector<std::string>& rows = {})
      : peer_(peer), name_(name) {
    peer_.Run("DROP TABLE IF EXISTS " + name_);
    made = peer_.Run("CREATE TABLE " + name_ + "(" + columns + ")") == 0;
    for (const std::string& r : rows)
      made = made && peer_.Run("INSERT INTO " + name_ + " VALUES(" + r + ")") == 0;
  }
  ~Table() { peer_.Run("DROP TABLE IF EXISTS " + name_); }
  const std::string& name() const { return name_; }
  bool made = false;

 private:
  Peer& peer_;
  std::string name_;
};

}  // namespace odbckit

// The 32-bit lane's driver manager refuses a connection that names its driver instead of
// a data source ("DRIVER=SQLite3;DATABASE=..."): cases that make their own database file
// run on the 64-bit build only.
#define SKIP_IN_LANE_WITHOUT_DSNLESS_CONNECT()                                                \
  do {                                                                                        \
    if (testkit::InLane32()) GTEST_SKIP() << "the lane cannot connect without a data source"; \
  } while (0)

// What the tests of record sets run by ovrun over ODBC share: the other program (a
// connection of the test's own), and pieces of the Basic programs they write: a value
// as Basic text, a step run in a Try whose outcome goes to the report, a field's Modify,
// and the members that write the report and wait for the test's files.
#pragma once

#include <string>

#include "programfiles.h"
#include "testkit/odbcpeer.h"

namespace setrunkit {

// The database through a connection of the test's own: the other program.
class Sql : public testkit::OdbcPeer {
 public:
  explicit Sql(const std::string& dsn) : OdbcPeer("DSN=" + dsn) {}
  bool ok() const { return Connected(); }
};

// Basic text of a value: quotes doubled.
inline std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// Statements that run one step in a Try: the outcome goes to the report as "<id> ok" or
// "<id> refused: <reason>"; after a refusal the set with AutoUpdate on is read again, so
// that its next moves do not write the refused edit again.
inline std::string Step(int id, const std::string& set, int position, const std::string& statements, bool refresh) {
  return "    Try\n      " + set + ".CurrentRecordNumber = " + std::to_string(position) + "\n" + statements +
         "      Report = Report & \"" + std::to_string(id) + " ok\" & Chr(10)\n"
         "    Catch DatabaseError(reason As String)\n"
         "      Report = Report & \"" + std::to_string(id) + " refused: \" & reason & Chr(10)\n" +
         (refresh ? "      Try\n        " + set + ".Refresh\n      Catch DatabaseError(again As String)\n      End Try\n"
                  : "") +
         "    End Try\n";
}

inline std::string Modify(const std::string& set, const std::string& field, const std::string& value) {
  return "      " + set + ".CurrentRecord.Fields(\"" + field + "\").Modify " + Quoted(value) + "\n";
}

// Members of the programs' applications: the report, files written and waited for.
inline const std::string& kFileMembers = programfiles::Members();

}  // namespace setrunkit

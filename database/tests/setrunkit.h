// What the tests of record sets run by ovrun over ODBC share: the other program (a
// connection of the test's own), and pieces of the Basic programs they write: a value
// as Basic text, a step run in a Try whose outcome goes to the report, a field's Modify,
// and the members that write the report and wait for the test's files.
#pragma once

#include <string>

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
inline const std::string kFileMembers =
    "  Declare Function CreateFileA Lib \"kernel32\" (ByVal fileName As String, ByVal access As Long, ByVal "
    "share As Long, ByVal security As Long, ByVal disposition As Long, ByVal attributes As Long, ByVal "
    "template As Long) As Long\n"
    "  Declare Function WriteFile Lib \"kernel32\" (ByVal handle As Long, ByVal text As String, ByVal length "
    "As Long, written As Long, ByVal overlapped As Long) As Long\n"
    "  Declare Function CloseHandle Lib \"kernel32\" (ByVal handle As Long) As Long\n"
    "  Declare Function GetFileAttributesA Lib \"kernel32\" (ByVal fileName As String) As Long\n"
    "  Declare Sub Sleep Lib \"kernel32\" (ByVal milliseconds As Long)\n"
    "  Dim Report As String\n\n"
    "  Sub Save(ByVal fileName As String, ByVal text As String)\n"
    "    Dim handle As Long\n    Dim written As Long\n"
    "    handle = CreateFileA(fileName, &H40000000, 0, 0, 2, &H80, 0)\n"
    "    WriteFile handle, text, Len(text), written, 0\n    CloseHandle handle\n  End Sub\n\n";

}  // namespace setrunkit

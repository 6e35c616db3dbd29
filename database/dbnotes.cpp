// What the class reference (docs/classes.md, written by ovclassdoc) says of ovdb's
// classes beyond their members: the rules a program relies on that no signature shows.
// ovclassdoc asks POD_ClassNotes for each class it lists.
#include "database/ovdb_api.h"
#include "store/popublish.h"

namespace {

// Pairs a class name with the text printed for it. The names have to match the published ones in
// the class table of dbdll.cpp, since the name is all a lookup has to go by. Adjacent literals
// join into one string, so a line break exists only where \n is written, \n\n starts a new
// paragraph, and a comma ends the text. Backticks and the four-space indent of the sample are
// markup for the generated page. The texts promise limits and refusals carried out by other code,
// so a change of behaviour there has to be repeated here.
const POClassNotes kNotes[] = {
    {"Dynaset",
     "Over a text table (\"DelimitedAscii\", \"FixedAscii\") a Dynaset reads the file its database's\n"
     "`Connect` names when `Database` is set; edits stay in memory until `UpdateAll` writes the\n"
     "file (it writes nothing when nothing was edited, and keeps every line not edited byte for\n"
     "byte, the field-name line as the file was read whatever `FirstLineAsFieldNames` says since).\n"
     "Pointing the database at another file (`Db.Connect = \"other.txt\"`) leaves the rows\n"
     "read so far as they are: nothing more is read into them from the new file, and `UpdateAll`\n"
     "refuses to write them over it; after `Disconnect` it refuses too, saying so. Setting the\n"
     "Dynaset's `Database` again (`Set Ds.Database = Db`), `Refresh`, or the Dynaset's own\n"
     "`Connect` reads the file named now; the same database set again with the same file changes\n"
     "nothing. A file changed since its rows were read (by another Dynaset's `UpdateAll`, or by\n"
     "another program) is not written over: `UpdateAll` raises a DatabaseError naming it, and\n"
     "`Refresh` reads it as it is now; the set's own writes (`UpdateAll`, `SaveFile` onto its\n"
     "file) are no such change, and the same file named otherwise is no other file. A database\n"
     "holds its file only while a Dynaset is part way through it (the read that reaches the end\n"
     "lets go), so another copy of the application can write it; a file another database object\n"
     "of the program, or another program, holds open cannot be replaced: the error names that\n"
     "object, or says another program has it open. Copies of the application saving one file at\n"
     "once take turns (a lock file \"<file>.lock\" beside it while one writes): the later is\n"
     "refused as the file changed, so no save undoes another.\n\n"
     "A set reads one version of its file: when another program, or another Dynaset's\n"
     "`UpdateAll`, replaces, rewrites, grows, cuts or deletes the file while the set is part way\n"
     "through it, the next read raises a DatabaseError naming the file. The rows read stay whole,\n"
     "none is read from the other version, and the set's `UpdateAll` and `SaveFile` refuse in the\n"
     "same words until `Refresh` reads the file as it is now.\n\n"
     "`SaveFile` writes the Dynaset's rows (a view: its rows and columns) as the same settings read\n"
     "them back: the field-name line when `FirstLineAsFieldNames` is set (the names of the columns\n"
     "written), then every row ending in the `RowDelimiter`, the last one too. The file is written\n"
     "whole before it replaces the old one. The table's own file, however its path is spelled,\n"
     "is read to its end first and written over only while it is as it was read; after `SaveFile`\n"
     "of a part of the set (some rows or columns) onto it, the next `UpdateAll` writes every row\n"
     "the set holds again.\n\n"
     "`Fields(name)` of a name the set has no field of answers Nothing; using that answer fails\n"
     "with Basic's error about Nothing.\n\n"
     "The set's own `Fields(\"x\")` is the whole column: its `Value()` holds every row's value,\n"
     "one a line (CR LF between), as `Column(n)`'s does. The current row's value is\n"
     "`CurrentRecord.Fields(\"x\").Value()`, row n's `Row(n).Fields(\"x\").Value()`:\n\n"
     "    City = People.CurrentRecord.Fields(\"CITY\").Value()\n\n"
     "Reading rows through `Row`, `Rows`, `Column` or `Fields` never moves the current row:\n"
     "`Update`, `Delete` and a record set's boxes stay on it, with its edit. Setting\n"
     "`CurrentRecordNumber` is a move like `MoveNext`: the row left is written first (a\n"
     "\"RecordSet\" raises \"Validate\" with state 9). A row whose write the database refused\n"
     "because another program changed it since it was read is not written again: the next\n"
     "move, find, `AddNew`, `Delete` or `UpdateAll` drops its edit."},
    {"DelimitedAscii",
     "A value that would break the file is refused with a DatabaseError naming the field and the\n"
     "reason, and the row and the file stay as they were: one holding a match of\n"
     "`FieldDelimiterExpr` (the field delimiter), a CR or LF, the `RowDelimiter`, or a match of\n"
     "`RowDelimiterExpr`, Chr(0), or a value that would read back otherwise beside its neighbours\n"
     "(\"Ann:\" before the delimiter \"::\"). The same holds for text typed into a box bound through\n"
     "a \"RecordSet\"; the box keeps the text. A delimiter or expression that cannot cut the file\n"
     "is refused with a DatabaseError naming the property and the value."},
    {"FixedAscii",
     "`FieldWidthList` takes whole numbers from 1 to 32767 separated by commas (blanks around them\n"
     "allowed); any other list is refused with a DatabaseError naming it, and the widths stay.\n"
     "`FieldWidth` and `FieldCount` take 1 to 32767, `FieldIndex` 0 to `FieldCount` - 1; other\n"
     "values are refused naming the value. A list an earlier version saved that is refused now\n"
     "(\"\", a width of 0) loads with the default widths and one message.\n"
     "A value longer than its column, or holding a CR, LF, Chr(0) or the row delimiter, is refused with a\n"
     "DatabaseError naming the field; the row and the file stay as they were."},
};

}  // namespace

// The notes of the class named className, or null when there are none.
extern "C" OVDB_API const char* POD_ClassNotes(const char* className) {
  // The array goes in without a count or an end row, so adding a class takes a new entry in the
  // table and no change here. "Dynaset" finds its text, while "ODBC" or "Message", which have no
  // entry, give null, and the caller has to allow for that. The texts are string literals that
  // live as long as the module is loaded; they are not the caller's to free. extern "C" keeps C++
  // name mangling out of the export, so it can be looked up by its plain name.
  return PO_ClassNotes(kNotes, className);
}

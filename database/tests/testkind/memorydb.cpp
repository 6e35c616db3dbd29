// ovdb_testkind.dll: the memory database, its source and the hooked Dynaset.
#include "memorydb.h"

#include <windows.h>
#include <ole2.h>

#include <algorithm>
#include <cstring>

#include "olecls/oclclassfactory.h"
#include "olecls/oclserver.h"
#include "store/objectstore.h"
#include "store/podefine.h"
#include "store/popublish.h"
#include "store/types.h"
#include "store/valstring.h"

namespace {

// Builds an in-memory database, its record source and a Dynaset whose hooks report to a log, and
// serves the two published classes from a DLL. DllMain sets up the class server over the class
// table, and the exported functions answer from that server or publish the table. A database hands
// out sources that each own a copy of the shared default table, so edits in one source do not
// reach another. Calls on a source append to the shared log, and moves, edits and finds work on
// its own rows. The row constants index the class table, so both must keep the same order.
enum Row { kRowMemoryDatabase, kRowHookedDynaset, kRowCount };

InterObjRep* DatabaseParent() { return iDatabase::PO_GetObject(); }
InterObjRep* DynasetParent() { return iDynaset::PO_GetObject(); }

// Rows stand in the order of the Row constants, because the PO_Row methods pick theirs by index.
// The parent is given as a function, so it is looked up when called and not while this table is
// initialized.
const POClassRow kClasses[kRowCount] = {
    {"{5d2a7e10-c3b4-11ce-8d21-0040900071c5}", "MemoryDatabase", &DatabaseParent,
     &OCLClassFactory<MemoryDatabase>::Make, &MemoryDatabase::PO_InitObject},
    {"{5d2a7e11-c3b4-11ce-8d21-0040900071c5}", "HookedDynaset", &DynasetParent,
     &OCLClassFactory<HookedDynaset>::Make, &HookedDynaset::PO_InitObject},
};

OCLServer<kRowCount>* g_server = nullptr;

void Log(const std::string& line) { TestLog().push_back(line); }

// The separator goes before every part but the first: "Ann" and "Oslo" with "," give "Ann,Oslo",
// and no parts give an empty text.
std::string Join(const std::vector<std::string>& parts, const char* sep) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? sep : "") + parts[i];
  return out;
}

}  // namespace

std::vector<std::string>& TestLog() {
  static std::vector<std::string> log;
  return log;
}

int& SourcesDestroyed() {
  static int n = 0;
  return n;
}

// Callers get the table itself, not a copy. A change to it shows in sources created afterwards,
// while existing sources keep the rows they copied.
MemoryTable& DefaultTable() {
  static MemoryTable t = {{"NAME", "CITY"}, {{"Ann", "Oslo"}, {"Bob", "Rome"}, {"Cy", "Lima"}}};
  return t;
}

// ---- MemorySource ----

MemorySource::MemorySource(InterObjRep* owner, const MemoryTable& t, bool refreshable)
    : RecordSourceRep(owner), table(t), refreshable_(refreshable) {
  syncNames();
}

MemorySource::~MemorySource() {
  ++SourcesDestroyed();
  Log("~Source");
  // The array behind fieldNames_ belongs to names_, a member destroyed before the base destructor
  // runs, so the base must not be left with a pointer into it.
  fieldNames_ = nullptr;
  fieldCount_ = 0;
}

// The pointers lead into the strings of table.fields, so this must run again after that list
// changes. data() is taken only after the loop, since push_back may move the array.
void MemorySource::syncNames() {
  names_.clear();
  for (std::string& f : table.fields) names_.push_back(&f[0]);
  fieldNames_ = names_.empty() ? nullptr : names_.data();
  fieldCount_ = (int32_t)names_.size();
}

// The row is not checked here. The stepping moves keep it from -1 (before the first row) to
// rowCount() (past the last), while MoveRandom passes its argument as it comes.
void MemorySource::go(long row) {
  moveCurrentRecord(row);
  currentRecord_ = (int32_t)row;
}

void MemorySource::imRefresh() {
  Log("Refresh");
  // A source without Refresh goes to the base's version first; the steps below run only if that
  // call returns.
  if (!refreshable_) RecordSourceRep::imRefresh();
  // All rows are in memory, so they count as read at once and the set is marked complete.
  rowsRead_ = (int32_t)rowCount();
  flags_ |= kReadComplete;
  go(rowCount() ? 0 : -1);
}

void MemorySource::imMoveNext() {
  Log("MoveNext");
  // Stops one past the last row: with three rows, 2 goes to 3 and 3 stays 3.
  go(std::min(pdGetCurrentRecordNumber() + 1, rowCount()));
}

void MemorySource::imMoveFirst() {
  Log("MoveFirst");
  go(rowCount() ? 0 : -1);
}

void MemorySource::imMovePrev() {
  Log("MovePrev");
  go(std::max(pdGetCurrentRecordNumber() - 1, -1L));
}

void MemorySource::imMoveLast() {
  Log("MoveLast");
  // With no rows this gives -1, the same position MoveFirst uses for an empty set.
  go(rowCount() - 1);
}

void MemorySource::imMoveRandom(long row) {
  Log("MoveRandom " + std::to_string(row));
  go(row);
}

// Links lead from the narrowest selection outwards, so the chain is collected first and then
// applied in reverse, each item counting within the span left by the one around it. With three
// rows, rows (1, 5) are cut to first 1, count 2; a further rows (1, 1) inside that gives first 2,
// count 1. Kinds that are neither rows nor columns leave both spans alone.
void MemorySource::extent(const TextDataIndex& index, Span& rows, Span& cols, bool& whole) {
  std::vector<STextDataRep> chain;
  for (STextDataRep* item = index.item(); item; item = item->link >= 0 ? views_.at(item->link) : nullptr)
    chain.push_back(*item);
  rows = {0, rowCount()};
  cols = {0, (long)table.fields.size()};
  // Only a lone tdAll counts as whole. A narrowed selection that happens to cover every cell is
  // still read and written cell by cell.
  whole = chain.size() == 1 && chain[0].kind == tdAll;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    Span* span = nullptr;
    if (it->kind == tdParagraphs || it->kind == tdRows) span = &rows;
    if (it->kind == tdColumn || it->kind == tdColumns) span = &cols;
    if (!span) continue;
    long first = std::min((long)it->first, span->count);
    span->first += first;
    span->count = std::min((long)it->second, span->count - first);
  }
}

ValStringRep* MemorySource::pdGetValue(const TextDataIndex& index) {
  Span rows, cols;
  bool whole = false;
  extent(index, rows, cols, whole);
  long cur = pdGetCurrentRecordNumber();
  if (whole) {
    // The current record may stand before the first row or past the last, where the value is an
    // empty text.
    bool in = cur >= 0 && cur < rowCount() && fieldIndex_ < (int32_t)table.fields.size();
    return new ValStringRep(in ? table.rows[cur][fieldIndex_] : std::string());
  }
  // Over the default table, all rows narrowed to column 1 give "Oslo;Rome;Lima".
  std::vector<std::string> lines;
  for (long r = rows.first; r < rows.first + rows.count; ++r) {
    std::vector<std::string> cells;
    for (long c = cols.first; c < cols.first + cols.count; ++c) cells.push_back(table.rows[r][c]);
    lines.push_back(Join(cells, ","));
  }
  return new ValStringRep(Join(lines, ";"));
}

// Uses the same selection rules as pdGetValue. A narrowed selection gets the same text in every
// cell it covers, and a null text is stored as an empty one. Without a current row, setting the
// whole selection changes nothing.
void MemorySource::pdSetValue(const char* text, const TextDataIndex& index) {
  std::string value = text ? text : "";
  Log("SetValue " + value);
  Span rows, cols;
  bool whole = false;
  extent(index, rows, cols, whole);
  long cur = pdGetCurrentRecordNumber();
  if (whole) {
    if (cur >= 0 && cur < rowCount() && fieldIndex_ < (int32_t)table.fields.size())
      table.rows[cur][fieldIndex_] = value;
    return;
  }
  for (long r = rows.first; r < rows.first + rows.count; ++r)
    for (long c = cols.first; c < cols.first + cols.count; ++c) table.rows[r][c] = value;
}

// Reads the other set's value only to log it; this source's rows stay as they are.
void MemorySource::imSetValueTable(iDynaset& other, const TextDataIndex&) {
  ValString text(other.pdGetValue());
  Log("SetValueTable " + text.str());
}

void MemorySource::imAddColumn(const TextDataIndex&) { Log("AddColumn"); }

void MemorySource::imAddNew() {
  Log("AddNew");
  // The new row gets one empty cell per field, because reads and finds index cells by field
  // number. The current record is not moved to it.
  table.rows.emplace_back(table.fields.size());
  rowsRead_ = (int32_t)rowCount();
}

void MemorySource::imAddAt(long row) {
  Log("AddAt " + std::to_string(row));
  // The log above has the row as requested; the insertion uses it clamped. With three rows, 9
  // becomes 3 and appends, and -2 becomes 0.
  row = std::max(0L, std::min(row, rowCount()));
  table.rows.insert(table.rows.begin() + row, std::vector<std::string>(table.fields.size()));
  rowsRead_ = (int32_t)rowCount();
}

void MemorySource::imDelete() {
  Log("Delete");
  long cur = pdGetCurrentRecordNumber();
  if (cur < 0 || cur >= rowCount()) return;
  table.rows.erase(table.rows.begin() + cur);
  rowsRead_ = (int32_t)rowCount();
  // The record number is kept, so the row after the deleted one becomes current. Deleting the last
  // of three rows moves from 2 to 1, and deleting the only row moves to -1.
  if (cur >= rowCount()) go(rowCount() - 1);
}

void MemorySource::imDeleteAll(const TextDataIndex&) { Log("DeleteAll"); }
void MemorySource::imUpdate() { Log("Update"); }
void MemorySource::imUpdateRecord() { Log("UpdateRecord"); }
void MemorySource::imLockRecord() { Log("LockRecord"); }
void MemorySource::imEdit() { Log("Edit"); }
void MemorySource::imClearText() { Log("ClearText"); }

// Walks from the given row in the direction of step until a cell equals the value. A failed find
// sets NoMatch and leaves the current record where it was.
void MemorySource::findRow(const char* name, const char* target, long from, long step) {
  Log(std::string(name) + " " + (target ? target : ""));
  std::string text = target ? target : "";
  // The three parsing calls share this cursor into a local, writable copy of the target, so they
  // must run in the order field, operator, value.
  char* pos = &text[0];
  long field = getFindField(&pos);
  int op = getFindOp(&pos);
  const char* value = getFindValue(&pos);
  // The parse results are tested in the loop condition, so a target without a known field, an
  // equality operator or a value tries no row and ends as NoMatch.
  for (long r = from; field >= 0 && op == kFindEqual && value && r >= 0 && r < rowCount(); r += step) {
    if (table.rows[r][field] == value) {
      go(r);
      setNoMatch(false);
      return;
    }
  }
  setNoMatch(true);
}

void MemorySource::imFindNext(const char* target, const TextDataIndex&) {
  // Starts beside the current row, so repeated calls step from match to match. From -1 the search
  // begins at row 0.
  findRow("FindNext", target, pdGetCurrentRecordNumber() + 1, 1);
}
void MemorySource::imFindFirst(const char* target, const TextDataIndex&) {
  findRow("FindFirst", target, 0, 1);
}
void MemorySource::imFindPrev(const char* target, const TextDataIndex&) {
  findRow("FindPrev", target, pdGetCurrentRecordNumber() - 1, -1);
}
void MemorySource::imFindLast(const char* target, const TextDataIndex&) {
  findRow("FindLast", target, rowCount() - 1, -1);
}

ValStringRep* MemorySource::pdGetRecordSource() { return new ValStringRep(recordSourceText); }

// Only stores and logs the text; the rows do not depend on it.
void MemorySource::pdSetRecordSource(const char* text) {
  recordSourceText = text ? text : "";
  Log("SetRecordSource " + recordSourceText);
}

// ---- MemoryDatabase ----

Faultp<InterObjRep>* MemoryDatabase::PO_Object = nullptr;
const POClassRow& MemoryDatabase::PO_Row() { return kClasses[kRowMemoryDatabase]; }
MemoryDatabase::MemoryDatabase(IUnknown* outer) : POClass(outer) {}

// Each entry names the setter before the getter. The Boolean ones travel as long: the getters give
// -1 for True and 0 for False, and the setters take any nonzero value as True.
void MemoryDatabase::PO_DeclareFields(SignatureRep& sig) {
  PO_EnumProperty(sig, "Refreshable", "Boolean", &MemoryDatabase::pdSetRefreshable,
                  &MemoryDatabase::pdGetRefreshable);
  PO_EnumProperty(sig, "FirstLineAsFieldNames", "Boolean", &MemoryDatabase::pdSetFirstLine,
                  &MemoryDatabase::pdGetFirstLine);
  PO_Property(sig, "FieldDelimiter", kTypeString, &MemoryDatabase::pdSetFieldDelimiter,
              &MemoryDatabase::pdGetFieldDelimiter);
  PO_Property(sig, "FieldDelimiterExpr", kTypeString, &MemoryDatabase::pdSetFieldDelimiterExpr,
              &MemoryDatabase::pdGetFieldDelimiterExpr);
  PO_Property(sig, "RowDelimiter", kTypeString, &MemoryDatabase::pdSetRowDelimiter,
              &MemoryDatabase::pdGetRowDelimiter);
  PO_Property(sig, "RowDelimiterExpr", kTypeString, &MemoryDatabase::pdSetRowDelimiterExpr,
              &MemoryDatabase::pdGetRowDelimiterExpr);
}

ValStringRep* MemoryDatabase::pdGetConnect() { return new ValStringRep(connect); }
void MemoryDatabase::pdSetConnect(const char* text) { connect = text ? text : ""; }
ValStringRep* MemoryDatabase::pdGetFieldDelimiter() { return new ValStringRep(fieldDelimiter); }
void MemoryDatabase::pdSetFieldDelimiter(const char* text) { fieldDelimiter = text ? text : ""; }
ValStringRep* MemoryDatabase::pdGetFieldDelimiterExpr() { return new ValStringRep(fieldDelimiterExpr); }
void MemoryDatabase::pdSetFieldDelimiterExpr(const char* text) { fieldDelimiterExpr = text ? text : ""; }
ValStringRep* MemoryDatabase::pdGetRowDelimiter() { return new ValStringRep(rowDelimiter); }
void MemoryDatabase::pdSetRowDelimiter(const char* text) { rowDelimiter = text ? text : ""; }
ValStringRep* MemoryDatabase::pdGetRowDelimiterExpr() { return new ValStringRep(rowDelimiterExpr); }
void MemoryDatabase::pdSetRowDelimiterExpr(const char* text) { rowDelimiterExpr = text ? text : ""; }

// Every call makes a new source with its own copy of the table. It takes refreshable as it is now,
// so changing the property later does not affect sources already made.
RecordSourceRep* MemoryDatabase::recordSource() {
  return new MemorySource(storeObj(), DefaultTable(), refreshable);
}

// ---- HookedDynaset ----

Faultp<InterObjRep>* HookedDynaset::PO_Object = nullptr;
const POClassRow& HookedDynaset::PO_Row() { return kClasses[kRowHookedDynaset]; }
HookedDynaset::HookedDynaset(IUnknown* outer) : POClass(outer) {}

// The action is only logged; the result is whatever the test has put in answer.
int HookedDynaset::evalValidateEvent(int action) {
  Log("validate " + std::to_string(action));
  return answer;
}

void HookedDynaset::recordMoved() { Log("moved"); }
void HookedDynaset::recordSourceReset() { Log("reset"); }

// ---- library ----

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  // The reason check skips thread notifications and detach, and the null check keeps a server that
  // already exists. The class factory and unload exports below use this server, so the attach has
  // to come first.
  if (reason == DLL_PROCESS_ATTACH && !g_server) g_server = new OCLServer<kRowCount>(kClasses);
  return TRUE;
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE
    DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  return g_server->GetClassObject(clsid, iid, out);
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllCanUnloadNow() { return g_server->CanUnloadNow(); }

// The database library's classes come first: ours derive from them.
extern "C" __declspec(dllexport) void POD_Populate() {
  ObjectStore::PublishObjectDLL("ovdb");
  PO_Populate(kClasses);
}

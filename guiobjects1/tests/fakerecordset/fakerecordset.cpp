// A test-only kind of database for the record set ("RecordSet") of oviui1:
//
//   FakeDatabase  ("FakeDatabase", derived from "Database"): rows of named string
//                 fields in memory (one empty row at start), shared by every source it
//                 makes. Fields are added by name through the hooks.
//   FakeSource    its record source: moves, values of the current row's cells, and a
//                 row write that throws DatabaseError while writes are set to fail.
//
// Hooks, each on a "RecordSet" object (bound to a new FakeDatabase by fakeSetField when
// it has no database yet): fakeSetField (a field of the current row, the field added
// when missing), fakeField (a field's value in the current row, "<none>" without it),
// fakeWrites (values written through field views), fakeRowWrites (rows written),
// fakeFailWrites (row writes throw from now on, or no longer), fakeRows (the row count
// made n, new rows empty), fakeBound (entries of the record set's Controls group),
// fakeTraceInto (the source appends "<row n>", "<read>", "<write>", "<write failed>" and
// "<delete n>" to a String member of a store object).
#include <windows.h>
#include <ole2.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "database/idbase.h"
#include "guiobjects1/idatacontrol.h"
#include "olecls/oclclassfactory.h"
#include "olecls/oclserver.h"
#include "store/groups.h"
#include "store/objectstore.h"
#include "store/popublish.h"
#include "store/storeexcept.h"
#include "store/valstring.h"
#include "store/value.h"

namespace {

// Where the source reports its row writes and moves: a String member of a store object
// ("Trace" of a form), so that they fall in line with what Basic handlers record.
struct TraceTarget {
  Faultp<InterObjRep> holder;
  std::string member;
};
TraceTarget& Tracing() {
  static TraceTarget* t = new TraceTarget;
  return *t;
}

void Trace(const std::string& what) {
  InterObjRep* holder = Tracing().holder.get();
  if (!holder || holder->isDestroyed()) return;
  int found = 0;
  Value* now = holder->evalIMember(Tracing().member.c_str(), nullptr, &found, InterObjRep::kEvalQuiet);
  std::string text = now ? now->asString().str() : "";
  if (now) now->unref();
  if (!found) return;
  ValueList args;
  args.ppush(new DirectValue<ValString, kTypeString>(ValString((text + what).c_str())));
  if (Value* r = holder->eval(Tracing().member.c_str(), InterObjRep::kEvalSet, &args)) r->unref();
}

struct Table {
  std::vector<std::unique_ptr<std::string>> fields;  // stable: the sources point at them
  std::vector<std::vector<std::string>> rows{1};
  int writes = 0;
  int rowWrites = 0;
  bool failWrites = false;

  long find(const std::string& name) const {
    for (size_t i = 0; i < fields.size(); ++i)
      if (*fields[i] == name) return (long)i;
    return -1;
  }
  long add(const std::string& name) {
    fields.emplace_back(new std::string(name));
    for (auto& row : rows) row.resize(fields.size());
    return (long)fields.size() - 1;
  }
};

class FakeSource : public RecordSourceRep {
 public:
  FakeSource(InterObjRep* owner, std::shared_ptr<Table> table) : RecordSourceRep(owner), table_(table) {
    sync();
  }
  ~FakeSource() override {
    fieldNames_ = nullptr;
    fieldCount_ = 0;
  }

  // Field names follow the table (the hooks add fields after the source was made).
  void sync() {
    names_.clear();
    for (auto& f : table_->fields) names_.push_back(&(*f)[0]);
    fieldNames_ = names_.empty() ? nullptr : names_.data();
    fieldCount_ = (int32_t)names_.size();
  }
  long imFieldIndex(const char* name) override {
    sync();
    return RecordSourceRep::imFieldIndex(name);
  }
  long pdGetFieldCount() override {
    sync();
    return RecordSourceRep::pdGetFieldCount();
  }

  void imMoveNext() override {
    long at = pdGetCurrentRecordNumber();
    go(std::min(takeUnvisited() ? at : at + 1, (long)rowCount()));
  }
  void imMoveFirst() override { go(rowCount() ? 0 : -1); }
  void imMovePrev() override { go(std::max(pdGetCurrentRecordNumber() - 1, -1L)); }
  void imMoveLast() override { go(rowCount() - 1); }
  void imMoveRandom(long row) override { go(row); }
  void imRefresh() override {
    Trace("<read>");
    rowsRead_ = rowCount();
    flags_ |= kReadComplete;
    go(rowCount() ? 0 : -1);
  }

  ValStringRep* pdGetValue(const TextDataIndex& index) override {
    long row = -1, col = -1;
    cell(index, row, col);
    return new ValStringRep(row >= 0 && col >= 0 ? table_->rows[row][col] : std::string());
  }
  void pdSetValue(const char* text, const TextDataIndex& index) override {
    long row = -1, col = -1;
    cell(index, row, col);
    if (row < 0 || col < 0) return;
    table_->rows[row][col] = text ? text : "";
    ++table_->writes;
  }
  void imUpdateRecord() override {
    if (table_->failWrites) {
      Trace("<write failed>");
      throw DatabaseError("The row could not be written: the test says no.");
    }
    ++table_->rowWrites;
    Trace("<write>");
  }
  void imUpdate() override { imUpdateRecord(); }
  // The current row goes; the one that followed takes its number (past the end after
  // the last row).
  void imDelete() override {
    long row = pdGetCurrentRecordNumber();
    if (row < 0 || row >= rowCount()) return;
    Trace("<delete " + std::to_string(row) + ">");
    table_->rows.erase(table_->rows.begin() + row);
    rowsRead_ = rowCount();
  }
  ValStringRep* pdGetRecordSource() override { return new ValStringRep(recordSourceText_); }
  void pdSetRecordSource(const char* text) override { recordSourceText_ = text ? text : ""; }
  void imEdit() override {}

 private:
  int32_t rowCount() const { return (int32_t)table_->rows.size(); }
  void go(long row) {
    Trace("<row " + std::to_string(row) + ">");
    moveCurrentRecord(row);
    currentRecord_ = (int32_t)row;
  }
  // The cell a one-column view of a row stands for; the whole set stands for the
  // current row's cell at FieldIndex.
  void cell(const TextDataIndex& index, long& row, long& col) {
    sync();
    STextDataRep* item = index.item();
    row = pdGetCurrentRecordNumber();
    col = fieldIndex_;
    if (item && item->kind == tdColumn) {
      col = item->first;
      if (item->link >= 0 && views_.at(item->link)->kind == tdParagraphs) row = views_.at(item->link)->first;
    }
    if (row < 0 || row >= rowCount() || col < 0 || col >= (long)table_->fields.size()) row = col = -1;
  }

  std::shared_ptr<Table> table_;
  std::vector<char*> names_;
  std::string recordSourceText_;
};

enum FakeRow { kRowDatabase, kRowCount };
extern const POClassRow kClasses[kRowCount];

class FakeDatabase : public POClass<FakeDatabase, iDatabase> {
 public:
  explicit FakeDatabase(IUnknown* outer) : POClass(outer), table(new Table) {}
  static Faultp<InterObjRep>* PO_Object;
  static const POClassRow& PO_Row() { return kClasses[kRowDatabase]; }
  RecordSourceRep* recordSource() override { return new FakeSource(storeObj(), table); }
  std::shared_ptr<Table> table;
};

Faultp<InterObjRep>* FakeDatabase::PO_Object = nullptr;

InterObjRep* DatabaseParent() { return iDatabase::PO_GetObject(); }

const POClassRow kClasses[kRowCount] = {
    {"{6B1D2E90-3C4A-4F5B-9E8D-7A6C5B4A3F22}", "FakeDatabase", &DatabaseParent,
     &OCLClassFactory<FakeDatabase>::Make, &FakeDatabase::PO_InitObject},
};

OCLServer<kRowCount>* g_server = nullptr;

// The record set's fake database, made and bound when bind is set and it has none.
FakeDatabase* Database(InterObjRep* set, bool bind) {
  IDataControl* dc = DataControlOf(set);
  if (!dc) return nullptr;
  FakeDatabase* db = FakeDatabase::Native(dc->pdGetDatabase());
  if (db || !bind || dc->pdGetDatabase()) return db;
  PrimInterObj made(FakeDatabase::PO_GetObject(), ObjectStore::kTempModule, (tInterObjType)1);
  dc->pdSetDatabase(made.get());
  return FakeDatabase::Native(dc->pdGetDatabase());
}

long CurrentRow(InterObjRep* set) {
  IDataControl* dc = DataControlOf(set);
  return dc ? dc->pdGetCurrentRecordNumber() : -1;
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH && !g_server) g_server = new OCLServer<kRowCount>(kClasses);
  return TRUE;
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE
    DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  return g_server->GetClassObject(clsid, iid, out);
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllCanUnloadNow() { return g_server->CanUnloadNow(); }

// The record set's library and the database library come first: ours derive from them.
extern "C" __declspec(dllexport) void POD_Populate() {
  ObjectStore::PublishObjectDLL("ovdb");
  ObjectStore::PublishObjectDLL("oviui1");
  PO_Populate(kClasses);
}

extern "C" __declspec(dllexport) void fakeSetField(InterObjRep* set, const char* name, const char* value) {
  FakeDatabase* db = Database(set, true);
  long row = CurrentRow(set);
  if (!db || row < 0) return;
  Table& t = *db->table;
  long col = t.find(name);
  if (col < 0) col = t.add(name);
  t.rows[row][col] = value ? value : "";
}

extern "C" __declspec(dllexport) const char* fakeField(InterObjRep* set, const char* name) {
  static std::string answer;
  FakeDatabase* db = Database(set, false);
  long row = CurrentRow(set);
  long col = db ? db->table->find(name) : -1;
  answer = col >= 0 && row >= 0 ? db->table->rows[row][col] : "<none>";
  return answer.c_str();
}

extern "C" __declspec(dllexport) int fakeWrites(InterObjRep* set) {
  FakeDatabase* db = Database(set, false);
  return db ? db->table->writes : -1;
}

extern "C" __declspec(dllexport) int fakeRowWrites(InterObjRep* set) {
  FakeDatabase* db = Database(set, false);
  return db ? db->table->rowWrites : -1;
}

extern "C" __declspec(dllexport) void fakeFailWrites(InterObjRep* set, int on) {
  if (FakeDatabase* db = Database(set, true)) db->table->failWrites = on != 0;
}

extern "C" __declspec(dllexport) void fakeRows(InterObjRep* set, int n) {
  FakeDatabase* db = Database(set, true);
  if (!db || n < 1) return;
  db->table->rows.resize((size_t)n, std::vector<std::string>(db->table->fields.size()));
  DataControlOf(set)->imRefresh();
}

// Row writes and moves are appended to holder's String member from now on (null: no
// longer).
extern "C" __declspec(dllexport) void fakeTraceInto(InterObjRep* holder, const char* member) {
  Tracing().holder = holder;
  Tracing().member = member ? member : "";
}

extern "C" __declspec(dllexport) int fakeBound(InterObjRep* set) {
  IDataControl* dc = DataControlOf(set);
  if (!dc) return -1;
  iGroup* group = iGroup::Native(dc->pdGetControls());
  return group ? (int)group->members().size() : 0;
}

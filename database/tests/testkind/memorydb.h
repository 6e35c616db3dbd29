// ovdb_testkind.dll: a kind of database for ovdb's tests, and a Dynaset with hooks.
//
//   MemoryDatabase  ("MemoryDatabase", derived from "Database"): its record source is a
//                   MemorySource over a copy of DefaultTable(). "Refreshable" (Boolean,
//                   True at start) False makes its new sources lack Refresh. It keeps
//                   Connect and the settings of a DelimitedAscii database, whose kind it
//                   can pose as (setKind).
//   MemorySource    rows of texts in memory; every call is appended to TestLog() ("Refresh",
//                   "MoveNext", "MoveRandom 2", "SetValue x", ...) and a destroyed source
//                   counts in SourcesDestroyed(). After Refresh the first row is current.
//                   A selection's value: the whole set alone stands for the current row's
//                   field at FieldIndex; any narrower selection gives its cells, fields
//                   joined by "," and rows by ";". Finds take "<field> = <value>".
//   HookedDynaset   ("HookedDynaset", derived from "Dynaset"): its three hooks append
//                   "validate <action>", "moved" and "reset" to TestLog(); validation
//                   answers its member answer (1 at start).
#pragma once

#include <string>
#include <vector>

#include "database/idbase.h"
#include "database/idynaset.h"
#include "database/recrdsrc.h"

#ifdef OVDB_TESTKIND_BUILD
#define TESTKIND_API __declspec(dllexport)
#else
#define TESTKIND_API __declspec(dllimport)
#endif

TESTKIND_API std::vector<std::string>& TestLog();
TESTKIND_API int& SourcesDestroyed();

struct MemoryTable {
  std::vector<std::string> fields;
  std::vector<std::vector<std::string>> rows;
};

// What new sources copy: fields NAME and CITY, rows Ann/Oslo, Bob/Rome, Cy/Lima.
TESTKIND_API MemoryTable& DefaultTable();

class TESTKIND_API MemorySource : public RecordSourceRep {
 public:
  MemorySource(InterObjRep* owner, const MemoryTable& table, bool refreshable);
  ~MemorySource() override;

  void imRefresh() override;
  void imMoveNext() override;
  void imMoveFirst() override;
  void imMovePrev() override;
  void imMoveLast() override;
  void imMoveRandom(long row) override;
  ValStringRep* pdGetValue(const TextDataIndex& index) override;
  void pdSetValue(const char* text, const TextDataIndex& index) override;
  void imSetValueTable(iDynaset& table, const TextDataIndex& index) override;
  void imAddColumn(const TextDataIndex& index) override;
  void imAddNew() override;
  void imAddAt(long row) override;
  void imDelete() override;
  void imDeleteAll(const TextDataIndex& index) override;
  void imUpdate() override;
  void imUpdateRecord() override;
  void imLockRecord() override;
  void imEdit() override;
  void imClearText() override;
  void imFindNext(const char* target, const TextDataIndex& index) override;
  void imFindFirst(const char* target, const TextDataIndex& index) override;
  void imFindPrev(const char* target, const TextDataIndex& index) override;
  void imFindLast(const char* target, const TextDataIndex& index) override;
  ValStringRep* pdGetRecordSource() override;
  void pdSetRecordSource(const char* text) override;

  MemoryTable table;
  std::string recordSourceText;

 private:
  struct Span {
    long first, count;
  };
  void go(long row);
  void syncNames();
  long rowCount() const { return (long)table.rows.size(); }
  // The rows and columns a selection covers; whole: the selection is the whole set.
  void extent(const TextDataIndex& index, Span& rows, Span& cols, bool& whole);
  // The row from..to (step) where "<field> = <value>" holds, or -1.
  void findRow(const char* name, const char* target, long from, long step);

  std::vector<char*> names_;
  bool refreshable_;
};

class TESTKIND_API MemoryDatabase : public POClass<MemoryDatabase, iDatabase> {
 public:
  explicit MemoryDatabase(IUnknown* outer);
  static Faultp<InterObjRep>* PO_Object;
  static const POClassRow& PO_Row();
  void PO_DeclareFields(SignatureRep& sig);
  RecordSourceRep* recordSource() override;
  long pdGetRefreshable() { return refreshable ? -1 : 0; }
  void pdSetRefreshable(long on) { refreshable = on != 0; }
  // Poses as another kind of database (2: DelimitedAscii) with that kind's settings.
  void setKind(long kind) { kind_ = (int32_t)kind; }
  ValStringRep* pdGetConnect() override;
  void pdSetConnect(const char* text) override;
  long pdGetFirstLine() { return firstLine ? -1 : 0; }
  void pdSetFirstLine(long on) { firstLine = on != 0; }
  ValStringRep* pdGetFieldDelimiter();
  void pdSetFieldDelimiter(const char* text);
  ValStringRep* pdGetFieldDelimiterExpr();
  void pdSetFieldDelimiterExpr(const char* text);
  ValStringRep* pdGetRowDelimiter();
  void pdSetRowDelimiter(const char* text);
  ValStringRep* pdGetRowDelimiterExpr();
  void pdSetRowDelimiterExpr(const char* text);

  bool refreshable = true;
  bool firstLine = false;
  std::string connect, fieldDelimiter, fieldDelimiterExpr, rowDelimiter, rowDelimiterExpr;
};

class TESTKIND_API HookedDynaset : public POClass<HookedDynaset, iDynaset> {
 public:
  explicit HookedDynaset(IUnknown* outer);
  static Faultp<InterObjRep>* PO_Object;
  static const POClassRow& PO_Row();
  int evalValidateEvent(int action) override;
  void recordMoved() override;
  void recordSourceReset() override;

  int answer = 1;
};

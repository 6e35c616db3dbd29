// The Dynaset over the test kind's memory source: unbound answers, navigation and its
// hooks against the source's call log, finds and editing, the sub-dynasets, binding
// and unbinding, and Basic programs on it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dynkit.h"

namespace {

using namespace dynkit;
typedef std::vector<std::string> Log;

// A Dynaset bound to a new memory database, with the log of the binding taken.
iDynaset* Bound(const char* name, InterObjRep** db = nullptr) {
  std::string dbName = std::string(name) + "Db";
  InterObjRep* database = NewMemoryDatabase(dbName.c_str());
  iDynaset* d = NewDynaset(name);
  d->pdSetDatabase(database);
  TakeLog();
  if (db) *db = database;
  return d;
}

HookedDynaset* BoundHooked(const char* name) {
  std::string dbName = std::string(name) + "Db";
  HookedDynaset* d = NewHooked(name);
  d->pdSetDatabase(NewMemoryDatabase(dbName.c_str()));
  EXPECT_EQ((Log{"Refresh", "reset"}), TakeLog());
  return d;
}

// Every getter of a Dynaset that is not bound to a record source.
void ExpectInert(iDynaset* d, const std::string& what) {
  struct LongCase {
    const char* name;
    std::function<long()> get;
    long want;
  };
  const LongCase longs[] = {
      {"CurrentRecordNumber", [&] { return d->pdGetCurrentRecordNumber(); }, 0},
      {"EOF", [&] { return d->pdGetEOF(); }, -1},
      {"BOF", [&] { return d->pdGetBOF(); }, -1},
      {"NoMatch", [&] { return d->pdGetNoMatch(); }, 0},
      {"RowsRead", [&] { return d->pdGetRowsRead(); }, 0},
      {"FieldCount", [&] { return d->pdGetFieldCount(); }, 0},
      {"FieldMaxLength", [&] { return d->pdGetFieldMaxLength(); }, 0},
      {"FieldIndex", [&] { return d->pdGetFieldIndex(); }, 0},
      {"FieldType", [&] { return d->pdGetFieldType(); }, 0},
      {"EditMode", [&] { return d->pdGetEditMode(); }, 0},
      {"DatabaseType", [&] { return d->pdGetDatabaseType(); }, 0},
      {"ReadComplete", [&] { return d->pdGetReadComplete(); }, 0},
      {"LockEdits", [&] { return d->pdGetLockEdits(); }, 0},
      {"ReadOnly", [&] { return d->pdGetReadOnly(); }, 0},
      {"ValueData", [&] { return d->imValueData(nullptr); }, 0},
  };
  for (const LongCase& c : longs) EXPECT_EQ(c.want, c.get()) << what << ": " << c.name;
  struct TextCase {
    const char* name;
    std::function<ValStringRep*()> get;
  };
  const TextCase texts[] = {
      {"Connect", [&] { return d->pdGetConnect(); }},
      {"RecordSource", [&] { return d->pdGetRecordSource(); }},
      {"FieldList", [&] { return d->pdGetFieldList(); }},
      {"FieldName", [&] { return d->pdGetFieldName(); }},
      {"FieldFormat", [&] { return d->pdGetFieldFormat(); }},
      {"Value", [&] { return d->pdGetValue(); }},
  };
  for (const TextCase& c : texts) EXPECT_EQ("", Text(c.get())) << what << ": " << c.name;
  EXPECT_EQ(nullptr, d->pdGetCurrentRecord()) << what;
  EXPECT_EQ(nullptr, d->imMoveNext()) << what;
  EXPECT_EQ(nullptr, d->imMovePrev()) << what;
  EXPECT_EQ(nullptr, d->imMoveFirst()) << what;
  EXPECT_EQ(nullptr, d->imMoveLast()) << what;
  EXPECT_EQ(nullptr, d->imField("NAME")) << what;
  EXPECT_FALSE(d->imCurrentField("NAME").is()) << what;
  EXPECT_EQ(nullptr, d->recSource()) << what;
}

TEST(Dynaset, UnboundAndPlainDatabaseAreInert) {
  iDynaset* d = NewDynaset("Unbound");
  ExpectInert(d, "unbound");
  // Setters and operations do nothing and throw nothing.
  d->pdSetCurrentRecordNumber(3);
  d->pdSetFieldIndex(1);
  d->pdSetFieldFormat("x");
  d->pdSetRecordSource("SELECT");
  d->pdSetValue("v");
  d->pdSetReadOnly(-1);
  d->imFindFirst("NAME = 'Ann'");
  d->imAddNew();
  d->imAddAt(0);
  d->imDelete();
  d->imDeleteAll();
  d->imAddColumn();
  d->imUpdate();
  d->imUpdateRecord();
  d->imRefresh();
  d->imEdit();
  d->imLockRecord();
  d->imClearText();
  d->imWriteFile("unbound.txt");
  d->imModifyData(nullptr);
  d->imModifyTable(nullptr);
  ExpectInert(d, "after the setters");
  EXPECT_EQ(0u, TakeLog().size());

  // A plain "Database" has no record source: the reference is kept, nothing answers.
  iDynaset* p = NewDynaset("OnPlain");
  InterObjRep* plain = NewObject("Database", "PlainDb");
  p->pdSetDatabase(plain);
  EXPECT_EQ(plain, p->pdGetDatabase());
  ExpectInert(p, "plain Database");
  p->pdSetDatabaseType(0);  // the plain Database is of kind 0: nothing changes
  EXPECT_EQ(plain, p->pdGetDatabase());
}

// Each move asks slot 32 with its action, moves the source, tells slot 33 and answers
// the CurrentRecord Dynaset.
TEST(Dynaset, MovesAskTheHookThenMoveThenTell) {
  HookedDynaset* d = BoundHooked("Moves");
  EXPECT_EQ(0, d->pdGetCurrentRecordNumber());
  struct MoveCase {
    const char* name;
    InterObjRep* (iDynaset::*move)();
    int action;
    long row;
    std::string value;
  };
  const MoveCase cases[] = {
      {"MoveNext", &iDynaset::imMoveNext, 3, 1, "Bob,Rome"},
      {"MoveLast", &iDynaset::imMoveLast, 4, 2, "Cy,Lima"},
      {"MovePrev", &iDynaset::imMovePrev, 2, 1, "Bob,Rome"},
      {"MoveFirst", &iDynaset::imMoveFirst, 1, 0, "Ann,Oslo"},
  };
  for (const MoveCase& c : cases) {
    InterObjRep* got = (d->*c.move)();
    EXPECT_EQ((Log{"validate " + std::to_string(c.action), c.name, "moved"}), TakeLog()) << c.name;
    ASSERT_NE(nullptr, got) << c.name;
    EXPECT_EQ(d->pdGetCurrentRecord(), got) << c.name;
    EXPECT_EQ(c.row, d->pdGetCurrentRecordNumber()) << c.name;
    EXPECT_EQ(c.value, ValueOf(got)) << c.name;
  }
  // A 0 answer cancels: nothing moves, Nothing is answered.
  d->answer = 0;
  EXPECT_EQ(nullptr, d->imMoveNext());
  EXPECT_EQ((Log{"validate 3"}), TakeLog());
  EXPECT_EQ(0, d->pdGetCurrentRecordNumber());
  d->answer = 1;
  // Past the end: EOF.
  d->imMoveLast();
  d->imMoveNext();
  TakeLog();
  EXPECT_EQ(-1, d->pdGetEOF());
  EXPECT_EQ(0, d->pdGetBOF());
}

TEST(Dynaset, CurrentRecordNumberUpdateAndUpdateAll) {
  HookedDynaset* d = BoundHooked("Numbers");
  d->pdSetValue("Anna");
  EXPECT_EQ(kEditModify, d->pdGetEditMode());
  TakeLog();
  // A move like the others: validated with its own action, and refused by a 0.
  d->pdSetCurrentRecordNumber(-3);
  EXPECT_EQ((Log{"validate 9", "MoveRandom 0", "moved"}), TakeLog());
  EXPECT_EQ(0, d->pdGetCurrentRecordNumber());
  EXPECT_EQ(kEditNone, d->pdGetEditMode());
  d->pdSetCurrentRecordNumber(2);
  EXPECT_EQ((Log{"validate 9", "MoveRandom 2", "moved"}), TakeLog());
  EXPECT_EQ("Cy,Lima", ValueOf(d->pdGetCurrentRecord()));
  d->answer = 0;
  d->pdSetCurrentRecordNumber(1);
  EXPECT_EQ((Log{"validate 9"}), TakeLog());
  EXPECT_EQ(2, d->pdGetCurrentRecordNumber());
  d->answer = 1;

  d->pdSetValue("x");
  TakeLog();
  d->imUpdateRecord();  // no hook
  EXPECT_EQ((Log{"UpdateRecord"}), TakeLog());
  EXPECT_EQ(kEditNone, d->pdGetEditMode());
  d->pdSetValue("y");
  TakeLog();
  d->imUpdate();
  EXPECT_EQ((Log{"validate 6", "Update"}), TakeLog());
  EXPECT_EQ(kEditNone, d->pdGetEditMode());
  d->answer = 0;
  d->imUpdate();
  EXPECT_EQ((Log{"validate 6"}), TakeLog());
  d->answer = 1;

  d->imEdit();
  EXPECT_EQ((Log{"Edit"}), TakeLog());
  EXPECT_EQ(kEditModify, d->pdGetEditMode());
  d->imRefresh();  // no hook, leaves edit mode
  EXPECT_EQ((Log{"Refresh"}), TakeLog());
  EXPECT_EQ(kEditNone, d->pdGetEditMode());
}

// The base hook commits the pending edit before a move.
TEST(Dynaset, TheBaseHookCommitsTheRow) {
  iDynaset* d = Bound("BaseHook");
  d->pdSetValue("Anne");
  TakeLog();
  ASSERT_NE(nullptr, d->imMoveNext());
  EXPECT_EQ((Log{"UpdateRecord", "MoveNext"}), TakeLog());
  EXPECT_EQ(kEditNone, d->pdGetEditMode());
  // A move by CurrentRecordNumber, to another row or to the row it stands on, as well.
  for (long row : {2, 2}) {
    d->pdSetValue("Cyd");
    TakeLog();
    d->pdSetCurrentRecordNumber(row);
    EXPECT_EQ((Log{"UpdateRecord", "MoveRandom " + std::to_string(row)}), TakeLog());
    EXPECT_EQ(kEditNone, d->pdGetEditMode());
  }
}

TEST(Dynaset, AddNewAddAtAndDelete) {
  HookedDynaset* d = BoundHooked("Adds");
  d->imAddNew();
  EXPECT_EQ((Log{"validate 5", "MoveLast", "AddNew", "validate 4", "MoveLast", "moved"}), TakeLog());
  EXPECT_EQ(kEditAddNew, d->pdGetEditMode());
  EXPECT_EQ(3, d->pdGetCurrentRecordNumber());
  EXPECT_EQ(4, d->pdGetRowsRead());

  d->imAddAt(1);
  EXPECT_EQ((Log{"validate 5", "AddAt 1", "MoveRandom 1", "moved"}), TakeLog());
  EXPECT_EQ(1, d->pdGetCurrentRecordNumber());
  EXPECT_EQ(kEditNone, d->pdGetEditMode());

  d->answer = 0;
  d->imAddNew();
  d->imDelete();
  EXPECT_EQ((Log{"validate 5", "validate 7"}), TakeLog());
  EXPECT_EQ(5, d->pdGetRowsRead());
  d->answer = 1;

  // Deleting every row leaves the source before the first: BOF. Each Delete tells the
  // embedding class that the current row changed.
  for (int i = 0; i < 4; ++i) d->imDelete();
  EXPECT_EQ((Log{"validate 7", "Delete", "moved", "validate 7", "Delete", "moved", "validate 7", "Delete", "moved",
                 "validate 7", "Delete", "moved"}),
            TakeLog());
  EXPECT_EQ(0, d->pdGetBOF());
  d->imDelete();
  EXPECT_EQ((Log{"validate 7", "Delete", "MoveRandom -1", "moved"}), TakeLog());
  EXPECT_EQ(0, d->pdGetRowsRead());
  EXPECT_EQ(-1, d->pdGetBOF());
  EXPECT_EQ(-1, d->pdGetCurrentRecordNumber());
}

TEST(Dynaset, FindsSetNoMatchOrMoveThroughTheNumber) {
  HookedDynaset* d = BoundHooked("Finds");
  d->imFindFirst("");
  EXPECT_EQ((Log{"validate 8"}), TakeLog());
  EXPECT_EQ(-1, d->pdGetNoMatch());
  EXPECT_EQ(0, d->pdGetCurrentRecordNumber());
  d->imFindFirst(nullptr);
  EXPECT_EQ((Log{"validate 8"}), TakeLog());

  d->imFindFirst("NAME = 'Cy'");
  EXPECT_EQ((Log{"validate 8", "FindFirst NAME = 'Cy'", "MoveRandom 2", "moved"}), TakeLog());
  EXPECT_EQ(0, d->pdGetNoMatch());
  EXPECT_EQ(2, d->pdGetCurrentRecordNumber());
  d->imFindPrev("CITY = 'Oslo'");
  EXPECT_EQ(0, d->pdGetCurrentRecordNumber());
  d->imFindLast("NAME = 'Zed'");
  EXPECT_EQ(-1, d->pdGetNoMatch());
  EXPECT_EQ(0, d->pdGetCurrentRecordNumber());
  TakeLog();
  d->answer = 0;
  d->imFindNext("NAME = 'Bob'");
  EXPECT_EQ((Log{"validate 8"}), TakeLog());
  EXPECT_EQ(-1, d->pdGetNoMatch());
}

TEST(Dynaset, EditModeReadsTheSourceBits) {
  iDynaset* d = Bound("Modes");
  RecordSourceRep* s = d->recSource();
  ASSERT_NE(nullptr, s);
  s->setEditMode(RecordSourceRep::Modify);
  EXPECT_EQ(1, d->pdGetEditMode());
  s->setEditMode(RecordSourceRep::AddNew);
  EXPECT_EQ(2, d->pdGetEditMode());
  s->clearEditMode();
  EXPECT_EQ(0, d->pdGetEditMode());
}

// ---- sub-dynasets ----

TEST(Dynaset, NegativePositionsAndCountsMakeNothing) {
  iDynaset* d = Bound("Negative");
  RecordSourceRep* s = d->recSource();
  ASSERT_NE(nullptr, d->imRow(0));
  unsigned used = s->views().usedCount();
  const char* kPosition = "Illegal position, must not be negative.";
  const char* kNumber = "Illegal number, must not be negative.";
  EXPECT_EQ(kPosition, StoreErrorOf([&] { d->imRow(-1); }));
  EXPECT_EQ(kPosition, StoreErrorOf([&] { d->imColumn(-2); }));
  EXPECT_EQ(kPosition, StoreErrorOf([&] { d->imRowRange(-1, 1); }));
  EXPECT_EQ(kNumber, StoreErrorOf([&] { d->imRowRange(0, -1); }));
  EXPECT_EQ(kNumber, StoreErrorOf([&] { d->imColumnRange(0, -1); }));
  EXPECT_EQ(used, s->views().usedCount());
  // 0 counts are views too: of nothing.
  InterObjRep* none = d->imRowRange(0, 0);
  ASSERT_NE(nullptr, none);
  EXPECT_EQ("", ValueOf(none));
}

TEST(Dynaset, ViewsOfRowsAndColumnsShareTheSource) {
  iDynaset* d = Bound("Views");
  struct ViewCase {
    const char* name;
    std::function<InterObjRep*()> make;
    int32_t kind;
    std::string value;
  };
  const ViewCase cases[] = {
      {"Row(1)", [&] { return d->imRow(1); }, tdParagraphs, "Bob,Rome"},
      {"Rows(1, 2)", [&] { return d->imRowRange(1, 2); }, tdRows, "Bob,Rome;Cy,Lima"},
      {"Column(1)", [&] { return d->imColumn(1); }, tdColumn, "Oslo;Rome;Lima"},
      {"Columns(0, 1)", [&] { return d->imColumnRange(0, 1); }, tdColumns, "Ann;Bob;Cy"},
      {"Fields(\"name\")", [&] { return d->imField("name"); }, tdColumn, "Ann;Bob;Cy"},
  };
  for (const ViewCase& c : cases) {
    InterObj view(c.make());
    iDynaset* v = iDynaset::Native(view.get());
    ASSERT_NE(nullptr, v) << c.name;
    EXPECT_EQ(d->recSource(), v->recSource()) << c.name;
    EXPECT_EQ(d->pdGetDatabase(), v->pdGetDatabase()) << c.name;
    EXPECT_EQ(d->storeObj(), v->parentDynaset()) << c.name;
    ASSERT_NE(nullptr, v->dataIndex().item()) << c.name;
    EXPECT_EQ(c.kind, v->dataIndex().item()->kind) << c.name;
    EXPECT_EQ(d->dataIndex().index(), v->dataIndex().item()->link) << c.name;
    EXPECT_EQ(c.value, ValueOf(view.get())) << c.name;
  }
  EXPECT_EQ(nullptr, d->imField("none"));

  // A view of a view narrows it, and its parent is the top Dynaset.
  InterObj row(d->imRow(2));
  InterObj cell(iDynaset::Native(row.get())->imColumn(1));
  iDynaset* c = iDynaset::Native(cell.get());
  EXPECT_EQ(d->storeObj(), c->parentDynaset());
  EXPECT_EQ("Lima", ValueOf(cell.get()));
  // An edit through it shows in the parent's Value at that row and field.
  c->pdSetValue("Paris");
  EXPECT_EQ(kEditModify, d->pdGetEditMode());
  d->pdSetCurrentRecordNumber(2);
  d->pdSetFieldIndex(1);
  EXPECT_EQ("Paris", Text(d->pdGetValue()));
  EXPECT_TRUE(*d == "Paris");
  EXPECT_FALSE(*d == "paris");
  EXPECT_TRUE(*d != "Lima");

  // The current field of the current row.
  InterObj field = d->imCurrentField("CITY");
  EXPECT_EQ("Paris", ValueOf(field.get()));
  EXPECT_FALSE(d->imCurrentField("none").is());
}

TEST(Dynaset, Comparisons) {
  InterObjRep* db = nullptr;
  iDynaset* d = Bound("Compare", &db);
  EXPECT_TRUE(*d == *d);
  InterObj a(d->imRow(1)), b(d->imRow(1));
  iDynaset* ra = iDynaset::Native(a.get());
  iDynaset* rb = iDynaset::Native(b.get());
  EXPECT_TRUE(*ra == *ra);
  EXPECT_FALSE(*ra == *rb);  // another selection of the same row
  EXPECT_FALSE(*ra == *d);
  iDynaset* other = NewDynaset("CompareOther");
  other->pdSetDatabase(db);  // the same database, a source of its own
  EXPECT_FALSE(*other == *d);
  iDynaset* u1 = NewDynaset("CompareU1");
  iDynaset* u2 = NewDynaset("CompareU2");
  EXPECT_TRUE(*u1 == *u2);  // both unbound
  EXPECT_TRUE(*u1 == "");
  EXPECT_TRUE(*u1 == nullptr);
  TakeLog();
}

// A view follows its parent to the parent's new source, keeping its shape.
TEST(Dynaset, AViewFollowsItsParentsNewSource) {
  iDynaset* d = Bound("Follow");
  InterObj row(d->imRow(1));
  iDynaset* r = iDynaset::Native(row.get());
  RecordSourceRep* before = d->recSource();
  EXPECT_EQ(before, r->recSource());
  MemorySource* ms = dynamic_cast<MemorySource*>(before);
  ASSERT_NE(nullptr, ms);
  ms->table.rows[1][0] = "Old";
  EXPECT_EQ("Old,Rome", ValueOf(row.get()));
  d->pdSetDatabase(NewMemoryDatabase("FollowDb2"));
  RecordSourceRep* after = d->recSource();
  ASSERT_NE(before, after);
  EXPECT_EQ(after, r->recSource());
  EXPECT_EQ(&after->views(), r->dataIndex().array());
  EXPECT_EQ(tdParagraphs, r->dataIndex().item()->kind);
  EXPECT_EQ("Bob,Rome", ValueOf(row.get()));
  TakeLog();
}

// A Basic array of 40,000 Row(0) views is refused with a store error, not an assertion.
TEST(Dynaset, ManyHeldViewsAreAStoreError) {
  iDynaset* d = Bound("Many");
  std::vector<InterObj> held;
  held.reserve(40000);
  std::string error;
  for (int i = 0; i < 40000 && error.empty(); ++i) {
    error = StoreErrorOf([&] { held.push_back(InterObj(d->imRow(0))); });
  }
  EXPECT_NE("", error);
  EXPECT_NE(std::string::npos, error.find("Too many")) << error;
  EXPECT_GT(held.size(), 30000u);
  EXPECT_LT(held.size(), 40000u);
  held.clear();
  // Still usable afterwards.
  EXPECT_EQ("Bob,Rome", ValueOf(d->imRow(1)));
  TakeLog();
}

// A copy of a top-level Dynaset has a source of its own; a copy of a view is the view.
TEST(Dynaset, CopiesOfTopLevelAndOfViews) {
  InterObjRep* db = nullptr;
  iDynaset* d = Bound("Original", &db);
  iDynaset* top = NewDynaset("TopCopy");
  top->clone(*d);
  EXPECT_EQ(db, top->pdGetDatabase());
  ASSERT_NE(nullptr, top->recSource());
  EXPECT_NE(d->recSource(), top->recSource());
  InterObj row(d->imRow(1));
  iDynaset* view = NewDynaset("ViewCopy");
  view->clone(*iDynaset::Native(row.get()));
  EXPECT_EQ(d->storeObj(), view->parentDynaset());
  EXPECT_EQ(d->recSource(), view->recSource());
  EXPECT_EQ("Bob,Rome", Text(view->pdGetValue()));
  EXPECT_FALSE(*view == *iDynaset::Native(row.get()));  // a selection of its own
  // Dropping the copies leaves the original's current row in place.
  top->pdSetDatabase(nullptr);
  view->pdSetDatabase(nullptr);
  EXPECT_NE(nullptr, d->pdGetCurrentRecord());
  TakeLog();
}

// ---- binding ----

TEST(Dynaset, BindingUnbindingAndTheSourcesLife) {
  HookedDynaset* d = NewHooked("Binding");
  InterObjRep* db = NewMemoryDatabase("BindingDb");
  d->pdSetDatabase(db);
  EXPECT_EQ((Log{"Refresh", "reset"}), TakeLog());
  ASSERT_NE(nullptr, d->recSource());
  EXPECT_EQ(db, d->recSource()->owner());
  EXPECT_EQ(d->recSource()->rootView().index(), d->dataIndex().index());
  EXPECT_NE(nullptr, d->pdGetCurrentRecord());  // made at binding
  EXPECT_EQ("NAME, CITY", Text(d->pdGetFieldList()));
  EXPECT_EQ(2, d->pdGetFieldCount());

  // The same database again: nothing at all.
  d->storeObj()->setFlag(InterObjRep::kFlagDirty, false);
  d->pdSetDatabase(db);
  EXPECT_EQ(0u, TakeLog().size());
  EXPECT_FALSE(d->storeObj()->flags() & InterObjRep::kFlagDirty);

  // A RecordSource change leaves the row as a move does (slot 32 with 10), reads the
  // rows again, then tells slot 34.
  d->pdSetRecordSource("ALL");
  EXPECT_EQ((Log{"validate 10", "SetRecordSource ALL", "Refresh", "reset"}), TakeLog());
  EXPECT_EQ("ALL", Text(d->pdGetRecordSource()));
  EXPECT_TRUE(d->storeObj()->flags() & InterObjRep::kFlagDirty);

  // Something that is no Database unbinds, and the source goes.
  int gone = SourcesDestroyed();
  d->pdSetDatabase(NewDynaset("NotADatabase")->storeObj());
  EXPECT_EQ(nullptr, d->pdGetDatabase());
  EXPECT_EQ(gone + 1, SourcesDestroyed());
  ExpectInert(d, "after a non-Database");
  TakeLog();

  // A DatabaseType outside the kinds releases the source as well, once the row it stands
  // on was left as by a move (slot 32 with 10).
  d->pdSetDatabase(db);
  TakeLog();
  gone = SourcesDestroyed();
  d->pdSetDatabaseType(7);
  EXPECT_EQ((Log{"validate 10", "~Source"}), TakeLog());
  EXPECT_EQ(gone + 1, SourcesDestroyed());
  EXPECT_EQ(nullptr, d->pdGetDatabase());
  EXPECT_EQ(nullptr, d->recSource());

  // Views held by Basic keep the source until they go.
  d->pdSetDatabase(db);
  InterObj row(d->imRow(2));
  TakeLog();
  gone = SourcesDestroyed();
  d->pdSetDatabase(nullptr);
  EXPECT_EQ(gone, SourcesDestroyed());
  EXPECT_EQ(nullptr, iDynaset::Native(row.get())->recSource());  // follows its parent
  EXPECT_EQ(gone + 1, SourcesDestroyed());
  row = InterObj();
  TakeLog();
}

TEST(Dynaset, EveryKindIsBuilt) {
  iDynaset* d = NewDynaset("Kinds");
  // Connect on an unbound Dynaset makes an "ODBC" database; a data source that does not
  // exist is the driver manager's error, and the database stays, not connected.
  std::string error = StoreErrorOf([&] { d->pdSetConnect("DSN=OrvanelNoSuchSource"); });
  EXPECT_NE(std::string::npos, error.find("Data source name not found")) << error;
  EXPECT_EQ(kDatabaseOdbc, d->pdGetDatabaseType());
  EXPECT_EQ("", Text(d->pdGetConnect()));
  for (long kind : {kDatabaseDelimited, kDatabaseFixed, kDatabaseOdbc}) {
    EXPECT_EQ("", StoreErrorOf([&] { d->pdSetDatabaseType(kind); }));
    EXPECT_EQ(kind, d->pdGetDatabaseType());
  }
}

// Wrong objects for ValueData, ModifyData and ModifyTable are ignored, never cast.
TEST(Dynaset, WrongObjectKindsAreIgnored) {
  iDynaset* d = Bound("WrongKinds");
  InterObj notBuffer(NewDynaset("NotABuffer")->storeObj());
  EXPECT_EQ(0, d->imValueData(&notBuffer));
  d->imModifyData(&notBuffer);
  d->imModifyTable(NewMemoryDatabase("NotADynaset"));
  EXPECT_EQ(0u, TakeLog().size());
  EXPECT_EQ(kEditNone, d->pdGetEditMode());
  InterObj row(d->imRow(1));
  d->imModifyTable(row.get());
  EXPECT_EQ((Log{"SetValueTable Bob,Rome"}), TakeLog());
  EXPECT_EQ(kEditModify, d->pdGetEditMode());
}

// ---- Basic ----

TEST(Dynaset, BasicWalksTheRows) {
  App();
  BasicOutcome pub = BasicRunner::RunStatements(
      "ModuleManager.PublishObjectDLL(\"ovdb\")\nModuleManager.PublishObjectDLL(\"ovdb_testkind\")");
  ASSERT_TRUE(pub.ok) << pub.error;
  NewMemoryDatabase("WalkDb");
  NewDynaset("Walk");
  CapturedPrint printed;
  BasicOutcome out = BasicRunner::RunStatements(
      "Set Walk.Database = WalkDb\n"
      "Do Until Walk.EOF\n"
      "  Print Walk.Value()\n"
      "  Walk.MoveNext\n"
      "Loop\n"
      "Print Walk.Row(1).Value()\n"
      "Print Walk.Fields(\"city\").Row(2).Value()\n");
  ASSERT_TRUE(out.ok) << out.error;
  EXPECT_EQ("Ann\r\nBob\r\nCy\r\nBob,Rome\r\nLima\r\n", printed.text());
  iDynaset* walk = iDynaset::Native(ObjectStore::find("Walk"));
  ASSERT_NE(nullptr, walk);
  EXPECT_EQ(-1, walk->pdGetEOF());
  EXPECT_EQ(3, walk->pdGetRowsRead());

  NewMemoryDatabase("StiffDb");
  NewDynaset("Stiff");
  out = BasicRunner::RunStatements("StiffDb.Refreshable = False\nSet Stiff.Database = StiffDb\n");
  EXPECT_FALSE(out.ok);
  EXPECT_NE(std::string::npos, out.error.find("Method 'Refresh' is unavailable")) << out.error;
  out = BasicRunner::RunStatements("Dim r As Dynaset\nSet r = Walk.Row(-1)\n");
  EXPECT_NE(std::string::npos, out.error.find("Illegal position, must not be negative.")) << out.error;
  TakeLog();
}

}  // namespace

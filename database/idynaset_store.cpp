// iDynaset: its members on the prototype, its enumerations, the stream block, the text
// unload and clone.
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "database/idbase.h"
#include "database/idynaset.h"
#include "database/iodbcdbase.h"
#include "store/storeapp.h"
#include "store/storeexcept.h"
#include "store/podefine.h"
#include "store/types.h"
#include "store/value.h"
#include "store/valstring.h"

namespace {

// How a database setting is kept in the stream and in the text unload.
enum SettingForm { kSettingText, kSettingNumber, kSettingBoolean, kSettingReserved };

struct Setting {
  const char* property;  // the database's property (Connect, RecordSource: the Dynaset's)
  SettingForm form;
};

// The inline settings of each kind, in stream order.
const std::vector<Setting>& KindSettings(uint32_t kind) {
  static const std::vector<Setting> kNone;
  static const std::vector<Setting> kOdbc = {
      {"Connect", kSettingText},          {"RecordSource", kSettingText},   {"AutoUpdate", kSettingBoolean},
      {"IsolationLevel", kSettingNumber}, {"QueryTimeout", kSettingNumber}, {"", kSettingReserved},
      {"LogFile", kSettingText}};
  static const std::vector<Setting> kDelimited = {{"FirstLineAsFieldNames", kSettingBoolean},
                                                  {"FieldDelimiter", kSettingText},
                                                  {"FieldDelimiterExpr", kSettingText},
                                                  {"RowDelimiter", kSettingText},
                                                  {"RowDelimiterExpr", kSettingText},
                                                  {"Connect", kSettingText},
                                                  {"RecordSource", kSettingText}};
  static const std::vector<Setting> kFixed = {{"FirstLineAsFieldNames", kSettingBoolean},
                                              {"FieldWidthList", kSettingText},
                                              {"Connect", kSettingText},
                                              {"RecordSource", kSettingText}};
  switch (kind) {
    case kDatabaseOdbc:
      return kOdbc;
    case kDatabaseDelimited:
      return kDelimited;
    case kDatabaseFixed:
      return kFixed;
    default:
      return kNone;
  }
}

bool IsSourceSetting(const Setting& s) {
  return std::string(s.property) == "Connect" || std::string(s.property) == "RecordSource";
}

// A property of the database object read through the store.
Value* GetProperty(InterObjRep* db, const char* name) {
  return db ? db->eval(name, InterObjRep::kEvalGet, nullptr) : nullptr;
}

long PropertyNumber(InterObjRep* db, const char* name) {
  Value* v = GetProperty(db, name);
  if (!v) return 0;
  long n = v->asLong();
  v->unref();
  return n;
}

std::string PropertyText(InterObjRep* db, const char* name) {
  Value* v = GetProperty(db, name);
  if (!v) return "";
  std::string text = v->asString().str();
  v->unref();
  return text;
}

void SetProperty(InterObjRep* db, const char* name, Value* value) {
  ValueList args;
  args.ppush(value);
  if (Value* r = db->eval(name, InterObjRep::kEvalSet, &args)) r->unref();
}

// The rule the store's reference writer follows: a reference it can find again (an
// object of the module being saved, or a named one).
bool SavedByReference(const InterObjRep* p) {
  if (!p || p->isDestroyed()) return false;
  unsigned char saving = ObjectStore::SavingModule();
  if (saving != ObjectStore::kAllModules && p->isStaticObj() && p->module() == saving) return true;
  return !p->fullName().empty();
}

// The fields' formats as lines of a text unload (".FieldIndex = i" and ".FieldFormat = ..."
// for each field that has one, then the current field again); nothing when none has.
std::string FormatLines(RecordSourceRep* source, const char* indent) {
  if (!source) return std::string();
  long current = source->pdGetFieldIndex(), count = source->pdGetFieldCount();
  std::string lines;
  for (long i = 0; i < count; ++i) {
    source->pdSetFieldIndex(i);
    ValString format(source->pdGetFieldFormat());
    if (format.str().empty()) continue;
    lines += std::string(indent) + ".FieldIndex = " + std::to_string(i) + "\n";
    lines += std::string(indent) + ".FieldFormat = " + MakePrintableString(format.c_str()) + "\n";
  }
  source->pdSetFieldIndex(current);
  if (!lines.empty()) lines += std::string(indent) + ".FieldIndex = " + std::to_string(current) + "\n";
  return lines;
}

}  // namespace

void iDynaset::PO_EnsureFieldTypeEnum(const IInterObj& cls) {
  PO_EnsureEnum(cls, "FieldType",
                {{"None", 0},
                 {"Fixed length character string", 1},
                 {"Variable length character string", 2},
                 {"Decimal", 3},
                 {"Long", 4},
                 {"Integer", 5},
                 {"Single", 6},
                 {"Double", 7},
                 {"Date/Time", 8}});
}

void iDynaset::PO_DeclareFields(SignatureRep& sig) {
  PO_EnsureFieldTypeEnum(*this);
  PO_EnsureEnum(*this, "DatabaseType", {{"None", 0}, {"ODBC", 1}, {"DelimitedAscii", 2}, {"FixedAscii", 3}});
  PO_EnsureEnum(*this, "EditMode", {{"None", 0}, {"Modify", 1}, {"AddNew", 2}});

  void (iDynaset::*setDatabase)(InterObjRep*) = &iDynaset::pdSetDatabase;
  PO_Property(sig, "CurrentRecordNumber", kTypeLong, &iDynaset::pdSetCurrentRecordNumber,
              &iDynaset::pdGetCurrentRecordNumber);
  PO_EnumProperty(sig, "EOF", "Boolean", nullptr, &iDynaset::pdGetEOF);
  PO_EnumProperty(sig, "BOF", "Boolean", nullptr, &iDynaset::pdGetBOF);
  PO_EnumProperty(sig, "NoMatch", "Boolean", nullptr, &iDynaset::pdGetNoMatch);
  PO_Property(sig, "RowsRead", kTypeLong, nullptr, &iDynaset::pdGetRowsRead);
  PO_Property(sig, "Database", kTypeObject, setDatabase, &iDynaset::pdGetDatabase, "Database");
  PO_Property(sig, "CurrentRecord", kTypeObject, nullptr, &iDynaset::pdGetCurrentRecord, "Dynaset");
  PO_Property(sig, "Connect", kTypeString, &iDynaset::pdSetConnect, &iDynaset::pdGetConnect);
  PO_Property(sig, "RecordSource", kTypeString, &iDynaset::pdSetRecordSource, &iDynaset::pdGetRecordSource);
  PO_Property(sig, "FieldCount", kTypeLong, nullptr, &iDynaset::pdGetFieldCount);
  PO_Property(sig, "FieldList", kTypeString, nullptr, &iDynaset::pdGetFieldList);
  PO_Property(sig, "FieldName", kTypeString, nullptr, &iDynaset::pdGetFieldName);
  PO_Property(sig, "FieldFormat", kTypeString, &iDynaset::pdSetFieldFormat, &iDynaset::pdGetFieldFormat);
  PO_Property(sig, "FieldMaxLength", kTypeLong, nullptr, &iDynaset::pdGetFieldMaxLength);
  PO_Property(sig, "FieldIndex", kTypeLong, &iDynaset::pdSetFieldIndex, &iDynaset::pdGetFieldIndex);
  PO_EnumProperty(sig, "FieldType", "FieldType", nullptr, &iDynaset::pdGetFieldType);
  PO_EnumProperty(sig, "EditMode", "EditMode", nullptr, &iDynaset::pdGetEditMode);
  PO_EnumProperty(sig, "DatabaseType", "DatabaseType", &iDynaset::pdSetDatabaseType,
                  &iDynaset::pdGetDatabaseType);
  PO_EnumProperty(sig, "ReadComplete", "Boolean", nullptr, &iDynaset::pdGetReadComplete);

  PO_Method(sig, "Function Value() As String", &iDynaset::pdGetValue);
  PO_Method(sig, "Function ValueData(Buffer as DataBuffer) As Long", &iDynaset::imValueData);
  PO_Method(sig, "Sub ModifyData(Buffer as DataBuffer)", &iDynaset::imModifyData);
  PO_Method(sig, "Sub Modify(ByVal s as String)", &iDynaset::pdSetValue);
  PO_Method(sig, "Function MovePrev() as Dynaset", &iDynaset::imMovePrev);
  PO_Method(sig, "Function MoveNext() as Dynaset", &iDynaset::imMoveNext);
  PO_Method(sig, "Function MoveFirst() as Dynaset", &iDynaset::imMoveFirst);
  PO_Method(sig, "Function MoveLast() as Dynaset", &iDynaset::imMoveLast);
  PO_Method(sig, "Function Fields(ByVal field as String) as Dynaset", &iDynaset::imField);
  PO_Method(sig, "Function Column(ByVal position as long) as Dynaset", &iDynaset::imColumn);
  PO_Method(sig, "Function Columns(ByVal position as long, ByVal number as long) as Dynaset",
            &iDynaset::imColumnRange);
  PO_Method(sig, "Function Row(ByVal position as long) as Dynaset", &iDynaset::imRow);
  PO_Method(sig, "Function Rows(ByVal start as long, ByVal number as long) as Dynaset",
            &iDynaset::imRowRange);
  PO_Method(sig, "Sub FindNext(ByVal target as string)", &iDynaset::imFindNext);
  PO_Method(sig, "Sub FindFirst(ByVal target as string)", &iDynaset::imFindFirst);
  PO_Method(sig, "Sub FindPrev(ByVal target as string)", &iDynaset::imFindPrev);
  PO_Method(sig, "Sub FindLast(ByVal target as string)", &iDynaset::imFindLast);
  PO_Method(sig, "Sub AddColumn()", &iDynaset::imAddColumn);
  PO_Method(sig, "Sub AddNew()", &iDynaset::imAddNew);
  PO_Method(sig, "Sub AddAt(ByVal pos as long)", &iDynaset::imAddAt);
  PO_Method(sig, "Sub Refresh()", &iDynaset::imRefresh);
  PO_Method(sig, "Sub Delete()", &iDynaset::imDelete);
  PO_Method(sig, "Sub DeleteAll()", &iDynaset::imDeleteAll);
  PO_Method(sig, "Sub Update()", &iDynaset::imUpdateRecord);
  PO_Method(sig, "Sub UpdateAll()", &iDynaset::imUpdate);
  PO_Method(sig, "Sub SaveFile(ByVal filename as string)", &iDynaset::imWriteFile);
  PO_Method(sig, "Function TextUnload(ByVal indent As String, cmds As String) As Integer",
            &iDynaset::imTextUnload);
}

void iDynaset::clone(const IInterObj& source) {
  IInterObj::clone(source);
  iDynaset* other = dynamic_cast<iDynaset*>(const_cast<IInterObj*>(&source));
  if (!other || other == this) return;
  // A copy of a top-level Dynaset binds to the same database with a source of its own;
  // a copy of a view is the same view of the same parent.
  if (other->parent_.isNull()) {
    pdSetDatabase(other->database_.get());
    return;
  }
  unbind();
  database_ = other->database_.get();
  parent_ = other->parent_.get();
  RecordSourceRep* s = other->recSource();
  source_ = s;
  if (s && other->dataIndex_.item()) dataIndex_ = TextDataIndex::Duplicate(other->dataIndex_);
}

// ---- stream block ----

unsigned char iDynaset::streamModule() const {
  InterObjRep* me = storeObj();
  return me ? me->module() : ObjectStore::OpenModule();
}

void iDynaset::writeInlineDatabase(OCLStream& s, uint32_t kind) {
  InterObjRep* db = database_.get();
  for (const Setting& setting : KindSettings(kind)) {
    if (setting.form == kSettingReserved) {
      s.write((ULONG)0);
    } else if (setting.form == kSettingText) {
      ValString text(std::string(setting.property) == "Connect" ? pdGetConnect()
                     : std::string(setting.property) == "RecordSource"
                         ? pdGetRecordSource()
                         : new ValStringRep(PropertyText(db, setting.property)));
      s.write(text.c_str());
    } else {
      long n = PropertyNumber(db, setting.property);
      if (setting.form == kSettingBoolean) n = n ? -1 : 0;
      s.write((ULONG)n);
    }
  }
}

void iDynaset::PO_Write(OCLStream& s) {
  InterObjRep* db = database_.get();
  bool byReference = SavedByReference(db);
  if (byReference) {
    database_.write(s);
  } else {
    Faultp<InterObjRep>().write(s);  // the null reference
    iDatabase* native = databaseNative();
    uint32_t kind = native ? (uint32_t)native->pdGetDatabaseType() : 0;
    s.write((ULONG)kind);
    writeInlineDatabase(s, kind);
  }
  RecordSourceRep* source = bound();
  if (source && byReference) {
    s.write((USHORT)1);
    source->write(s);
  } else {
    s.write((USHORT)0);
  }
  parent_.write(s);
}

void iDynaset::readInlineDatabase(OCLStream& s, uint32_t kind) {
  pdSetDatabaseType((long)kind);  // makes the kind's database (kinds 1-3)
  InterObjRep* db = database_.get();
  // An ODBC database whose data source cannot be reached now must not fail the module
  // that holds it: its settings are kept, the first failure is reported once the block
  // is read, and a later Refresh connects. Only the stream's own faults fail the load.
  // So must a text file's setting that is refused now (an empty width list, written by
  // earlier versions): it keeps its default, and the rest of the block is applied.
  iOdbcDBase* odbc = kind == kDatabaseOdbc ? iOdbcDBase::Native(db) : nullptr;
  bool text = kind == kDatabaseDelimited || kind == kDatabaseFixed;
  std::exception_ptr failure;
  auto apply = [&](const std::function<void()>& set) {
    if (!odbc && !text) return set();
    try {
      set();
    } catch (const StoreException&) {
      if (!failure) failure = std::current_exception();
    }
  };
  for (const Setting& setting : KindSettings(kind)) {
    if (setting.form == kSettingReserved) {
      ULONG reserved = 0;
      s.read(&reserved);
      continue;
    }
    if (setting.form == kSettingText) {
      char* raw = nullptr;
      s.read(&raw);
      std::string text = raw ? raw : "";
      delete[] raw;
      if (!db) continue;
      if (IsSourceSetting(setting)) {
        if (setting.property[0] == 'C') {
          apply([&] {
            if (odbc)
              odbc->connectKeepingText(text.c_str());
            else if (iDatabase* native = databaseNative())
              native->pdSetConnect(text.c_str());
          });
        } else if (RecordSourceRep* source = bound()) {
          source->pdSetRecordSource(text.c_str());
        }
      } else {
        apply([&] {
          SetProperty(db, setting.property, new DirectValue<ValString, kTypeString>(ValString(text.c_str())));
        });
      }
      continue;
    }
    ULONG n = 0;
    s.read(&n);
    if (db) apply([&] { SetProperty(db, setting.property, new DirectValue<long, kTypeLong>((long)(int32_t)n)); });
  }
  // Connected: the rows are read, as setting RecordSource reads them; after the
  // connection's options, which some drivers refuse to change under an open statement,
  // and after a text file's settings, which say how it is cut into rows. A text file
  // refused now is reported like an unreachable data source: the load goes on.
  if (!odbc && !text) return;
  if (text || (!failure && odbc->pdGetConnected())) {
    try {
      if (RecordSourceRep* source = bound()) source->imRefresh();
    } catch (const StoreException&) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) {
    try {
      std::rethrow_exception(failure);
    } catch (StoreException& e) {
      StoreApplication::HandleException(e);
    }
  }
}

void iDynaset::readBlock(OCLStream& s, unsigned revision) {
  unsigned char module = streamModule();
  InterObjRep* db = nullptr;
  unsigned char kind = tIndirectReference;
  FaultpStreamRead(s, module, db, kind);
  if (db) {
    if (!iDatabase::Native(db)) throw ObjectLoadFailed(PO_Row().name);
    releaseSource();
    parent_.clear();
    database_ = db;
  } else {
    ULONG dbKind = 0;
    s.read(&dbKind);
    unbind();
    readInlineDatabase(s, dbKind);
  }
  USHORT flag = 0;
  s.read(&flag);
  if (flag > 1) throw ObjectLoadFailed(PO_Row().name);
  if (flag == 1) {
    RecordSourceRep* made = db ? iDatabase::Native(db)->recordSource() : nullptr;
    if (!made) throw ObjectLoadFailed(PO_Row().name);
    source_ = made;
    dataIndex_ = made->rootView();
    made->read(s, (unsigned char)revision);
  }
  InterObjRep* parent = nullptr;
  FaultpStreamRead(s, module, parent, kind);
  if (parent && !Native(parent)) throw ObjectLoadFailed(PO_Row().name);
  parent_ = parent;
  if (flag == 1) ensureCurrentRecord();
}

// Everything that goes wrong leaves the Dynaset unbound, never half bound. Once the
// block is read the embedding class hears of the source (slot 34) once; what it refuses
// then (a bound window's field, say) is reported without failing the load. A block of
// the current revision leaves the object as marked as it was: it holds what was saved.
void iDynaset::PO_Read(OCLStream& s, unsigned revision) {
  InterObjRep* me = storeObj();
  const bool wasDirty = me && (me->flags() & InterObjRep::kFlagDirty) != 0;
  try {
    reading_ = true;
    readBlock(s, revision);
    reading_ = false;
  } catch (const OCLStreamException&) {
    reading_ = false;
    unbind();
    throw;  // the frame reports it as ObjectLoadFailed("Dynaset")
  } catch (const StoreException&) {
    reading_ = false;
    unbind();
    throw ObjectLoadFailed(PO_Row().name);
  }
  if (bound()) {
    try {
      recordSourceReset();
    } catch (StoreException& e) {
      StoreApplication::HandleException(e);
    }
  }
  if (me && revision >= 1 && !wasDirty) me->setFlag(InterObjRep::kFlagDirty, false);
}

void iDynaset::PO_Load(IStream* stream) {
  try {
    POClass::PO_Load(stream);
  } catch (const ObjectLoadFailed&) {
    unbind();
    throw;
  }
}

// ---- text unload ----

short iDynaset::imTextUnload(const char* indent, ValString* cmds) {
  static const char* const kType[] = {"DatabaseType", nullptr};
  static const char* const kConnect[] = {"Connect", nullptr};
  static const char* const kRecordSource[] = {"RecordSource", nullptr};
  InterObjRep* me = storeObj();
  if (!cmds || !me) return -1;
  if (!indent) indent = "";
  me->textFieldsUnload(kType, indent, *cmds);
  long type = pdGetDatabaseType();
  if (type == kDatabasePlain) return -1;
  // A text file is read when Connect is set: its settings (the first line's role, the
  // delimiters, the widths) come first, or it would be cut with the defaults. An ODBC
  // database connects first, so that its settings reach the connection, and its
  // statement opens after them: setting the isolation level closes the open statement's
  // cursor, and a statement opened before it would come back with its first row alone.
  // The log file goes last: a folder missing where the text is read fails that line
  // alone.
  bool connectFirst = type == kDatabaseOdbc;
  if (connectFirst) me->textFieldsUnload(kConnect, indent, *cmds);
  InterObjRep* db = database_.get();
  bool sourceWritten = false;
  auto writeSource = [&] {
    if (!connectFirst) me->textFieldsUnload(kConnect, indent, *cmds);
    me->textFieldsUnload(kRecordSource, indent, *cmds);
    // The formats once the statement is opened (which describes its fields), before a
    // line that may fail.
    std::string formats = FormatLines(bound(), indent);
    if (!formats.empty()) *cmds = ValString((cmds->str() + formats).c_str());
    sourceWritten = true;
  };
  for (const Setting& setting : KindSettings((uint32_t)type)) {
    if (setting.form == kSettingReserved || IsSourceSetting(setting)) continue;
    if (connectFirst && std::string(setting.property) == "LogFile") writeSource();
    std::string value;
    if (setting.form == kSettingText)
      value = MakePrintableString(PropertyText(db, setting.property).c_str());
    else if (setting.form == kSettingBoolean)
      value = PropertyNumber(db, setting.property) ? "True" : "False";
    else
      value = std::to_string(PropertyNumber(db, setting.property));
    std::string text = cmds->str() + indent + ".Database." + setting.property + " := " + value + "\n";
    *cmds = ValString(text.c_str(), text.length());
  }
  if (!sourceWritten) writeSource();
  return -1;
}

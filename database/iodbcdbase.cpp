// iOdbcDBase: the published "ODBC": the error routine, Connect and Close, the options it
// keeps on its connection, statements run for Basic, and its record sources.
#include "database/iodbcdbase.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "database/dbdll.h"
#include "database/idynaset.h"
#include "database/odbcsrc.h"
#include "dbapi/jxconnect.h"
#include "dbapi/jxdriver.h"
#include "dbapi/jxerrors.h"
#include "dbapi/jxlibtrace.h"
#include "dbapi/jxstatement.h"
#include "dbapi/jxtransact.h"
#include "store/objectstore.h"
#include "store/podefine.h"
#include "store/types.h"
#include "store/storeexcept.h"
#include "store/valstring.h"
#include "utils/rwcregexp.h"
#include "utils/rwcstring.h"

Faultp<InterObjRep>* iOdbcDBase::PO_Object = nullptr;
const POClassRow& iOdbcDBase::PO_Row() { return DbDll::Row(kOvdbOdbc); }

namespace {

// The value pdSetReadOnly puts in flag_ for True; False puts 0 there.
const uint8_t kReadOnlyMark = 0xFF;
// jxSetAutoUpdate's modes for AutoUpdate True and False.
const int16_t kAutoUpdateOn = 3, kAutoUpdateDeferred = 2;
// jxSetSelectOptions: random fetching, which the record source's moves need.
const uint32_t kSelectRandom = 2;
// LogFile's trace: calls, the program's lines, values and the driver manager's trace.
const int16_t kTraceOptions = JXT_CALLS | JXT_USER | JXT_VALUES | JXT_DRIVER;

// Compares plain chars, so a byte above 127 that is negative as a char is simply no blank;
// std::isspace would need a cast to unsigned char first.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

}  // namespace

iOdbcDBase::iOdbcDBase(IUnknown* outer) : POClass(outer) { kind_ = kDatabaseOdbc; }

// The sources are told first, while the object is still whole. The loop walks a copy of sources_,
// so it holds even when a source takes itself off the list through removeSource.
iOdbcDBase::~iOdbcDBase() {
  // Sources that outlive this object have no database to leave.
  for (OdbcSource* source : std::vector<OdbcSource*>(sources_)) source->registerWith(nullptr);
  made_.clear();
  if (hdbc_) jxDisconnect(hdbc_);
  hdbc_ = 0;
}

void iOdbcDBase::markChanged() { changed(); }

// The enums come first because the properties below refer to them by name. A nullptr in the
// setter's place makes a property read-only for Basic, as with Connected and the counts and lists.
void iOdbcDBase::PO_DeclareFields(SignatureRep& sig) {
  PO_EnsureEnum(*this, "Boolean", {{"False", 0}, {"True", -1}});
  PO_EnsureEnum(*this, "IsolationLevel",
                {{"None", kIsolationNone},
                 {"Read Uncommitted", kIsolationReadUncommitted},
                 {"Read Committed", kIsolationReadCommitted},
                 {"Repeatable Read", kIsolationRepeatableRead},
                 {"Serializable", kIsolationSerializable},
                 {"Versioning", kIsolationVersioning}});
  iDynaset::PO_EnsureFieldTypeEnum(*this);
  PO_Property(sig, "QueryTimeout", kTypeLong, &iOdbcDBase::pdSetQueryTimeout, &iOdbcDBase::pdGetQueryTimeout);
  PO_Property(sig, "Connect", kTypeString, &iOdbcDBase::pdSetConnect, &iOdbcDBase::pdGetConnect);
  PO_EnumProperty(sig, "Connected", "Boolean", nullptr, &iOdbcDBase::pdGetConnected);
  PO_EnumProperty(sig, "ReadOnly", "Boolean", &iOdbcDBase::pdSetReadOnly, &iOdbcDBase::pdGetReadOnly);
  PO_Property(sig, "DataSourceCount", kTypeLong, nullptr, &iOdbcDBase::pdGetDataSourceCount);
  PO_Property(sig, "DataSourceIndex", kTypeLong, &iOdbcDBase::pdSetDataSourceIndex,
              &iOdbcDBase::pdGetDataSourceIndex);
  PO_Property(sig, "DataSourceList", kTypeString, nullptr, &iOdbcDBase::pdGetDataSourceList);
  PO_Property(sig, "DataSourceName", kTypeString, nullptr, &iOdbcDBase::pdGetDataSourceName);
  PO_Property(sig, "DataSourceExtension", kTypeString, nullptr, &iOdbcDBase::pdGetDataSourceExtension);
  PO_Property(sig, "DriverCount", kTypeLong, nullptr, &iOdbcDBase::pdGetDriverCount);
  PO_Property(sig, "DriverIndex", kTypeLong, &iOdbcDBase::pdSetDriverIndex, &iOdbcDBase::pdGetDriverIndex);
  PO_Property(sig, "DriverName", kTypeString, nullptr, &iOdbcDBase::pdGetDriverName);
  PO_Property(sig, "FieldCount", kTypeLong, nullptr, &iOdbcDBase::pdGetFieldCount);
  PO_Property(sig, "FieldList", kTypeString, nullptr, &iOdbcDBase::pdGetFieldList);
  PO_Property(sig, "FieldName", kTypeString, nullptr, &iOdbcDBase::pdGetFieldName);
  PO_Property(sig, "FieldDelimiter", kTypeString, &iOdbcDBase::pdSetFieldDelimiter,
              &iOdbcDBase::pdGetFieldDelimiter);
  PO_Property(sig, "FieldMaxLength", kTypeLong, nullptr, &iOdbcDBase::pdGetFieldMaxLength);
  PO_Property(sig, "FieldIndex", kTypeLong, &iOdbcDBase::pdSetFieldIndex, &iOdbcDBase::pdGetFieldIndex);
  PO_Property(sig, "TableCount", kTypeLong, nullptr, &iOdbcDBase::pdGetTableCount);
  PO_Property(sig, "TableList", kTypeString, nullptr, &iOdbcDBase::pdGetTableList);
  PO_Property(sig, "TableName", kTypeString, nullptr, &iOdbcDBase::pdGetTableName);
  PO_Property(sig, "TableIndex", kTypeLong, &iOdbcDBase::pdSetTableIndex, &iOdbcDBase::pdGetTableIndex);
  PO_Property(sig, "LogFile", kTypeString, &iOdbcDBase::pdSetLogFile, &iOdbcDBase::pdGetLogFile);
  PO_EnumProperty(sig, "AutoUpdate", "Boolean", &iOdbcDBase::pdSetAutoUpdate, &iOdbcDBase::pdGetAutoUpdate);
  PO_EnumProperty(sig, "IsolationLevel", "IsolationLevel", &iOdbcDBase::pdSetIsolationLevel,
                  &iOdbcDBase::pdGetIsolationLevel);
  PO_EnumProperty(sig, "FieldType", "FieldType", nullptr, &iOdbcDBase::pdGetFieldType);
  // Basic's Close is imDisconnect, not close(): the latter drops the connection but leaves
  // connectText_ and the catalogue as they are.
  PO_Method(sig, "Sub Close()", &iOdbcDBase::imDisconnect);
  PO_Method(sig, "Sub BeginTrans()", &iOdbcDBase::imBeginTrans);
  PO_Method(sig, "Sub Rollback()", &iOdbcDBase::imRollback);
  PO_Method(sig, "Sub CommitTrans()", &iOdbcDBase::imCommitTrans);
  PO_Method(sig, "Function ExecuteSQL(ByVal SqlStmt as String) as Long", &iOdbcDBase::imExecuteSQL);
  PO_Method(sig, "Function Execute(ByVal SqlStmt as String) as Dynaset", &iOdbcDBase::imExecute);
  PO_Method(sig, "Function OpenTable(ByVal Tablename as String) as Dynaset", &iOdbcDBase::imOpenTable);
  PO_Method(sig, "Sub UpdateDataSources()", &iOdbcDBase::imUpdateDataSources);
  PO_Method(sig, "Sub UpdateDrivers()", &iOdbcDBase::imUpdateDrivers);
  PO_Method(sig, "Sub Refresh()", &iOdbcDBase::imRefresh);
  PO_Method(sig, "Sub ManageDataSources(ByVal Owner as Long)", &iOdbcDBase::imManageDataSources);
  PO_Method(sig, "Sub SetDatabase(Pathname as String)", &iOdbcDBase::imSetDatabase);
  PO_Method(sig, "Sub CreateDataSource(ByVal Owner as Long, ByVal Driver as String, ByVal DSN as String)",
            &iOdbcDBase::imCreateDataSource);
  PO_Method(sig, "Function TextUnload(ByVal indent As String, cmds As String) As Integer",
            &iOdbcDBase::imTextUnload);
}

// The order of kSettings matters when the lines are applied again one after the other:
// IsolationLevel is ignored without a connection, so Connect precedes it, and AutoUpdate is
// ignored once ReadOnly holds, so ReadOnly comes last. The result is -1 on every path, also when
// cmds or the store object is null and nothing is written.
short iOdbcDBase::imTextUnload(const char* indent, ValString* cmds) {
  static const char* const kSettings[] = {"Connect", "AutoUpdate", "IsolationLevel", "QueryTimeout", "ReadOnly",
                                          nullptr};
  static const char* const kDelimiter[] = {"FieldDelimiter", nullptr};
  static const char* const kLog[] = {"LogFile", nullptr};
  InterObjRep* me = storeObj();
  if (!cmds || !me) return -1;
  if (!indent) indent = "";
  me->textFieldsUnload(kSettings, indent, *cmds);
  if (hasDelimiter_) me->textFieldsUnload(kDelimiter, indent, *cmds);  // else the library's own
  me->textFieldsUnload(kLog, indent, *cmds);
  return -1;
}

// ---- the error routine ----

std::string iOdbcDBase::CleanMessage(const char* text) {
  // Takes bracketed groups out of a message. When the text starts with '[', only that first group
  // goes and the rest is returned untouched: "[A][B] lost" gives "[B] lost". Otherwise each group
  // goes wherever it stands: "near [x] here" gives "near" and "here" with both spaces between
  // them. Nested brackets count as one group through depth, and a ']' with no open group is kept
  // as text.
  std::string in = text ? text : "";
  std::string out;
  bool prefixOnly = !in.empty() && in[0] == '[';
  int depth = 0;
  for (size_t i = 0; i < in.size(); ++i) {
    char c = in[i];
    if (c == '[') {
      ++depth;
      continue;
    }
    if (c == ']' && depth > 0) {
      if (--depth == 0 && prefixOnly) return out + in.substr(i + 1);
      continue;
    }
    if (depth == 0) out += c;
  }
  // An unclosed group is no group: the text stays as it was.
  return depth > 0 ? in : out;
}

// Never returns. Callers rely on this: imExecuteSQL, for one, goes on to use its statement handle
// right after the check.
void iOdbcDBase::RaiseError(const char* text) { throw DatabaseError(CleanMessage(text).c_str()); }

void iOdbcDBase::RaiseLibraryError() {
  char buffer[JX_ERRMSG_SIZE] = "";
  jxErrMsgBuf(buffer);
  // Ends the text even if the library filled the whole buffer, since CleanMessage reads up to the
  // first zero byte.
  buffer[JX_ERRMSG_SIZE - 1] = '\0';
  RaiseError(buffer);
}

// ---- Connect and Close ----

std::string iOdbcDBase::NormaliseConnect(const char* text) {
  const char* p = text ? text : "";
  while (IsBlank(*p)) ++p;
  // An empty result tells connect() that there is nothing to connect to, so setting Connect to ""
  // or blanks only closes.
  if (!*p) return "";
  std::string t = p;
  // The size test has to stand first, as it guards the three characters read after it.
  bool dsnFirst = t.size() >= 3 && std::toupper((unsigned char)t[0]) == 'D' &&
                  std::toupper((unsigned char)t[1]) == 'S' && std::toupper((unsigned char)t[2]) == 'N';
  if (dsnFirst) {
    // "DSN", blanks and/or "=", then a name become "DSN=" and the name ("DSNTEST" is a
    // name of its own).
    size_t at = 3;
    while (at < t.size() && (IsBlank(t[at]) || t[at] == '=')) ++at;
    // Both bounds count. "dsn = Sales" stops at 6 and gives "DSN=Sales". "DSNTEST" stays at 3,
    // falls through and becomes "DSN=DSNTEST". "DSN=" has no name after it, so it falls through
    // too and is returned unchanged for its '='.
    if (at > 3 && at < t.size()) return "DSN=" + t.substr(at);
  }
  // A text with attributes of its own is passed as it stands; a bare name is a DSN.
  if (t.find('=') != std::string::npos) return t;
  return "DSN=" + t;
}

// Drops the connection but keeps connectText_, which clone and PO_Read then replace. The Dynaset
// held from the last Execute is let go before the handle it was made over. serial_ moves on with
// each call, even when no connection was open.
void iOdbcDBase::close() {
  made_.clear();
  if (hdbc_) jxDisconnect(hdbc_);
  hdbc_ = 0;
  ++serial_;
}

void iOdbcDBase::imDisconnect() {
  close();
  clearCatalogue();  // no tables, no fields
  // Keeps the text for Refresh after a Close. The test matters on a second Close: connectText_ is
  // empty by then and would wipe the remembered text.
  if (!connectText_.empty()) closedText_ = connectText_;
  connectText_.clear();
  markChanged();
}

void iOdbcDBase::connect(const char* text) {
  // The old connection goes before the new one is tried, so a refused connect leaves the object
  // unconnected, and with closedText_ cleared below, Refresh has no text to try again.
  imDisconnect();
  std::string connect = NormaliseConnect(text);
  closedText_.clear();
  if (connect.empty()) return;
  int16_t h = jxConnect(connect.c_str());
  if (!h) RaiseLibraryError();
  // Until hdbc_ is set, h belongs to this call alone, so a refused option must disconnect it here.
  // The message is fetched first, because the disconnect is a library call too and could replace
  // it.
  auto fail = [&]() {
    char buffer[JX_ERRMSG_SIZE] = "";
    jxErrMsgBuf(buffer);
    jxDisconnect(h);
    RaiseError(buffer);
  };
  // These calls return nonzero on failure. AutoUpdate and QueryTimeout may have been set while
  // nothing was connected; here the kept values reach the connection.
  if (jxSetSelectOptions(h, kSelectRandom)) fail();
  if (jxSetAutoUpdate(h, autoUpdate_ ? kAutoUpdateOn : kAutoUpdateDeferred)) fail();
  if (jxSetQueryTimeout(h, queryTimeout_)) fail();
  // From here on the object owns the handle, and close() or the destructor disconnects it.
  hdbc_ = h;
  readCatalogue();  // the tables and the fields of the first
  // The caller's own text is kept, not the normalised one: after "Sales" the property still reads
  // "Sales", though "DSN=Sales" went to the library.
  connectText_ = text ? text : "";
  markChanged();
}

ValStringRep* iOdbcDBase::pdGetConnect() { return new ValStringRep(connectText_); }
void iOdbcDBase::pdSetConnect(const char* text) { connect(text); }

long iOdbcDBase::pdGetConnected() {
  // Basic's True is -1. The handle is tested first, so the library is not asked about handle 0.
  return hdbc_ && jxGetODBCHdbc(hdbc_) ? -1 : 0;
}

void iOdbcDBase::imRefresh() {
  if (pdGetConnected()) return;
  // This must be a copy: connect() clears both members before it reads its argument, so a pointer
  // into either would lose its text. connectText_ is filled without a connection after PO_Read;
  // closedText_ serves after a Close.
  std::string text = connectText_.empty() ? closedText_ : connectText_;
  if (!text.empty()) connect(text.c_str());
}

// ---- options ----

long iOdbcDBase::pdGetAutoUpdate() { return autoUpdate_ ? -1 : 0; }

void iOdbcDBase::pdSetAutoUpdate(long on) {
  if (readOnly()) return;
  // The library is asked before the member changes, so a refusal leaves the property at its old
  // value. Without a connection the value is only kept, and connect() applies it later.
  if (hdbc_ && jxSetAutoUpdate(hdbc_, on ? kAutoUpdateOn : kAutoUpdateDeferred)) RaiseLibraryError();
  autoUpdate_ = on ? 1 : 0;
  markChanged();
}

long iOdbcDBase::pdGetReadOnly() { return readOnly() ? -1 : 0; }

void iOdbcDBase::pdSetReadOnly(long on) {
  if (on) {
    // Must come before the mark, since pdSetAutoUpdate does nothing once the object is read-only.
    // Setting ReadOnly back to False does not turn AutoUpdate on again.
    pdSetAutoUpdate(0);
    flag_ = kReadOnlyMark;
  } else {
    flag_ = 0;
  }
  markChanged();
}

long iOdbcDBase::pdGetQueryTimeout() { return queryTimeout_; }

void iOdbcDBase::pdSetQueryTimeout(long seconds) {
  if (seconds < 0) return;
  // The member has 16 bits, so a larger value is capped and not wrapped: 40000 becomes 32767. A
  // negative one was ignored above.
  queryTimeout_ = (int16_t)(seconds > 32767 ? 32767 : seconds);
  if (hdbc_ && jxSetQueryTimeout(hdbc_, queryTimeout_)) RaiseLibraryError();
  markChanged();
}

long iOdbcDBase::pdGetIsolationLevel() { return hdbc_ ? jxGetIsolationLevel(hdbc_) : 0; }

void iOdbcDBase::pdSetIsolationLevel(long level) {
  // The level lives on the connection and not in this object, so without one there is nowhere to
  // keep it.
  if (!hdbc_) return;
  if (!(jxGetSupportedIsolationLevels(hdbc_) & level)) return;  // not supported: ignored
  if (jxSetIsolationLevel(hdbc_, (int16_t)level)) RaiseLibraryError();
}

ValStringRep* iOdbcDBase::pdGetLogFile() { return new ValStringRep(logFile_); }

void iOdbcDBase::pdSetLogFile(const char* name) {
  std::string next = name ? name : "";
  // The library keeps one trace: a new file stops whatever trace runs; "" stops only
  // the trace this object started, so a program's own trace goes on.
  if (!logFile_.empty() || !next.empty()) jxTraceOff();
  logFile_ = next;
  markChanged();
  if (logFile_.empty()) return;
  if (jxTraceOn(logFile_.c_str())) RaiseLibraryError();  // the file could not be made
  if (jxSetTraceOptions(kTraceOptions)) {
    // The message is fetched before jxTraceOff, which could replace it; the trace is then stopped
    // so that none runs without the chosen options.
    char buffer[JX_ERRMSG_SIZE] = "";
    jxErrMsgBuf(buffer);
    jxTraceOff();
    RaiseError(buffer);
  }
}

ValStringRep* iOdbcDBase::pdGetFieldDelimiter() { return new ValStringRep(hasDelimiter_ ? fieldDelimiter_ : ""); }

void iOdbcDBase::pdSetFieldDelimiter(const char* text) {
  // Setting "" also counts as set. It is unloaded and stored as an empty text, unlike a delimiter
  // that was never set, though splitField treats both as no delimiter.
  hasDelimiter_ = true;
  fieldDelimiter_ = text ? text : "";
  markChanged();
}

// ---- transactions ----

void iOdbcDBase::imBeginTrans() {
  if (hdbc_ && jxBeginTran(hdbc_)) RaiseLibraryError();
}

void iOdbcDBase::imCommitTrans() {
  if (hdbc_ && jxCommit(hdbc_)) RaiseLibraryError();
}

void iOdbcDBase::addSource(OdbcSource* source) {
  // A null or a source already listed is skipped, so imRollback calls each source once.
  if (source && std::find(sources_.begin(), sources_.end(), source) == sources_.end()) sources_.push_back(source);
}

void iOdbcDBase::removeSource(OdbcSource* source) {
  sources_.erase(std::remove(sources_.begin(), sources_.end(), source), sources_.end());
}

// Every set over the connection stands on the row it stood on afterwards, or on the row
// that holds its number when that row went with the transaction, and its Dynaset shows
// it (a record set's windows); no edit of the transaction stays.
void iOdbcDBase::imRollback() {
  if (!hdbc_) return;
  auto stillHere = [&](OdbcSource* s) { return std::find(sources_.begin(), sources_.end(), s) != sources_.end(); };
  // The calls below may add or remove sources, so a copy is walked. stillHere looks each pointer
  // up in the live list, comparing it without following it, before the source is used.
  const std::vector<OdbcSource*> sets(sources_);
  for (OdbcSource* s : sets)
    if (stillHere(s)) s->beforeRollback();
  const int16_t status = jxRollback(hdbc_);
  char failure[JX_ERRMSG_SIZE] = "";
  // Fetched at once, because the sources' afterRollback may call the library and replace the
  // message. It is raised only at the end, when the sources have found their rows again.
  if (status) jxErrMsgBuf(failure);
  // A rollback that failed may have taken back part of the rows all the same.
  ++rollbacks_;
  for (OdbcSource* s : sets)
    if (stillHere(s)) s->afterRollback();
  if (status) RaiseError(failure);
}

// ---- statements ----

long iOdbcDBase::imExecuteSQL(const char* sql) {
  // Without a connection or a statement the result is 0, the same as for a statement that changed
  // no rows.
  if (!hdbc_ || !sql || !*sql) return 0;
  int16_t h = jxExecSQL(hdbc_, sql);
  if (!h) RaiseLibraryError();
  // The count has to be read while the statement is open; jxEndSQL gives up its handle.
  long changed = jxNumModRecs(h);
  jxEndSQL(h);
  return changed;
}

InterObjRep* iOdbcDBase::imExecute(const char* sql) {
  if (!hdbc_ || !sql || !*sql) return nullptr;
  InterObjRep* proto = ObjectStore::find("Dynaset");
  if (!proto || !proto->isPrototype()) throw StoreException("The class 'Dynaset' is not available.");
  PrimInterObj made(proto, ObjectStore::kTempModule, (tInterObjType)1);
  iDynaset* dynaset = iDynaset::Native(made.get());
  if (!dynaset) throw StoreException("A Dynaset could not be made.");
  // The member keeps the Dynaset after the local holder goes out of scope. It holds one result at
  // a time: the next Execute replaces it and close() clears it.
  made_ = made.get();
  // The database goes in before the statement, so the Dynaset knows its connection when the record
  // source arrives.
  dynaset->pdSetDatabase(storeObj());
  dynaset->pdSetRecordSource(sql);
  return made_.get();
}

// The bare name is handed on as the record source; an empty or null name gives nullptr, as in
// imExecute.
InterObjRep* iOdbcDBase::imOpenTable(const char* table) { return imExecute(table); }

// ---- record sources ----

RecordSourceRep* iOdbcDBase::recordSource() { return new OdbcSource(storeObj()); }

size_t iOdbcDBase::splitField(const char* text, long* next) const {
  // Returns the length of the first field in text and puts the offset of the rest in *next, or -1
  // when no delimiter follows. With ";" the text "ab;cd" gives 2 and 3. "ab;" also gives 2 and 3,
  // which points at an empty last field, so that case differs from -1.
  size_t length = text ? std::strlen(text) : 0;
  *next = -1;
  if (!hasDelimiter_ || fieldDelimiter_.empty() || !text) return length;
  RWCRegexp expr(fieldDelimiter_.c_str());
  size_t matchLength = 0;
  size_t at = RW_NPOS;
  if (expr.status() == RWCRegexp::OK) {
    at = expr.index(RWCString(text), &matchLength, 0);
  } else {  // not an expression: the text itself
    const char* found = std::strstr(text, fieldDelimiter_.c_str());
    if (found) {
      at = (size_t)(found - text);
      matchLength = fieldDelimiter_.size();
    }
  }
  // An expression can match nothing at all, as "x*" does at the start of "ab". Taken as a
  // delimiter, it would leave the rest starting where the field ends, and a caller going from
  // field to field would not advance.
  if (at == RW_NPOS || matchLength == 0) return length;
  *next = (long)(at + matchLength);
  return at;
}

// ---- copy and stream ----

void iOdbcDBase::clone(const IInterObj& source) {
  iDatabase::clone(source);
  const iOdbcDBase* other = dynamic_cast<const iOdbcDBase*>(&source);
  if (!other || other == this) return;
  // A connection made with another text is not the copy's: Refresh makes the copy's.
  if (hdbc_ && connectText_ != other->connectText_) close();
  connectText_ = other->connectText_;
  closedText_.clear();
  logFile_ = other->logFile_;
  autoUpdate_ = other->autoUpdate_;
  queryTimeout_ = other->queryTimeout_;
  hasDelimiter_ = other->hasDelimiter_;
  fieldDelimiter_ = other->fieldDelimiter_;
  // Comes last because connect() puts the copied AutoUpdate and QueryTimeout on the new
  // connection. It does nothing when a connection with the same text was kept, and a failed
  // connect throws from here.
  imRefresh();
}

namespace {

// The stream hands over an array that is freed here. A null string and an empty one both come back
// as ""; only present tells them apart.
std::string ReadString(OCLStream& s, bool* present = nullptr) {
  char* raw = nullptr;
  s.read(&raw);
  if (present) *present = raw != nullptr;
  std::string text = raw ? raw : "";
  delete[] raw;
  return text;
}

}  // namespace

// The order and the sizes are the stored format, and PO_Read must match them step by step. A null
// in the delimiter's place records that none was set.
void iOdbcDBase::PO_Write(OCLStream& s) {
  s.write(connectText_.c_str());
  s.write(logFile_.c_str());
  s.write(hasDelimiter_ ? fieldDelimiter_.c_str() : nullptr);
  s.write((UCHAR)autoUpdate_);
  s.write((USHORT)(uint16_t)queryTimeout_);
}

// Only restores the settings: the old connection is closed and no new one is made, but the text in
// connectText_ lets imRefresh connect later.
void iOdbcDBase::PO_Read(OCLStream& s, unsigned) {
  close();
  connectText_ = ReadString(s);
  logFile_ = ReadString(s);
  fieldDelimiter_ = ReadString(s, &hasDelimiter_);
  UCHAR on = 0;
  s.read(&on);
  autoUpdate_ = on ? 1 : 0;
  USHORT timeout = 60;
  s.read(&timeout);
  queryTimeout_ = (int16_t)timeout;
}

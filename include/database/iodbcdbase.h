// iOdbcDBase: the published "ODBC", one connection of the database access library
// (JXLIB) to an ODBC data source. It runs statements, manages transactions and gives the
// Dynasets bound to it their record source, an OdbcSource over one statement.
//
// Connect normalises its text before it connects: a text without "=" is a data source
// name and becomes "DSN=" and the name; "DSN", blanks and "=" before a name become
// "DSN="; any other attribute string ("DRIVER={...};DATABASE=...") is passed as it
// stands. An empty or blank text only closes. The Connect property reads the text as it
// was given. Close empties it; Refresh after Close connects again with the text it had.
//
// Every failing library call raises the store's DatabaseError with the library's message
// cleaned of its bracketed prefix (CleanMessage).
//
// ReadOnly True turns AutoUpdate off and marks the database read-only: its sources refuse
// writes with "Database is ReadOnly.". ReadOnly False clears the mark; AutoUpdate stays.
//
// LogFile names the library's trace file (calls, the program's lines, values and the
// driver manager's trace); "" stops the trace. A file that cannot be made raises the
// library's text with tracing off; the name is kept as set.
//
// Stream block (revision 1), after the Database's own block: Connect, LogFile and
// FieldDelimiter (strings; a FieldDelimiter never set is a null string), AutoUpdate (a
// byte), QueryTimeout (16-bit). Loading does not connect; Refresh does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "database/idbase.h"
#include "store/poclass.h"

class OdbcSource;
class ValString;

// "IsolationLevel": the ODBC transaction isolation bits.
enum OdbcIsolationLevel {
  kIsolationNone = 0,
  kIsolationReadUncommitted = 1,
  kIsolationReadCommitted = 2,
  kIsolationRepeatableRead = 4,
  kIsolationSerializable = 8,
  kIsolationVersioning = 16,
};

class OVDB_API iOdbcDBase : public POClass<iOdbcDBase, iDatabase> {
 public:
  explicit iOdbcDBase(IUnknown* outer);
  ~iOdbcDBase() override;

  static Faultp<InterObjRep>* PO_Object;
  static const POClassRow& PO_Row();
  void PO_DeclareFields(SignatureRep& sig);
  void PO_Read(OCLStream& s, unsigned revision);
  void PO_Write(OCLStream& s);
  // Takes the other ODBC object's settings, then connects when not connected.
  void clone(const IInterObj& source) override;
  // "TextUnload": Connect, then the connection's settings, the log file last (a folder
  // missing where the text is read fails that line alone), as text object file lines.
  short imTextUnload(const char* indent, ValString* cmds);

  // ---- the error routine every ODBC part uses ----
  // The message without its bracketed prefix: a text that begins with "[" loses its
  // first bracketed group (with the groups inside it); any other text loses every
  // bracketed group. Nothing else of the text changes.
  static std::string CleanMessage(const char* text);
  // Raises DatabaseError with the cleaned text of the library's last call.
  [[noreturn]] static void RaiseLibraryError();
  // Raises DatabaseError with the cleaned text.
  [[noreturn]] static void RaiseError(const char* text);
  // The connect string that Connect hands the library for text (see above); "" for a
  // blank text.
  static std::string NormaliseConnect(const char* text);

  // ---- iDatabase ----
  long pdGetAutoUpdate() override;
  void pdSetAutoUpdate(long on) override;
  ValStringRep* pdGetConnect() override;
  void pdSetConnect(const char* text) override;
  long pdGetConnected() override;
  long pdGetReadOnly() override;
  void pdSetReadOnly(long on) override;
  long pdGetQueryTimeout() override;
  void pdSetQueryTimeout(long seconds) override;
  long pdGetIsolationLevel() override;
  void pdSetIsolationLevel(long level) override;
  void imBeginTrans() override;
  void imCommitTrans() override;
  void imRollback() override;
  // Connects again when not connected: with the Connect text, or after Close with the
  // text Close emptied.
  void imRefresh() override;
  // Sub Close().
  void imDisconnect() override;
  // A new OdbcSource of this object.
  RecordSourceRep* recordSource() override;

  // ---- Basic members of its own ----
  ValStringRep* pdGetLogFile();
  void pdSetLogFile(const char* name);
  ValStringRep* pdGetFieldDelimiter();
  void pdSetFieldDelimiter(const char* text);
  // The number of rows the statement changed; 0 when not connected or for "".
  long imExecuteSQL(const char* sql);
  // A new Dynaset over this object with the statement (or table) as its record source;
  // Nothing when not connected or for "". The result is kept by this object until the
  // next one is made, so the caller takes its own reference in time.
  InterObjRep* imExecute(const char* sql);
  InterObjRep* imOpenTable(const char* table);
  // Sub SetDatabase(Pathname as String): the connection's current database; nothing
  // while not connected.
  void imSetDatabase(ValString* path);

  // ---- settings loaded with a Dynaset ----
  // Connect as a loaded setting: text stays the Connect text even when connecting
  // fails (the failure is thrown on), so that a later Refresh connects with it.
  void connectKeepingText(const char* text);
  // Connects with the Connect text when not connected and the text is not empty; what
  // a source's Refresh asks before it runs its statement.
  void connectKept();

  // ---- what its sources use ----
  int16_t hdbc() const { return hdbc_; }
  // Changes whenever the connection closes: a statement executed under another serial
  // went with its connection (and its handle number may name another statement now).
  uint32_t serial() const { return serial_; }
  // Changes at every Rollback: what a source holds of its rows from before it (the
  // values of the current row, the count of rows) may be the transaction's.
  uint32_t rollbacks() const { return rollbacks_; }
  // The sources made over this object, while they live: a Rollback brings each to the
  // row it stood on before it and has its Dynaset show that row (OdbcSource).
  void addSource(OdbcSource* source);
  void removeSource(OdbcSource* source);
  bool readOnly() const { return flag_ != 0; }
  // The FieldDelimiter text; null when none was set.
  const char* fieldDelimiter() const { return hasDelimiter_ ? fieldDelimiter_.c_str() : nullptr; }
  // Field splitting for Modify: the length of the first cell of text. *next becomes the
  // offset of the cell after it, or -1 when text holds no further delimiter (the whole
  // text is then the cell).
  size_t splitField(const char* text, long* next) const;

  // ---- catalogue lists: tables, fields, data sources, drivers ----
  // (iodbcdbase_catalog.cpp and iodbcdbase_sources.cpp.) Lists join their names with
  // ", "; a name getter answers "" when its list is empty; an index setter outside its
  // list is ignored. The table list is read at Connect, the fields of the selected
  // table whenever the table changes; the data sources and drivers only when asked.
  long pdGetTableCount();
  ValStringRep* pdGetTableList();
  ValStringRep* pdGetTableName();
  long pdGetTableIndex();
  void pdSetTableIndex(long index);
  long pdGetFieldCount();
  ValStringRep* pdGetFieldList();
  ValStringRep* pdGetFieldName();
  long pdGetFieldIndex();
  void pdSetFieldIndex(long index);
  // The field's value type (FieldType enumeration); 0 for a type it does not name.
  long pdGetFieldType();
  // The field's width as the library gives it (terminator included), 1 to 1024.
  long pdGetFieldMaxLength();
  long pdGetDataSourceCount();
  ValStringRep* pdGetDataSourceList();
  ValStringRep* pdGetDataSourceName();
  ValStringRep* pdGetDataSourceExtension();
  long pdGetDataSourceIndex();
  void pdSetDataSourceIndex(long index);
  long pdGetDriverCount();
  ValStringRep* pdGetDriverName();
  long pdGetDriverIndex();
  void pdSetDriverIndex(long index);
  void imUpdateDataSources();
  void imUpdateDrivers();
  // The ODBC installer's data source dialog, owned by the window owner.
  void imManageDataSources(long owner);
  // Adds the data source dsn of driver through the driver's setup; "Cannot create
  // DataSource." when the installer refuses.
  void imCreateDataSource(long owner, const char* driver, const char* dsn);

 private:
  void connect(const char* text);
  void close();
  void markChanged();

  int16_t hdbc_ = 0;
  uint32_t serial_ = 1;
  uint32_t rollbacks_ = 0;
  std::string connectText_;
  std::string closedText_;  // the Connect text Close emptied, for Refresh
  std::string logFile_;
  uint8_t autoUpdate_ = 0;
  int16_t queryTimeout_ = 60;
  bool hasDelimiter_ = false;
  std::string fieldDelimiter_;
  Faultp<InterObjRep> made_{nullptr, tIndirectReference};  // the last Dynaset answered to Basic
  std::vector<OdbcSource*> sources_;  // not held: each takes itself out as it goes

  // The catalogue lists.
  struct CatalogueField {
    std::string name;
    int16_t type = 0;
    int32_t width = 1;
  };
  // Connect's last step: the table list read anew (and with it the fields).
  void readCatalogue();
  void readTables();
  void readFields();
  void clearCatalogue();
  std::vector<std::string> tableNames_;
  std::vector<CatalogueField> fields_;
  std::vector<std::string> sourceNames_, sourceExtensions_;
  std::vector<std::string> driverNames_;
  int32_t tableIndex_ = 0, fieldIndex_ = 0, dataSourceIndex_ = 0, driverIndex_ = 0;
};

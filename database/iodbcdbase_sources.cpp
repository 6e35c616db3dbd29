// iOdbcDBase: the data sources of the driver manager and the installed drivers, read
// when asked, and the ODBC installer's adding and managing of data sources.
#include <windows.h>

#include <odbcinst.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "database/iodbcdbase.h"
#include "dbapi/jxcatalog.h"
#include "dbapi/jxdriver.h"
#include "iodbcdbase_catalog.h"
#include "store/storeexcept.h"
#include "store/valstring.h"

namespace {

// Columns of jxSources: the name and the "*.ext" pattern of a file data source.
const size_t kSourceNameColumn = 0, kSourceExtensionColumn = 1;
// The installer's list of drivers: first room, and the most it is grown to.
const WORD kDriverListRoom = 2048;
const uint32_t kMostDriverListRoom = 65534;

HWND OwnerWindow(long owner) { return (HWND)(intptr_t)owner; }

// The installer's driver names, each ended by a zero, the list by an empty name; the
// buffer grows while the list fills it, so that no name is cut.
std::vector<std::string> InstalledDrivers() {
  std::vector<char> buffer;
  WORD used = 0;
  for (uint32_t room = kDriverListRoom;; room *= 2) {
    if (room > kMostDriverListRoom) room = kMostDriverListRoom;
    buffer.assign(room, '\0');
    used = 0;
    if (!SQLGetInstalledDrivers(buffer.data(), (WORD)room, &used)) return {};
    if (used + 2u < room || room == kMostDriverListRoom) break;
  }
  buffer.back() = '\0';
  buffer.push_back('\0');
  std::vector<std::string> names;
  for (const char* p = buffer.data(); *p; p += std::strlen(p) + 1) names.push_back(p);
  return names;
}

}  // namespace

// ---- data sources ----

void iOdbcDBase::imUpdateDataSources() {
  // The catalogue calls do not start the library themselves: a program lists the data
  // sources before its first connection.
  if (!jxGetODBCHenv()) RaiseLibraryError();
  int16_t h = jxSources(JX_SOURCES_ALL);
  if (!h) RaiseLibraryError();
  std::vector<std::string> names, extensions;
  CatalogueScratch::ReadAll(h, [&](const CatalogueScratch& row) {
    names.push_back(row.text(kSourceNameColumn));
    extensions.push_back(row.text(kSourceExtensionColumn));
  });
  sourceNames_.swap(names);
  sourceExtensions_.swap(extensions);
  CatalogueKeepIndex(sourceNames_.size(), &dataSourceIndex_);
}

long iOdbcDBase::pdGetDataSourceCount() { return (long)sourceNames_.size(); }
ValStringRep* iOdbcDBase::pdGetDataSourceList() { return new ValStringRep(CatalogueJoined(sourceNames_)); }

ValStringRep* iOdbcDBase::pdGetDataSourceName() {
  return CatalogueEntry(sourceNames_, dataSourceIndex_, "dataSourceIndex < numberSources");
}

ValStringRep* iOdbcDBase::pdGetDataSourceExtension() {
  return CatalogueEntry(sourceExtensions_, dataSourceIndex_, "dataSourceIndex < numberSources");
}

long iOdbcDBase::pdGetDataSourceIndex() { return dataSourceIndex_; }

void iOdbcDBase::pdSetDataSourceIndex(long index) {
  CatalogueSelect(sourceNames_.size(), index, &dataSourceIndex_);
}

// ---- drivers ----

void iOdbcDBase::imUpdateDrivers() {
  driverNames_ = InstalledDrivers();
  CatalogueKeepIndex(driverNames_.size(), &driverIndex_);
}

long iOdbcDBase::pdGetDriverCount() { return (long)driverNames_.size(); }

ValStringRep* iOdbcDBase::pdGetDriverName() {
  return CatalogueEntry(driverNames_, driverIndex_, "driverIndex < numberDrivers");
}

long iOdbcDBase::pdGetDriverIndex() { return driverIndex_; }

void iOdbcDBase::pdSetDriverIndex(long index) {
  CatalogueSelect(driverNames_.size(), index, &driverIndex_);
}

// ---- the installer ----

void iOdbcDBase::imManageDataSources(long owner) { SQLManageDataSources(OwnerWindow(owner)); }

void iOdbcDBase::imCreateDataSource(long owner, const char* driver, const char* dsn) {
  // "DSN=name", ended by a second zero; nothing but the ending for no name.
  std::string attributes;
  if (dsn && *dsn) attributes = std::string("DSN=") + dsn;
  attributes.push_back('\0');
  if (!SQLConfigDataSource(OwnerWindow(owner), ODBC_ADD_DSN, driver ? driver : "", attributes.c_str()))
    throw StoreException("Cannot create DataSource.");
}

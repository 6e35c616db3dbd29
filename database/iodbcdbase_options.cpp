// iOdbcDBase: the connection's current database, and connecting with a Connect text
// that was loaded (with a Dynaset) while its data source could not be reached.
#include "database/iodbcdbase.h"

#include "dbapi/jxconnect.h"
#include "store/storeexcept.h"
#include "store/valstring.h"

void iOdbcDBase::imSetDatabase(ValString* path) {
  if (!pdGetConnected()) return;
  if (jxSetDB(hdbc_, path ? path->c_str() : "")) RaiseLibraryError();
}

void iOdbcDBase::connectKeepingText(const char* text) {
  try {
    connect(text);
  } catch (const StoreException&) {
    // Unconnected, with the text kept for Refresh (Close's empty text is not kept).
    connectText_ = text ? text : "";
    markChanged();
    throw;
  }
}

void iOdbcDBase::connectKept() {
  if (pdGetConnected() || connectText_.empty()) return;
  std::string text = connectText_;
  connectKeepingText(text.c_str());
}

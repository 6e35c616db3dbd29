// Connections of the database access API: opening and closing them, the current
// database, and the options a connection (or the library, for the login time-out)
// keeps. A connection is a small positive handle; 0 is never one.
#pragma once

#include "dbapi/jxlib_api.h"

#include <stdint.h>

// Auto-update modes of jxSetAutoUpdate; any other value is taken as JXA_OFF.
enum JxAutoUpdate { JXA_OFF = 0, JXA_IMMEDIATE = 1, JXA_MODE_2 = 2, JXA_MODE_3 = 3 };

// Groups of jxSetSelectOptions: a group whose bits are all 0 in the options keeps the
// connection's value.
enum JxSelectOptionGroups { JXO_GROUP_A = 0x07, JXO_GROUP_B = 0x18, JXO_GROUP_C = 0x60 };

#ifdef __cplusplus
extern "C" {
#endif

// Opens a connection with connect (null: empty), completed by the default attributes
// of the settings file. "DLG=1" in it asks the driver for its dialog, "DLG=2" for the
// dialog only when something is missing. The handle, or 0 (jxErr tells why; -4 when
// the user cancelled the dialog).
JXLIB_API int16_t jxConnect(const char* connect);
// Closes the connection with its statements and query objects. 4118 while a
// transaction is active; 4165 while another call uses it.
JXLIB_API int16_t jxDisconnect(int16_t hdbc);
// Makes database the connection's current database (file drivers: the current drive).
JXLIB_API int16_t jxSetDB(int16_t hdbc, const char* database);

// The login time-out of connections opened later, in seconds.
JXLIB_API int16_t jxSetLoginTimeout(int32_t seconds);
JXLIB_API int32_t jxGetLoginTimeout(void);
// The value getters answer 0 for an invalid handle (jxErr tells).
JXLIB_API int16_t jxSetQueryTimeout(int16_t hdbc, int32_t seconds);
JXLIB_API int32_t jxGetQueryTimeout(int16_t hdbc);
JXLIB_API int16_t jxSetTableCaching(int16_t hdbc, int16_t mode);
JXLIB_API int16_t jxGetTableCaching(int16_t hdbc);
JXLIB_API int16_t jxSetCacheFileName(int16_t hdbc, const char* file);
// Rows a query reads at most; 0 reads as "no limit".
JXLIB_API int16_t jxSetMaxRows(int16_t hdbc, int32_t rows);
JXLIB_API int32_t jxGetMaxRows(int16_t hdbc);
JXLIB_API int16_t jxSetLockOptions(int16_t hdbc, int16_t options);
JXLIB_API int16_t jxGetLockOptions(int16_t hdbc);
JXLIB_API int16_t jxSetAutoUpdate(int16_t hdbc, int16_t mode);
JXLIB_API int16_t jxGetAutoUpdate(int16_t hdbc);
// The ODBC isolation level (SQL_TXN_*) and the mask of those the driver supports.
JXLIB_API int16_t jxGetIsolationLevel(int16_t hdbc);
JXLIB_API int16_t jxGetSupportedIsolationLevels(int16_t hdbc);

// The connection's cursor options (JxSelectOptionGroups); the getter answers -1 on
// failure.
JXLIB_API int16_t jxSetSelectOptions(int16_t hdbc, uint32_t options);
JXLIB_API int32_t jxGetSelectOptions(int16_t hdbc);
// Options for drivers that allow one active statement per connection; on other drivers
// the setter does nothing and the getter answers 0 (-1 on failure).
JXLIB_API int16_t jxSetOneHstmtPerHdbcOptions(int16_t hdbc, uint32_t options);
JXLIB_API int32_t jxGetOneHstmtPerHdbcOptions(int16_t hdbc);

#ifdef __cplusplus
}
#endif

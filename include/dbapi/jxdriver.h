// The ODBC handles behind the library's environment, connections and statements, the
// driver's information through a connection, and the adoption of an ODBC connection the
// program opened itself. For programs that also call ODBC directly: the handles are
// those of the ODBC headers, pointer-sized, so that they are usable as they come.
#pragma once

#include "dbapi/jxlib_api.h"

#include <windows.h>

#include <sql.h>
#include <stdint.h>

// Room the buffer of jxGetODBCInfoCharBuf must have (terminator included): a longer
// answer is cut to it.
#define JX_ODBC_INFO_SIZE 1000

#ifdef __cplusplus
extern "C" {
#endif

// The library's ODBC environment; null when the library cannot start (jxErr tells).
JXLIB_API SQLHENV jxGetODBCHenv(void);
// The ODBC connection of a connection handle; null when the handle is not one.
JXLIB_API SQLHDBC jxGetODBCHdbc(int16_t hdbc);
// The ODBC statement of a statement handle; null when the handle is not one, and with
// status 4133 for a catalogue result set, whose rows the library makes itself.
JXLIB_API SQLHSTMT jxGetODBCHstmt(int16_t hstmt);
// SQLGetInfo of a numeric item; a 2-byte answer comes sign-extended. 0 on failure
// (jxErr tells: 4 with jxDBErr when the driver refused the item).
JXLIB_API int32_t jxGetODBCInfoLong(int16_t hdbc, int16_t infoType);
// SQLGetInfo of a text item into buffer, which must hold JX_ODBC_INFO_SIZE bytes. The
// status.
JXLIB_API int16_t jxGetODBCInfoCharBuf(int16_t hdbc, int16_t infoType, char* buffer);
// The same into buffer of size bytes (terminator included).
JXLIB_API int16_t jxGetODBCInfoCharBounded(int16_t hdbc, int16_t infoType, char* buffer, uint32_t size);
// The same into the thread's result buffer, valid until the thread's next call that
// returns a text; null on failure.
JXLIB_API const char* jxGetODBCInfoChar(int16_t hdbc, int16_t infoType);
// Makes a library connection of an ODBC connection the program opened: the handle, or
// 0 (jxErr tells). The ODBC connection stays the program's: jxDisconnect ends the
// library's use of it and leaves it connected. The library adds no connect options of
// its own (no default attributes, driver tracing or auto update).
JXLIB_API int16_t jxSetODBCHdbc(SQLHDBC odbcHdbc);

#ifdef __cplusplus
}
#endif

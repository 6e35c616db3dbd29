// Query objects: a saved query under a handle of its own, with its SQL statement, the
// connection and source it is for, its named parameters (name, prompt, default, format
// and type each) and the query file it came from or went to. Made on a connection
// (jxQryAllocate) or from a query file (jxQryOpenQueryFile), saved (jxQrySaveQueryFile),
// turned into an ordinary statement whose markers carry the parameters' attributes
// (jxQryPrepare) and freed (jxQryFree). jxQBEPrepare makes a new statement from an
// executed statement and its find conditions.
//
// Texts: setting a text frees the old one; a null or empty text leaves none, and a getter
// then answers an empty text. The pointer forms answer the thread's result buffer, valid
// until the thread's next such call, or null when the call fails. The Buf forms copy into
// the caller's buffer, which must hold the size named beside them; a longer text is cut
// there, with the warning -1. When memory runs short a setter answers -3 and the query
// stays as it was.
//
// Parameters count from 1 to jxQryGetNumParams: another number gives 4141. Parameter
// types run from 1 to 6 (4148 otherwise); the kind the statement's marker takes: 3 date,
// 4 time, 5 time stamp, the others plain text.
//
// The parameter block: per parameter its type byte, then its name, prompt, default and
// format as zero-terminated texts (empty for none); a 0 byte after the last. At most
// JX_QRY_PARAMS_SIZE bytes: a larger one is refused.
#pragma once

#include "dbapi/jxlib_api.h"

#include <stdint.h>

// Room the Buf forms need (terminator included).
#define JX_QRY_STMT_SIZE 65536  // jxQryGetStmtBuf
#define JX_QRY_TEXT_SIZE 1024   // the source, file name and parameter texts
#define JX_QRY_PARAMS_SIZE 65535  // jxQryGetParamsBuf: the largest block there is

// The range of parameter types.
enum JxQueryParamType {
  JXQ_TYPE_FIRST = 1,
  JXQ_TYPE_DATE = 3,
  JXQ_TYPE_TIME = 4,
  JXQ_TYPE_TIMESTAMP = 5,
  JXQ_TYPE_LAST = 6
};

#ifdef __cplusplus
extern "C" {
#endif

// A query on a connection with the statement (null: none) and the connection's source
// name; 0 on failure (4154 for a connection without an engine record).
JXLIB_API int16_t jxQryAllocate(int16_t hdbc, const char* statement);
// A query read from a query file (the extension "JXF" added when the path has none): its
// statement, source, parameters and header length, the path as its file name. No
// connection until jxQrySetHdbc. 0 with the reader's message for a file that cannot be
// read, is damaged or is not a query file. May be a program's first call.
JXLIB_API int16_t jxQryOpenQueryFile(const char* path);
// Saves to path, or with null or "" to the query's file name (4146 when it has none).
// The page-layout, definition and user-command sections of the file the query was last
// opened from or saved to are carried over; a query never opened nor saved writes them
// empty. On failure the target stays as it was. The path becomes the file name.
JXLIB_API int16_t jxQrySaveQueryFile(int16_t hqry, const char* path);
// Ends the query; statements it prepared live on.
JXLIB_API int16_t jxQryFree(int16_t hqry);

// The connection (0 for none) and a new one, whose source name the query takes.
JXLIB_API int16_t jxQryGetHdbc(int16_t hqry);
JXLIB_API int16_t jxQrySetHdbc(int16_t hqry, int16_t hdbc);

// The parameter count (-1 on failure); a new count below 1 removes every parameter, a
// higher one adds parameters of type 1 without texts.
JXLIB_API int16_t jxQryGetNumParams(int16_t hqry);
JXLIB_API int16_t jxQrySetNumParams(int16_t hqry, int16_t count);
// The header length of the file last read or written: the bytes in front of its
// page-layout section; -1 for none or on failure.
JXLIB_API int32_t jxQryGetFileOffset(int16_t hqry);

// The type of parameter n, -1 on failure.
JXLIB_API int16_t jxQryGetParamType(int16_t hqry, int16_t n);
JXLIB_API int16_t jxQrySetParamType(int16_t hqry, int16_t n, int16_t type);

// The parameter block (null on failure); the Buf form writes it whole (at most
// JX_QRY_PARAMS_SIZE bytes). jxQrySetParams replaces every parameter by the block's
// entries; a null block, or one with a type outside 1 to 6, is refused and the query
// stays as it was.
JXLIB_API const char* jxQryGetParams(int16_t hqry);
JXLIB_API int16_t jxQryGetParamsBuf(int16_t hqry, char* buffer);
JXLIB_API int16_t jxQrySetParams(int16_t hqry, const char* block);

// The statement (Buf: JX_QRY_STMT_SIZE).
JXLIB_API const char* jxQryGetStmt(int16_t hqry);
JXLIB_API int16_t jxQryGetStmtBuf(int16_t hqry, char* buffer);
JXLIB_API int16_t jxQrySetStmt(int16_t hqry, const char* text);
// The source name written into a saved file's header (Buf: JX_QRY_TEXT_SIZE).
JXLIB_API const char* jxQryGetSource(int16_t hqry);
JXLIB_API int16_t jxQryGetSourceBuf(int16_t hqry, char* buffer);
JXLIB_API int16_t jxQrySetSource(int16_t hqry, const char* text);
// The file name a save without a path writes (Buf: JX_QRY_TEXT_SIZE). A new name does
// not move the sections carried over: they still come from the file last opened or
// saved.
JXLIB_API const char* jxQryGetFileName(int16_t hqry);
JXLIB_API int16_t jxQryGetFileNameBuf(int16_t hqry, char* buffer);
JXLIB_API int16_t jxQrySetFileName(int16_t hqry, const char* text);

// The texts of parameter n (Buf: JX_QRY_TEXT_SIZE; for a bad number an empty text).
JXLIB_API const char* jxQryGetParamName(int16_t hqry, int16_t n);
JXLIB_API int16_t jxQryGetParamNameBuf(int16_t hqry, int16_t n, char* buffer);
JXLIB_API int16_t jxQrySetParamName(int16_t hqry, int16_t n, const char* text);
JXLIB_API const char* jxQryGetParamPrompt(int16_t hqry, int16_t n);
JXLIB_API int16_t jxQryGetParamPromptBuf(int16_t hqry, int16_t n, char* buffer);
JXLIB_API int16_t jxQrySetParamPrompt(int16_t hqry, int16_t n, const char* text);
JXLIB_API const char* jxQryGetParamDefault(int16_t hqry, int16_t n);
JXLIB_API int16_t jxQryGetParamDefaultBuf(int16_t hqry, int16_t n, char* buffer);
JXLIB_API int16_t jxQrySetParamDefault(int16_t hqry, int16_t n, const char* text);
JXLIB_API const char* jxQryGetParamFormat(int16_t hqry, int16_t n);
JXLIB_API int16_t jxQryGetParamFormatBuf(int16_t hqry, int16_t n, char* buffer);
JXLIB_API int16_t jxQrySetParamFormat(int16_t hqry, int16_t n, const char* text);

// A statement on the query's connection, prepared from its statement, whose markers take
// the parameters' attributes: the kind of every marker of a parameter's name, and the
// prompt, default and format on the first. 0 on failure: 4154 without a connection, 4156
// for a marker without a name, 4157 for a parameter without one, 4158 for a marker no
// parameter names; a parameter no marker names gives the warning 4159. The statement
// does not depend on the query afterwards.
JXLIB_API int16_t jxQryPrepare(int16_t hqry);
// A new statement whose text carries the executed statement's find conditions; 0 on
// failure (4133 for a catalogue result set).
JXLIB_API int16_t jxQBEPrepare(int16_t hstmt);

#ifdef __cplusplus
}
#endif

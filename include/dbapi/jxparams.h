// Parameters of a statement: values for its markers ("?" or "?name"), copied at the call
// (jxSetParam...) or bound to the caller's variables and read again at every execution
// (jxBindParam...); cleared, set to NULL, found by name and counted; and the move to the
// statement's next result set.
//
// Parameter numbers run from 1 to jxNumParams: 0 is refused with 4527, a number above
// the count with 4141. A catalogue result set refuses every function here with 4133. A
// statement prepared but not parsed yet is parsed first. Markers of one name share one
// value.
//
// Type codes (jxSetParamNull): 1 text, 3 packed decimal, 4 32-bit, 5 16-bit, 6 single,
// 7 double, 8 date-time text "YYYY-MM-DD HH:MM:SS[.FFFFFF]", 101 binary, 111 date text
// "YYYY-MM-DD", 112 time text "HH:MM:SS" or "0000-00-00 HH:MM:SS".
#pragma once

#include "dbapi/jxlib_api.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The parameter loses its value (executing then fails until it gets one again).
JXLIB_API int16_t jxClearParam(int16_t hstmt, int16_t number);
// The parameter becomes NULL; type 0 keeps the type given to it before.
JXLIB_API int16_t jxSetParamNull(int16_t hstmt, int16_t number, int16_t type, int32_t length, int16_t scale);
// The number of the first marker of the name; 0 (with 4159) when no marker bears it.
JXLIB_API int16_t jxParamNum(int16_t hstmt, const char* name);
// The number of markers; -1 for a catalogue result set or a text that does not parse.
JXLIB_API int32_t jxNumParams(int16_t hstmt);
// Moves to the statement's next result set, read from column 1 and row 1 again: -5 after
// the last one. Columns bound with jxBindCol are forgotten.
JXLIB_API int16_t jxMoreResults(int16_t hstmt);

// Bound values: the variable and its length variable are read at each execution (a
// negative length is NULL). The text forms' length is the text's length.
JXLIB_API int16_t jxBindParamBinary(int16_t hstmt, int16_t number, void* data, int32_t* length);
JXLIB_API int16_t jxBindParamChar(int16_t hstmt, int16_t number, char* data, int32_t* length);
JXLIB_API int16_t jxBindParamDate(int16_t hstmt, int16_t number, char* data, int32_t* length);
// A length of 21 or more gives the fraction's digits (length - 20).
JXLIB_API int16_t jxBindParamDateTime(int16_t hstmt, int16_t number, char* data, int32_t* length);
// The length in bytes: (precision + 2) / 2.
JXLIB_API int16_t jxBindParamDecimal(int16_t hstmt, int16_t number, unsigned char* data, int32_t* length,
                                     int16_t scale);
JXLIB_API int16_t jxBindParamDouble(int16_t hstmt, int16_t number, double* data, int32_t* length);
JXLIB_API int16_t jxBindParamFloat(int16_t hstmt, int16_t number, float* data, int32_t* length);
JXLIB_API int16_t jxBindParamInt(int16_t hstmt, int16_t number, int16_t* data, int32_t* length);
JXLIB_API int16_t jxBindParamLong(int16_t hstmt, int16_t number, int32_t* data, int32_t* length);
JXLIB_API int16_t jxBindParamTime(int16_t hstmt, int16_t number, char* data, int32_t* length);

// Copied values. A null data pointer is refused. Each jxSetParamBinary or jxSetParamChar
// adds a piece to the value the parameter holds, also after an execution (the pieces go
// to the driver one after the other): jxClearParam first starts a new value.
JXLIB_API int16_t jxSetParamBinary(int16_t hstmt, int16_t number, const void* data, int32_t length);
// The parameter is declared with maxLength characters; a longer text is cut to them,
// with the warning -1.
JXLIB_API int16_t jxSetParamChar(int16_t hstmt, int16_t number, const char* text, int32_t maxLength);
// The text is read up to its terminator (at most 26 characters); a malformed one is
// refused with the conversion's message.
JXLIB_API int16_t jxSetParamDate(int16_t hstmt, int16_t number, const char* text);
JXLIB_API int16_t jxSetParamDateTime(int16_t hstmt, int16_t number, const char* text, int32_t length);
// A packed decimal of precision digits ((precision + 2) / 2 bytes) and scale.
JXLIB_API int16_t jxSetParamDecimal(int16_t hstmt, int16_t number, const unsigned char* value, int16_t precision,
                                    int16_t scale);
JXLIB_API int16_t jxSetParamDouble(int16_t hstmt, int16_t number, double value);
JXLIB_API int16_t jxSetParamFloat(int16_t hstmt, int16_t number, float value);
JXLIB_API int16_t jxSetParamInt(int16_t hstmt, int16_t number, int16_t value);
JXLIB_API int16_t jxSetParamLong(int16_t hstmt, int16_t number, int32_t value);
JXLIB_API int16_t jxSetParamTime(int16_t hstmt, int16_t number, const char* text);

#ifdef __cplusplus
}
#endif

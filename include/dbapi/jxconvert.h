/* Conversions between the API's value types, and between bytes and hexadecimal text.
 * They need no connection and may be a program's first call.
 *
 * Types: 16-bit integers, 32-bit longs, floats, doubles, packed decimals (given as bytes
 * with their precision and scale), date/time texts ("YYYY-MM-DD HH:MM:SS.FFFFFF" or a
 * leading part of it) and texts read or written through a format mask (a null or empty
 * mask is "G").
 *
 * Failure values: -1 for integers, -1.0 for floats and doubles, a null pointer for
 * texts, bytes and decimals. A converted value can equal the failure value
 * (jxCharToInt("-1", "0")): jxErr() tells them apart, 0 after a good value and the
 * message number after a failure (jxErrMsg() gives its text). A null text given to a
 * text-to-value function fails with 65534.
 *
 * Pointer results live in the thread's result buffer until its next call that uses the
 * buffer. The Buf forms write into the caller's buffer and answer the call's status; the
 * buffer must hold: for the date forms 27 bytes; for the text forms the longest text of
 * the mask and its terminator (the mask's display size); for bytes (count + 1) / 2; for
 * hexadecimal text 2 * count + 1; for decimals precision / 2 + 1 bytes. The bounded
 * forms at the end take the buffer's size and refuse a text that does not fit (2109). */
#pragma once

#include "dbapi/jxlib_api.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Bytes and hexadecimal text. A negative count fails (4134 with the count); a text of an
 * odd count ends in a half byte (its last digit as the high half of the last byte); a
 * text count above 65535 is refused (4134). */
JXLIB_API int16_t jxBinToHexBuf(char* out, const unsigned char* bytes, int16_t count);
JXLIB_API char* jxBinToHex(const unsigned char* bytes, int16_t count);
JXLIB_API int16_t jxHexToBinBuf(unsigned char* out, const char* text, int32_t count);
JXLIB_API unsigned char* jxHexToBin(const char* text, int32_t count);

/* To 16-bit integers. */
JXLIB_API int16_t jxCharToInt(const char* text, const char* mask);
JXLIB_API int16_t jxLongToInt(int32_t value);
JXLIB_API int16_t jxFloatToInt(float value);
JXLIB_API int16_t jxDoubleToInt(double value);
JXLIB_API int16_t jxDecimalToInt(const unsigned char* value, int16_t precision, int16_t scale);

/* To 32-bit longs; a date gives its day number (2000-01-01 is 2451545). */
JXLIB_API int32_t jxCharToLong(const char* text, const char* mask);
JXLIB_API int32_t jxDateToLong(const char* date);
JXLIB_API int32_t jxIntToLong(int16_t value);
JXLIB_API int32_t jxFloatToLong(float value);
JXLIB_API int32_t jxDoubleToLong(double value);
JXLIB_API int32_t jxDecimalToLong(const unsigned char* value, int16_t precision, int16_t scale);

/* To floats. */
JXLIB_API float jxCharToFloat(const char* text, const char* mask);
JXLIB_API float jxIntToFloat(int16_t value);
JXLIB_API float jxLongToFloat(int32_t value);
JXLIB_API float jxDoubleToFloat(double value);
JXLIB_API float jxDecimalToFloat(const unsigned char* value, int16_t precision, int16_t scale);

/* To doubles; a date gives its day number and the time as a fraction of a day. */
JXLIB_API double jxCharToDouble(const char* text, const char* mask);
JXLIB_API double jxDateToDouble(const char* date);
JXLIB_API double jxIntToDouble(int16_t value);
JXLIB_API double jxLongToDouble(int32_t value);
JXLIB_API double jxFloatToDouble(float value);
JXLIB_API double jxDecimalToDouble(const unsigned char* value, int16_t precision, int16_t scale);

/* Dates: text read through a mask into the 26-character date/time text, and a date/time
 * text written through a mask. */
JXLIB_API char* jxCharToDate(const char* text, const char* mask);
JXLIB_API int16_t jxCharToDateBuf(char* out, const char* text, const char* mask);
JXLIB_API char* jxDateToChar(const char* date, const char* mask);
JXLIB_API int16_t jxDateToCharBuf(char* out, const char* date, const char* mask);

/* To text through a mask. */
JXLIB_API char* jxIntToChar(int16_t value, const char* mask);
JXLIB_API int16_t jxIntToCharBuf(char* out, int16_t value, const char* mask);
JXLIB_API char* jxLongToChar(int32_t value, const char* mask);
JXLIB_API int16_t jxLongToCharBuf(char* out, int32_t value, const char* mask);
JXLIB_API char* jxFloatToChar(float value, const char* mask);
JXLIB_API int16_t jxFloatToCharBuf(char* out, float value, const char* mask);
JXLIB_API char* jxDoubleToChar(double value, const char* mask);
JXLIB_API int16_t jxDoubleToCharBuf(char* out, double value, const char* mask);
JXLIB_API char* jxDecimalToChar(const unsigned char* value, int16_t precision, int16_t scale,
                                const char* mask);
JXLIB_API int16_t jxDecimalToCharBuf(char* out, const unsigned char* value, int16_t precision, int16_t scale,
                                     const char* mask);

/* To packed decimals of the given precision (1 to 31) and scale. */
JXLIB_API unsigned char* jxCharToDecimal(int16_t precision, int16_t scale, const char* text,
                                         const char* mask);
JXLIB_API int16_t jxCharToDecimalBuf(unsigned char* out, int16_t precision, int16_t scale, const char* text,
                                     const char* mask);
JXLIB_API unsigned char* jxIntToDecimal(int16_t precision, int16_t scale, int16_t value);
JXLIB_API int16_t jxIntToDecimalBuf(unsigned char* out, int16_t precision, int16_t scale, int16_t value);
JXLIB_API unsigned char* jxLongToDecimal(int16_t precision, int16_t scale, int32_t value);
JXLIB_API int16_t jxLongToDecimalBuf(unsigned char* out, int16_t precision, int16_t scale, int32_t value);
JXLIB_API unsigned char* jxFloatToDecimal(int16_t precision, int16_t scale, float value);
JXLIB_API int16_t jxFloatToDecimalBuf(unsigned char* out, int16_t precision, int16_t scale, float value);
JXLIB_API unsigned char* jxDoubleToDecimal(int16_t precision, int16_t scale, double value);
JXLIB_API int16_t jxDoubleToDecimalBuf(unsigned char* out, int16_t precision, int16_t scale, double value);

/* Bounded forms, for the system's own callers: the text of a value of `type` (4 long,
 * 5 integer, 6 float, 7 double, 8 date/time text, 3 decimal with `precision` and
 * `scale`) through `mask` into `out` of `outSize` bytes, and a date/time text the same
 * way. A text that needs more room is refused with 2109 and nothing is written past
 * `outSize`. They run in the call frame like the others: jxErr() reads their outcome. */
JXLIB_API int16_t jxValueToCharBounded(char* out, uint32_t outSize, const void* value, int16_t type,
                                       int16_t precision, int16_t scale, const char* mask);
JXLIB_API int16_t jxDateToCharBounded(char* out, uint32_t outSize, const char* date, const char* mask);

#ifdef __cplusplus
}
#endif

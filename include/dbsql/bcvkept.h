// Values a column's typed form cannot hold whole, kept as the text the database gave.
//
// A number column of a database may hold a number with more digits than its packed
// decimal keeps, one beyond a 32-bit integer, a number that is none (PostgreSQL's NaN)
// or text (SQLite keeps whatever it is given); a date column a date the calendar text
// cannot hold (an era, an infinity, an hour 24). Such a value is kept in the typed form's
// place as its text: BCV_KEPT_MARK (0xFF, which no packed decimal, date/time text or
// fixed-size number of its type starts with at such a length), the text, and for a
// type of a fixed size zero bytes up to one byte past that size, so that a kept value is
// never as long as the type's own. A text the buffer could not hold whole is marked
// BCV_CUT_MARK instead: it is known in its first part only and converts to nothing.
//
// A kept value converts as its text does (bcvtochr writes the text through a general
// mask, the number conversions read it as a number, the date conversion as a date), so
// it is read as the database holds it and refused, by the conversion's message, only
// where the type asked for cannot take it.
#pragma once

#include "dbsql/jxsql04_api.h"

#include <stdint.h>

const uint8_t BCV_KEPT_MARK = 0xFF;
const uint8_t BCV_CUT_MARK = 0xFE;
// The most characters a kept value holds, so that it stays a short value (mark and text
// within 255 bytes).
const int32_t BCV_KEPT_MOST = 254;

// What a value of a typed form (BcvType 3 to 8) is.
enum BcvKeptKind : int {
  BCV_NOT_KEPT = 0,  // the type's own form (or a type that is never kept)
  BCV_KEPT = 1,      // the database's text, whole
  BCV_KEPT_CUT = 2   // the first part of a text longer than the buffer held
};

extern "C" {

// The bytes a kept text of n characters takes as a value of the type.
JXSQL04_API int32_t bcvKeptSize(uint16_t type, int32_t n);
// Writes the kept form of text (n characters, at most BCV_KEPT_MOST; a longer one is kept
// cut) into out (bcvKeptSize bytes; out and text may overlap); answers its length.
JXSQL04_API int32_t bcvKeepText(uint8_t* out, uint16_t type, const char* text, int32_t n, int cut);
// What the value (length bytes; 0 or less: none) is; a kept one's text and its length
// go to *text and *n (either may be null).
JXSQL04_API int bcvKeptText(const void* value, int32_t length, uint16_t type, const char** text, int32_t* n);

// A database's text of a number as a typed value of the type and length word (decimals,
// integers, floats): 0 when the form holds it whole (and writes it to out, bcvmaxlen
// bytes), 1 when it does not (a number with more digits or beyond the range, one
// written otherwise than the form writes it back, text that is no number). Decimals
// hold only the text their general mask writes back: no sign on zero, no leading zeros,
// exactly the scale's fraction digits.
JXSQL04_API int bcvExactNumber(void* out, uint16_t type, int32_t word, const char* text, int32_t n);

// A number typed plainly (blanks, an optional sign, digits with at most one `decimal`
// character, blanks) in the database's form "-D.D" (no blanks, a point, no sign on
// zero, no leading zeros but one before the point, no trailing fraction zeros) into out
// (room bytes, a terminator after); answers its length, 0 when the text is not such a
// number or out is too small.
JXSQL04_API int32_t bcvPlainNumber(const char* text, int32_t n, char decimal, char* out, int32_t room);
// 1 when a value of the type and length word holds the number (a text bcvPlainNumber
// wrote) with every digit it has: a decimal within its integer places and scale, an
// integer within its range.
JXSQL04_API int bcvHoldsNumber(uint16_t type, int32_t word, const char* text, int32_t n);

// The shortest text that reads back as the finite double (at most 17 significant
// digits), written as bcvPlainNumber writes a number (no exponent) into out (room bytes,
// a terminator after); answers its length, 0 when it does not fit or the value is no
// finite number.
JXSQL04_API int32_t bcvShortestDouble(double value, char* out, int32_t room);

}  // extern "C"


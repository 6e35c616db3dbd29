// Reading text into a typed value through a compiled mask: the reverse of bcvtochr.
// Numbers may carry signs, parentheses, currency, thousands separators, a percent sign,
// an exponent and the mask's own literal texts; dates and times are read from numbers,
// month and weekday names and the morning and evening texts.
#pragma once

#include "dbsql/bcvmask.h"
#include "dbsql/jxsql04_api.h"

#include <stdint.h>

// Text lengths that stand for something other than characters.
const int32_t BCV_TEXT_NULL = -1;     // a null value
const int32_t BCV_TEXT_NULL_2 = -2;   // a null value (the API's other spelling)
const int32_t BCV_TEXT_PARTIAL = -3;  // part of a long value: never converted

// Statuses of the parser beyond the conversion core's.
enum BcvParseStatus : short {
  BCV_EXPONENT_TOO_LARGE = 3513,
  BCV_NOT_A_DATE = 3526,
};

// The warning of a text with more date or time parts than its mask asks for; the extra
// parts are ignored and the conversion goes on.
const unsigned short BCV_MORE_DATA = 22400;

// Two-digit years are read into this window: 30-99 are 1930-1999, 0-29 are 2000-2029.
const int BCV_TWO_DIGIT_YEAR_LIMIT = 2029;

extern "C" {

// Reads `text` (`textLength` characters; zero bytes within them are characters) into
// `out` as a value of the mask's type and length word. `*length` gets the target's size
// (bcvmaxlen without terminator); a date/time target gets its 26 characters and a
// terminator when `outSize` leaves room for one.
// Answers 0 (a 22400 warning may have been added); -1 for a null text (length -1 or -2,
// `*length` -1) and for a target type that text is not read into, nothing written; or
// a message id, also added to the thread's error list with the text as its parameter:
// 3508 partial text, 3510-3514/3527 out of the target's range, 3513 exponent above
// 1000, 3515-3521 a date or time field, 3525 not a number, 3526 not a date, 2104 a mask
// record that is not valid or a bad length, 2107 a missing argument, 2109 a target
// larger than `outSize`. After a failure nothing of `out` has been written.
JXSQL04_API short bcvchrto(void* out, uint32_t outSize, int32_t* length, const char* text, int32_t textLength,
                           const mask_info* mask);

}  // extern "C"

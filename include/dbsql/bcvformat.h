// Formatting a typed value through a compiled mask, the field-by-field check of a date
// text that formatting and parsing share, and the widest text a mask can produce.
#pragma once

#include "dbsql/bcvmask.h"
#include "dbsql/jxsql04_api.h"

#include <windows.h>

#include <stdint.h>

// Special value lengths of the conversions.
const int32_t BCV_NULL_LENGTH = -1;     // a null value
const int32_t BCV_PARTIAL_LENGTH = -3;  // part of a long value: never formatted

extern "C" {

// Writes `value` (of the mask's type, `valueLength` bytes; a date/time value's length is
// the length of its text) as text through `mask` into `out`, which holds `outSize` bytes,
// ended by a zero byte; `*length` gets the character count. Answers 0; -1 for a null
// value (empty text, length -1); or a message id that is also in the thread's error list:
// 3508 partial value, 3509/3515-3521 not a date, 3528/3529 bad decimal, 3530 a number that
// is no date, 3525 text that is no number, 2104 a mask record that is not valid or a value
// type the formatter does not know, and 2109 when the text needs more than `outSize`
// bytes. After a failure `out` holds an empty text (when `outSize` > 0) and nothing is
// ever written past `outSize` bytes.
JXSQL04_API short bcvtochr(char* out, uint32_t outSize, int32_t* length, const void* value,
                           int32_t valueLength, const mask_info* mask);

// Checks a date/time text ("YYYY-MM-DD HH:MM:SS.FFFFFF" or a leading part of it) field by
// field: 0, or 3515 year, 3516 month, 3517 day, 3518 hour, 3519 minute, 3520 second,
// 3521 fraction (the message is added to the thread's error list). Without `hasYear` the
// year 1992 stands in for the day check, so that February 29 passes. A text whose date
// is all zeros is a time of day and its date fields are not checked.
JXSQL04_API short bcvCheckDateText(const char* text, uint32_t length, int hasYear);

// The most characters (`*chars`) any value of the mask's type can take when shown
// through `mask`, and with a device context the widest (`*width`) and highest
// (`*height`) such text in device units; without one both are 0. Never smaller than what
// bcvtochr writes. Answers 0, or 2104 for a mask record that is not valid.
JXSQL04_API short bcvsize(HDC dc, const mask_info* mask, uint16_t* chars, uint16_t* width, uint16_t* height);

}  // extern "C"

// The parameter functions: values copied or bound through one worker, clearing, NULL,
// the number of a named marker, the count of markers and the move to the next result
// set. Numbers count from 1 here and from 0 in the engine.
#include "dbapi/jxparams.h"

#include "libframe.h"
#include "libhandle.h"
#include "libmessages.h"
#include "libstatement.h"

#include "dbsql/bcvconvert.h"
#include "dbsql/sqlmessages.h"
#include "dbsql/sqlparam.h"
#include "dbutil/jxmemory.h"

#include <string.h>

namespace {

// Room of a date, time or date-time text: 26 characters and the terminator.
const uint32_t kDateTextRoom = 27;
// The length of "YYYY-MM-DD", the only form jxSetParamDate declares.
const int32_t kDateLength = 10;
// A time is declared with its date in front: "0000-00-00 " takes 11 characters and "HH:MM:SS" 8,
// which makes 19.
const int32_t kTimeLength = 19;
// Digits of a date-time text before its fraction.
const int32_t kDateTimeWhole = 20;
// The date placed before a time given without one.
const char kZeroDate[] = "0000-00-00 ";

// The message can be null, so the inserts are made only when there is one. The argument's name
// goes in before the function's.
void missing(const char* what, const char* call) {
  if (JxError* e = sqlErrorById(SQLMSG_MISSING_ARGUMENT)) *e << what << call;
}

// The engine's number of an API parameter number: 0 becomes a number above any slot
// count, which the engine refuses (4527).
uint16_t engineNumber(int16_t number) { return static_cast<uint16_t>(number - 1); }

// The common steps: 4133 for a catalogue result set; with parse, the parse of a query not
// parsed yet; with a number, 4141 when it is above the count. The query, or null.
sql_qry* paramQuery(lib_handle* r, bool parse, const int16_t* number) {
  // This test comes before the query is looked up, so a catalogue handle is refused without its
  // query being parsed or changed.
  if (r->flags & LIB_H_CATALOG) {
    libErrorById(LIBMSG_CATALOG_REFUSED);
    return nullptr;
  }
  sql_qry* q = libQueryOf(r);
  // The parse must come before the count is compared below, because paramCount is read from the
  // query as it stands. A failed parse ends the call here.
  if (parse && !(q->flags & SQLQ_PARSED) && sqlOpenParse(q)) return nullptr;
  // The cast makes a negative number large: -1 becomes 65535 and is refused, while the message
  // still shows -1. With 3 markers, 4 is refused and 3 passes. 0 passes too and is left to
  // engineNumber, which turns it into 65535.
  if (number && static_cast<uint16_t>(*number) > q->paramCount) {
    *libErrorById(LIBMSG_INVALID_PARAMETER) << static_cast<long>(*number);
    return nullptr;
  }
  return q;
}

// What a value function hands the worker.
struct ParamValue {
  // Data and length are plain pointers, and nothing is copied into this struct. With bind 0 they
  // point at the caller's value or at locals of the function, so those must live until the
  // statement call has returned. With bind 1 they are the application's own variables.
  const void* data;
  const int32_t* length;
  int16_t scale;
  uint16_t type;  // BcvType
  // 1 binds the caller's variable, 0 copies its value now.
  short bind;
};

// The worker behind every value function.
JxStatus giveValue(lib_handle* r, int16_t number, const ParamValue& v) {
  // The number is checked against the count while it still counts from 1; only the call to the
  // engine below takes it shifted by one.
  sql_qry* q = paramQuery(r, true, &number);
  if (!q) return 1;
  return sqlBindSetParam(q, engineNumber(number), v.bind, v.data, v.type, v.length, v.scale);
}

// A value function on a statement: the call line, then the worker.
template <class TraceCall>
int16_t valueCall(const char* name, int16_t hstmt, int16_t number, TraceCall traceCall, const ParamValue& v) {
  // The work runs inside libStatementCall with the record that call supplies. The status of
  // giveValue is not looked at here; the function's result is the one libStatementCall answers.
  return libStatementCall(name, hstmt, LIB_H_STATEMENT, traceCall,
                          [&](lib_task*, lib_handle* r) { giveValue(r, number, v); });
}

// The bind functions' call lines: the variable, its length variable, the scale.
auto bindLine(const char* name, int16_t hstmt, int16_t number, const void* data) {
  // The closure outlives this function, so it captures by copy; references to the parameters would
  // be dead by the time the line is written. The pointer is traced as an address, and the variable
  // behind it is not read.
  return [=](lib_task* task) {
    libTraceLine(task, "%s (%i, %i, %p)", name, static_cast<int>(hstmt), static_cast<int>(number), data);
  };
}
auto bindLine(const char* name, int16_t hstmt, int16_t number, const void* data, const int32_t* length) {
  return [=](lib_task* task) {
    libTraceLine(task, "%s (%i, %i, %p, %p)", name, static_cast<int>(hstmt), static_cast<int>(number), data,
                 length);
  };
}

// The length pointer reaches the engine in every case; traceLength only chooses whether the call
// line shows it as well. Scale stays 0 unless the caller works one out, as jxBindParamDateTime
// does.
int16_t bindCall(const char* name, int16_t hstmt, int16_t number, void* data, int32_t* length, uint16_t type,
                 bool traceLength, int16_t scale = 0) {
  const ParamValue v{data, length, scale, type, 1};
  if (traceLength) return valueCall(name, hstmt, number, bindLine(name, hstmt, number, data, length), v);
  return valueCall(name, hstmt, number, bindLine(name, hstmt, number, data), v);
}

// A copied number: the value's own bytes.
template <class T>
int16_t setNumber(const char* name, int16_t hstmt, int16_t number, T value, uint16_t type) {
  // The length follows from the C++ type: 2 for int16_t, 4 for int32_t and float, 8 for double. T
  // and the type code must therefore agree at each call, since nothing here compares them.
  const int32_t length = sizeof(T);
  // The value is this function's own parameter, so its address holds good until valueCall returns.
  // That is enough because bind is 0.
  const ParamValue v{&value, &length, 0, type, 0};
  return valueCall(
      name, hstmt, number,
      [&](lib_task* task) {
        // Both branches are compiled for each T, so the casts are needed to make the argument fit
        // its format: double for %lf and long for %li.
        if (type == BCV_FLOAT || type == BCV_DOUBLE)
          libTraceLine(task, "%s (%i, %i, %lf)", name, static_cast<int>(hstmt), static_cast<int>(number),
                       static_cast<double>(value));
        else
          libTraceLine(task, "%s (%i, %i, %li)", name, static_cast<int>(hstmt), static_cast<int>(number),
                       static_cast<long>(value));
      },
      v);
}

// A date, time or date-time text copied up to its terminator into a zero-filled buffer
// of kDateTextRoom bytes, so that the conversion reads nothing past the caller's text.
// A time without its date ("HH:MM:SS") is placed after the zero date.
void copyDateText(char* out, const char* text, uint16_t type) {
  // The zero fill supplies the terminator, as the copy below never reaches the last byte. It also
  // lets a declared length longer than the text, up to the buffer's size, read zeros instead of
  // stray bytes.
  memset(out, 0, kDateTextRoom);
  // A null text leaves an empty string; setDateText reports the null itself later.
  if (!text) return;
  size_t at = 0;
  // The tests run from left to right, so a text shorter than two characters is not read past its
  // terminator. "12:30:45" becomes "0000-00-00 12:30:45", while "2024-01-02 12:30:45" has a digit
  // in third place and stays as it is.
  if (type == BCV_TIME && text[0] && text[1] && text[2] == ':') {
    memcpy(out, kZeroDate, sizeof kZeroDate - 1);
    at = sizeof kZeroDate - 1;
  }
  // One byte is kept for the terminator: 26 characters fit without the zero date, and 27 - 1 - 11
  // = 15 fit after it. Longer text is dropped without a message.
  const size_t room = kDateTextRoom - 1 - at;
  size_t n = 0;
  while (n < room && text[n]) ++n;
  memcpy(out + at, text, n);
}

// The text is copied before the handle is validated, so both closures work on bounded buffers in
// this frame. The length is the one the caller declares and is not measured from the text.
int16_t setDateText(const char* name, int16_t hstmt, int16_t number, const char* text, uint16_t type,
                    int32_t length) {
  char copy[kDateTextRoom], shown[kDateTextRoom];
  copyDateText(copy, text, type);
  // The trace gets a copy of its own, made without the time type, so that it shows the text as the
  // caller gave it and not with the zero date in front.
  copyDateText(shown, text, 0);
  // The 20 characters before the fraction include the point: "2024-01-02 03:04:05.123" has 23,
  // which gives a scale of 3. A length of 19 or 20 gives 0.
  const int16_t scale = static_cast<int16_t>(length > kDateTimeWhole ? length - kDateTimeWhole : 0);
  const ParamValue v{copy, &length, type == BCV_DATETIME ? scale : int16_t{0}, type, 0};
  return libStatementCall(
      name, hstmt, LIB_H_STATEMENT,
      [&](lib_task* task) {
        libTraceLine(task, "%s (%i, %i, \"%s\")", name, static_cast<int>(hstmt), static_cast<int>(number),
                     text ? shown : nullptr);
      },
      [&](lib_task*, lib_handle* r) {
        // The null is reported here and not at the top, so that the call has been traced and the
        // handle accepted before the error is raised.
        if (!text) {
          missing("text", name);
          return;
        }
        giveValue(r, number, v);
      });
}

}  // namespace

// The query is parsed first if need be, so a parameter can be cleared straight after the statement
// was set. A number above the count never reaches the engine.
int16_t jxClearParam(int16_t hstmt, int16_t number) {
  return libStatementCall(
      "jxClearParam", hstmt, LIB_H_STATEMENT,
      [&](lib_task* task) {
        libTraceLine(task, "jxClearParam (%i, %i)", static_cast<int>(hstmt), static_cast<int>(number));
      },
      [&](lib_task*, lib_handle* r) {
        if (sql_qry* q = paramQuery(r, true, &number)) sqlClearParam(q, engineNumber(number));
      });
}

// NULL has no value to point at, so the type, length and scale are given to the engine directly
// and giveValue is not used. The call line leaves out the scale.
int16_t jxSetParamNull(int16_t hstmt, int16_t number, int16_t type, int32_t length, int16_t scale) {
  return libStatementCall(
      "jxSetParamNull", hstmt, LIB_H_STATEMENT,
      [&](lib_task* task) {
        libTraceLine(task, "jxSetParamNull (%i, %i, %i, %li)", static_cast<int>(hstmt), static_cast<int>(number),
                     static_cast<int>(type), static_cast<long>(length));
      },
      [&](lib_task*, lib_handle* r) {
        if (sql_qry* q = paramQuery(r, true, &number))
          sqlSetParamNull(q, engineNumber(number), static_cast<uint16_t>(type), length, scale);
      });
}

// The frame is written out here because the result is a number and not a status. Every failure
// answers 0, which cannot be mistaken for a parameter, as numbers count from 1.
int16_t jxParamNum(int16_t hstmt, const char* name) {
  lib_task* task = nullptr;
  lib_thread* thread = nullptr;
  if (libEnter(&task, &thread, LIB_NO_TASK) || !task || !thread) {
    libExit(task, thread);
    return 0;
  }
  libTraceLine(task, "jxParamNum (%i, \"%s\")", static_cast<int>(hstmt), name);
  int16_t number = 0;
  lib_handle* r = nullptr;
  if (libValidate(task, thread, hstmt, LIB_H_STATEMENT, &r) == 0) {
    // A successful search that leaves the slot negative means that the name was not found. Slot 0
    // is a real marker and is answered as 1.
    int32_t slot = -1;
    // With no parse and no number to check, paramQuery only refuses catalogue handles here.
    sql_qry* q = paramQuery(r, false, nullptr);
    if (q && sqlParamNum(q, name, &slot) == 0) {
      // A name that no marker bears is an error of its own: 0 is no parameter's number.
      if (slot < 0)
        *libErrorById(LIBMSG_PARAMETER_NOT_FOUND) << name;
      else
        number = static_cast<int16_t>(slot + 1);
    }
    // The release pairs with the successful libValidate, so it runs whether the name was found or
    // not.
    libReleaseStatement(task, r);
  }
  libTraceLine(task, "jxParamNum returns (%i)", static_cast<int>(number));
  libExit(task, thread);
  return number;
}

int32_t jxNumParams(int16_t hstmt) {
  // The value -1 is one that no count can take; 0 would be ambiguous, as it is the true answer for
  // a query without markers.
  return libStatementValue("jxNumParams", "jxNumParams returns (%li)", hstmt, -1,
                           [&](lib_task*, lib_handle* r, int32_t* value) -> JxStatus {
                             sql_qry* q = paramQuery(r, true, nullptr);
                             if (!q) return 1;
                             *value = q->paramCount;
                             return 0;
                           });
}

int16_t jxMoreResults(int16_t hstmt) {
  return libStatementCall(
      "jxMoreResults", hstmt, LIB_H_STATEMENT,
      [&](lib_task* task) { libTraceLine(task, "jxMoreResults (%i)", static_cast<int>(hstmt)); },
      [&](lib_task*, lib_handle* r) {
        // Catalogue handles are turned away before any column state is freed, so a refused call
        // leaves the statement as it was.
        sql_qry* q = paramQuery(r, false, nullptr);
        if (!q) return;
        // The masks and bindings of the old columns go with them.
        libFreeColumnState(q);
        // On a nonzero answer there is no new set to read. The handle is marked as having no row,
        // its other flags stay, and the old column state is already gone.
        if (sqlXMoreResults(q)) {
          r->flags |= LIB_S_NO_ROW;
          return;
        }
        // A fresh result: executed, nothing fetched, columns read from 1 again.
        r->flags = static_cast<uint16_t>((r->flags & ~(LIB_S_BOUND | LIB_S_INSERT_SLOT | LIB_S_NEW_ROW)) |
                                         LIB_S_NO_ROW | LIB_S_BINDING_OPEN);
        // The reading position is reset so that nothing of the previous set is carried into this
        // one. Columns count from 1, so a lastColumn of 0 names none, and -1 cannot be a real
        // length.
        lib_stmt_state* s = libStateOf(q);
        s->highestRow = 0;
        s->readOffset = 0;
        s->lastLength = -1;
        s->lastColumn = 0;
      });
}

int16_t jxBindParamBinary(int16_t hstmt, int16_t number, void* data, int32_t* length) {
  return bindCall("jxBindParamBinary", hstmt, number, data, length, BCV_BINARY, true);
}

int16_t jxBindParamChar(int16_t hstmt, int16_t number, char* data, int32_t* length) {
  return bindCall("jxBindParamChar", hstmt, number, data, length, BCV_CHAR, true);
}

int16_t jxBindParamDate(int16_t hstmt, int16_t number, char* data, int32_t* length) {
  return bindCall("jxBindParamDate", hstmt, number, data, length, BCV_DATE, false);
}

int16_t jxBindParamDateTime(int16_t hstmt, int16_t number, char* data, int32_t* length) {
  // The scale is worked out once, from the length held at the time of the bind; a later change of
  // *length does not alter it. A length of 26 gives 6, and a null pointer gives 0.
  const int16_t scale =
      static_cast<int16_t>(length && *length > kDateTimeWhole ? *length - kDateTimeWhole : 0);
  return bindCall("jxBindParamDateTime", hstmt, number, data, length, BCV_DATETIME, false, scale);
}

int16_t jxBindParamDecimal(int16_t hstmt, int16_t number, unsigned char* data, int32_t* length, int16_t scale) {
  const char* name = "jxBindParamDecimal";
  // This does not go through bindCall because its call line also shows the scale. The ParamValue
  // temporary lives until valueCall has returned, so the worker may use it by reference.
  return valueCall(
      name, hstmt, number,
      [&](lib_task* task) {
        libTraceLine(task, "%s (%i, %i, %p, %p, %i)", name, static_cast<int>(hstmt), static_cast<int>(number),
                     data, length, static_cast<int>(scale));
      },
      ParamValue{data, length, scale, BCV_DECIMAL, 1});
}

int16_t jxBindParamDouble(int16_t hstmt, int16_t number, double* data, int32_t* length) {
  return bindCall("jxBindParamDouble", hstmt, number, data, length, BCV_DOUBLE, false);
}

int16_t jxBindParamFloat(int16_t hstmt, int16_t number, float* data, int32_t* length) {
  return bindCall("jxBindParamFloat", hstmt, number, data, length, BCV_FLOAT, false);
}

// The variable must be 16 bits wide here and 32 bits wide in jxBindParamLong, whatever the width
// of the caller's own int and long.
int16_t jxBindParamInt(int16_t hstmt, int16_t number, int16_t* data, int32_t* length) {
  return bindCall("jxBindParamInt", hstmt, number, data, length, BCV_SHORT, true);
}

int16_t jxBindParamLong(int16_t hstmt, int16_t number, int32_t* data, int32_t* length) {
  return bindCall("jxBindParamLong", hstmt, number, data, length, BCV_LONG, true);
}

int16_t jxBindParamTime(int16_t hstmt, int16_t number, char* data, int32_t* length) {
  return bindCall("jxBindParamTime", hstmt, number, data, length, BCV_TIME, false);
}

int16_t jxSetParamBinary(int16_t hstmt, int16_t number, const void* data, int32_t length) {
  const char* name = "jxSetParamBinary";
  return libStatementCall(
      name, hstmt, LIB_H_STATEMENT,
      [&](lib_task* task) {
        libTraceLine(task, "%s (%i, %i, %p, %li)", name, static_cast<int>(hstmt), static_cast<int>(number), data,
                     static_cast<long>(length));
      },
      [&](lib_task*, lib_handle* r) {
        // A null pointer is an error even with a length of 0; a NULL value is given through
        // jxSetParamNull instead.
        if (!data) {
          missing("value", name);
          return;
        }
        giveValue(r, number, ParamValue{data, &length, 0, BCV_BINARY, 0});
      });
}

int16_t jxSetParamChar(int16_t hstmt, int16_t number, const char* text, int32_t maxLength) {
  const char* name = "jxSetParamChar";
  return libStatementCall(
      name, hstmt, LIB_H_STATEMENT,
      [&](lib_task* task) {
        libTraceLine(task, "%s (%i, %i, \"%s\", %li)", name, static_cast<int>(hstmt), static_cast<int>(number), text,
                     static_cast<long>(maxLength));
      },
      [&](lib_task*, lib_handle* r) {
        if (!text) {
          missing("text", name);
          return;
        }
        // giveValue is not used, because the slot has to be declared with the caller's size
        // between the number check and the handing over of the value. If the declaration fails, no
        // value is given.
        sql_qry* q = paramQuery(r, true, &number);
        if (!q || sqlInitParam(q, engineNumber(number), BCV_CHAR, maxLength, 0)) return;
        // The declared size bounds the value: a longer text is cut to it.
        int32_t length = static_cast<int32_t>(strlen(text));
        // With "abcdef" and a maxLength of 4, the length becomes 4 and the text is cut. A
        // maxLength of 0 or less sets no bound, and the whole text is passed.
        const bool cut = maxLength > 0 && length > maxLength;
        if (cut) length = maxLength;
        // The warning follows only a value the engine accepted, so it does not come on top of an
        // error.
        if (sqlBindSetParam(q, engineNumber(number), 0, text, BCV_CHAR, &length, 0) == 0 && cut)
          libWarningById(LIBMSG_TRUNCATED);
      });
}

int16_t jxSetParamDate(int16_t hstmt, int16_t number, const char* text) {
  return setDateText("jxSetParamDate", hstmt, number, text, BCV_DATE, kDateLength);
}

int16_t jxSetParamDateTime(int16_t hstmt, int16_t number, const char* text, int32_t length) {
  return setDateText("jxSetParamDateTime", hstmt, number, text, BCV_DATETIME, length);
}

int16_t jxSetParamTime(int16_t hstmt, int16_t number, const char* text) {
  // The length is fixed at 19, which fits once copyDateText has put the zero date in front; a
  // shorter text is made up by the buffer's zeros.
  return setDateText("jxSetParamTime", hstmt, number, text, BCV_TIME, kTimeLength);
}

int16_t jxSetParamDecimal(int16_t hstmt, int16_t number, const unsigned char* value, int16_t precision,
                          int16_t scale) {
  const char* name = "jxSetParamDecimal";
  // Half a byte for each digit and one half more, rounded up to whole bytes: precision 5 gives 3
  // bytes, 6 and 7 both give 4. Only this length goes to the engine, not the precision.
  const int32_t length = (precision + 2) / 2;
  return libStatementCall(
      name, hstmt, LIB_H_STATEMENT,
      [&](lib_task* task) {
        // The text is made for the call line alone and freed by this closure once the line is
        // written. A null value is not converted, as the work below reports it.
        char* hex = value ? libDecimalText(value, precision, scale) : nullptr;
        libTraceLine(task, "%s (%i, %i, \"%s\", %li, %i)", name, static_cast<int>(hstmt), static_cast<int>(number),
                     hex, static_cast<long>(precision), static_cast<int>(scale));
        ramFree(hex);
      },
      [&](lib_task*, lib_handle* r) {
        if (!value) {
          missing("value", name);
          return;
        }
        giveValue(r, number, ParamValue{value, &length, scale, BCV_DECIMAL, 0});
      });
}

int16_t jxSetParamDouble(int16_t hstmt, int16_t number, double value) {
  return setNumber("jxSetParamDouble", hstmt, number, value, BCV_DOUBLE);
}

int16_t jxSetParamFloat(int16_t hstmt, int16_t number, float value) {
  return setNumber("jxSetParamFloat", hstmt, number, value, BCV_FLOAT);
}

int16_t jxSetParamInt(int16_t hstmt, int16_t number, int16_t value) {
  return setNumber("jxSetParamInt", hstmt, number, value, BCV_SHORT);
}

int16_t jxSetParamLong(int16_t hstmt, int16_t number, int32_t value) {
  return setNumber("jxSetParamLong", hstmt, number, value, BCV_LONG);
}

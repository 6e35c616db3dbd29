// The conversion functions whose source or result is text or a packed decimal: text read
// through a mask, values written through a mask, and values into decimals.
#include "dbapi/jxconvert.h"

#include "jxconvert_internal.h"
#include "libmessages.h"

#include "dbsql/bcvconvert.h"
#include "dbsql/sqlmessages.h"

#include <string.h>

using namespace jxconv;

namespace {

// Converts between text and numbers, dates or packed decimals by way of a mask, and turns numbers
// into decimals. An exported function builds a lambda for its trace line and passes it, with its
// source value, to one of the templates here, which run the work inside valueCall or
// libStatusCall. The pointer forms answer memory held by the thread's result buffer, so a result
// lasts only until that buffer is next replaced; the Buf and bounded forms write to the caller's
// buffer instead. Lambdas and pointers to parameters are used only while the exported call is
// still running, which is what makes capturing by reference valid.
const unsigned kFlags = LIB_RESULT_40;

void traceTextCall(lib_task* t, const char* name, const char* text, const char* mask) {
  libTraceLine(t, "%s (\"%s\", \"%s\")", name, text, mask);
}

// Text to a number of `type`: the value, or the failure value.
template <class T>
T parseNumber(const char* name, T failure, uint16_t type, const char* text, const char* mask,
              void (*traceReturn)(lib_task*, const char*, T)) {
  // The failure value comes back from three places: a failed entry, a failed parse and a non-zero
  // exit status. It is also an ordinary number, so the text "-1" can give the same answer as a
  // failure; the errors on the thread's list tell the two apart.
  return valueCall<T>(
      kFlags, failure, [&](lib_task* t) { traceTextCall(t, name, text, mask); },
      [&](lib_thread*) -> T {
        T v{};
        // The size comes from T while the type code comes from the caller, so the two must
        // describe the same C type.
        return parseInto(&v, sizeof v, type, 0, text, mask) ? v : failure;
      },
      [&](lib_task* t, T v) { traceReturn(t, name, v); });
}

// parseNumber takes a pointer to a function whose last parameter is exactly T. returnDouble takes
// a double and so cannot be passed for float; this wrapper has the matching signature.
void returnFloat(lib_task* t, const char* name, float v) { returnDouble(t, name, v); }

// The 26-character date/time text and its terminator read from text through a mask.
bool parseDate(char* out27, const char* text, const char* mask) {
  // A null text gets length 0 because strlen must not be given null; parseInto then reports the
  // null itself.
  int32_t word = text ? static_cast<int32_t>(strlen(text)) : 0;
  // The room is 27 bytes, the 26 characters and one for the terminator, so the caller's array must
  // be at least that long.
  if (!parseInto(out27, BCV_DATETIME_LENGTH + 1, BCV_DATETIME, word, text, mask)) return false;
  // Set here so that the text ends properly whatever the parse left in the last byte.
  out27[BCV_DATETIME_LENGTH] = 0;
  return true;
}

// A value to text: the pointer form into the result buffer.
template <class TraceCall>
char* toText(const char* name, TraceCall traceCall, const void* value, uint16_t type, int32_t word,
             const char* mask) {
  // The value is passed on as a pointer and read during the work step, so it must stay alive until
  // this returns; the word matters to types whose layout depends on it, such as decimals.
  return valueCall<char*>(
      kFlags, nullptr, traceCall, [&](lib_thread* th) { return formatResult(th, value, type, word, mask); },
      [&](lib_task* t, char* v) { returnText(t, name, v); });
}

// The Buf form: into the caller's buffer, which holds the mask's longest text.
template <class TraceCall>
int16_t toTextBuf(const char* name, TraceCall traceCall, char* out, const void* value, uint16_t type,
                  int32_t word, const char* mask) {
  // The size 0 tells formatInto that there is no limit to check, so the caller must have sized the
  // buffer from the mask. The bool it answers is dropped, as failures are reported through the
  // thread's error list.
  return libStatusCall(kFlags, name, traceCall,
                       [&](lib_task*, lib_thread*) { formatInto(out, 0, value, type, word, mask); });
}

// The bytes of a decimal of an accepted shape: all the caller's buffer holds.
uint32_t decimalBytes(int16_t precision) { return static_cast<uint32_t>(precision) / 2 + 1; }

// A value into a decimal of the precision and scale, by `convert` (the result's bytes
// into the buffer given).
template <class TraceCall, class Convert>
unsigned char* toDecimal(const char* name, TraceCall traceCall, int16_t precision, int16_t scale,
                         Convert convert) {
  // The result is built in a scratch block and then copied to the thread's buffer, because the
  // block is freed when the work lambda ends and a pointer into it would dangle.
  return valueCall<unsigned char*>(
      kFlags, nullptr, traceCall,
      [&](lib_thread* th) -> unsigned char* {
        int32_t word = 0;
        // The shape must be checked before decimalBytes is called: a precision of -2 would become
        // 4294967294 as unsigned and ask for 2147483648 bytes.
        if (!decimalWord(precision, scale, &word)) return nullptr;
        // Two digits share a byte and the sign takes a half: precision 5 gives 5 / 2 + 1 = 3
        // bytes, and the largest, 31, gives 16.
        ScratchBytes bytes(decimalBytes(precision));
        if (!bytes.data() || !convert(bytes.data(), bytes.size(), word)) return nullptr;
        // A non-zero answer means the copy failed. The memory error is added by hand, since a null
        // result alone would not tell the caller why.
        if (libCopyResult(th, bytes.data(), bytes.size())) {
          JxErrorKeeper::addMemoryError();
          return nullptr;
        }
        // The buffer is declared as char while decimals are handled as unsigned char, so only the
        // pointer type changes. The thread keeps ownership and the caller must not free it.
        return reinterpret_cast<unsigned char*>(th->result);
      },
      [&](lib_task* t, unsigned char* v) { returnDecimal(t, name, v, precision, scale); });
}

// Follows the same steps as toDecimal but ends in the caller's buffer, which must hold precision /
// 2 + 1 bytes; there is no size argument to check that against.
template <class TraceCall, class Convert>
int16_t toDecimalBuf(const char* name, TraceCall traceCall, unsigned char* out, int16_t precision,
                     int16_t scale, Convert convert) {
  return libStatusCall(kFlags, name, traceCall, [&](lib_task*, lib_thread*) {
    int32_t word = 0;
    if (!decimalWord(precision, scale, &word)) return;
    // Tested after the shape and before the conversion, so a bad shape is reported first and a
    // null buffer costs no conversion.
    if (!out) {
      // sqlErrorById can answer null, so the message arguments are added only when there is an
      // error object to take them.
      if (JxError* e = sqlErrorById(SQLMSG_MISSING_ARGUMENT)) *e << "decimal buffer" << name;
      return;
    }
    // Made aside, so that a refused value leaves the caller's buffer as it was.
    ScratchBytes bytes(decimalBytes(precision));
    // The copy needs both the scratch block and a successful conversion; in either failure the
    // error has been left to the step that failed.
    if (bytes.data() && convert(bytes.data(), bytes.size(), word)) memcpy(out, bytes.data(), bytes.size());
  });
}

// A number of `type` into a decimal.
auto fromNumber(const void* value, uint16_t type) {
  // Captures by copy because the parameters of fromNumber are gone by the time the lambda runs.
  // Only the pointer is copied, not the number, so the number must outlive the conversion.
  // bcvtodec answers 0 for success, which is turned into true here, and the size goes unused
  // because the word already describes the decimal.
  return
      [=](unsigned char* out, uint32_t, int32_t word) { return bcvtodec(out, word, value, 0, type, 0) == 0; };
}
auto fromText(const char* text, const char* mask) {
  // Copies the two pointers for the same reason as fromNumber. Here the size is used, as parseInto
  // wants the room in the output.
  return [=](unsigned char* out, uint32_t size, int32_t word) {
    return parseInto(out, size, BCV_DECIMAL, word, text, mask);
  };
}

}  // namespace

// ---- text to values -----------------------------------------------------------------

int16_t jxCharToInt(const char* text, const char* mask) {
  // The template argument, BCV_SHORT and returnInt must all stand for int16_t; changing one alone
  // would make the parse write a different type from the one returned.
  return parseNumber<int16_t>("jxCharToInt", -1, BCV_SHORT, text, mask, returnInt);
}
int32_t jxCharToLong(const char* text, const char* mask) {
  return parseNumber<int32_t>("jxCharToLong", -1, BCV_LONG, text, mask, returnLong);
}
float jxCharToFloat(const char* text, const char* mask) {
  return parseNumber<float>("jxCharToFloat", -1.0f, BCV_FLOAT, text, mask, returnFloat);
}
double jxCharToDouble(const char* text, const char* mask) {
  return parseNumber<double>("jxCharToDouble", -1.0, BCV_DOUBLE, text, mask, returnDouble);
}

// The answer points into the thread's result buffer, so a caller who needs the date after another
// conversion on the same thread must copy it.
char* jxCharToDate(const char* text, const char* mask) {
  return valueCall<char*>(
      kFlags, nullptr, [&](lib_task* t) { traceTextCall(t, "jxCharToDate", text, mask); },
      [&](lib_thread* th) -> char* {
        char date[BCV_DATETIME_LENGTH + 1];
        if (!parseDate(date, text, mask)) return nullptr;
        // sizeof date is 27, so the terminator is copied along with the characters.
        if (libCopyResult(th, date, sizeof date)) {
          JxErrorKeeper::addMemoryError();
          return nullptr;
        }
        return th->result;
      },
      [&](lib_task* t, char* v) { returnText(t, "jxCharToDate", v); });
}

int16_t jxCharToDateBuf(char* out, const char* text, const char* mask) {
  return libStatusCall(
      0, "jxCharToDateBuf",
      [&](lib_task* t) {
        libTraceLine(t, "jxCharToDateBuf (%p, \"%s\", \"%s\" )", static_cast<void*>(out), text, mask);
      },
      [&](lib_task*, lib_thread*) {
        char date[BCV_DATETIME_LENGTH + 1];
        // The text is parsed before the output pointer is looked at, so a bad text is reported as
        // such even when the buffer is null. This is the reverse of toDecimalBuf, which tests the
        // buffer first.
        if (!parseDate(date, text, mask)) return;
        if (!out) {
          if (JxError* e = sqlErrorById(SQLMSG_MISSING_ARGUMENT))
            *e << "date buffer"
               << "jxCharToDateBuf";
          return;
        }
        // The caller's buffer is first touched here, after the parse has succeeded, and must hold
        // 27 bytes.
        memcpy(out, date, sizeof date);
      });
}

unsigned char* jxCharToDecimal(int16_t precision, int16_t scale, const char* text, const char* mask) {
  auto line = [&](lib_task* t) {
    libTraceLine(t, "jxCharToDecimal (%i, %i, \"%s\", \"%s\")", static_cast<int>(precision),
                 static_cast<int>(scale), text, mask);
  };
  // The text is parsed straight to BCV_DECIMAL with the requested precision and scale, without a
  // stop in a float or double here.
  return toDecimal("jxCharToDecimal", line, precision, scale, fromText(text, mask));
}
int16_t jxCharToDecimalBuf(unsigned char* out, int16_t precision, int16_t scale, const char* text,
                           const char* mask) {
  auto line = [&](lib_task* t) {
    libTraceLine(t, "jxCharToDecimalBuf (%p, %i, %i, \"%s\", \"%s\")", static_cast<void*>(out),
                 static_cast<int>(precision), static_cast<int>(scale), text, mask);
  };
  return toDecimalBuf("jxCharToDecimalBuf", line, out, precision, scale, fromText(text, mask));
}

// ---- values to text -----------------------------------------------------------------

char* jxDateToChar(const char* date, const char* mask) {
  auto line = [&](lib_task* t) { traceTextCall(t, "jxDateToChar", date, mask); };
  // A date is already a pointer to its characters and is passed as it is, whereas the numeric
  // forms below pass the address of their parameter.
  return toText("jxDateToChar", line, date, BCV_DATETIME, 0, mask);
}
int16_t jxDateToCharBuf(char* out, const char* date, const char* mask) {
  auto line = [&](lib_task* t) {
    libTraceLine(t, "jxDateToCharBuf (%p, \"%s\", \"%s\")", static_cast<void*>(out), date, mask);
  };
  return toTextBuf("jxDateToCharBuf", line, out, date, BCV_DATETIME, 0, mask);
}

char* jxIntToChar(int16_t value, const char* mask) {
  auto line = [&](lib_task* t) {
    libTraceLine(t, "jxIntToChar (%i, \"%s\")", static_cast<int>(value), mask);
  };
  // The address of the by-value parameter is enough, because the formatting is finished before
  // this function returns.
  return toText("jxIntToChar", line, &value, BCV_SHORT, 0, mask);
}
int16_t jxIntToCharBuf(char* out, int16_t value, const char* mask) {
  auto line = [&](lib_task* t) {
    libTraceLine(t, "jxIntToCharBuf (%p, %i, \"%s\")", static_cast<void*>(out), static_cast<int>(value),
                 mask);
  };
  return toTextBuf("jxIntToCharBuf", line, out, &value, BCV_SHORT, 0, mask);
}
char* jxLongToChar(int32_t value, const char* mask) {
  auto line = [&](lib_task* t) {
    // int32_t need not be long on a given platform, so the cast makes the argument match "%li"; a
    // variadic call would not convert it.
    libTraceLine(t, "jxLongToChar (%li, \"%s\")", static_cast<long>(value), mask);
  };
  return toText("jxLongToChar", line, &value, BCV_LONG, 0, mask);
}
int16_t jxLongToCharBuf(char* out, int32_t value, const char* mask) {
  auto line = [&](lib_task* t) {
    libTraceLine(t, "jxLongToCharBuf (%p, %li, \"%s\")", static_cast<void*>(out), static_cast<long>(value),
                 mask);
  };
  return toTextBuf("jxLongToCharBuf", line, out, &value, BCV_LONG, 0, mask);
}
char* jxFloatToChar(float value, const char* mask) {
  auto line = [&](lib_task* t) {
    libTraceLine(t, "jxFloatToChar (%f, \"%s\")", static_cast<double>(value), mask);
  };
  return toText("jxFloatToChar", line, &value, BCV_FLOAT, 0, mask);
}
int16_t jxFloatToCharBuf(char* out, float value, const char* mask) {
  auto line = [&](lib_task* t) {
    libTraceLine(t, "jxFloatToCharBuf (%p, %f, \"%s\")", static_cast<void*>(out), static_cast<double>(value),
                 mask);
  };
  // The type code must be BCV_FLOAT to match the four-byte parameter; the widening to double above
  // is for the trace line alone.
  return toTextBuf("jxFloatToCharBuf", line, out, &value, BCV_FLOAT, 0, mask);
}
char* jxDoubleToChar(double value, const char* mask) {
  // "%lf" prints six decimals by default, so the trace can show less than is converted: 0.0000001
  // appears as 0.000000.
  auto line = [&](lib_task* t) { libTraceLine(t, "jxDoubleToChar (%lf, \"%s\")", value, mask); };
  return toText("jxDoubleToChar", line, &value, BCV_DOUBLE, 0, mask);
}
int16_t jxDoubleToCharBuf(char* out, double value, const char* mask) {
  auto line = [&](lib_task* t) {
    libTraceLine(t, "jxDoubleToCharBuf (%p, %lf, \"%s\")", static_cast<void*>(out), value, mask);
  };
  return toTextBuf("jxDoubleToCharBuf", line, out, &value, BCV_DOUBLE, 0, mask);
}

namespace {

// A decimal source for the text forms: its word, or 0 with 3531 for a bad shape (the
// formatter is then given no value, so the call fails on the shape alone).
int32_t sourceWord(int16_t precision, int16_t scale, bool* ok) {
  int32_t word = 0;
  *ok = decimalWord(precision, scale, &word);
  // Callers must test ok and not the word, which is just a starting 0 when the shape was refused.
  return word;
}

}  // namespace

// Uses valueCall directly and not toText, which wants a finished word. The word has to be worked
// out inside the work step, after the entry, so that a refused shape lands on this call's error
// list.
char* jxDecimalToChar(const unsigned char* value, int16_t precision, int16_t scale, const char* mask) {
  auto line = [&](lib_task* t) {
    // Owns the hexadecimal text, so the pointer from text() is good only until this lambda ends,
    // after the trace line is written.
    DecimalText text(value, precision, scale);
    libTraceLine(t, "jxDecimalToChar (\"%s\", %i, %i, \"%s\")", text.text(), static_cast<int>(precision),
                 static_cast<int>(scale), mask);
  };
  return valueCall<char*>(
      kFlags, nullptr, line,
      [&](lib_thread* th) -> char* {
        bool ok = false;
        int32_t word = sourceWord(precision, scale, &ok);
        // A refused shape answers null without the value being read, since its length would be
        // unknown.
        return ok ? formatResult(th, value, BCV_DECIMAL, word, mask) : nullptr;
      },
      [&](lib_task* t, char* v) { returnText(t, "jxDecimalToChar", v); });
}
int16_t jxDecimalToCharBuf(char* out, const unsigned char* value, int16_t precision, int16_t scale,
                           const char* mask) {
  auto line = [&](lib_task* t) {
    DecimalText text(value, precision, scale);
    libTraceLine(t, "jxDecimalToCharBuf (%p, \"%s\", %i, %i, \"%s\")", static_cast<void*>(out), text.text(),
                 static_cast<int>(precision), static_cast<int>(scale), mask);
  };
  return libStatusCall(kFlags, "jxDecimalToCharBuf", line, [&](lib_task*, lib_thread*) {
    bool ok = false;
    int32_t word = sourceWord(precision, scale, &ok);
    // With a refused shape nothing is written to the caller's buffer; otherwise the buffer must
    // hold the mask's longest text, as in toTextBuf.
    if (ok) formatInto(out, 0, value, BCV_DECIMAL, word, mask);
  });
}

// ---- values to decimals -------------------------------------------------------------

unsigned char* jxIntToDecimal(int16_t precision, int16_t scale, int16_t value) {
  auto line = [&](lib_task* t) {
    libTraceLine(t, "jxIntToDecimal (%i, %i, %i)", static_cast<int>(precision), static_cast<int>(scale),
                 static_cast<int>(value));
  };
  // An int16_t can need five digits before the point, as in -32768, so precision minus scale must
  // be at least 5 to have room for the whole range.
  return toDecimal("jxIntToDecimal", line, precision, scale, fromNumber(&value, BCV_SHORT));
}
int16_t jxIntToDecimalBuf(unsigned char* out, int16_t precision, int16_t scale, int16_t value) {
  auto line = [&](lib_task* t) {
    libTraceLine(t, "jxIntToDecimalBuf (%p, %i, %i, %i)", static_cast<void*>(out),
                 static_cast<int>(precision), static_cast<int>(scale), static_cast<int>(value));
  };
  return toDecimalBuf("jxIntToDecimalBuf", line, out, precision, scale, fromNumber(&value, BCV_SHORT));
}
unsigned char* jxLongToDecimal(int16_t precision, int16_t scale, int32_t value) {
  auto line = [&](lib_task* t) {
    libTraceLine(t, "jxLongToDecimal (%i, %i, %li)", static_cast<int>(precision), static_cast<int>(scale),
                 static_cast<long>(value));
  };
  // An int32_t can need ten digits before the point, as in 2147483647, so a decimal of precision
  // 10 and scale 2, with eight of them, cannot hold the whole range.
  return toDecimal("jxLongToDecimal", line, precision, scale, fromNumber(&value, BCV_LONG));
}
int16_t jxLongToDecimalBuf(unsigned char* out, int16_t precision, int16_t scale, int32_t value) {
  auto line = [&](lib_task* t) {
    libTraceLine(t, "jxLongToDecimalBuf (%p, %i, %i, %li)", static_cast<void*>(out),
                 static_cast<int>(precision), static_cast<int>(scale), static_cast<long>(value));
  };
  // For precision 10 the caller's buffer must have 10 / 2 + 1 = 6 bytes.
  return toDecimalBuf("jxLongToDecimalBuf", line, out, precision, scale, fromNumber(&value, BCV_LONG));
}
unsigned char* jxFloatToDecimal(int16_t precision, int16_t scale, float value) {
  auto line = [&](lib_task* t) {
    libTraceLine(t, "jxFloatToDecimal (%i, %i, %f)", static_cast<int>(precision), static_cast<int>(scale),
                 static_cast<double>(value));
  };
  // The float is converted from its own four bytes; labelling it BCV_DOUBLE would make the
  // conversion read past the parameter.
  return toDecimal("jxFloatToDecimal", line, precision, scale, fromNumber(&value, BCV_FLOAT));
}
int16_t jxFloatToDecimalBuf(unsigned char* out, int16_t precision, int16_t scale, float value) {
  auto line = [&](lib_task* t) {
    libTraceLine(t, "jxFloatToDecimalBuf (%p, %i, %i, %f)", static_cast<void*>(out),
                 static_cast<int>(precision), static_cast<int>(scale), static_cast<double>(value));
  };
  return toDecimalBuf("jxFloatToDecimalBuf", line, out, precision, scale, fromNumber(&value, BCV_FLOAT));
}
unsigned char* jxDoubleToDecimal(int16_t precision, int16_t scale, double value) {
  auto line = [&](lib_task* t) {
    libTraceLine(t, "jxDoubleToDecimal (%i, %i, %lf)", static_cast<int>(precision), static_cast<int>(scale),
                 value);
  };
  return toDecimal("jxDoubleToDecimal", line, precision, scale, fromNumber(&value, BCV_DOUBLE));
}
int16_t jxDoubleToDecimalBuf(unsigned char* out, int16_t precision, int16_t scale, double value) {
  auto line = [&](lib_task* t) {
    libTraceLine(t, "jxDoubleToDecimalBuf (%p, %i, %i, %lf)", static_cast<void*>(out),
                 static_cast<int>(precision), static_cast<int>(scale), value);
  };
  return toDecimalBuf("jxDoubleToDecimalBuf", line, out, precision, scale, fromNumber(&value, BCV_DOUBLE));
}

// ---- bounded forms ------------------------------------------------------------------

namespace {

// The bounded forms' worker: the call under `name`, its trace line made by `traceCall`.
template <class TraceCall>
int16_t boundedText(const char* name, TraceCall traceCall, char* out, uint32_t outSize, const void* value,
                    int16_t type, int16_t precision, int16_t scale, const char* mask) {
  // The checks run in a fixed order, decimal shape, type, then size, and the first to fail ends
  // the work, so at most one of them is reported.
  return libStatusCall(0, name, traceCall, [&](lib_task*, lib_thread*) {
    int32_t word = 0;
    // Precision and scale count only for a decimal; for other types they are ignored and the word
    // stays 0.
    if (type == BCV_DECIMAL && !decimalWord(precision, scale, &word)) return;
    // Relies on the accepted type codes lying between BCV_DECIMAL and BCV_DATETIME, so a new code
    // outside that range would be refused here. It also has to come before the cast below, where a
    // type of -1 would turn into 65535.
    if (type < BCV_DECIMAL || type > BCV_DATETIME) {
      if (JxError* e = sqlErrorById(SQLMSG_INVALID_VALUE)) *e << "value type" << static_cast<long>(type);
      return;
    }
    // Must be caught here: formatInto takes 0 to mean a buffer large enough for the mask, so
    // passing it on would switch the limit off.
    if (outSize == 0) {
      // The 1ul and 0ul are two separate message arguments, not a shift, because << groups from
      // the left and begins with the error object.
      if (JxError* e = sqlErrorById(SQLMSG_BUFFER_TOO_SMALL)) *e << name << 1ul << 0ul;
      return;
    }
    formatInto(out, outSize, value, static_cast<uint16_t>(type), word, mask);
  });
}

}  // namespace

int16_t jxValueToCharBounded(char* out, uint32_t outSize, const void* value, int16_t type, int16_t precision,
                             int16_t scale, const char* mask) {
  auto line = [&](lib_task* t) {
    // The value is traced as an address, since what it points to depends on the type code; the
    // caller must make the two agree, as nothing here can check it.
    libTraceLine(t, "jxValueToCharBounded (%p, %lu, %p, %i, %i, %i, \"%s\")", static_cast<void*>(out),
                 static_cast<unsigned long>(outSize), value, static_cast<int>(type),
                 static_cast<int>(precision), static_cast<int>(scale), mask);
  };
  return boundedText("jxValueToCharBounded", line, out, outSize, value, type, precision, scale, mask);
}

int16_t jxDateToCharBounded(char* out, uint32_t outSize, const char* date, const char* mask) {
  auto line = [&](lib_task* t) {
    libTraceLine(t, "jxDateToCharBounded (%p, %lu, \"%s\", \"%s\")", static_cast<void*>(out),
                 static_cast<unsigned long>(outSize), date, mask);
  };
  // The zeros are never looked at, because the type is not a decimal, and the fixed type always
  // passes the range check, which leaves the size check as the one that can refuse.
  return boundedText("jxDateToCharBounded", line, out, outSize, date, BCV_DATETIME, 0, 0, mask);
}

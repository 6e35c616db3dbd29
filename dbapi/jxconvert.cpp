// The conversion functions' workers, and the conversions between bytes and hexadecimal
// text and between the number types. Text and decimal results are in
// jxconvert_text.cpp.
#include "dbapi/jxconvert.h"
#include "dbapi/jxerrors.h"

#include "jxconvert_internal.h"
#include "libmessages.h"

#include "dbsql/bcvconvert.h"
#include "dbsql/bcvformat.h"
#include "dbsql/bcvmask.h"
#include "dbsql/bcvparse.h"
#include "dbsql/sqlmessages.h"
#include "dbutil/jxmemory.h"

#include <string.h>

using namespace jxconv;

namespace jxconv {

// The return functions share the shape (task, name, value) so that numberCall and fromDecimal can
// take one as a function pointer for their result type.
void returnInt(lib_task* task, const char* name, int16_t v) {
  libTraceLine(task, "%s returns (%i)", name, static_cast<int>(v));
}
void returnLong(lib_task* task, const char* name, int32_t v) {
  libTraceLine(task, "%s returns (%li)", name, static_cast<long>(v));
}
void returnDouble(lib_task* task, const char* name, double v) {
  libTraceLine(task, "%s returns (%f)", name, v);
}
void returnText(lib_task* task, const char* name, const char* v) {
  libTraceLine(task, "%s returns (\"%s\")", name, v);
}
void returnPointer(lib_task* task, const char* name, const void* v) {
  libTraceLine(task, "%s returns (%p)", name, v);
}
void returnDecimal(lib_task* task, const char* name, const unsigned char* v, int16_t precision,
                   int16_t scale) {
  // A null decimal is traced as a null text, without building a DecimalText for it.
  if (!v) return returnText(task, name, nullptr);
  DecimalText text(v, precision, scale);
  returnText(task, name, text.text());
}

// A shape the calls refuse is not shown: its bytes would be read past the caller's
// precision / 2 + 1.
DecimalText::DecimalText(const unsigned char* value, int16_t precision, int16_t scale)
    : text_(value && decimalShapeFits(precision, scale) ? libDecimalText(value, precision, scale) : nullptr) {
}
// The object owns the text made in its constructor, so text() must not be used after it goes out
// of scope. For a null value or a refused shape there is nothing to free.
DecimalText::~DecimalText() {
  if (text_) ramFree(text_);
}

// The limits are inclusive: (5, 2), (5, 5) and (31, 0) fit, while (5, 6), (5, -1), (0, 0) and (32,
// 0) do not.
bool decimalShapeFits(int16_t precision, int16_t scale) {
  return precision >= 1 && precision <= 31 && scale >= 0 && scale <= precision;
}

// The engine widens a shape whose scale is negative or above its precision (more digits,
// more bytes); the API's callers hold precision / 2 + 1 bytes, so such a shape is refused
// before any byte is read or written.
bool decimalWord(int16_t precision, int16_t scale, int32_t* word) {
  if (!decimalShapeFits(precision, scale)) {
    if (JxError* e = sqlErrorById(BCV_BAD_SHAPE)) *e << static_cast<long>(precision) << static_cast<long>(scale);
    // On refusal the word is not written, so a caller must look at the result before using it.
    return false;
  }
  *word = bcvDecimalWord(precision, scale);
  return true;
}

// The text is converted by a mask compiled for the target type and length word. False means that
// an error ended the conversion at the null test, the mask or the parsing; out is touched in the
// last of these steps alone.
bool parseInto(void* out, uint32_t size, uint16_t type, int32_t word, const char* text, const char* mask) {
  if (!text) {
    libErrorById(static_cast<unsigned short>(JXS_NULL_VALUE));
    return false;
  }
  mask_info info;
  if (bcvmskcp(&info, mask, type, word)) return false;
  int32_t length = 0;
  // The parser takes the text by its length without the terminating zero. The length it reports
  // back is not passed on, so callers learn just whether it worked.
  return bcvchrto(out, size, &length, text, static_cast<int32_t>(strlen(text)), &info) == 0;
}

namespace {

// The mask compiled for the value and the room its longest text needs.
bool compile(mask_info* info, uint16_t type, int32_t word, const char* mask, uint32_t* room) {
  // The mask must be compiled before bcvsize can measure it, and room is set just when both steps
  // succeed. The added one is for the terminating zero: 10 characters need 11 bytes. The sum is
  // wider than 16 bits, so 65535 gives 65536 and does not wrap to 0.
  if (bcvmskcp(info, mask, type, word)) return false;
  uint16_t chars = 0, width = 0, height = 0;
  if (bcvsize(nullptr, info, &chars, &width, &height)) return false;
  *room = chars + 1u;
  return true;
}

// Date/time values are texts and are handed to the formatter with their full fixed length; for the
// other types 0 is passed.
int32_t valueLength(uint16_t type) {
  return type == BCV_DATETIME ? static_cast<int32_t>(BCV_DATETIME_LENGTH) : 0;
}

// A date/time text is checked field by field before it is shown: the formatter writes
// whatever digits it is given, and "02/30/1999" is no date.
bool checkedValue(const void* value, uint16_t type) {
  if (type != BCV_DATETIME) return true;
  const char* text = static_cast<const char*>(value);
  // strnlen stops at BCV_DATETIME_LENGTH, so a text that fills the whole field without a
  // terminating zero is not read past its end. The value must not be null here; both callers test
  // that first.
  return bcvCheckDateText(text, static_cast<uint32_t>(strnlen(text, BCV_DATETIME_LENGTH)), 1) == 0;
}

}  // namespace

bool formatInto(char* out, uint32_t outSize, const void* value, uint16_t type, int32_t word,
                const char* mask) {
  if (!value) {
    libErrorById(static_cast<unsigned short>(JXS_NULL_VALUE));
    return false;
  }
  mask_info info;
  uint32_t room = 0;
  // The mask and the value are checked before the out pointer, so a call with several mistakes
  // reports these first and leaves out unwritten.
  if (!compile(&info, type, word, mask, &room) || !checkedValue(value, type)) return false;
  if (!out) {
    if (JxError* e = sqlErrorById(SQLMSG_MISSING_ARGUMENT))
      *e << "text buffer"
         << "a conversion";
    return false;
  }
  int32_t length = 0;
  // An outSize of 0 means that the caller gave no size. The room measured from the mask is used
  // instead, and the caller's buffer must really be that large.
  return bcvtochr(out, outSize ? outSize : room, &length, value, valueLength(type), &info) == 0;
}

// The text is built in a scratch buffer and moved to the thread's result once it is complete. A
// value that itself points into that result is thus read to its end before it is overwritten. The
// thread keeps ownership of the returned text.
char* formatResult(lib_thread* thread, const void* value, uint16_t type, int32_t word, const char* mask) {
  if (!value) {
    libErrorById(static_cast<unsigned short>(JXS_NULL_VALUE));
    return nullptr;
  }
  mask_info info;
  uint32_t room = 0;
  if (!compile(&info, type, word, mask, &room) || !checkedValue(value, type)) return nullptr;
  ScratchBytes text(room);
  if (!text.data()) return nullptr;
  int32_t length = 0;
  if (bcvtochr(text.text(), room, &length, value, valueLength(type), &info)) return nullptr;
  // The length reported by the formatter, plus one for the terminating zero, is copied, and not
  // the whole room, which is sized for the longest text of the mask.
  if (libCopyResult(thread, text.text(), static_cast<uint32_t>(length) + 1)) {
    JxErrorKeeper::addMemoryError();
    return nullptr;
  }
  return thread->result;
}

}  // namespace jxconv

// ---- bytes and hexadecimal text -----------------------------------------------------

namespace {

// The result is false in every case, so that a caller can raise 4134 and refuse in one return
// statement.
bool badCount(long count) {
  if (JxError* e = libErrorById(4134)) *e << count;
  return false;
}

// The out buffer needs two characters for each byte and one for the terminating zero. A null bytes
// pointer is accepted with a count of 0 and gives an empty text.
bool hexify(char* out, const unsigned char* bytes, int16_t count) {
  if (count < 0) return badCount(count);
  if (!bytes && count) {
    libErrorById(static_cast<unsigned short>(JXS_NULL_VALUE));
    return false;
  }
  // bcvHexify answers how many characters it wrote, which is where the terminating zero goes: 3
  // bytes give 6 digits and the zero lands in out[6]. The cast is sound because negative counts
  // were refused above.
  out[bcvHexify(out, bytes, static_cast<uint16_t>(count))] = 0;
  return true;
}

// Bytes of the text into out; false when refused.
bool dehexify(unsigned char* out, const char* text, int32_t count) {
  // The upper limit is there because the count is passed on as 16 bits: 65536 would become 0 and
  // look like an empty text.
  if (count < 0 || count > 0xFFFF) return badCount(count);
  if (!text && count) {
    libErrorById(static_cast<unsigned short>(JXS_NULL_VALUE));
    return false;
  }
  // bcvDehexify answers 0 both for an empty text and for a refused one.
  return bcvDehexify(out, text, static_cast<uint16_t>(count)) != 0 || count == 0;
}

}  // namespace

// A negative count: the Buf forms answer 1, as callers expect, and jxErr says 4134.
int16_t jxBinToHexBuf(char* out, const unsigned char* bytes, int16_t count) {
  int16_t status = libStatusCall(
      0, "jxBinToHexBuf",
      [&](lib_task* t) {
        libTraceLine(t, "jxBinToHexBuf (%p, %p, %i)", static_cast<void*>(out), bytes,
                     static_cast<int>(count));
      },
      [&](lib_task*, lib_thread*) { hexify(out, bytes, count); });
  // Just a negative count has its status replaced by 1; other failures keep the status that
  // libStatusCall gave.
  return count < 0 && status ? 1 : status;
}

char* jxBinToHex(const unsigned char* bytes, int16_t count) {
  return valueCall<char*>(
      0, nullptr,
      [&](lib_task* t) { libTraceLine(t, "jxBinToHex (%p, %i)", bytes, static_cast<int>(count)); },
      [&](lib_thread* th) -> char* {
        // Three bytes need 2 * 3 + 1 = 7 characters, and the largest count, 32767, needs 65535.
        // Zero and negative counts still get one byte, so that hexify runs and either writes the
        // empty text or raises 4134.
        ScratchBytes text(count > 0 ? 2u * static_cast<uint16_t>(count) + 1 : 1);
        if (!text.data() || !hexify(text.text(), bytes, count)) return nullptr;
        if (libCopyResult(th, text.text(), text.size())) {
          JxErrorKeeper::addMemoryError();
          return nullptr;
        }
        return th->result;
      },
      [&](lib_task* t, char* v) { returnText(t, "jxBinToHex", v); });
}

int16_t jxHexToBinBuf(unsigned char* out, const char* text, int32_t count) {
  int16_t status = libStatusCall(
      0, "jxHexToBinBuf",
      [&](lib_task* t) {
        // The text is traced as a pointer and not as a string, because its extent is given by
        // count and it need not end in a zero.
        libTraceLine(t, "jxHexToBinBuf (%p, %p, %li)", static_cast<void*>(out), text,
                     static_cast<long>(count));
      },
      [&](lib_task*, lib_thread*) { dehexify(out, text, count); });
  return count < 0 && status ? 1 : status;
}

unsigned char* jxHexToBin(const char* text, int32_t count) {
  return valueCall<unsigned char*>(
      0, nullptr,
      [&](lib_task* t) { libTraceLine(t, "jxHexToBin (%p, %li)", text, static_cast<long>(count)); },
      [&](lib_thread* th) -> unsigned char* {
        // Two digits make one byte, with an odd digit rounded up and one byte added: 5 digits give
        // 3 + 1 = 4. The cast comes before the addition so that the largest int32_t does not
        // overflow. A negative count gets one byte and is then refused by dehexify.
        ScratchBytes bytes(count > 0 ? (static_cast<uint32_t>(count) + 1) / 2 + 1 : 1);
        if (!bytes.data() || !dehexify(bytes.data(), text, count)) return nullptr;
        if (libCopyResult(th, bytes.data(), bytes.size())) {
          JxErrorKeeper::addMemoryError();
          return nullptr;
        }
        // The result is binary and may contain zero bytes, so the caller has to work out its
        // length from count and cannot use strlen.
        return reinterpret_cast<unsigned char*>(th->result);
      },
      [&](lib_task* t, unsigned char* v) { returnPointer(t, "jxHexToBin", v); });
}

// ---- numbers to numbers -------------------------------------------------------------

namespace {

// The conversion of `src` (of `type`, length word `word`) by the core routine `to`.
template <class T, class Core, class TraceCall>
T numberCall(const char* name, T failure, Core to, const void* src, uint16_t type, int32_t word,
             TraceCall traceCall, void (*traceReturn)(lib_task*, const char*, T)) {
  // The failure value is also a possible result: jxLongToInt(-1) answers -1 without an error. A
  // caller who must tell them apart has to look at the error state.
  return valueCall<T>(
      LIB_RESULT_40, failure, traceCall,
      [&](lib_thread*) -> T {
        // This matters for the date conversions, which pass the caller's own pointer; the number
        // conversions pass the address of their parameter, which is never null.
        if (!src) {
          libErrorById(static_cast<unsigned short>(JXS_NULL_VALUE));
          return failure;
        }
        T v{};
        // The core's nonzero status turns into the failure value, so a partly written v is not
        // handed out.
        return to(&v, src, 0, type, word) == 0 ? v : failure;
      },
      [&](lib_task* t, T v) { traceReturn(t, name, v); });
}

// The trace pointer of numberCall must take exactly T, so returnDouble cannot be passed for a
// float; this widens the value and forwards it.
void returnFloat(lib_task* t, const char* name, float v) { returnDouble(t, name, v); }

auto callLine(const char* format, const char* name, long v) {
  // Captured by value, since the line is written after this function has returned.
  return [=](lib_task* t) { libTraceLine(t, format, name, v); };
}
auto callLineDouble(const char* name, double v) {
  return [=](lib_task* t) { libTraceLine(t, "%s (%f)", name, v); };
}
auto callLineDecimal(const char* name, const unsigned char* v, int16_t p, int16_t s) {
  return [=](lib_task* t) {
    // The decimal text is made when the line is traced and freed right after it. It does not rely
    // on fromDecimal's shape check, because DecimalText makes the same check itself before reading
    // any byte.
    DecimalText text(v, p, s);
    libTraceLine(t, "%s (\"%s\", %i, %i)", name, text.text(), static_cast<int>(p), static_cast<int>(s));
  };
}
auto callLineDate(const char* name, const char* date) {
  return [=](lib_task* t) { libTraceLine(t, "%s (\"%s\")", name, date); };
}

// A decimal source: its shape checked before the core reads it.
template <class T, class Core>
T fromDecimal(const char* name, T failure, Core to, const unsigned char* v, int16_t p, int16_t s,
              void (*traceReturn)(lib_task*, const char*, T)) {
  // Decimals do not go through numberCall because their length word has to be built from precision
  // and scale first, which can fail.
  return valueCall<T>(
      LIB_RESULT_40, failure, callLineDecimal(name, v, p, s),
      [&](lib_thread*) -> T {
        int32_t word = 0;
        // The shape is judged before the pointer, so a null value with a bad shape reports
        // BCV_BAD_SHAPE and not JXS_NULL_VALUE.
        if (!decimalWord(p, s, &word)) return failure;
        if (!v) {
          libErrorById(static_cast<unsigned short>(JXS_NULL_VALUE));
          return failure;
        }
        T out{};
        return to(&out, v, 0, BCV_DECIMAL, word) == 0 ? out : failure;
      },
      [&](lib_task* t, T out) { traceReturn(t, name, out); });
}

}  // namespace

int16_t jxLongToInt(int32_t value) {
  // The source type passed must match the parameter's C type, since the core gets just an untyped
  // pointer; the length word is 0 for the plain number types.
  return numberCall<int16_t>("jxLongToInt", -1, bcvtos16, &value, BCV_LONG, 0,
                             callLine("%s (%li)", "jxLongToInt", value), returnInt);
}
int16_t jxFloatToInt(float value) {
  return numberCall<int16_t>("jxFloatToInt", -1, bcvtos16, &value, BCV_FLOAT, 0,
                             callLineDouble("jxFloatToInt", value), returnInt);
}
int16_t jxDoubleToInt(double value) {
  return numberCall<int16_t>("jxDoubleToInt", -1, bcvtos16, &value, BCV_DOUBLE, 0,
                             callLineDouble("jxDoubleToInt", value), returnInt);
}
int16_t jxDecimalToInt(const unsigned char* value, int16_t precision, int16_t scale) {
  return fromDecimal<int16_t>("jxDecimalToInt", -1, bcvtos16, value, precision, scale, returnInt);
}

int32_t jxDateToLong(const char* date) {
  // The date is passed as the pointer itself, with no address taken, so a null date reaches
  // numberCall's null test and gives -1.
  return numberCall<int32_t>("jxDateToLong", -1, bcvtos32, date, BCV_DATETIME, 9,
                             callLineDate("jxDateToLong", date), returnLong);
}
int32_t jxIntToLong(int16_t value) {
  return numberCall<int32_t>("jxIntToLong", -1, bcvtos32, &value, BCV_SHORT, 0,
                             callLine("%s (%i)", "jxIntToLong", value), returnLong);
}
int32_t jxFloatToLong(float value) {
  return numberCall<int32_t>("jxFloatToLong", -1, bcvtos32, &value, BCV_FLOAT, 0,
                             callLineDouble("jxFloatToLong", value), returnLong);
}
int32_t jxDoubleToLong(double value) {
  return numberCall<int32_t>("jxDoubleToLong", -1, bcvtos32, &value, BCV_DOUBLE, 0,
                             callLineDouble("jxDoubleToLong", value), returnLong);
}
int32_t jxDecimalToLong(const unsigned char* value, int16_t precision, int16_t scale) {
  return fromDecimal<int32_t>("jxDecimalToLong", -1, bcvtos32, value, precision, scale, returnLong);
}

float jxIntToFloat(int16_t value) {
  // The result type is spelled out as float and the failure value as -1.0f, since both must agree
  // with the type returnFloat takes.
  return numberCall<float>("jxIntToFloat", -1.0f, bcvtof32, &value, BCV_SHORT, 0,
                           callLine("%s (%i)", "jxIntToFloat", value), returnFloat);
}
float jxLongToFloat(int32_t value) {
  return numberCall<float>("jxLongToFloat", -1.0f, bcvtof32, &value, BCV_LONG, 0,
                           callLine("%s (%li)", "jxLongToFloat", value), returnFloat);
}
float jxDoubleToFloat(double value) {
  return numberCall<float>("jxDoubleToFloat", -1.0f, bcvtof32, &value, BCV_DOUBLE, 0,
                           callLineDouble("jxDoubleToFloat", value), returnFloat);
}
float jxDecimalToFloat(const unsigned char* value, int16_t precision, int16_t scale) {
  return fromDecimal<float>("jxDecimalToFloat", -1.0f, bcvtof32, value, precision, scale, returnFloat);
}

double jxDateToDouble(const char* date) {
  // A date converts to double with a different length word (25) from the one jxDateToLong uses
  // (9), so the two calls must not be made to share one.
  return numberCall<double>("jxDateToDouble", -1.0, bcvtof64, date, BCV_DATETIME, 25,
                            callLineDate("jxDateToDouble", date), returnDouble);
}
double jxIntToDouble(int16_t value) {
  return numberCall<double>("jxIntToDouble", -1.0, bcvtof64, &value, BCV_SHORT, 0,
                            callLine("%s (%i)", "jxIntToDouble", value), returnDouble);
}
double jxLongToDouble(int32_t value) {
  return numberCall<double>("jxLongToDouble", -1.0, bcvtof64, &value, BCV_LONG, 0,
                            callLine("%s (%li)", "jxLongToDouble", value), returnDouble);
}
double jxFloatToDouble(float value) {
  return numberCall<double>("jxFloatToDouble", -1.0, bcvtof64, &value, BCV_FLOAT, 0,
                            callLineDouble("jxFloatToDouble", value), returnDouble);
}
double jxDecimalToDouble(const unsigned char* value, int16_t precision, int16_t scale) {
  // The bytes read depend on the stated shape, so precision and scale must be those the value was
  // made with; a wrong pair that still fits is not noticed by the shape check.
  return fromDecimal<double>("jxDecimalToDouble", -1.0, bcvtof64, value, precision, scale, returnDouble);
}

// What the conversion functions share: the shape of a call that answers a value, the
// return lines of the trace, and the workers every exported function is a few lines on.
#pragma once

#include "libframe.h"

#include "dbutil/jxmemory.h"

#include <stdint.h>

namespace jxconv {

// A call that answers a value: the entry step with the flags (the failure value when it
// fails), the call line, the work (it adds its errors to the thread's list and answers a
// value), the exit step (the failure value when the call's status is not 0) and the
// return line.
template <class T, class TraceCall, class Work, class TraceReturn>
T valueCall(unsigned flags, T failure, TraceCall traceCall, Work work, TraceReturn traceReturn) {
  lib_task* task = nullptr;
  lib_thread* thread = nullptr;
  if (libEnter(&task, &thread, flags) || !task || !thread) {
    libExit(task, thread);
    return failure;
  }
  if (libTracingCalls(task)) traceCall(task);
  T value = work(thread);
  if (libExit(task, thread) != 0) value = failure;
  if (libTracingCalls(task)) traceReturn(task, value);
  return value;
}

// Return lines: "<name> returns (...)" in the result's own format.
void returnInt(lib_task* task, const char* name, int16_t v);
void returnLong(lib_task* task, const char* name, int32_t v);
void returnDouble(lib_task* task, const char* name, double v);
void returnText(lib_task* task, const char* name, const char* v);
void returnPointer(lib_task* task, const char* name, const void* v);
void returnDecimal(lib_task* task, const char* name, const unsigned char* v, int16_t precision,
                   int16_t scale);
// A decimal's hexadecimal text for a trace line, made only while tracing.
class DecimalText {
 public:
  DecimalText(const unsigned char* value, int16_t precision, int16_t scale);
  ~DecimalText();
  DecimalText(const DecimalText&) = delete;
  DecimalText& operator=(const DecimalText&) = delete;
  const char* text() const { return text_; }

 private:
  char* text_;
};

// A zero-filled scratch block from the task heap, freed when it goes. Null when memory
// ran out (the heap has then put the memory error on the thread's list): nothing here
// throws, so no exception can cross the API.
class ScratchBytes {
 public:
  explicit ScratchBytes(uint32_t size) : size_(size), bytes_(static_cast<unsigned char*>(ramAllocZ(size))) {}
  ~ScratchBytes() {
    if (bytes_) ramFree(bytes_);
  }
  ScratchBytes(const ScratchBytes&) = delete;
  ScratchBytes& operator=(const ScratchBytes&) = delete;
  unsigned char* data() const { return bytes_; }
  char* text() const { return reinterpret_cast<char*>(bytes_); }
  uint32_t size() const { return size_; }

 private:
  uint32_t size_;
  unsigned char* bytes_;
};

// True for the decimal shapes the API takes: 1 to 31 digits, a scale of 0 to the
// precision; such a decimal is precision / 2 + 1 bytes.
bool decimalShapeFits(int16_t precision, int16_t scale);
// The length word of a decimal of this precision and scale; false (with 3531, which
// names both) for a shape decimalShapeFits refuses.
bool decimalWord(int16_t precision, int16_t scale, int32_t* word);

// Text through a mask into a value of `type` and `word` (`out` holds `size` bytes). A
// null text adds 65534. False on failure (the errors are on the thread's list).
bool parseInto(void* out, uint32_t size, uint16_t type, int32_t word, const char* text, const char* mask);
// A value through a mask as text into `out` of `outSize` bytes; with `outSize` 0 the
// buffer is taken to hold the mask's longest text (the Buf forms' contract).
bool formatInto(char* out, uint32_t outSize, const void* value, uint16_t type, int32_t word,
                const char* mask);
// The same into the thread's result buffer; null on failure.
char* formatResult(lib_thread* thread, const void* value, uint16_t type, int32_t word, const char* mask);

}  // namespace jxconv

// The call shapes of the query-object functions: the handle validated as a query object
// (or a statement), the work given its record and object, the handle released.
#pragma once

#include "jxquery_object.h"
#include "libframe.h"
#include "libhandle.h"

struct cmg_capabilities;

// A handle for the new query object q with its parent connection and engine record, not
// in use; 0 when none can be had (libHandleShort), and q is then destroyed.
int16_t libNewQueryHandle(lib_task* task, int16_t parent, cmg_capabilities* engine, lib_query* q);

inline lib_query* libQueryObjectOf(const lib_handle* r) { return static_cast<lib_query*>(r->query); }

// A status function on a query handle.
template <class TraceCall, class Work>
int16_t libQueryCall(const char* name, int16_t hqry, TraceCall traceCall, Work work) {
  return libStatusCall(LIB_NO_TASK, name, traceCall, [&](lib_task* task, lib_thread* thread) {
    lib_handle* r = nullptr;
    if (libValidate(task, thread, hqry, LIB_H_QUERY, &r)) return;
    work(task, thread, r, libQueryObjectOf(r));
    libReleaseStatement(task, r);
  });
}

// A function whose result is a value or a pointer: the call line written by traceCall,
// get(task, thread, record, object) answering the result (failure when the handle is
// invalid), the return line written by traceReturn(task, result), the exit step.
template <class T, class TraceCall, class Get, class TraceReturn>
T libQueryResult(int16_t hqry, unsigned flags, uint16_t kinds, T failure, TraceCall traceCall, Get get,
                 TraceReturn traceReturn) {
  lib_task* task = nullptr;
  lib_thread* thread = nullptr;
  if (libEnter(&task, &thread, flags) || !task || !thread) {
    libExit(task, thread);
    return failure;
  }
  if (libTracingCalls(task)) traceCall(task);
  T result = failure;
  lib_handle* r = nullptr;
  if (libValidate(task, thread, hqry, kinds, &r) == 0) {
    result = get(task, thread, r);
    libReleaseStatement(task, r);
  }
  if (libTracingCalls(task)) traceReturn(task, result);
  libExit(task, thread);
  return result;
}

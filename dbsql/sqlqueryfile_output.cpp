// The query-file writer's gathered output and the fault seam of its file steps.
#include "sqlqueryfile_internal.h"

#include <errno.h>

namespace {

// Gathers output bytes and writes them out by line or full buffer, numbering each file step so a
// chosen one can fail.
uint32_t g_faultStep;  // 0: none
uint32_t g_steps;

}  // namespace

void sqlSetQueryFileFault(uint32_t step) { g_faultStep = step; }
uint32_t sqlQueryFileSteps() { return g_steps; }
void sqlQueryFileStepsReset() { g_steps = 0; }

JxStatus sqlQueryFileStep(const char* name) {
  // Counted before comparing, so the first step after a reset is 1.
  if (++g_steps != g_faultStep) return 0;
  bosRunTimeError(EIO, name);
  return 1;
}

JxStatus SqlQueryOutput::flush() {
  if (!used_) return 0;
  if (sqlQueryFileStep(nullptr) || bosFileWrite(file_, BOS_CURRENT, buffer_, used_)) return 1;
  used_ = 0;
  return 0;
}

JxStatus SqlQueryOutput::put(const char* text, uint32_t n) {
  total_ += n;
  for (uint32_t i = 0; i < n; ++i) {
    buffer_[used_++] = text[i];
    if ((text[i] == '\n' || used_ == kSize) && flush()) return 1;
  }
  // A tail without a line feed may still wait in buffer_, so the caller must end with flush().
  return 0;
}

// What the tools do with a Basic error of a step they run for the person (a handler, an
// undo): the store's report of it, and the tools go on. Pausing and stopping execution
// are no errors and go to the caller.
#pragma once

#include "store/storeapp.h"
#include "store/storeexcept.h"

template <class F>
void RunReportingErrors(F&& step) {
  try {
    step();
  } catch (PauseExecution&) {
    throw;
  } catch (TerminateExecution&) {
    throw;
  } catch (StoreException& e) {
    StoreApplication::HandleException(e);
  }
}

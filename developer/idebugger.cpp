// IDebugger: the published "Debugger" over the store's attached debugger.
#include "developer/idebugger.h"

#include <string>

#include "developer/dllinstance.h"
#include "store/debugger.h"
#include "store/podefine.h"
#include "store/types.h"

// Publishes the state and switches of the store's debugger as Basic properties. Every accessor
// asks Debugger::getDebugger() afresh and keeps no pointer, so a debugger attached or detached
// between two calls is noticed. With none attached the Boolean getters answer False, the module
// getter answers -1 and accepted settings are dropped silently.
Faultp<InterObjRep>* IDebugger::PO_Object = nullptr;
const POClassRow& IDebugger::PO_Row() { return DllInstance::Row(kOvdevDebugger); }

namespace {

// The store's trap switches take -99 to read without changing.
const int kReadSwitch = -99;

// Basic's True is -1, not 1.
long AsBoolean(bool on) { return on ? -1 : 0; }

}  // namespace

IDebugger::IDebugger(IUnknown* outer) : POClass(outer) {}

void IDebugger::PO_DeclareFields(SignatureRep& sig) {
  // Available and Suspended have no setter: they only report.
  PO_EnumProperty(sig, "Available", "Boolean", nullptr, &IDebugger::pdGetAvailable);
  PO_EnumProperty(sig, "Suspended", "Boolean", nullptr, &IDebugger::pdGetSuspended);
  PO_EnumProperty(sig, "TrapSystemExceptions", "Boolean", &IDebugger::pdSetTrapSystemExceptions,
                  &IDebugger::pdGetTrapSystemExceptions);
  PO_EnumProperty(sig, "TrapInterpretiveExceptions", "Boolean", &IDebugger::pdSetTrapInterpretiveExceptions,
                  &IDebugger::pdGetTrapInterpretiveExceptions);
  PO_Property(sig, "IgnoreExceptionsModule", kTypeShort, &IDebugger::pdSetIgnoreExceptionsModule,
              &IDebugger::pdGetIgnoreExceptionsModule);
}

long IDebugger::pdGetAvailable() { return AsBoolean(Debugger::getDebugger() != nullptr); }

long IDebugger::pdGetSuspended() {
  Debugger* d = Debugger::getDebugger();
  // The null test comes first, so without a debugger the answer is False and nothing is called.
  return AsBoolean(d && d->isSuspended());
}

long IDebugger::pdGetTrapSystemExceptions() {
  Debugger* d = Debugger::getDebugger();
  return AsBoolean(d && d->trapSystemExceptions(kReadSwitch) != 0);
}

// Any non-zero value is True, as for every Boolean property: 1 switches on like -1.
void IDebugger::pdSetTrapSystemExceptions(long on) {
  if (Debugger* d = Debugger::getDebugger()) d->trapSystemExceptions(on ? 1 : 0);
}

long IDebugger::pdGetTrapInterpretiveExceptions() {
  Debugger* d = Debugger::getDebugger();
  return AsBoolean(d && d->trapInterpretiveExceptions(kReadSwitch) != 0);
}

void IDebugger::pdSetTrapInterpretiveExceptions(long on) {
  // Values are reduced to 1 or 0 before the call, so a caller's -99 switches on and is not taken
  // for kReadSwitch.
  if (Debugger* d = Debugger::getDebugger()) d->trapInterpretiveExceptions(on ? 1 : 0);
}

short IDebugger::pdGetIgnoreExceptionsModule() {
  Debugger* d = Debugger::getDebugger();
  // No debugger and no ignored module both read as -1.
  return d ? d->ignoreExceptionsModule() : -1;
}

// A module number is a byte; -1 stands for none.
void IDebugger::pdSetIgnoreExceptionsModule(short module) {
  // Tested before the debugger is looked up, so a bad number is refused even when none is
  // attached: -2 and 256 throw, 0 and 255 pass.
  if (module < -1 || module > 255)
    throw StoreException("IgnoreExceptionsModule must be -1 (no module) or a module number from 0 to 255, not " +
                         std::to_string(module) + ".");
  if (Debugger* d = Debugger::getDebugger()) d->setIgnoreExceptionsModule(module);
}

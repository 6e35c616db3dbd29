// IDebugger: the published "Debugger" (a root class), through which Basic code asks
// whether the store has a debugger and whether it is suspended, and switches the
// debugger's exception traps.
//
// The object holds no state: every member goes to the store's attached debugger
// (Debugger::getDebugger()). Without one, the Booleans read False, the module reads -1
// and writes change nothing.
//
//   Available                   Boolean, read-only: a debugger is attached
//   Suspended                   Boolean, read-only: it is suspended in a stop
//   TrapSystemExceptions        Boolean: faults of native code are trapped
//   TrapInterpretiveExceptions  Boolean: every other error of a run is trapped
//   IgnoreExceptionsModule      Integer: the module whose errors are never trapped
//                               (-1: none; a value outside -1..255 is refused)
// A trap switch is on for any non-zero value written, off for 0.
//
// Stream block (revision 1): the revision byte alone.
#pragma once

#include "developer/ovdev_api.h"
#include "store/poclass.h"

class OVDEV_API IDebugger : public POClass<IDebugger> {
 public:
  explicit IDebugger(IUnknown* outer);
  static Faultp<InterObjRep>* PO_Object;
  static const POClassRow& PO_Row();

  void PO_DeclareFields(SignatureRep& sig);

  long pdGetAvailable();
  long pdGetSuspended();
  long pdGetTrapSystemExceptions();
  void pdSetTrapSystemExceptions(long on);
  long pdGetTrapInterpretiveExceptions();
  void pdSetTrapInterpretiveExceptions(long on);
  short pdGetIgnoreExceptionsModule();
  void pdSetIgnoreExceptionsModule(short module);
};

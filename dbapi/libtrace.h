// The library's switch of the driver manager's tracing on one connection, which the
// connect and the trace options go through. The driver manager answers the switch
// itself, so no driver can refuse it: a test puts a refusing switch in its place to
// show what a refusal does.
#pragma once

#include "dbsql/sqlengine.h"
#include "dbutil/jxtypes.h"

typedef JxStatus (*LibDriverTracingSwitch)(cmg_capabilities* con, uint16_t on);

// Switches the tracing of con on or off through the switch in place. 1 on failure, with
// the switch's errors on the thread's list.
JxStatus libSwitchDriverTracing(cmg_capabilities* con, uint16_t on);
// Puts s in place of the engine's switch (null: the engine's again); the old one back.
LibDriverTracingSwitch libSetDriverTracingSwitch(LibDriverTracingSwitch s);

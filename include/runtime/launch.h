// What the launcher does after its command line, shared by every program that starts
// an application (the launcher reads the command line, a stub its start-up record).
#pragma once

#include "runtime/cmdline.h"

// Shows the splash (status lines when bit 0 of the flags is set), builds App, runs it and
// destroys it (the watchdog is the caller's: main starts it right after the guard); the
// splash window is kept (DestroySplash removes it). Returns the exit code: Run's result,
// or the application object's ExitCode when Run gives 0 or the application has no main
// form; -1 when the run failed (the failure is shown in an "Error" box first).
int RunApplication(const LaunchArgs& args);

// The launcher's main: process guard, watchdog thread, command line (the usage box and
// -1 when it does not fit), then RunApplication; the watchdog is stopped at the end.
// The stub's main (StubMain, runtime/stubrecord.h) keeps the same order.
int LauncherMain(int argc, char** argv);

// How a launcher program's entry point ends once main has returned code: on Windows 95
// and NT 4 or later (major version above 3) the process is terminated at once, which
// skips the libraries' detach work and the run-time's exit handlers; before that the C
// run-time's streams are flushed, so that nothing written through them is lost. On
// older systems the code is returned for the entry point to return.
int EndLauncherProcess(int code);

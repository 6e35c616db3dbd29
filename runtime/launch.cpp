// The launcher's main and the run of an application.
#include "runtime/launch.h"

#include <windows.h>

#include <cstdio>
#include <memory>

#include "runtime/app.h"
#include "runtime/mainguard.h"
#include "runtime/splash.h"
#include "store/faultguard.h"
#include "store/storeexcept.h"
#include "utils/xexception.h"

namespace {

const unsigned kErrorStyle = 0x2030;  // task-modal, exclamation icon, OK

// Destroys the application; what its shutdown throws is shown like the run's errors.
void Destroy(std::unique_ptr<App>& app) {
  try {
    app.reset();
  } catch (xmsg& x) {
    app.release();
    LauncherMessageBox(nullptr, x.what(), "Error", kErrorStyle);
  } catch (...) {
    app.release();
    LauncherMessageBox(nullptr, "Unknown error.", "Error", kErrorStyle);
  }
}

}  // namespace

int RunApplication(const LaunchArgs& args) {
  int code = -1;
  std::unique_ptr<App> app;
  try {
    ShowSplash(args.splash, int(args.flags & 1));
    app.reset(new App(args.argc, args.argv, args.flags, args.modules, args.app, args.splash));
    code = app->Run();
    if (code == 0) code = int(app->ExitCode());
  } catch (XAssert& x) {
    // A memory fault before the message loop ends the run as one inside it does: its
    // own box, and every module unloaded without saving (the box marks the closing).
    if (app && HardwareFaultSeen())
      app->ProgramErrorBox(x);
    else
      LauncherMessageBox(nullptr, x.what(), "Error", kErrorStyle);
  } catch (StoreException& e) {
    // A Basic error of the start-up ("Startup", the main form's first show): where it
    // happened, as the run's own error boxes say it.
    LauncherMessageBox(nullptr, StoreErrorBoxText(e).c_str(), "Error", kErrorStyle);
  } catch (xmsg& x) {
    LauncherMessageBox(nullptr, x.what(), "Error", kErrorStyle);
  } catch (XNoMainForm&) {
    code = app ? int(app->ExitCode()) : 0;
  } catch (...) {
    LauncherMessageBox(nullptr, "Unknown error.", "Error", kErrorStyle);
  }
  Destroy(app);
  // The splash stays: it is the super window for the whole process, and the process's
  // end takes it with the rest (a later run in the same process keeps this window).
  return code;
}

int LauncherMain(int argc, char** argv) {
  MainInit guard;
  StartWatchdog();  // before anything it watches, the usage box included
  int code = -1;
  LaunchArgs args;
  if (!ParseLaunchCommandLine(argc, argv, args)) {
    LauncherMessageBox(nullptr, kLauncherUsage, kLauncherUsageCaption, 0x2030);
  } else {
    code = RunApplication(args);
    delete[] args.modules;
  }
  StopWatchdog();
  return code;
}

// Everything the run must leave behind is done when main returns: the application's
// "Shutdown", the modules unloaded (and saved where the closing asked it), the watchdog
// gone, OLE and the fault handlers left. What remains are the splash window, the
// libraries' detach notifications and the run-time's exit handlers, which the system
// takes or frees with the process anyway; only the C streams' buffers may still hold
// output.
int EndLauncherProcess(int code) {
  if (LOBYTE(LOWORD(GetVersion())) <= 3) return code;
  std::fflush(nullptr);
  TerminateProcess(GetCurrentProcess(), UINT(code));
  return code;  // not reached
}

// The launcher tests' helpers.
#include "launchertest.h"

#include <deque>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "parser/ovparse.h"
#include "runtime/cmdline.h"
#include "store/field.h"
#include "store/groups.h"
#include "store/idstring.h"
#include "store/interobj.h"
#include "store/objectstore.h"
#include "store/procfield.h"
#include "winlib/framewin.h"

namespace launchertest {

// Builds what the launcher tests run on: module files holding one application object, argument
// vectors for an App, and code that runs inside a live message loop. Member texts go through the
// Basic parser into an object of a freshly created module, which is saved and then unloaded so
// that a launch can load it from disk. Posted tasks wait in a queue shared with a hidden window,
// whose messages release them one at a time.
void StartStore() {
  static bool oleStarted = false;
  if (!oleStarted) {
    oleStarted = true;
    OleInitialize(nullptr);
  }
  IdString::Initialize();
  ObjectStore::Initialize();
}

namespace {

// Ignores case, and the words passed in end with a space, so "dim x" matches "Dim " while
// "Dimension" does not.
bool StartsWith(const std::string& text, const char* word) {
  size_t n = strlen(word);
  return text.size() >= n && _strnicmp(text.c_str(), word, n) == 0;
}

}  // namespace

void WriteAppModule(const std::string& path, const std::string& moduleName, const std::string& appName,
                    const std::vector<std::string>& members) {
  StartStore();
  DeleteFileA(path.c_str());
  unsigned char m = ObjectStore::CreateModule(moduleName.c_str(), path.c_str());
  // The block's end destroys the application handle and the open module resource before the module
  // is saved or, after a failed parse, unloaded.
  try {
    OpenModuleResource open(m);
    PrimInterObj app(iApplication::PO_GetObject(), appName.c_str(), 0);
    for (const std::string& text : members) {
      if (StartsWith(text, "Declare ")) {
        app->addField(ParserParseDeclare(text.c_str()), nullptr);
      } else if (StartsWith(text, "Dim ")) {
        app->addField(ParserParseInterDataField(text.c_str()), nullptr);
      } else {
        InterProcField* proc = nullptr;
        // The procedure parser takes a writable buffer, so it gets a copy and the caller's text
        // stays const.
        std::string copy = text;
        ParserParseProcedure(proc, &copy[0]);
        app->addField(proc, nullptr);
      }
    }
  } catch (...) {
    ObjectStore::UnloadModule(m, 1);
    throw;
  }
  if (!ObjectStore::SaveModule(m)) throw std::runtime_error("module not saved: " + path);
  ObjectStore::UnloadModule(m, 1);
}

namespace {

std::deque<std::function<void()>> g_tasks;
HWND g_taskWindow = nullptr;
const UINT kRunTask = WM_APP + 17;

LRESULT CALLBACK TaskProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg != kRunTask) return DefWindowProcA(h, msg, wp, lp);
  if (g_tasks.empty()) return 0;
  // The task leaves the queue before it runs, so a message loop started inside fn finds the next
  // task at the front, not this one again.
  std::function<void()> fn = std::move(g_tasks.front());
  g_tasks.pop_front();
  try {
    fn();
  } catch (...) {
    TApplication::SuspendThrow(std::current_exception());
  }
  return 0;
}

}  // namespace

void PostTask(std::function<void()> fn) {
  if (!g_taskWindow) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = TaskProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "LauncherTestTasks";
    RegisterClassA(&wc);
    g_taskWindow = CreateWindowExA(0, "LauncherTestTasks", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                   wc.hInstance, nullptr);
  }
  // Queue first, then post: each message stands for one queued task, and tasks run in the order
  // they were posted.
  g_tasks.push_back(std::move(fn));
  PostMessageA(g_taskWindow, kRunTask, 0, 0);
}

int NativeCallCount() {
  // Loaded here too, so that the counter outlives the modules that declare it.
  static HMODULE lib = LoadLibraryA("ovrun_testnative.dll");
  auto fn = lib ? reinterpret_cast<int(WINAPI*)()>(GetProcAddress(lib, "CallCount")) : nullptr;
  return fn ? fn() : 0;
}

void TestApp::InitMainWindow() {
  App::InitMainWindow();
  // The base class goes first, so a window supplied by the application object wins over the plain
  // frame.
  if (!GetMainWindow() && withFrame) SetMainWindow(new TFrameWindow(nullptr, "Launcher test"));
}

void TestApp::InitInstance() {
  App::InitInstance();
  if (started) started(*this);
}

Launch::Launch(const std::vector<std::string>& mods, const std::string& appName,
               const std::vector<std::string>& args)
    : app(appName) {
  strings.push_back("ovrun");
  for (const std::string& a : args) strings.push_back(a);
  // Pointers are taken only once strings is complete, because a later push_back could move the
  // strings and leave argv dangling.
  for (std::string& s : strings) argv.push_back(&s[0]);
  argv.push_back(nullptr);
  modules = PackModuleList(mods);
}

Launch::~Launch() { delete[] modules; }

LaunchArgs Launch::Args(unsigned long flags) {
  LaunchArgs args;
  // The closing null is not counted: arguments x and y give three strings, four argv entries and
  // argc 3. The result borrows this Launch's storage, so the Launch must outlive it.
  args.argc = int(argv.size()) - 1;
  args.argv = argv.data();
  args.flags = flags;
  args.modules = modules;
  args.app = &app[0];
  return args;
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

testkit::ProcessOutcome RunOvrunDriven(const std::string& args, const std::string& dir,
                                       const std::function<std::string()>& drive, std::string& seen,
                                       DWORD timeoutMs) {
  testkit::ProcessBoxes boxes;
  // The driver starts before the process does, so drive has to wait for the windows it works on.
  std::thread driver([&] { seen = drive(); });
  testkit::ProcessOutcome out =
      boxes.Run("\"" + ProgramFolder() + "\\ovrun.exe\" " + args, timeoutMs, dir.c_str());
  // The join makes seen complete before the caller reads it; timeoutMs does not limit this wait.
  driver.join();
  return out;
}

}  // namespace launchertest

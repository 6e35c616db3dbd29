// The code editor tests' kit (codeeditkit.h).
#include "codeeditkit.h"

#include <cstring>
#include <map>
#include <memory>

#include "devkit.h"
#include "store/interobj.h"
#include "store/objectstore.h"
#include "store/field.h"
#include "winlib/applicat.h"

namespace codeeditkit {

namespace {

// Runs test code inside a live message loop and draws single editor lines into memory for
// inspection. A message-only window carries the work: PostTask sends it a closure, WhenIdle queues
// one behind a timer, and the loop that pumps next runs it, nested or not. RunInLoop posts a test
// body this way and quits the loop after it. Draw sends Host the control's own draw notification,
// then copies the pixels out. Editor and RunInLoop both go through TheApp first, so the store is
// up before windows or loops.
char g_arg0[] = "ovdev_codeedit_test";
char* g_argv[] = {g_arg0, nullptr};
char g_modules[] = "\0";
char g_appName[] = "CodeEditTest";

// The message's lParam carries a heap-allocated std::function; TaskProc takes ownership and frees
// it after the call.
const UINT kTaskMessage = WM_APP + 41;

std::vector<std::function<void()>>& IdleTasks() {
  static std::vector<std::function<void()>> tasks;
  return tasks;
}

LRESULT CALLBACK TaskProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_TIMER) {
    // The timer would repeat, so it is killed first; killing it after the tasks would also cancel
    // one that a task had just armed through WhenIdle.
    KillTimer(wnd, wp);
    std::vector<std::function<void()>> tasks;
    // Tasks may call WhenIdle, which grows the shared list. Swapping it out keeps this loop's
    // iterators valid and leaves new entries for the next tick.
    tasks.swap(IdleTasks());
    for (auto& fn : tasks) fn();
    return 0;
  }
  if (msg == kTaskMessage) {
    std::unique_ptr<std::function<void()>> fn(reinterpret_cast<std::function<void()>*>(lp));
    (*fn)();
    return 0;
  }
  return DefWindowProcA(wnd, msg, wp, lp);
}

HWND TaskWindow() {
  // Created once, on first use, and owned by that thread, so only that thread's loops deliver its
  // tasks.
  static HWND wnd = [] {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = TaskProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "CodeEditTestTasks";
    RegisterClassA(&wc);
    return CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance,
                           nullptr);
  }();
  return wnd;
}

}  // namespace

LoopApp::LoopApp() : App(1, g_argv, 0, g_modules, g_appName, nullptr) {}

std::string Reaper::victim;

// A missing victim is no error: "Kill" still counts as found and does nothing.
Value* Reaper::eval(const char* name, unsigned char, const ValueList*, int* found) {
  if (std::string(name) != "Kill") {
    if (found) *found = 0;
    return nullptr;
  }
  if (found) *found = 1;
  if (InterObjRep* obj = ObjectStore::find(victim.c_str())) obj->Destroy();
  return nullptr;
}

void LoopApp::PumpMessages() {
  App::PumpMessages();
  if (afterPump) afterPump();
}

LoopApp& TheApp() {
  static LoopApp* app = [] {
    devkit::App();
    devkit::Publish();
    return new LoopApp;
  }();
  return *app;
}

void PostTask(std::function<void()> fn) {
  PostMessageA(TaskWindow(), kTaskMessage, 0, LPARAM(new std::function<void()>(std::move(fn))));
}

void WhenIdle(std::function<void()> fn) {
  IdleTasks().push_back(std::move(fn));
  // Timer id 1 is shared: a further call restarts the 10 ms wait, and one tick then runs the whole
  // list in the order queued.
  SetTimer(TaskWindow(), 1, 10, nullptr);
}

void RunInLoop(std::function<void()> body) {
  LoopApp& app = TheApp();
  PostTask([body] {
    body();
    PostQuitMessage(0);
  });
  app.MessageLoop();
  // Waits armed for this run end with it: one still polling would run in a later test
  // with references into this one's finished frame.
  KillTimer(TaskWindow(), 1);
  IdleTasks().clear();
}

void WhenSuspended(TCodeEdit& edit, std::function<void()> fn) {
  // From a timer: a task posted again and again would keep a pump that runs until the
  // queue is empty (the stop sequence's own) from ever returning.
  WhenIdle([&edit, fn] {
    // Being suspended is not enough: with the editor at loop 1, fn runs only while loop 2 is
    // current, not under a box that opened loop 3. The editor is held by reference and must
    // outlive the wait.
    if (edit.isSuspended() && StoreApplication::GetCurrentMessageLoopIndex() == edit.LoopIndex() + 1)
      fn();
    else
      WhenSuspended(edit, fn);
  });
}

// ---- the method editor's part ----

DEFINE_RESPONSE_TABLE1(Host, TWindow)
EV_MESSAGE(KE_OD_DRAW, OdDraw), EV_MESSAGE(KE_OD_DELETE, OdForget),
    EV_MESSAGE(KE_OD_MEASURE, OdMeasure), END_RESPONSE_TABLE;

Host::Host(TWindow* frame) : TWindow(frame, "") {
  Attr.Style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN;
  Attr.X = Attr.Y = 0;
  Attr.W = 560;
  Attr.H = 300;
  edit = new TCodeEdit(this, this);
}

Host::~Host() = default;

void Host::SetupWindow() {
  TWindow::SetupWindow();
  // The base call may already have created the child, hence the check.
  if (!edit->HWindow) edit->Create();
  ::MoveWindow(edit->HWindow, 0, 0, Attr.W, Attr.H, TRUE);
}

void Host::ShowExecutionPoint(InterObjRep* obj, const char* method, int textLine) {
  std::string name = obj && obj->name() ? obj->name() : "?";
  // Gives entries such as "DbgDlg.Loop6:3"; a null object shows as "?" and a null method as "-".
  shownPoints.push_back(name + "." + (method ? method : "-") + ":" + std::to_string(textLine));
  if (MethodField* proc = edit->suspendedProc()) {
    if (proc != shown) {
      // Set before the text changes, so ShownProcedure already answers with the new procedure. The
      // line is sought last because it counts within the new text.
      shown = proc;
      edit->SetWindowText(proc->sourceText());
    }
  }
  edit->GoToLine(textLine, false);
}

LRESULT Host::OdDraw(WPARAM, LPARAM lp) {
  ++draws;
  return edit->DrawLine(*reinterpret_cast<const KorvoDrawItem*>(lp));
}

Editor::Editor() {
  TheApp();
  frame = new TWindow(nullptr, "Code editor test");
  frame->Attr.Style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
  frame->Attr.X = frame->Attr.Y = 10;
  frame->Attr.W = 600;
  frame->Attr.H = 360;
  host = new Host(frame);
  Open();
}

// Each pass takes a fresh iterator, since a removal changes the list being walked; a null result
// ends the loop.
void ClearStopPoints(Debugger& d) {
  while (BreakPoint* bp = BreakPointIterator(d)()) d.removeBreakpoint(bp->procedure(), bp->line());
  while (WatchPoint* wp = WatchPointIterator(d)()) d.removeWatchpoint(wp);
  d.trapSystemExceptions(0);
  d.trapInterpretiveExceptions(0);
  d.setIgnoreExceptionsModule(-1);
}

// Parents come before children, and existing windows are skipped, so it can be called repeatedly.
void Editor::Open() {
  if (!frame->HWindow) frame->Create();
  if (!host->HWindow) host->Create();
  if (!host->edit->HWindow) host->edit->Create();
}

Editor::~Editor() {
  // Every code editor shares one set of stop points: a test's own leave with its editor.
  if (host->edit->isAttached() && !host->edit->isSuspended()) ClearStopPoints(*host->edit);
  delete frame;  // with its children
}

// ---- lines drawn into a bitmap ----

COLORREF DrawnLine::Background(int cell) const {
  // Counts the cell's pixels by colour: of 160, with 40 in the glyph, the 120 of the background
  // win. On a tie the lower COLORREF stays.
  std::map<COLORREF, int> counts;
  for (int x = cellLeft[size_t(cell)]; x < cellLeft[size_t(cell) + 1]; ++x)
    for (int y = 0; y < height; ++y) ++counts[At(x, y)];
  COLORREF best = 0;
  int most = -1;
  for (const auto& c : counts)
    if (c.second > most) {
      best = c.first;
      most = c.second;
    }
  return best;
}

// An exact match is enough because Draw's font is not antialiased, so glyph edges are not blended.
bool DrawnLine::Shows(int cell, COLORREF colour) const {
  for (int x = cellLeft[size_t(cell)]; x < cellLeft[size_t(cell) + 1]; ++x)
    for (int y = 0; y < height; ++y)
      if (At(x, y) == colour) return true;
  return false;
}

DrawnLine Draw(Host& host, const DrawRequest& request) {
  DrawnLine out;
  out.width = 640;
  out.height = 16;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = out.width;
  // A negative height stores the top row first, which At relies on when it indexes y * width + x.
  bi.bmiHeader.biHeight = -out.height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  HFONT font =
      CreateFontA(16, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                  NONANTIALIASED_QUALITY, FIXED_PITCH | FF_MODERN, "Courier New");
  HGDIOBJ oldFont = SelectObject(dc, font);
  RECT all = {0, 0, out.width, out.height};
  // Pixels the drawing leaves untouched keep this colour.
  HBRUSH sentinel = CreateSolidBrush(0x00123456);
  FillRect(dc, &all, sentinel);
  DeleteObject(sentinel);

  const char* text = request.text ? request.text : "";
  int length = int(std::strlen(text));
  auto width = [&](int from, int to) {
    SIZE s = {0, 0};
    if (to > from) GetTextExtentPoint32A(dc, text + from, to - from, &s);
    return int(s.cx);
  };
  int scroll = width(0, request.firstColumn < length ? request.firstColumn : length);
  // With firstChar 2, firstColumn 5 and length 10, cells start at 5; the loop then stores six
  // edges for five characters, the first at 0.
  int from = request.firstColumn > request.firstChar ? request.firstColumn : request.firstChar;
  if (from > length) from = length;
  for (int i = from; i <= length; ++i) out.cellLeft.push_back(width(0, i) - scroll);

  if (request.selected) {
    SetTextColor(dc, kSelText);
    SetBkColor(dc, kSelBack);
  } else {
    SetTextColor(dc, 0x000000);
    SetBkColor(dc, 0xFFFFFF);
  }
  KorvoDrawItem item = {};
  item.item.CtlType = KE_ODT_EDITOR;
  item.item.CtlID = 1;
  item.item.itemAction = ODA_DRAWENTIRE;
  item.item.itemState = request.selected ? ODS_SELECTED : 0;
  item.item.hwndItem = host.edit->HWindow;
  item.item.hDC = dc;
  // The row of the piece as the control gives it: where its first character would be.
  item.item.rcItem = {width(0, request.firstChar) - scroll, 0, width(0, length) - scroll, out.height};
  item.text = request.text;
  item.line = request.line;
  item.firstColumn = request.firstColumn;
  item.firstChar = request.firstChar;
  item.pixelOffset = scroll;
  out.answer = SendMessageA(host.HWindow, KE_OD_DRAW, 1, LPARAM(&item));
  // GDI may batch its calls, so they must be flushed before the bitmap's memory is read directly.
  GdiFlush();

  const uint32_t* p = static_cast<const uint32_t*>(bits);
  out.pixels.resize(size_t(out.width * out.height));
  for (int i = 0; i < out.width * out.height; ++i) {
    uint32_t v = p[i];  // 0x00RRGGBB
    // COLORREF keeps red in the low byte: 0x00112233 in the bitmap becomes 0x00332211.
    out.pixels[size_t(i)] = RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  }
  // The old objects go back first, as a font or bitmap must not be deleted while selected.
  // Deleting the bitmap frees bits, so the copy comes earlier.
  SelectObject(dc, oldFont);
  DeleteObject(font);
  SelectObject(dc, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return out;
}

}  // namespace codeeditkit

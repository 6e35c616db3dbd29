// Forms of another program driven from outside: found by caption, buttons pressed with
// posted mouse messages, closed through the system command.
#include "testkit/formdriver.h"

#include "testkit/testkit.h"

namespace testkit {

namespace {

// Finds windows by enumerating them and works them with messages, so they may belong to another
// process. Each search passes a small struct of criteria through the enumeration's LPARAM and
// stops at the first match; a null result means that nothing matched. The waits repeat a search or
// check with short sleeps and look at least once, even with a limit of zero. Clicks and closing
// are posted, so success means only that the messages were queued, and the caller has to wait for
// their effect.
struct FindForm {
  const std::string* caption;
  HWND found;
};

BOOL CALLBACK MatchForm(HWND h, LPARAM param) {
  FindForm& f = *reinterpret_cast<FindForm*>(param);
  char cls[64] = "";
  GetClassNameA(h, cls, sizeof cls);
  if (lstrcmpiA(cls, "OrvanelForm") == 0 && IsWindowVisible(h) && CaptionOf(h) == *f.caption) {
    f.found = h;
    return FALSE;
  }
  return TRUE;
}

// A child of class cls, and of caption *text unless text is null.
struct FindChild {
  const char* cls;
  const std::string* text;
  HWND found;
};

BOOL CALLBACK MatchChild(HWND h, LPARAM param) {
  FindChild& f = *reinterpret_cast<FindChild*>(param);
  char cls[64] = "";
  GetClassNameA(h, cls, sizeof cls);
  if (lstrcmpiA(cls, f.cls) == 0 && (!f.text || CaptionOf(h) == *f.text)) {
    f.found = h;
    return FALSE;
  }
  return TRUE;
}

// A top-level window of process pid that match accepts (a CALLBACK function: the
// 32-bit build calls it stdcall).
struct FindOwned {
  DWORD pid;
  const std::function<bool(HWND)>* match;
  HWND found;
};

BOOL CALLBACK MatchOwned(HWND h, LPARAM param) {
  FindOwned& f = *reinterpret_cast<FindOwned*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(h, &owner);
  if (owner != f.pid || !(*f.match)(h)) return TRUE;
  f.found = h;
  return FALSE;
}

}  // namespace

HWND FindTopLevelOf(DWORD pid, const std::function<bool(HWND)>& match) {
  FindOwned f{pid, &match, nullptr};
  EnumWindows(MatchOwned, reinterpret_cast<LPARAM>(&f));
  return f.found;
}

std::string ClassOf(HWND window) {
  char cls[256] = "";
  GetClassNameA(window, cls, sizeof cls);
  return cls;
}

std::string CaptionOf(HWND window) {
  char text[512] = "";
  GetWindowTextA(window, text, sizeof text);
  return text;
}

HWND WaitForForm(const std::string& caption, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  for (;;) {
    FindForm f{&caption, nullptr};
    EnumWindows(MatchForm, reinterpret_cast<LPARAM>(&f));
    if (f.found) return f.found;
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms.
    if (GetTickCount() - start > timeoutMs) return nullptr;
    Sleep(50);
  }
}

HWND FindButton(HWND form, const std::string& text) {
  FindChild f{"Button", &text, nullptr};
  EnumChildWindows(form, MatchChild, reinterpret_cast<LPARAM>(&f));
  return f.found;
}

HWND FindChildOfClass(HWND parent, const char* cls) {
  FindChild f{cls, nullptr, nullptr};
  EnumChildWindows(parent, MatchChild, reinterpret_cast<LPARAM>(&f));
  return f.found;
}

bool ClickCentre(HWND window) {
  RECT r;
  if (!GetClientRect(window, &r)) return false;
  // Mouse messages carry client coordinates, so an 80 by 24 button is pressed at 40, 12 wherever
  // it stands on the screen.
  LPARAM at = MAKELPARAM((r.right - r.left) / 2, (r.bottom - r.top) / 2);
  return PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, at) && PostMessageA(window, WM_LBUTTONUP, 0, at);
}

std::string TextOf(HWND window) {
  char text[512] = "";
  DWORD_PTR n = 0;
  // For a window of another process GetWindowText gives only the stored caption, not what an edit
  // control holds; WM_GETTEXT asks the control itself. The time limit keeps a hung program from
  // blocking the caller.
  if (!SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG,
                           2000, &n))
    return "";
  return text;
}

namespace {

struct FindText {
  const std::string* text;
  HWND found;
};

BOOL CALLBACK MatchText(HWND h, LPARAM param) {
  FindText& f = *reinterpret_cast<FindText*>(param);
  if (TextOf(h) != *f.text) return TRUE;
  f.found = h;
  return FALSE;
}

}  // namespace

HWND WaitForChildText(HWND form, const std::string& text, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  for (;;) {
    FindText f{&text, nullptr};
    if (IsWindow(form)) EnumChildWindows(form, MatchText, reinterpret_cast<LPARAM>(&f));
    // A form that closes ends the wait early with null. The limit is checked only between rounds,
    // and a slow child can hold a round for up to two seconds, so the wait may overrun timeoutMs.
    if (f.found || !IsWindow(form) || GetTickCount() - start > timeoutMs) return f.found;
    Sleep(20);
  }
}

bool WaitForCaption(HWND window, const std::string& caption, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  for (;;) {
    // A destroyed window reads as an empty caption, which would otherwise pass for a match when
    // the caption awaited is empty.
    if (!IsWindow(window)) return false;
    if (CaptionOf(window) == caption) return true;
    if (GetTickCount() - start > timeoutMs) return false;
    Sleep(20);
  }
}

bool CloseForm(HWND form) { return IsWindow(form) && PostMessageA(form, WM_SYSCOMMAND, SC_CLOSE, 0); }

int ColouredLine(HWND edit, COLORREF colour) {
  Image shot = Capture();
  RECT r = {};
  GetClientRect(edit, &r);
  POINT origin = {0, 0};
  ClientToScreen(edit, &origin);
  int first = -1, last = -1;
  for (int y = 0; y < r.bottom && origin.y + y < shot.height; ++y)
    for (int x = 2; x < 12; ++x)
      if (shot.Pixel(origin.x + x, origin.y + y) == colour) {
        if (first < 0) first = y;
        last = y;
        break;
      }
  if (first < 0) return -1;
  DWORD_PTR top = 0;
  SendMessageTimeoutA(edit, EM_GETFIRSTVISIBLELINE, 0, 0, SMTO_ABORTIFHUNG, 2000, &top);
  return int(top) + first / (last - first + 1);
}

}  // namespace testkit

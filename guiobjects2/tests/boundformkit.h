// What the end-to-end tests of bound forms share: they run ovrun.exe on a program whose
// form shows a record set's rows in text boxes, and work that form from another thread as
// a person would (clicks at a button's centre, characters posted into a box), answering
// the program's boxes as they come.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "testkit/formdriver.h"
#include "testkit/testkit.h"

namespace boundform {

// A file in the build's folder of test artefacts (screenshots of a failed step).
inline std::string Artefact(const std::string& name) {
  std::string dir = testkit::ProgramFolder() + "\\..\\test-artefacts";
  CreateDirectoryA(dir.c_str(), nullptr);
  return dir + "\\" + name;
}

struct ChildList {
  const char* cls;
  std::vector<HWND> found;
};

inline BOOL CALLBACK CollectChild(HWND w, LPARAM p) {
  ChildList& list = *reinterpret_cast<ChildList*>(p);
  char cls[64] = "";
  GetClassNameA(w, cls, sizeof cls);
  if (lstrcmpiA(cls, list.cls) == 0) list.found.push_back(w);
  return TRUE;
}

// The child windows of parent (at any depth) of the class cls, in creation order.
inline std::vector<HWND> ChildrenOfClass(HWND parent, const char* cls) {
  ChildList list{cls, {}};
  EnumChildWindows(parent, CollectChild, reinterpret_cast<LPARAM>(&list));
  return list.found;
}

// Presses the button captioned caption on form; "" when it was there.
inline std::string Press(HWND form, const char* caption) {
  HWND button = testkit::FindButton(form, caption);
  if (!button || !testkit::ClickCentre(button)) return std::string("no button \"") + caption + "\"";
  return "";
}

// Posts the text into the box as typed characters.
inline void Type(HWND box, const std::string& text) {
  for (char c : text) PostMessageA(box, WM_CHAR, (WPARAM)(unsigned char)c, 1);
}

// Selects the box's whole text, so that what is typed next replaces it.
inline void SelectAll(HWND box) { PostMessageA(box, EM_SETSEL, 0, -1); }

struct BoxSearch {
  DWORD pid;
  HWND found;
};

inline BOOL CALLBACK MatchBox(HWND w, LPARAM p) {
  BoxSearch& s = *reinterpret_cast<BoxSearch*>(p);
  DWORD owner = 0;
  GetWindowThreadProcessId(w, &owner);
  char cls[16] = "";
  GetClassNameA(w, cls, sizeof cls);
  if (owner != s.pid || !IsWindowVisible(w) || lstrcmpA(cls, "#32770") != 0) return TRUE;
  s.found = w;
  return FALSE;
}

// Waits until the program shows a dialog box and the box has been answered (by the
// ProcessBoxes of the run). A box answered between two looks is missed, but then the
// first wait has outlasted it: only a wait, the boxes are read from the run's outcome.
inline void AwaitBox(DWORD pid) {
  BoxSearch s{pid, nullptr};
  for (DWORD start = GetTickCount(); !s.found && GetTickCount() - start < 5000; Sleep(10))
    EnumWindows(MatchBox, reinterpret_cast<LPARAM>(&s));
  for (DWORD start = GetTickCount(); s.found && IsWindow(s.found) && GetTickCount() - start < 10000;)
    Sleep(20);
}

// A running form with two bound boxes: the one that first shows a name and the other.
struct BoundForm {
  DWORD pid = 0;
  HWND form = nullptr;
  HWND nameBox = nullptr;
  HWND cityBox = nullptr;
};

// Waits for the form captioned caption (60 s) and its two edit boxes, one of them showing
// nameText (10 s), then for the program's own loop; "" when found, else what was seen.
inline std::string FindBoundForm(BoundForm& w, const std::string& caption, const std::string& nameText) {
  w.form = testkit::WaitForForm(caption, 60000);
  if (!w.form) return "no form \"" + caption + "\" within 60 s";
  GetWindowThreadProcessId(w.form, &w.pid);
  std::vector<HWND> boxes;
  for (DWORD start = GetTickCount(); GetTickCount() - start < 10000; Sleep(20)) {
    boxes = ChildrenOfClass(w.form, "Edit");
    if (boxes.size() == 2 && (testkit::TextOf(boxes[0]) == nameText || testkit::TextOf(boxes[1]) == nameText)) break;
  }
  if (boxes.size() != 2) return "the form has " + std::to_string(boxes.size()) + " edit boxes, not 2";
  int named = testkit::TextOf(boxes[0]) == nameText ? 0 : testkit::TextOf(boxes[1]) == nameText ? 1 : -1;
  if (named < 0)
    return "no box shows \"" + nameText + "\": \"" + testkit::TextOf(boxes[0]) + "\", \"" +
           testkit::TextOf(boxes[1]) + "\"";
  w.nameBox = boxes[named];
  w.cityBox = boxes[1 - named];
  // The first click waits for the program's own loop: the form shows its rows before the
  // launcher has finished starting, and a slow (emulated) run may still be there.
  if (HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, w.pid)) {
    WaitForInputIdle(process, 30000);
    CloseHandle(process);
  }
  return "";
}

// Ends the program of pid at once (a drive that failed).
inline void Terminate(DWORD pid) {
  if (HANDLE p = pid ? OpenProcess(PROCESS_TERMINATE, FALSE, pid) : nullptr) {
    TerminateProcess(p, 0xDEAD);
    CloseHandle(p);
  }
}

// Closes the form and waits up to 60 s for the program of pid to end.
inline std::string CloseAndWait(HWND form, DWORD pid) {
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (!testkit::CloseForm(form)) return "the form could not be closed";
  bool ended = !process || WaitForSingleObject(process, 60000) == WAIT_OBJECT_0;
  if (process) CloseHandle(process);
  return ended ? "ok" : "the program did not end within 60 s of closing its form";
}

}  // namespace boundform

// In a drive: a step that reports a fault ends the drive with what was being done.
#define STEP(expr, what)                                   \
  do {                                                     \
    std::string e_ = (expr);                               \
    if (!e_.empty()) return std::string(what) + ": " + e_; \
  } while (0)

// Refills the whole text (0x990) of a hidden editor window holding a long text of short
// paragraphs, and then one long paragraph, printing the times and the line counts.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "editor/korvoedit.h"

namespace {

double Now() {
  LARGE_INTEGER t, f;
  QueryPerformanceCounter(&t);
  QueryPerformanceFrequency(&f);
  return double(t.QuadPart) / double(f.QuadPart);
}

// `lines` lines of words; every `paragraph` lines a blank line ends a paragraph.
std::string MakeText(long lines, long paragraph) {
  std::string text;
  text.reserve(static_cast<size_t>(lines) * 48);
  char buf[96];
  for (long i = 0; i < lines; ++i) {
    if (paragraph > 0 && i % paragraph == paragraph - 1)
      text += "\r\n";
    else {
      std::snprintf(buf, sizeof buf, "word%ld and some more words of line %ld here\r\n", i % 97, i);
      text += buf;
    }
  }
  return text;
}

void Run(HWND w, const char* label, const std::string& text) {
  SendMessageA(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  long before = static_cast<long>(SendMessageA(w, KE_EM_GETLINECOUNT, 0, 0));
  double t0 = Now();
  SendMessageA(w, KE_REFORMAT_ALL, 0, 0);
  double t1 = Now();
  long after = static_cast<long>(SendMessageA(w, KE_EM_GETLINECOUNT, 0, 0));
  double t2 = Now();
  SendMessageA(w, KE_UNDO, 0, 0);
  double t3 = Now();
  std::printf("%-28s %7ld -> %7ld lines: refill %.3f s, undo %.3f s\n", label, before, after, t1 - t0,
              t3 - t2);
}

}  // namespace

int main(int argc, char** argv) {
  long lines = argc > 1 ? std::atol(argv[1]) : 100000;
  InitEditor(GetModuleHandleA(nullptr));
  HWND w = CreateWindowExA(0, KORVOEDIT_CLASS, "", WS_OVERLAPPED, 0, 0, 400, 300, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
  SendMessageA(w, KE_SET_OPTION, 60, reinterpret_cast<LPARAM>("RightMargin"));
  SendMessageA(w, KE_SET_OPTION, 1, reinterpret_cast<LPARAM>("CompressSpaces"));
  SendMessageA(w, KE_SET_OPTION, 1, reinterpret_cast<LPARAM>("UndoEnabled"));
  Run(w, "paragraphs of 10 lines", MakeText(lines, 10));
  SendMessageA(w, KE_SET_OPTION, 1, reinterpret_cast<LPARAM>("Justify"));
  Run(w, "the same, justified", MakeText(lines, 10));
  SendMessageA(w, KE_SET_OPTION, 0, reinterpret_cast<LPARAM>("Justify"));
  Run(w, "one paragraph", MakeText(lines, 0));
  DestroyWindow(w);
  return 0;
}

// Colouring speed of the code editor: every line of a 5,000-line method drawn token by
// token into a memory bitmap through TCodeEdit::DrawLine, once from the left edge and
// once scrolled 12 columns right (each line's first visible character inside a token).
// Prints lines per second for each pass.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "developer/codeedit.h"
#include "editor/korvoedit.h"
#include "store/idstring.h"

namespace {

// Generates a Basic procedure and hands its lines one at a time to TCodeEdit::DrawLine on a memory
// device context, timing whole passes. MethodLines picks each body line by the current size modulo
// 5, so 5,000 lines are the header, 4,998 body lines and End Sub; for n below 2 it still returns
// header and End Sub. LinesPerSecond measures the character width in the font selected into the
// context, so main selects the font before the first pass.
std::vector<std::string> MethodLines(int n) {
  const char* body[] = {
      "    total = total + Values(i) * 2 ' running sum",
      "    If total >= &H7FFF And name$ <> \"limit\" Then",
      "      Caption = \"Total: \" & Format$(total / 1.5, \"0.00\")",
      "    End If",
      "    For j = 1 To 10: k = k + j \\ 3: Next j",
  };
  std::vector<std::string> lines{"Sub Colouring(ByVal count As Long)"};
  while (int(lines.size()) < n - 1) lines.push_back(body[lines.size() % 5]);
  lines.push_back("End Sub");
  return lines;
}

double LinesPerSecond(TCodeEdit& edit, HDC dc, const std::vector<std::string>& lines, int scrolledColumns) {
  LARGE_INTEGER freq, t0, t1;
  QueryPerformanceFrequency(&freq);
  QueryPerformanceCounter(&t0);
  SIZE cell = {0, 0};
  // The font asked for has a fixed pitch, so the width of one letter converts columns to pixels.
  GetTextExtentPoint32A(dc, "M", 1, &cell);
  for (size_t i = 0; i < lines.size(); ++i) {
    KorvoDrawItem item = {};
    item.item.CtlType = KE_ODT_EDITOR;
    item.item.hDC = dc;
    // Scrolling moves the left edge out of the bitmap: with a cell 8 pixels wide, 12 columns give
    // a left of -96 and a pixelOffset of 96.
    item.item.rcItem = {-scrolledColumns * cell.cx, 0, 800, 16};
    item.text = lines[i].c_str();
    item.line = int(i) + 1;
    item.firstColumn = scrolledColumns;
    item.pixelOffset = scrolledColumns * cell.cx;
    edit.DrawLine(item);
  }
  QueryPerformanceCounter(&t1);
  double seconds = double(t1.QuadPart - t0.QuadPart) / double(freq.QuadPart);
  return double(lines.size()) / seconds;
}

}  // namespace

int main() {
  IdString::Initialize();
  TCodeEdit edit(nullptr, nullptr);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // The bitmap is made from the screen's context because a new memory context holds a monochrome
  // bitmap, and one compatible with that would have no colours.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 800, 16);
  ReleaseDC(nullptr, screen);
  SelectObject(dc, bitmap);
  HFONT font = CreateFontA(16, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, "Fixedsys");
  SelectObject(dc, font);
  std::vector<std::string> lines = MethodLines(5000);
  LinesPerSecond(edit, dc, lines, 0);  // warm-up
  std::printf("codeeditdraw: %zu lines, from the left edge: %.0f lines/s\n", lines.size(),
              LinesPerSecond(edit, dc, lines, 0));
  std::printf("codeeditdraw: %zu lines, scrolled 12 columns: %.0f lines/s\n", lines.size(),
              LinesPerSecond(edit, dc, lines, 12));
  // The context goes first: GDI does not delete a bitmap or font that is still selected into one.
  DeleteDC(dc);
  DeleteObject(bitmap);
  DeleteObject(font);
  return 0;
}

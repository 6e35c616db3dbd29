// The poly methods' array adapter and window snapshots.
#include "drawsupport.h"

#include <algorithm>

#include "store/field_comp.h"
#include "store/podefine.h"
#include "store/types.h"
#include "store/storeexcept.h"

namespace {

// The first count elements of a one-dimensional array from its lower bound, or all it has
// when that is fewer (the surface then refuses the count).
std::vector<float> PolyCoordinates(const NativeArray* a, long count, const char* name) {
  std::vector<float> out;
  // The parameter's name goes into the error, so the script's author learns whether x or y was at
  // fault.
  if (!a || a->dimensions() != 1) throw StoreException(kMsgInvalidArgument, name);
  // Scripts may give an array a lower bound of their own: for one dimensioned 1 To 5 and a count
  // of 3, elements 1, 2 and 3 are read.
  const int32_t lower = a->lbound(0);
  // Limited at both ends: a count of 10 on an array of 4 gives 4, and a negative count gives 0, so
  // the loop cannot run past the array.
  const long n = std::min<long>(std::max<long>(count, 0), (long)a->count());
  out.reserve((size_t)n);
  for (long i = 0; i < n; ++i) out.push_back((float)a->number(lower + (int32_t)i));
  return out;
}

}  // namespace

void DrawPolyArrays(TDrawable& surface, TDrawable::PolyKind kind, const NativeArray* x, const NativeArray* y,
                    long count) {
  // A count that does not suit the kind of figure is refused before either array is read.
  if (!TDrawable::IsPolyCount(kind, count)) throw StoreException(kMsgInvalidArgument, "count");
  std::vector<float> xs = PolyCoordinates(x, count, "x"), ys = PolyCoordinates(y, count, "y");
  // Each list goes with its own length beside the requested count, so the surface can tell when an
  // array was too short.
  surface.drawPoly(kind, {xs.data(), (long)xs.size()}, {ys.data(), (long)ys.size()}, count);
}

HPALETTE SystemPaletteCopy(HDC screen) {
  // Only palette devices report RC_PALETTE. On a true-colour screen the null result tells the
  // caller to leave out the palette steps.
  if (!(::GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE)) return nullptr;
  int count = ::GetDeviceCaps(screen, SIZEPALETTE);
  // A driver that reports no palette size is taken to have 256 entries.
  if (count <= 0) count = 256;
  // LOGPALETTE already contains one entry, so the block is one entry larger than needed: 8 + 256 *
  // 4 = 1032 bytes where 1028 would do.
  std::vector<uint8_t> block(sizeof(LOGPALETTE) + count * sizeof(PALETTEENTRY));
  LOGPALETTE* lp = reinterpret_cast<LOGPALETTE*>(block.data());
  // The version number that CreatePalette expects in a LOGPALETTE.
  lp->palVersion = 0x300;
  lp->palNumEntries = (WORD)count;
  ::GetSystemPaletteEntries(screen, 0, count, lp->palPalEntry);
  return ::CreatePalette(lp);
}

WindowSnapshot::WindowSnapshot(HWND window, bool wholeWindow) {
  RECT r;
  // Every early return leaves bits empty, which is how Ready tells that there is no picture.
  if (!window || !::GetWindowRect(window, &r)) return;
  width = r.right - r.left;
  height = r.bottom - r.top;
  if (width <= 0 || height <= 0) return;
  HDC screen = ::GetDC(nullptr);
  // A window DC has its origin at the frame's corner and a client DC at the client area's, so the
  // copy can start at 0, 0 in both cases.
  HDC source = wholeWindow ? ::GetWindowDC(window) : ::GetDC(window);
  HDC memory = ::CreateCompatibleDC(screen);
  // Made compatible with the screen, not with the memory DC: a new memory DC holds a one-pixel
  // monochrome bitmap and would give a monochrome copy.
  HBITMAP bitmap = ::CreateCompatibleBitmap(screen, width, height);
  // The system palette, so that the copy keeps the colours the screen shows.
  HPALETTE palette = SystemPaletteCopy(screen), oldPalette = nullptr;
  if (palette) {
    oldPalette = ::SelectPalette(memory, palette, FALSE);
    ::RealizePalette(memory);
  }
  // Selected only for the copy. GetDIBits requires a bitmap that is not selected into a DC, so the
  // old one goes back before the bits are read.
  HGDIOBJ oldBitmap = ::SelectObject(memory, bitmap);
  ::BitBlt(memory, 0, 0, width, height, source, 0, 0, SRCCOPY);
  ::SelectObject(memory, oldBitmap);
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;  // bottom-up, as StretchDIBits takes it plainly
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  // At 32 bits a pixel the rows need no padding, so one element per pixel is exact: 100 by 50
  // gives 5000 elements.
  bits.resize((size_t)width * (size_t)height);
  // The palette is still selected here because GetDIBits uses the DC's palette to turn palette
  // indexes into colours. A failure empties bits again, so that Ready answers false.
  if (!::GetDIBits(memory, bitmap, 0, (UINT)height, bits.data(), &info, DIB_RGB_COLORS)) bits.clear();
  // The palette has to leave the DC before it can be deleted, hence this order.
  if (oldPalette) ::SelectPalette(memory, oldPalette, FALSE);
  if (palette) ::DeleteObject(palette);
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
  ::ReleaseDC(window, source);
  ::ReleaseDC(nullptr, screen);
}

// The accessors are members of TBevelBorder and TDrawable, not of the class being declared, so the
// surfaces that call this publish the same names with the same behaviour.
void PO_DeclareDrawingProperties(SignatureRep& sig) {
  PO_EnumProperty(sig, "BevelInner", "BevelStyle", &TBevelBorder::pdSetBevelInner,
                  &TBevelBorder::pdGetBevelInner);
  PO_EnumProperty(sig, "BevelOuter", "BevelStyle", &TBevelBorder::pdSetBevelOuter,
                  &TBevelBorder::pdGetBevelOuter);
  PO_Property(sig, "BevelWidth", kTypeShort, &TBevelBorder::pdSetBevelWidth, &TBevelBorder::pdGetBevelWidth);
  PO_Property(sig, "BorderWidth", kTypeShort, &TBevelBorder::pdSetBorderWidth,
              &TBevelBorder::pdGetBorderWidth);
  PO_EnumProperty(sig, "Outlined", "Boolean", &TBevelBorder::pdSetOutlined, &TBevelBorder::pdGetOutlined);
  // The null in the setter's place makes the property read-only.
  PO_Property(sig, "hDC", kTypeLong, nullptr, &TDrawable::pdGethDC);
  PO_Property(sig, "CurrentX", kTypeFloat, &TDrawable::pdSetCurrentX, &TDrawable::pdGetCurrentX);
  PO_Property(sig, "CurrentY", kTypeFloat, &TDrawable::pdSetCurrentY, &TDrawable::pdGetCurrentY);
  PO_Property(sig, "DrawColor", kTypeLong, &TDrawable::pdSetDrawColor, &TDrawable::pdGetDrawColor);
  PO_Property(sig, "DrawWidth", kTypeShort, &TDrawable::pdSetDrawWidth, &TDrawable::pdGetDrawWidth);
  PO_Property(sig, "FillColor", kTypeLong, &TDrawable::pdSetFillColor, &TDrawable::pdGetFillColor);
  PO_EnumProperty(sig, "DrawMode", "DrawModeType", &TDrawable::pdSetDrawMode, &TDrawable::pdGetDrawMode);
  PO_EnumProperty(sig, "DrawStyle", "PenStyleType", &TDrawable::pdSetDrawStyle, &TDrawable::pdGetDrawStyle);
  PO_EnumProperty(sig, "FillStyle", "FillStyleType", &TDrawable::pdSetFillStyle, &TDrawable::pdGetFillStyle);
}

// The three poly methods come in as parameters because they take arrays, which each class receives
// in a method of its own and can pass on through DrawPolyArrays. The others bind straight to
// TDrawable.
void PO_DeclareDrawingMethods(SignatureRep& sig, MemberFn polyline, MemberFn polygon, MemberFn polyBezier) {
  PO_Method(sig, "Sub MoveTo(ByVal x As Single, ByVal y As Single)", &TDrawable::imMoveTo);
  PO_Method(sig, "Sub LineTo(ByVal x As Single, ByVal y As Single)", &TDrawable::imLineTo);
  PO_Method(sig, "Sub Cls()", &TDrawable::imCls);
  PO_Method(sig, "Sub TextOut(ByVal s as String)", &TDrawable::imTextOut);
  PO_Method(sig,
            "Sub Rectangle(ByVal x1 As Single, ByVal y1 As Single, ByVal x2 As Single, ByVal y2 As Single)",
            &TDrawable::imRectangle);
  PO_Method(sig,
            "Sub Ellipse(ByVal x1 As Single, ByVal y1 As Single, ByVal x2 As Single, ByVal y2 As Single)",
            &TDrawable::imEllipse);
  PO_Method(sig,
            "Sub RoundRect(ByVal x1 As Single, ByVal y1 As Single, ByVal x2 As Single, ByVal y2 As Single, "
            "ByVal x3 As Single, ByVal y3 As Single)",
            &TDrawable::imRoundRect);
  // The count is separate from the arrays and may be smaller than they are, so a script can draw
  // the first part of a larger array.
  PO_Method(sig, "Sub Polyline(x() As Single, y() As Single, ByVal count As Long)", polyline);
  PO_Method(sig, "Sub Polygon(x() As Single, y() As Single, ByVal count As Long)", polygon);
  PO_Method(sig, "Sub PolyBezier(x() As Single, y() As Single, ByVal count As Long)", polyBezier);
  PO_Method(
      sig,
      "Sub AngleArc(ByVal cx As Single, ByVal cy As Single, ByVal radius As Single, ByVal startAngle As "
      "Single, ByVal sweepAngle As Single)",
      &TDrawable::imAngleArc);
  // Arc, Chord and Pie take the same eight coordinates in the same order, so a change to one
  // signature belongs in all three.
  PO_Method(
      sig,
      "Sub Arc(ByVal x1 As Single, ByVal y1 As Single, ByVal x2 As Single, ByVal y2 As Single, ByVal x3 As "
      "Single, ByVal y3 As Single, ByVal x4 As Single, ByVal y4 As Single)",
      &TDrawable::imArc);
  PO_Method(
      sig,
      "Sub Chord(ByVal x1 As Single, ByVal y1 As Single, ByVal x2 As Single, ByVal y2 As Single, ByVal x3 As "
      "Single, ByVal y3 As Single, ByVal x4 As Single, ByVal y4 As Single)",
      &TDrawable::imChord);
  PO_Method(
      sig,
      "Sub Pie(ByVal x1 As Single, ByVal y1 As Single, ByVal x2 As Single, ByVal y2 As Single, ByVal x3 As "
      "Single, ByVal y3 As Single, ByVal x4 As Single, ByVal y4 As Single)",
      &TDrawable::imPie);
  // TFormClient::Paint raises this event by its name, so the two spellings must agree.
  PO_Event(sig, "Event Paint()");
}

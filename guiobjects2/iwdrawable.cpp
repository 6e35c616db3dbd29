// IWDrawable: the published "Drawable": its members, the window class, the kept DC, the
// background and border, the click on release, Print, the stream block, the text unload
// and clone.
#include "guiobjects2/iwdrawable.h"

#include "guiobjects1/drawableblock.h"
#include "guiobjects1/drawsupport.h"
#include "guiobjects2/dllinstance.h"
#include "guiobjects2/ibrush.h"
#include "guiobjects2/ipen.h"
#include "store/podefine.h"
#include "store/poevent.h"
#include "store/types.h"
#include "store/valstring.h"
#include "winlib/dc.h"
#include "winlib/module.h"

Faultp<InterObjRep>* IWDrawable::PO_Object = nullptr;
const POClassRow& IWDrawable::PO_Row() { return DllInstance::Row(kOviui2Drawable); }

// Own entries, then the control's search.
DEFINE_RESPONSE_TABLE1(IWDrawable, IWControl)
EV_WM_ERASEBKGND, EV_WM_SIZE, EV_WM_LBUTTONDBLCLK, WL_MSG(WM_SETFOCUS, HandleW, EvSetFocus),
    WL_MSG(WM_KILLFOCUS, HandleW, EvKillFocus), END_RESPONSE_TABLE;

namespace {

// The colours parent gives a static control child on dc; dc keeps them.
void ParentStaticColours(HWND parent, HWND child, HDC dc) {
  if (parent) ::SendMessageA(parent, WM_CTLCOLORSTATIC, (WPARAM)dc, (LPARAM)child);
}

}  // namespace

IWDrawable::IWDrawable(IUnknown* outer) : POClass(outer) {
  if (DllInstance::Module()) SetModule(DllInstance::Module());
  Attr.Style |= WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
}

IWDrawable::~IWDrawable() = default;

void IWDrawable::PO_DeclareFields(SignatureRep& sig) {
  PO_Method(sig, "Sub SetPen(pen As Pen)", &IWDrawable::imSetPen);
  PO_Method(sig, "Sub SetBrush(brush As Brush)", &IWDrawable::imSetBrush);
  PO_Method(sig, "Function TextUnload(ByVal indent As String, cmds As String) As Integer",
            &IWDrawable::imTextUnload);
  PO_DeclareDrawingProperties(sig);
  PO_DeclareDrawingMethods(sig, &IWDrawable::imPolylineArgs, &IWDrawable::imPolygonArgs,
                           &IWDrawable::imPolyBezierArgs);  // ends with "Paint"
  PO_DeclareControlEvents(sig);
}

// The surface reads and checks its whole block before it changes anything.
POApply IWDrawable::PO_Stage(OCLStream& s, unsigned) {
  DrawableBlock surface;
  surface.read(s, PO_Row().name);
  return [=]() {
    surface.applyTo(*this, PO_Row().name);
    if (HWindow) ::InvalidateRect(HWindow, nullptr, TRUE);
  };
}

void IWDrawable::PO_Write(OCLStream& s) { TDrawable::write(s); }

void IWDrawable::PO_Load(IStream* stream) {
  try {
    POClass::PO_Load(stream);
  } catch (const ObjectLoadFailed&) {  // the control's block inside names its own class
    throw ObjectLoadFailed(PO_Row().name);
  }
}

void IWDrawable::clone(const IInterObj& source) {
  const IWDrawable* from = dynamic_cast<const IWDrawable*>(&source);
  if (!from) return;
  IWControl::clone(source);
  TDrawable::operator=(*from);
  drawableChanged(1);  // the border is copied without notice
}

// ---- the window ----

void IWDrawable::GetWindowClass(WNDCLASSA& wc) {
  IWControl::GetWindowClass(wc);
  wc.hInstance = GetModule() ? GetModule()->GetInstance() : ::GetModuleHandleA(nullptr);
  wc.lpszClassName = kClassName;
  wc.style |= CS_OWNDC;
}

void IWDrawable::CleanupWindow() {
  SetCachedDC(nullptr);
  IWControl::CleanupWindow();
}

void IWDrawable::Paint(TDC& dc, bool, TRect&) {
  drawBorder(*this, dc);
  PO_RaiseEventNoThrow(storeObj(), "Paint");
}

// The parent's static-control colours over the window's whole rectangle. The class's
// own DC keeps what the parent set, so the colours are put back afterwards.
bool IWDrawable::EvEraseBkgnd(HDC dc) {
  const COLORREF back = ::GetBkColor(dc), text = ::GetTextColor(dc);
  ParentStaticColours(::GetParent(HWindow), HWindow, dc);
  RECT r = {0, 0, Attr.W, Attr.H};
  ::ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, "", 0, nullptr);
  ::SetBkColor(dc, back);
  ::SetTextColor(dc, text);
  return true;
}

void IWDrawable::EvSize(uint sizeType, TSize& size) {
  damageBorder(*this, sizeType, size);
  IWControl::EvSize(sizeType, size);
}

void IWDrawable::AfterLButtonPress() {
  if (HWindow) ::SetCapture(HWindow);
}

void IWDrawable::LButtonRelease() { ::ReleaseCapture(); }

// ---- the surface's owner side ----

TDC* IWDrawable::getDC() {
  if (!HWindow) return nullptr;
  if (!CachedDC) {
    SetCachedDC(new TClientDC(HWindow));
    configureDC();
  } else {
    // BackColor, or the parent's colours, may have changed since.
    CachedDC->SetBkColor(TColor((COLORREF)getBkColor()));
  }
  return CachedDC;
}

uint32_t IWDrawable::getBkColor() {
  if (BkgndColor.GetValue() != 0xFFFFFFFFu && !BkgndColor.IsNone()) return BkgndColor.Resolved();
  HDC scratch = ::CreateCompatibleDC(nullptr);
  ::SetBkColor(scratch, ::GetSysColor(COLOR_BTNFACE));
  if (HWindow) ParentStaticColours(::GetParent(HWindow), HWindow, scratch);
  const COLORREF c = ::GetBkColor(scratch);
  ::DeleteDC(scratch);
  return c;
}

void IWDrawable::drawableChanged(int redraw) {
  changed();
  if (redraw && HWindow) ::InvalidateRect(HWindow, nullptr, TRUE);
}

void IWDrawable::drawableCls() {
  if (HWindow) ::InvalidateRect(HWindow, nullptr, TRUE);
}

// ---- Basic members ----

// Nothing, or an object that is not a Pen, is ignored: a surface keeps its pen.
void IWDrawable::imSetPen(InterObj* pen) {
  if (IPen* from = pen ? IPen::Native(pen->get()) : nullptr) TDrawable::SetPen(from->Description());
}

void IWDrawable::imSetBrush(InterObj* brush) {
  if (IBrush* from = brush ? IBrush::Native(brush->get()) : nullptr) TDrawable::SetBrush(from->Description());
}

short IWDrawable::imTextUnload(const char* indent, ValString* cmds) {
  static const char* const kNames[] = {"BevelInner", "BevelOuter", "BevelWidth", "BorderWidth", "Outlined",
                                       "CurrentX",   "CurrentY",   "DrawColor",  "DrawWidth",   "FillColor",
                                       "DrawMode",   "DrawStyle",  "FillStyle",  nullptr};
  if (!cmds) return -1;
  if (!indent) indent = "";
  IWControl::imTextUnload(indent, cmds);
  if (InterObjRep* me = storeObj()) me->textFieldsUnload(kNames, indent, *cmds);
  return -1;
}

void IWDrawable::imPolylineArgs(const NativeArray* x, const NativeArray* y, long count) {
  DrawPolyArrays(*this, kPolyline, x, y, count);
}

void IWDrawable::imPolygonArgs(const NativeArray* x, const NativeArray* y, long count) {
  DrawPolyArrays(*this, kPolygon, x, y, count);
}

void IWDrawable::imPolyBezierArgs(const NativeArray* x, const NativeArray* y, long count) {
  DrawPolyArrays(*this, kPolyBezier, x, y, count);
}

// IWScrollBar: the published "ScrollBar": the range that may run backwards, the
// position events, the orientation, the stream block and the text unload.
#include "guiobjects2/iwscrollbar.h"

#include <algorithm>
#include <cstdio>

#include "guiobjects1/iwscreen.h"
#include "guiobjects2/dllinstance.h"
#include "store/podefine.h"
#include "store/poevent.h"
#include "store/storeapp.h"
#include "store/valstring.h"

// Publishes a scroll bar whose Min may lie above its Max, on top of a library bar that is given an
// ascending range. min_ and max_ keep the order they were set in; applyRange hands the bar the
// smaller and the larger, and a backward range is mirrored as min_ + max_ - position on both
// reading and writing. Until a window exists the value waits in preset_, which SetupWindow turns
// into a thumb position. After that, pdSetValue and the thumb codes go through SetPosition, where
// tracking_ decides which event is raised.
Faultp<InterObjRep>* IWScrollBar::PO_Object = nullptr;
const POClassRow& IWScrollBar::PO_Row() { return DllInstance::Row(kOviui2ScrollBar); }

// Own entries, then the control's search, then the library bar's (the scroll codes).
DEFINE_RESPONSE_TABLE2(IWScrollBar, IWControl, TScrollBar)
EV_WM_HSCROLL, EV_WM_VSCROLL, WL_MSG(WM_SETFOCUS, HandleW, EvSetFocus),
    WL_MSG(WM_KILLFOCUS, HandleW, EvKillFocus), END_RESPONSE_TABLE;

// The library bar starts the window again as a horizontal child bar without a place.
IWScrollBar::IWScrollBar(IUnknown* outer) : POClass(outer), TScrollBar(nullptr, 0, 0, 0, 0, 0, true) {
  if (DllInstance::Module()) SetModule(DllInstance::Module());
  Attr.Style |= WS_CLIPSIBLINGS;
}

IWScrollBar::~IWScrollBar() = default;

void IWScrollBar::PO_DeclareFields(SignatureRep& sig) {
  PO_EnsureEnum(*this, "Orientation", {{"Vertical", kVertical}, {"Horizontal", kHorizontal}});
  // Field offsets count from the start of the complete object, which dynamic_cast to void* yields;
  // with several bases, this may point elsewhere.
  char* start = static_cast<char*>(dynamic_cast<void*>(this));
  sig.addField(CompDataField::make("SmallChange", 2, (char*)&LineMagnitude - start), nullptr, 0);
  sig.addField(CompDataField::make("LargeChange", 2, (char*)&PageMagnitude - start), nullptr, 0);
  PO_Property(sig, "Min", 1, &IWScrollBar::pdSetMin, &IWScrollBar::pdGetMin);
  PO_Property(sig, "Max", 1, &IWScrollBar::pdSetMax, &IWScrollBar::pdGetMax);
  PO_Property(sig, "Value", 1, &IWScrollBar::pdSetValue, &IWScrollBar::pdGetValue);
  PO_EnumProperty(sig, "Orientation", "Orientation", &IWScrollBar::pdSetOrientation,
                  &IWScrollBar::pdGetOrientation);
  PO_Method(sig, "Function TextUnload(ByVal indent As String, cmds As String) As Integer",
            &IWScrollBar::imTextUnload);
  PO_Event(sig, "Event Scroll()");
  PO_Event(sig, "Event Change()");
  PO_DeclareFocusAndKeyEvents(sig);
}

// Everything is read before anything is kept, so a torn block changes nothing.
POApply IWScrollBar::PO_Stage(OCLStream& s, unsigned) {
  USHORT line = 0, page = 0, lo = 0, hi = 0;
  s.read(&line);
  s.read(&page);
  s.read(&lo);
  s.read(&hi);
  return [=]() {
    // The casts bring back the sign: -5 is written as 65531 and becomes -5 again here.
    LineMagnitude = (int16_t)line;
    PageMagnitude = (int16_t)page;
    min_ = (int16_t)lo;
    max_ = (int16_t)hi;
    applyRange();
  };
}

// Same order and widths as PO_Stage reads; the thumb's position is not part of this block.
void IWScrollBar::PO_Write(OCLStream& s) {
  s.write((USHORT)LineMagnitude);
  s.write((USHORT)PageMagnitude);
  s.write((USHORT)min_);
  s.write((USHORT)max_);
}

void IWScrollBar::PO_Load(IStream* stream) {
  try {
    POClass::PO_Load(stream);
  } catch (const ObjectLoadFailed&) {  // the control's block inside names its own class
    throw ObjectLoadFailed(PO_Row().name);
  }
}

void IWScrollBar::clone(const IInterObj& source) {
  const IWScrollBar* from = dynamic_cast<const IWScrollBar*>(&source);
  if (!from) return;
  IWControl::clone(source);
  LineMagnitude = from->LineMagnitude;
  PageMagnitude = from->PageMagnitude;
  min_ = from->min_;
  max_ = from->max_;
  // Applied once both ends are copied, so the bar is not given a mix of old and new ends.
  applyRange();
}

// A value set before the window existed places the new window's thumb, without
// "Change".
void IWScrollBar::SetupWindow() {
  applyRange();
  IWControl::SetupWindow();
  if (!hasPreset_ || !HWindow) return;
  hasPreset_ = false;
  // Clamped only now, because Min and Max may change after the value is set: a preset of 80 with a
  // final range of 0 to 50 places 50.
  int v = clampToRange(preset_);
  ::SetScrollPos(HWindow, SB_CTL, backward() ? min_ + max_ - v : v, TRUE);
}

// Works for either order of the ends: with min_ 100 and max_ 0, a value of 130 gives 100.
int IWScrollBar::clampToRange(int value) const {
  return std::max((int)std::min(min_, max_), std::min((int)std::max(min_, max_), value));
}

void IWScrollBar::applyRange() {
  if (HWindow) SetRange(std::min(min_, max_), std::max(min_, max_));
}

// ---- the thumb ----

void IWScrollBar::SetPosition(int thumbPos) {
  if (!HWindow) return;
  int lo, hi;
  GetRange(lo, hi);
  thumbPos = std::max(lo, std::min(hi, thumbPos));
  // A thumb already in place raises no event.
  if (thumbPos == GetPosition()) return;
  SuspendAutoBusy quiet;
  ::SetScrollPos(HWindow, SB_CTL, thumbPos, TRUE);
  PO_RaiseEvent(storeObj(), tracking_ ? "Scroll" : "Change");
}

void IWScrollBar::SBThumbTrack(int thumbPos) {
  tracking_ = true;
  SetPosition(thumbPos);
  // Checked again, since a handler of the event may have destroyed the window.
  if (!HWindow) return;
  HDC dc = ::GetDC(HWindow);
  HGDIOBJ pen = ::SelectObject(dc, ::GetStockObject(BLACK_PEN));
  // The hollow brush leaves the bar's inside as it is; only a black frame is drawn.
  HGDIOBJ brush = ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
  ::Rectangle(dc, 0, 0, Attr.W, Attr.H);
  ::SelectObject(dc, brush);
  ::SelectObject(dc, pen);
  ::ReleaseDC(HWindow, dc);
}

void IWScrollBar::SBThumbPosition(int thumbPos) {
  // Cleared before SetPosition, so a move made there counts as "Change" and not "Scroll".
  tracking_ = false;
  SetPosition(thumbPos);
  PO_RaiseEvent(storeObj(), "Change");
}

// ---- properties ----

void IWScrollBar::pdSetMin(short value) {
  min_ = value;
  applyRange();
  changed();
}

void IWScrollBar::pdSetMax(short value) {
  max_ = value;
  applyRange();
  changed();
}

short IWScrollBar::pdGetValue() {
  if (!HWindow) return hasPreset_ ? (short)clampToRange(preset_) : 0;
  int p = GetPosition();
  return (short)(backward() ? max_ + min_ - p : p);
}

void IWScrollBar::pdSetValue(short value) {
  if (!HWindow) {
    preset_ = value;
    hasPreset_ = true;
    return;
  }
  int lo, hi;
  GetRange(lo, hi);
  int v = std::max(lo, std::min(hi, (int)value));
  // With Min 100 and Max 0, a value of 30 puts the thumb at 70, and pdGetValue returns 100 + 0 -
  // 70 = 30.
  SetPosition(backward() ? min_ + max_ - v : v);
}

long IWScrollBar::pdGetOrientation() { return (Attr.Style & SBS_VERT) ? kVertical : kHorizontal; }

void IWScrollBar::pdSetOrientation(long orientation) {
  if ((orientation != kVertical && orientation != kHorizontal) || orientation == pdGetOrientation()) return;
  bool had = HWindow != nullptr;
  WindowFlagScope flag(*this, IWWindow::kInSetup);  // no "Setup" again
  // Taken before the size and style change; DoReCreate then makes the window from the new ones.
  void* data = had ? DataForReCreate() : nullptr;
  // The bar keeps its length and thickness: 3000 by 240 twips becomes 240 by 3000, or 16 by 200
  // pixels at 15 twips per pixel.
  std::swap(width_, height_);
  Attr.W = width_ / IWScreen::TwipsPerPixelX();
  Attr.H = height_ / IWScreen::TwipsPerPixelY();
  if (orientation == kHorizontal)
    Attr.Style &= ~uint32_t(SBS_VERT);
  else
    Attr.Style |= SBS_VERT;
  if (had) DoReCreate(data);
  changed();
}

short IWScrollBar::imTextUnload(const char* indent, ValString* cmds) {
  // Min and Max are listed before Value, since pdSetValue clamps at once to the range of an
  // existing window.
  static const char* const kNames[] = {"SmallChange", "LargeChange", "Min",  "Max",
                                       "Value",       "Orientation", nullptr};
  if (!cmds) return -1;
  if (!indent) indent = "";
  IWControl::imTextUnload(indent, cmds);
  if (InterObjRep* me = storeObj()) me->textFieldsUnload(kNames, indent, *cmds);
  // Setting Orientation can swap width and height, so a line after the fields states the final
  // place and size again.
  if (pdGetOrientation() == kHorizontal) {
    char move[200];
    std::snprintf(move, sizeof move, ".Move(%g, %g, %g, %g)\n", (double)pdGetLeft(), (double)pdGetTop(),
                  (double)pdGetWidth(), (double)pdGetHeight());
    *cmds = ValString(cmds->str() + indent + move);
  }
  return -1;
}

// ScaleRect: unit factors, mode changes, the stream block and the rectangle conversions.
#include "guiobjects1/scalerect.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "guiobjects1/iwscreen.h"
#include "olecls/oclstream.h"
#include "store/storeexcept.h"
#include "utils/xexception.h"

namespace {

// Keeps a coordinate system as an origin, an extent and a mode, and converts rectangles between
// its units, twips and pixels. The words hword_ and vword_ change meaning with mode_: in custom
// mode they hold the bits of a float, twips per unit, and in proportional mode a signed size in
// pixels. The factor methods decode them by mode, so mode and words must change together.
// SetScaleMode sees to that, then has SetPixelWidth and SetPixelHeight refit the rest. The static
// conversions take their factors from the same methods.
const double kTwipsPerMillimeter = 56.69291338582677;
const double kTwipsPerCentimeter = 566.9291338582677;

// Copies the bits without converting the number, so that a float survives storage in an integer
// word; WordOf is the inverse.
float FloatOf(uint32_t word) {
  float f;
  std::memcpy(&f, &word, sizeof f);
  return f;
}

uint32_t WordOf(float f) {
  uint32_t w;
  std::memcpy(&w, &f, sizeof w);
  return w;
}

// Twips per unit of the modes with a fixed factor (Character: x 120, y 240); 0 for the
// others.
double FixedTwips(ScaleMode m, bool vertical) {
  switch (m) {
    case kScaleTwip:
      return 1;
    case kScalePoint:
      return 20;
    case kScaleCharacter:
      return vertical ? 240 : 120;
    case kScaleInch:
      return 1440;
    case kScaleMillimeter:
      return kTwipsPerMillimeter;
    case kScaleCentimeter:
      return kTwipsPerCentimeter;
    default:
      return 0;
  }
}

float ScreenTwips(float given, short screen) { return given != 0 ? given : (float)screen; }

int32_t Truncate(long double v) { return (int32_t)v; }

long double IllegalMode() {
  utilsAssert("\"ERROR: illegal scale mode\" == 0", __FILE__, __LINE__);
  return 0;
}

}  // namespace

ScaleRect::ScaleRect(float devTwipsX, float devTwipsY)
    : devX_(ScreenTwips(devTwipsX, IWScreen::TwipsPerPixelX())),
      devY_(ScreenTwips(devTwipsY, IWScreen::TwipsPerPixelY())) {}

float ScaleRect::customTwipsX() const { return FloatOf(hword_); }
float ScaleRect::customTwipsY() const { return FloatOf(vword_); }

void ScaleRect::checkExtentX() const {
  if (ScaleWidth == 0) throw StoreException(kMsgInvalidArgument, "ScaleWidth");
}

void ScaleRect::checkExtentY() const {
  if (ScaleHeight == 0) throw StoreException(kMsgInvalidArgument, "ScaleHeight");
}

// In proportional mode the factor follows from the stored pixels: 200 pixels at 15 twips each over
// a ScaleWidth of 100 give 200 * 15 / 100 = 30 twips per unit.
long double ScaleRect::TwipsPerUnitX() const {
  switch (mode_) {
    case kScaleCustom:
      return FloatOf(hword_);
    case kScalePixel:
      return devX_;
    case kScaleProportional:
      checkExtentX();
      // The word is unsigned, so the cast to int32_t brings back a negative size before the
      // division.
      return (long double)(int32_t)hword_ * devX_ / ScaleWidth;
    default:
      if (mode_ < kScaleModeCount) return FixedTwips(mode_, false);
      return IllegalMode();
  }
}

long double ScaleRect::TwipsPerUnitY() const {
  switch (mode_) {
    case kScaleCustom:
      return FloatOf(vword_);
    case kScalePixel:
      return devY_;
    case kScaleProportional:
      checkExtentY();
      return (long double)(int32_t)vword_ * devY_ / ScaleHeight;
    default:
      if (mode_ < kScaleModeCount) return FixedTwips(mode_, true);
      return IllegalMode();
  }
}

long double ScaleRect::PixelsPerUnitX() const {
  switch (mode_) {
    case kScaleProportional:
      checkExtentX();
      return (long double)(int32_t)hword_ / ScaleWidth;
    case kScalePixel:
      return 1;
    default:
      if (mode_ >= kScaleModeCount) return IllegalMode();
      // Twips per unit over twips per pixel: inches at 15 twips per pixel give 1440 / 15 = 96. A
      // zero device factor answers 0 instead of dividing.
      return devX_ != 0 ? TwipsPerUnitX() / devX_ : 0;
  }
}

long double ScaleRect::PixelsPerUnitY() const {
  switch (mode_) {
    case kScaleProportional:
      checkExtentY();
      return (long double)(int32_t)vword_ / ScaleHeight;
    case kScalePixel:
      return 1;
    default:
      if (mode_ >= kScaleModeCount) return IllegalMode();
      return devY_ != 0 ? TwipsPerUnitY() / devY_ : 0;
  }
}

// w and h are the area's size in pixels. A mode out of range is ignored and leaves the object as
// it was.
void ScaleRect::SetScaleMode(int m, int32_t w, int32_t h) {
  if (m < 0 || m >= kScaleModeCount) return;
  if (m == kScaleCustom) {
    // Refused before anything changes: the frozen factors would divide by the extent.
    checkExtentX();
    checkExtentY();
  }
  // Must come before the SetPixelWidth and SetPixelHeight calls below, which branch on mode_.
  mode_ = (ScaleMode)m;
  // Relies on the enumerators from twip to centimeter being consecutive; modes outside that run
  // keep their origin.
  if (m >= kScaleTwip && m <= kScaleCentimeter) ScaleLeft = ScaleTop = 0;
  if (m == kScaleCustom) {
    // 300 pixels at 15 twips over a ScaleWidth of 100 freeze 45 twips per unit. Later size changes
    // keep this factor and alter the extent.
    hword_ = WordOf((float)((double)w * devX_ / ScaleWidth));
    vword_ = WordOf((float)((double)h * devY_ / ScaleHeight));
    // The extent just frozen stays as set: computed back from the rounded factor it
    // could read 99.99999 for 100.
    return;
  }
  SetPixelWidth(w, devX_);
  SetPixelHeight(h, devY_);
}

// Proportional mode stores the new pixel size and keeps ScaleWidth, so the units stretch. The
// other modes keep their factor and recompute ScaleWidth: 96 pixels at 15 twips are 1440 twips, or
// 1 inch. A t of 0 means the object's own twips per pixel.
void ScaleRect::SetPixelWidth(int32_t w, float t) {
  if (mode_ == kScaleProportional) {
    hword_ = (uint32_t)w;
    return;
  }
  if (mode_ == kScalePixel) {
    ScaleWidth = (float)w;
    return;
  }
  if (t == 0) t = devX_;
  double twips = (double)w * t;
  if (mode_ == kScaleCustom) {
    float perUnit = FloatOf(hword_);
    if (perUnit != 0) ScaleWidth = (float)(twips / perUnit);  // a zero factor keeps the extent
    return;
  }
  double f = FixedTwips(mode_, false);
  if (f != 0) ScaleWidth = (float)(twips / f);
}

void ScaleRect::SetPixelHeight(int32_t h, float t) {
  if (mode_ == kScaleProportional) {
    vword_ = (uint32_t)h;
    return;
  }
  if (mode_ == kScalePixel) {
    ScaleHeight = (float)h;
    return;
  }
  if (t == 0) t = devY_;
  double twips = (double)h * t;
  if (mode_ == kScaleCustom) {
    float perUnit = FloatOf(vword_);
    if (perUnit != 0) ScaleHeight = (float)(twips / perUnit);
    return;
  }
  double f = FixedTwips(mode_, true);
  if (f != 0) ScaleHeight = (float)(twips / f);
}

// The field order and widths, with the mode as a single byte, are the stream format; Read must
// match them exactly.
void ScaleRect::Write(OCLStream& s) const {
  s.write(ScaleLeft);
  s.write(ScaleTop);
  s.write(ScaleWidth);
  s.write(ScaleHeight);
  s.write((UCHAR)mode_);
  s.write((ULONG)hword_);
  s.write((ULONG)vword_);
}

// Everything goes into locals first, so an exception part way leaves the object unchanged.
void ScaleRect::Read(OCLStream& s, const char* owner) {
  float left = 0, top = 0, width = 0, height = 0;
  UCHAR m = 0;
  ULONG h = 0, v = 0;
  s.read(&left);
  s.read(&top);
  s.read(&width);
  s.read(&height);
  s.read(&m);
  // Checked while still a plain byte, so that no value outside the enumeration reaches mode_.
  if (m >= kScaleModeCount) throw ObjectLoadFailed(owner ? owner : "ScaleRect");
  s.read(&h);
  s.read(&v);
  ScaleLeft = left;
  ScaleTop = top;
  ScaleWidth = width;
  ScaleHeight = height;
  mode_ = (ScaleMode)m;
  hword_ = h;
  vword_ = v;
}

LongRect ScaleRect::UnitsToTwips(const ScaleRect* s, const UnitRect& r) {
  // Without a ScaleRect the units are already twips and are rounded; with one, the fraction is cut
  // off.
  if (!s)
    return {Truncate(r.left + 0.5L), Truncate(r.top + 0.5L), Truncate(r.width + 0.5L),
            Truncate(r.height + 0.5L)};
  long double tx = s->TwipsPerUnitX(), ty = s->TwipsPerUnitY();
  // Only positions subtract the origin. Sizes use the absolute factor, so a negative one mirrors
  // positions without turning sizes negative: at -15 with ScaleLeft 10, left 4 gives 90 and width
  // 4 gives 60.
  return {Truncate(tx * (r.left - s->ScaleLeft)), Truncate(ty * (r.top - s->ScaleTop)),
          Truncate((tx < 0 ? -tx : tx) * r.width), Truncate((ty < 0 ? -ty : ty) * r.height)};
}

namespace {

// One coordinate of ExactUnits: `at` picks it out of the rectangles.
// `rising`: moving the single up moves the twips up (a positive factor).
float exactOne(const ScaleRect* s, int32_t twips, float start, bool rising, float UnitRect::*at,
               int32_t LongRect::*back) {
  UnitRect r{0, 0, 0, 0};
  auto twipsOf = [&](float f) {
    r.*at = f;
    // Runs the real conversion, so the search inverts exactly its truncation.
    return ScaleRect::UnitsToTwips(s, r).*back;
  };
  float f = start;
  // Near an origin far from zero many singles give the same difference: enough steps to
  // cross to the next one.
  for (int k = 0; k < 4096; ++k) {
    int32_t got = twipsOf(f);
    if (got == twips) return f;
    // With a negative factor a larger single gives fewer twips, so the direction flips.
    bool up = (got < twips) == rising;
    f = std::nextafter(f, up ? INFINITY : -INFINITY);
  }
  return start;  // no single lands on it: the nearest one
}

}  // namespace

// Plain division is not enough: 1008 twips in inches give the single just below 0.7, which
// converts back to 1007. exactOne then steps to the next single, which gives 1008.
UnitRect ScaleRect::ExactUnits(const ScaleRect* s, const LongRect& t) {
  if (!s) return {(float)t.left, (float)t.top, (float)t.width, (float)t.height};
  long double tx = s->TwipsPerUnitX(), ty = s->TwipsPerUnitY();
  long double ax = tx < 0 ? -tx : tx, ay = ty < 0 ? -ty : ty;
  UnitRect guess{tx != 0 ? (float)(t.left / tx + s->ScaleLeft) : s->ScaleLeft,
                 ty != 0 ? (float)(t.top / ty + s->ScaleTop) : s->ScaleTop,
                 ax != 0 ? (float)(t.width / ax) : 0.0f, ay != 0 ? (float)(t.height / ay) : 0.0f};
  // Sizes pass true for rising because UnitsToTwips applies the absolute factor to them.
  return {exactOne(s, t.left, guess.left, tx >= 0, &UnitRect::left, &LongRect::left),
          exactOne(s, t.top, guess.top, ty >= 0, &UnitRect::top, &LongRect::top),
          exactOne(s, t.width, guess.width, true, &UnitRect::width, &LongRect::width),
          exactOne(s, t.height, guess.height, true, &UnitRect::height, &LongRect::height)};
}

// Finds the shortest text that reads back as the same single. 0.1 passes at 6 digits, 16777216
// needs 8, and 9 are enough for every finite single.
std::string ScaleRect::SingleText(float v) {
  char text[32];
  for (int digits = 6; digits <= 9; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, (double)v);
    if (std::strtof(text, nullptr) == v) break;
  }
  return text;
}

LongRect ScaleRect::UnitsToPixels(const ScaleRect* s, const UnitRect& r) {
  if (!s) {
    long double tx = IWScreen::TwipsPerPixelX(), ty = IWScreen::TwipsPerPixelY();
    if (tx == 0 || ty == 0) return {0, 0, 0, 0};
    return {Truncate(r.left / tx + 0.5L), Truncate(r.top / ty + 0.5L), Truncate(r.width / tx + 0.5L),
            Truncate(r.height / ty + 0.5L)};
  }
  long double px = s->PixelsPerUnitX(), py = s->PixelsPerUnitY();
  // Adds 0.5 before truncating, unlike the twips conversion with a ScaleRect.
  return {Truncate((r.left - s->ScaleLeft) * px + 0.5L), Truncate((r.top - s->ScaleTop) * py + 0.5L),
          Truncate((px < 0 ? -px : px) * r.width + 0.5L), Truncate((py < 0 ? -py : py) * r.height + 0.5L)};
}

LongRect ScaleRect::PixelsToTwips(const LongRect& r) {
  int32_t tx = IWScreen::TwipsPerPixelX(), ty = IWScreen::TwipsPerPixelY();
  return {r.left * tx, r.top * ty, r.width * tx, r.height * ty};
}

// iFontDialog: the published "FontDialog".
#include "dialogs/ifontdialog.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "dialogs/cdlgdll.h"
#include "cdlginternal.h"
#include "guiobjects1/iwfont.h"
#include "store/podefine.h"
#include "store/storeexcept.h"
#include "store/types.h"
#include "store/valstring.h"

namespace {

// Publishes the font dialog: the properties edit one record, data_, which holds the flags, a
// LOGFONT and the point size in tenths. Face and style live in the LOGFONT, while the size is kept
// twice, so PointSize and lfHeight have to change together. A Font object can be attached:
// pdSetFont copies its description into the record, and a confirmed Execute applies the record's
// LOGFONT to that object.
enum : int { kWeightNormal = 400, kWeightBold = 700, kBoldAbove = 500 };
// In points this is 3276.7.
const int kMostTenths = 32767;  // the size the dialog's 16-bit sizes can show

}  // namespace

Faultp<InterObjRep>* iFontDialog::PO_Object = nullptr;
const POClassRow& iFontDialog::PO_Row() { return CdlgDll::Row(kCdlgFontDialog); }

iFontDialog::iFontDialog(IUnknown* outer) : POClass(outer) {}

void iFontDialog::PO_DeclareFields(SignatureRep& sig) {
  PO_Property(sig, "FaceName", kTypeString, &iFontDialog::pdSetFaceName, &iFontDialog::pdGetFaceName);
  PO_Property(sig, "Size", kTypeFloat, &iFontDialog::pdSetSize, &iFontDialog::pdGetSize);
  PO_EnumProperty(sig, "Bold", "Boolean", &iFontDialog::pdSetBold, &iFontDialog::pdGetBold);
  PO_EnumProperty(sig, "Italic", "Boolean", &iFontDialog::pdSetItalic, &iFontDialog::pdGetItalic);
  PO_EnumProperty(sig, "Strikethru", "Boolean", &iFontDialog::pdSetStrikethru, &iFontDialog::pdGetStrikethru);
  PO_EnumProperty(sig, "Underline", "Boolean", &iFontDialog::pdSetUnderline, &iFontDialog::pdGetUnderline);
  PO_Property(sig, "Color", kTypeLong, &iFontDialog::pdSetColor, &iFontDialog::pdGetColor);
  PO_EnumProperty(sig, "OnlyAnsi", "Boolean", &iFontDialog::pdSetOnlyAnsi, &iFontDialog::pdGetOnlyAnsi);
  PO_EnumProperty(sig, "OnlyFixedPitch", "Boolean", &iFontDialog::pdSetOnlyFixedPitch,
                  &iFontDialog::pdGetOnlyFixedPitch);
  PO_EnumProperty(sig, "OnlyTrueType", "Boolean", &iFontDialog::pdSetOnlyTrueType,
                  &iFontDialog::pdGetOnlyTrueType);
  PO_EnumProperty(sig, "AllowEffects", "Boolean", &iFontDialog::pdSetAllowEffects,
                  &iFontDialog::pdGetAllowEffects);
  PO_EnumProperty(sig, "AllowFaceSelect", "Boolean", &iFontDialog::pdSetAllowFaceSelect,
                  &iFontDialog::pdGetAllowFaceSelect);
  PO_EnumProperty(sig, "AllowStyleSelect", "Boolean", &iFontDialog::pdSetAllowStyleSelect,
                  &iFontDialog::pdGetAllowStyleSelect);
  PO_EnumProperty(sig, "AllowSizeSelect", "Boolean", &iFontDialog::pdSetAllowSizeSelect,
                  &iFontDialog::pdGetAllowSizeSelect);
  PO_EnumProperty(sig, "LimitSize", "Boolean", &iFontDialog::pdSetLimitSize, &iFontDialog::pdGetLimitSize);
  PO_Property(sig, "SizeMin", kTypeShort, &iFontDialog::pdSetSizeMin, &iFontDialog::pdGetSizeMin);
  PO_Property(sig, "SizeMax", kTypeShort, &iFontDialog::pdSetSizeMax, &iFontDialog::pdGetSizeMax);
  PO_Property(sig, "Font", kTypeObject, &iFontDialog::pdSetFont, &iFontDialog::pdGetFont, "Font");
  PO_Method(sig, "Function Execute() As Integer", &iFontDialog::imExecute);
}

// Only the flags and the title come from the stream; face, style, size, colour, size limits and
// the attached Font stay as they are.
void iFontDialog::PO_Read(OCLStream& s, unsigned) {
  CdlgFlagsAndTitle block;
  block.read(s);
  data_.Flags = block.flags;
  SetTitle(block.title.text);
}

void iFontDialog::PO_Write(OCLStream& s) { CdlgWriteFlagsAndTitle(s, data_.Flags, Title()); }

ValStringRep* iFontDialog::pdGetFaceName() {
  // The extra byte stays zero, so the string ends even when the name uses all LF_FACESIZE bytes.
  char face[LF_FACESIZE + 1] = {};
  std::memcpy(face, data_.LogFont.lfFaceName, LF_FACESIZE);
  return new ValStringRep(face);
}

void iFontDialog::pdSetFaceName(const char* face) {
  if (!face) return;
  // strncpy writes no NUL when the name fills the buffer, so the next line puts one in the last
  // place. LF_FACESIZE is 32: a name of 40 characters keeps its first 31.
  std::strncpy(data_.LogFont.lfFaceName, face, LF_FACESIZE);
  data_.LogFont.lfFaceName[LF_FACESIZE - 1] = '\0';
}

// The record counts tenths of a point: 105 reads as 10.5.
float iFontDialog::pdGetSize() { return (float)(data_.PointSize * 0.1); }

// A size the dialog cannot show is refused before anything changes. The tenths are
// truncated (10.55 -> 105) but not below what the Single stands for: 8.2 is held as
// 8.1999998, and 8.2 must not read back as 8.1.
void iFontDialog::pdSetSize(float points) {
  // For 8.2 the product is about 81.999998; the added 0.001 lifts it past 82, and truncation gives
  // 82. For 10.55 the sum is about 105.501, which stays 105.
  const double tenths = std::trunc((double)points * 10.0 + 1e-3);
  // NaN fails both comparisons, so isfinite has to catch it; -1 is refused by the second test and
  // 3277, being 32770 tenths, by the third. The check must stand before the cast to int, which is
  // undefined for a value an int cannot hold.
  if (!std::isfinite(points) || points < 0 || tenths > kMostTenths)
    throw StoreException(kMsgInvalidArgument, "Size");
  // The height below is worked out from these tenths and not from the argument, so both agree:
  // 10.55 stores 105 and asks for the height of 10.5 points.
  data_.PointSize = (int)tenths;
  // With CF_INITTOLOGFONTSTRUCT the dialog starts from the LOGFONT's height, not the size.
  data_.LogFont.lfHeight = IWFont::PointsToHeight(data_.PointSize / 10.0);
  // Width 0 lets the system pick the width that suits the height; one left from an earlier size
  // would distort the letters.
  data_.LogFont.lfWidth = 0;
}

// Reading goes by a threshold, writing by two fixed weights: 600 reads as bold and 500 does not,
// and setting Bold to True turns a weight of 600 into 700.
long iFontDialog::pdGetBold() { return BasicBool(data_.LogFont.lfWeight > kBoldAbove); }
void iFontDialog::pdSetBold(long on) { data_.LogFont.lfWeight = on ? kWeightBold : kWeightNormal; }
long iFontDialog::pdGetItalic() { return BasicBool(data_.LogFont.lfItalic != 0); }
void iFontDialog::pdSetItalic(long on) { data_.LogFont.lfItalic = on ? 1 : 0; }
long iFontDialog::pdGetStrikethru() { return BasicBool(data_.LogFont.lfStrikeOut != 0); }
void iFontDialog::pdSetStrikethru(long on) { data_.LogFont.lfStrikeOut = on ? 1 : 0; }
long iFontDialog::pdGetUnderline() { return BasicBool(data_.LogFont.lfUnderline != 0); }
void iFontDialog::pdSetUnderline(long on) { data_.LogFont.lfUnderline = on ? 1 : 0; }
// The colour is a field of the record beside the LOGFONT, which has no place for one.
long iFontDialog::pdGetColor() { return (long)data_.Color.GetValue(); }
void iFontDialog::pdSetColor(long color) { data_.Color = TColor(COLORREF(color)); }

long iFontDialog::FlagOf(uint32_t bit) const { return BasicBool((data_.Flags & bit) != 0); }

void iFontDialog::SetFlag(uint32_t bit, long on) { CdlgSetFlag(data_.Flags, bit, on != 0); }

long iFontDialog::pdGetOnlyAnsi() { return FlagOf(kFoAnsiOnly); }
void iFontDialog::pdSetOnlyAnsi(long on) { SetFlag(kFoAnsiOnly, on); }
long iFontDialog::pdGetOnlyFixedPitch() { return FlagOf(kFoFixedPitchOnly); }
void iFontDialog::pdSetOnlyFixedPitch(long on) { SetFlag(kFoFixedPitchOnly, on); }
long iFontDialog::pdGetOnlyTrueType() { return FlagOf(kFoTrueTypeOnly); }
void iFontDialog::pdSetOnlyTrueType(long on) { SetFlag(kFoTrueTypeOnly, on); }
long iFontDialog::pdGetAllowEffects() { return FlagOf(kFoEffects); }
void iFontDialog::pdSetAllowEffects(long on) { SetFlag(kFoEffects, on); }
// The property says what is allowed, the flag what is not, so both directions are inverted: True
// arrives as -1, !on is 0, and the bit is cleared. The style and size pairs below work the same
// way.
long iFontDialog::pdGetAllowFaceSelect() { return BasicBool(!(data_.Flags & kFoNoFaceSelect)); }
void iFontDialog::pdSetAllowFaceSelect(long on) { SetFlag(kFoNoFaceSelect, !on); }
long iFontDialog::pdGetAllowStyleSelect() { return BasicBool(!(data_.Flags & kFoNoStyleSelect)); }
void iFontDialog::pdSetAllowStyleSelect(long on) { SetFlag(kFoNoStyleSelect, !on); }
long iFontDialog::pdGetAllowSizeSelect() { return BasicBool(!(data_.Flags & kFoNoSizeSelect)); }
void iFontDialog::pdSetAllowSizeSelect(long on) { SetFlag(kFoNoSizeSelect, !on); }
long iFontDialog::pdGetLimitSize() { return FlagOf(kFoLimitSize); }
void iFontDialog::pdSetLimitSize(long on) { SetFlag(kFoLimitSize, on); }
short iFontDialog::pdGetSizeMin() { return (short)data_.SizeMin; }
void iFontDialog::pdSetSizeMin(short size) { data_.SizeMin = size; }
short iFontDialog::pdGetSizeMax() { return (short)data_.SizeMax; }
void iFontDialog::pdSetSizeMax(short size) { data_.SizeMax = size; }

// Only a Font with a font behind it is taken; it gives the dialog its starting face,
// style and size.
void iFontDialog::pdSetFont(InterObjRep* font) {
  // Nothing detaches the Font, but the face, style and size it gave stay in the record.
  if (!font) {
    font_ = nullptr;
    return;
  }
  IWFont* native = IWFont::Native(font);
  // An object with no native font behind it is ignored: the Font attached before and the record
  // both stay.
  if (!native) return;
  font_ = font;
  native->DescribeFont(data_.LogFont);
  // The size is brought to the record's tenths: 12.5 points become 125.
  data_.PointSize = (int)(native->pdGetSize() * 10);
}

// RunModal calls this for each run, so the dialog gets the title as it is at that Execute.
std::unique_ptr<TCommonDialog> iFontDialog::NewDialog(TWindow* parent) {
  return std::make_unique<TChooseFontDialog>(parent, data_, 0, Title(), nullptr);
}

short iFontDialog::imExecute() {
  const short result = RunModal();
  // A cancelled run, or one with no Font attached, ends here and modifies no font.
  if (result != kCdlgConfirmed || font_.isNull()) return result;
  IWFont* font = IWFont::Native(font_.get());
  // pdSetFont keeps only objects that have a native font, so a null here means that rule was
  // broken; it is asserted, not passed over.
  if (!font) utilsAssert("font", __FILE__, __LINE__);
  font->ModifyFont(data_.LogFont);
  changed();
  return result;
}

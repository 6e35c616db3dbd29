// iFontDialog: the published "FontDialog" (prototype parent "CommonDialog"): the
// system's font dialog, run modally, optionally over a published "Font".
//
// Basic, in the order of definition:
//   FaceName        String   the face (at most 31 characters kept; Null ignored)
//   Size            Single   points; kept in tenths, truncated (10.55 -> 10.5). Values
//                            outside 0 to 3276.7 are refused with a Basic error
//   Bold            Boolean  weight 700 / 400; reads true above 500
//   Italic, Strikethru, Underline   Boolean
//   Color           Long
//   OnlyAnsi, OnlyFixedPitch, OnlyTrueType, AllowEffects, LimitSize   Boolean flags
//   AllowFaceSelect, AllowStyleSelect, AllowSizeSelect   Boolean, the inverse of the
//                            dialog's "no ... selection" flags
//   SizeMin, SizeMax Integer the sizes the dialog offers with LimitSize (as given)
//   Font            Font     the Font the dialog starts from and changes when
//                            confirmed; Nothing clears it, any other object is ignored
//   Function Execute() As Integer   1 confirmed, 2 cancelled
// No setter marks the object changed; a confirmed Execute over a Font does.
//
// Stream block (revision 1), after the two revision bytes: ULONG flags, the title. The
// face, the size, the colour, the limits and the Font are not kept.
#pragma once

#include <cstdint>

#include "dialogs/icommondialog.h"
#include "winlib/choosefo.h"

class ValStringRep;

// The flag bits the font dialog's properties stand for.
enum FontDialogFlag : uint32_t {
  kFoEffects = 0x100,           // "AllowEffects" (CF_EFFECTS)
  kFoAnsiOnly = 0x400,          // "OnlyAnsi"
  kFoLimitSize = 0x2000,        // "LimitSize"
  kFoFixedPitchOnly = 0x4000,   // "OnlyFixedPitch"
  kFoTrueTypeOnly = 0x40000,    // "OnlyTrueType"
  kFoNoFaceSelect = 0x80000,    // "AllowFaceSelect", inverted
  kFoNoStyleSelect = 0x100000,  // "AllowStyleSelect", inverted
  kFoNoSizeSelect = 0x200000,   // "AllowSizeSelect", inverted
  kFoInitialFlags = 0x10141,
};

class OVCDLG_API iFontDialog : public POClass<iFontDialog, iCommonDialog> {
 public:
  explicit iFontDialog(IUnknown* outer);
  static Faultp<InterObjRep>* PO_Object;
  static const POClassRow& PO_Row();
  void PO_DeclareFields(SignatureRep& sig);
  void PO_Read(OCLStream& s, unsigned revision);
  void PO_Write(OCLStream& s);

  ValStringRep* pdGetFaceName();
  void pdSetFaceName(const char* face);
  float pdGetSize();
  void pdSetSize(float points);
  long pdGetBold();
  void pdSetBold(long on);
  long pdGetItalic();
  void pdSetItalic(long on);
  long pdGetStrikethru();
  void pdSetStrikethru(long on);
  long pdGetUnderline();
  void pdSetUnderline(long on);
  long pdGetColor();
  void pdSetColor(long color);
  long pdGetOnlyAnsi();
  void pdSetOnlyAnsi(long on);
  long pdGetOnlyFixedPitch();
  void pdSetOnlyFixedPitch(long on);
  long pdGetOnlyTrueType();
  void pdSetOnlyTrueType(long on);
  long pdGetAllowEffects();
  void pdSetAllowEffects(long on);
  long pdGetAllowFaceSelect();
  void pdSetAllowFaceSelect(long on);
  long pdGetAllowStyleSelect();
  void pdSetAllowStyleSelect(long on);
  long pdGetAllowSizeSelect();
  void pdSetAllowSizeSelect(long on);
  long pdGetLimitSize();
  void pdSetLimitSize(long on);
  short pdGetSizeMin();
  void pdSetSizeMin(short size);
  short pdGetSizeMax();
  void pdSetSizeMax(short size);
  InterObjRep* pdGetFont() { return font_.get(); }
  void pdSetFont(InterObjRep* font);
  short imExecute();

  TChooseFontDialog::TData& Data() { return data_; }
  static iFontDialog* Native(InterObjRep* obj) { return POClass<iFontDialog, iCommonDialog>::Native(obj); }

 protected:
  std::unique_ptr<TCommonDialog> NewDialog(TWindow* parent) override;

 private:
  long FlagOf(uint32_t bit) const;
  void SetFlag(uint32_t bit, long on);

  TChooseFontDialog::TData data_;
  Faultp<InterObjRep> font_;
};

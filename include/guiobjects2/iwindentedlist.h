// IWIndentedList: the published "IndentedList" (prototype parent "Control"), a
// TIndentedList on a form that Basic fills. A row marked expandable opens by
// "ExpandItem", a click on its icon, '+', or a double click with ExpandOnDblClick: the
// list raises "Expand" (index, data, object) and the handler inserts the child rows
// after it at a greater level. Closing deletes the deeper rows that follow and then
// raises "Collapsed". A handler may change the list at will: the operation that raised
// the event finds its row again by its record and stops when the row is gone.
//
// The rows live in the window only (they are not stored), but they survive the
// re-creation that MultiSelect and Font make, with their records and the selection.
// Icons are cut from IconBitmap (a "Bitmap"; anything else is ignored) by IconWidth and
// IconHeight, loaded again on "Reset", WM_PALETTECHANGED and after reading.
//
// Stream block (revision 1): the control's block; UCHAR flags (bit 0 Sorted, bit 1
// ExpandOnDblClick); USHORT IndentWidth, IconWidth, IconHeight; the IconBitmap reference.
// A damaged block or a revision above 1 fails with ObjectLoadFailed naming
// "IndentedList".
#pragma once

#include "guiobjects1/iwcontrol.h"
#include "guiobjects2/indentedlist.h"
#include "guiobjects2/oviui2_api.h"

class OVIUI2_API IWIndentedList : public POClass<IWIndentedList, IWControl>, public TIndentedList {
 public:
  // "IndentedListHighlightStyle".
  enum HighlightStyle : long { kTextOnly = 0, kFullLine = 1 };

  explicit IWIndentedList(IUnknown* outer);
  ~IWIndentedList() override;
  static Faultp<InterObjRep>* PO_Object;
  static const POClassRow& PO_Row();

  void PO_DeclareFields(SignatureRep& sig);
  POApply PO_Stage(OCLStream& s, unsigned revision);
  void PO_Write(OCLStream& s);
  void PO_Load(IStream* stream) override;
  // Copies every stored field of another indented list, then the control's.
  void clone(const IInterObj& source) override;
  // Points IconBitmap at the copy's own Bitmap when it named one embedded in the source.
  void construct(const IInterObj& source) override;

  // ---- slots of the window base and the control ----
  void* DataForReCreate() override;
  void DoReCreate(void* arg) override;
  ValStringRep* pdGetText() const override;
  const char* GetClassName() override { return TListBox::GetClassName(); }
  // Sets the row height and the font the rows are drawn in, then makes the window.
  bool Create() override;
  void SetupWindow() override;
  void CleanupWindow() override;
  int CharToItem(uint key, uint caretIndex) override { return THierList::CharToItem(key, caretIndex); }
  int VKeyToItem(uint key, uint caretIndex) override { return THierList::VKeyToItem(key, caretIndex); }
  uint Transfer(void*, TTransferDirection) override { return 0; }

  // ---- opening and closing rows ----
  void ItemOpen(const TItem& item) override;
  void ItemClose(const TItem& item) override;
  // Toggles an expandable row when ExpandOnDblClick is set, then raises "DblClick".
  void ItemAction(const TItem& item) override;
  // Raises "Expand" for a closed expandable row.
  void ExpandRow(int index);
  // Deletes the deeper rows after an open row, then raises "Collapsed".
  void CollapseRow(int index);

  // ---- properties ----
  long pdGetExpandOnDblClick() { return (ListFlags() & kExpandOnDblClick) ? -1 : 0; }
  void pdSetExpandOnDblClick(long on);
  InterObjRep* pdGetListFont() { return pdGetFont(); }
  void pdSetListFont(InterObjRep* font);
  InterObjRep* pdGetIconBitmap() { return iconBitmap_.get(); }
  void pdSetIconBitmap(InterObjRep* bitmap);
  short pdGetIconHeight() { return (short)IconCellHeight(); }
  void pdSetIconHeight(short height);
  short pdGetIconWidth() { return (short)IconCellWidth(); }
  void pdSetIconWidth(short width);
  short pdGetIndentWidth() { return (short)GetIndentWidth(); }
  void pdSetIndentWidth(short width);
  long pdGetListIndex();
  void pdSetListIndex(long index);
  long pdGetListCount();
  long pdGetSelCount();
  long pdGetSorted() { return IsSorted() ? -1 : 0; }
  void pdSetSorted(long on);
  long pdGetUnderline() { return (GetListStyle() & hlsSeparatorLines) ? -1 : 0; }
  void pdSetUnderline(long on);
  long pdGetHighlightStyle() { return (GetListStyle() & hlsWholeRowSelect) ? kFullLine : kTextOnly; }
  void pdSetHighlightStyle(long style);
  long pdGetMultiSelect();
  void pdSetMultiSelect(long option);

  // ---- methods ----
  short imAddItem(const char* item, short icon);
  short imInsertItem(const char* item, short icon, short level, short index);
  short imRemoveItem(short index);
  void imExpandItem(short index) { ExpandRow(index); }
  void imCollapseItem(short index) { CollapseRow(index); }
  void imSetItemCanExpand(short index, long canExpand);
  short imItemCanExpand(short index);
  short imItemIsExpanded(short index);
  void imSetItemObject(short index, InterObj* obj);
  InterObjRep* imItemObject(short index);
  void imSetItemData(short index, long data);
  long imItemData(short index);
  void imSetItemString(short index, const char* text);
  ValStringRep* imItemString(short index);
  void imSetItemIcon(short index, short icon);
  short imItemIcon(short index);
  void imSetItemLevel(short index, short level);
  short imItemLevel(short index);
  void imSetItemTextStyle(short index, long style);
  long imItemTextStyle(short index);
  void imSetItemTextColor(short index, long colour);
  long imItemTextColor(short index);
  void imClear() { ClearRows(); }
  void imReset() { LoadIconsFromBitmap(true); }
  long imSelected(short index);
  void imSetSelected(short index, long sel);
  short imTextUnload(const char* indent, ValString* cmds);

  // Reflected notifications and the palette.
  void LbnSelChange() { IWWindow::NotifyClick(); }
  void LbnSetFocus() { NotifyGotFocus(); }
  void LbnKillFocus() { NotifyLostFocus(); }
  void EvPaletteChanged(HWND changer);
  uint EvGetDlgCode(MSG* msg);

  static IWIndentedList* Native(InterObjRep* obj) { return POClass<IWIndentedList, IWControl>::Native(obj); }

  DECLARE_RESPONSE_TABLE(IWIndentedList);

 private:
  // Loads the icons from IconBitmap (none when it holds no picture). A picture the mask
  // builder refuses raises its error when raise is set, else leaves no icons quietly.
  void LoadIconsFromBitmap(bool raise);
  bool IsMultiSelect() const { return (Attr.Style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
  // Destroys the window and makes it again around change, keeping the rows.
  template <class F>
  void ReCreate(F change);
  void Repaint() {
    if (HWindow) Invalidate();
  }

  Faultp<InterObjRep> iconBitmap_;
};

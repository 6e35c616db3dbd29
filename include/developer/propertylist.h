// TPropertyList: the two-column sheet of an object's properties. The left column
// (TFieldIdList, control 101) shows the names as an indented tree with an icon for each
// row's kind; the right column (TFieldValList, control 102) shows the value of the same
// row. Both columns hold the very same row records (FldItem) in the same order, the name
// column owning them, and always show the same top row and selection. Embedded objects
// open in place into their own properties, one level deeper.
//
// Rows at one level are ordered by kind group (simple, then embedded objects, then
// references), then by name without regard to case, then with it; a property is never
// shown twice.
//
// The parent hears WM_COMMAND with the sheet's id and handle and these codes:
//   kNotifySelChanged  the selection changed, or a row was opened or closed by its icon
//   kNotifyItemAction  a double click or Return on a row (a row with children of the
//                      name column is opened or closed first)
//   kNotifyChar        a character typed in the value column that is no list command;
//                      the character is then posted again to the window with the focus
//                      (when that is no longer the value column)
//
// Values are read from the store on every paint; a value that cannot be had (no value,
// a store error, a Basic property whose getter fails) shows "<not available>" and never
// leaves the paint. The shown object is held uncounted: once Basic destroys it the next
// Refresh empties the sheet, and no paint touches it.
//
// The gap between the columns is a splitter: drag it to move their border, within twice
// the scroll bar's width of either edge.
#pragma once

#include <cstdint>
#include <memory>

#include "developer/flditem.h"
#include "developer/iobjecteditor.h"
#include "developer/ovdev_api.h"
#include "owlext/hierlist.h"
#include "store/faultp.h"
#include "winlib/layoutwindow.h"

class Field;
class InterObjRep;
class TPropertyList;

// The text attribute pairs of the name column.
enum PropTextAttr : int {
  kPropTextSimple,
  kPropTextEmbedded,
  kPropTextReference,
  kPropTextInherited,
  kPropTextNonInherited,
  kPropTextAttrCount
};

class OVDEV_API TFieldIdList : public TIconHier {
 public:
  TFieldIdList(TPropertyList* sheet, int id, TModule* module);
  ~TFieldIdList() override;
  void SetupWindow() override;

  // The row at index, null when out of range.
  FldItem* Row(int index) const;

  uint8_t GetTextStyle(PropTextAttr a) const { return styles_[a]; }
  void SetTextStyle(PropTextAttr a, uint8_t style) { styles_[a] = uint8_t(style & hfBoldItalic); }
  long GetTextColor(PropTextAttr a) const { return colours_[a]; }
  void SetTextColor(PropTextAttr a, long colour) { colours_[a] = colour; }

  bool ItemHasChildren(const TItem& item) const override;
  bool ItemIsOpen(const TItem& item) const override;
  void ItemOpen(const TItem& item) override;
  void ItemClose(const TItem& item) override;
  int ItemLevel(const TItem& item) const override;
  int ItemIconIndex(const TItem& item, bool selected) const override;
  RWCString ItemText(const TItem& item, tFontSelector& selector, long& colour) const override;
  void ItemAction(const TItem& item) override;
  void ItemIconLButtonDown(const TItem& item, uint modKeys, TPoint& point) override;
  int VKeyToItem(uint key, uint caretIndex) override;
  void ODADrawEntire(DRAWITEMSTRUCT& draw) override;
  void ODASelect(DRAWITEMSTRUCT& draw) override;
  // Empties the list and frees its rows.
  void ClearList() override;
  // Deletes row index and frees its record.
  int DeleteString(int index) override;

 private:
  friend class TPropertyList;
  void FreeRows();
  TPropertyList* sheet_;
  uint8_t styles_[kPropTextAttrCount] = {};
  long colours_[kPropTextAttrCount] = {-1, -1, -1, -1, -1};
  std::unique_ptr<TBitmap> images_, mask_;
  std::unique_ptr<TMemoryDC> imageDC_;
  bool following_ = false;  // being brought in line with the other column
};

class OVDEV_API TFieldValList : public THierList {
 public:
  TFieldValList(TPropertyList* sheet, int id, TModule* module);

  // The text the value column shows for row (see the class comment of TPropertyList).
  static RWCString ValueText(const FldItem& row);

  bool ItemHasChildren(const TItem&) const override { return false; }
  bool ItemIsOpen(const TItem&) const override { return false; }
  void ItemOpen(const TItem&) override {}
  void ItemClose(const TItem&) override {}
  int ItemLevel(const TItem&) const override { return 0; }
  RWCString ItemText(const TItem& item, tFontSelector& selector, long& colour) const override;
  void ItemAction(const TItem& item) override;
  int CharToItem(uint ch, uint caretIndex) override;
  int VKeyToItem(uint key, uint caretIndex) override;
  void ODADrawEntire(DRAWITEMSTRUCT& draw) override;
  void ODASelect(DRAWITEMSTRUCT& draw) override;

 private:
  friend class TPropertyList;
  TPropertyList* sheet_;
  bool following_ = false;
};

class OVDEV_API TPropertyList : public TLayoutWindow {
 public:
  enum : int { IdNameList = 101, IdValueList = 102 };
  enum TNotify : uint { kNotifySelChanged = 6, kNotifyItemAction = 7, kNotifyChar = 8 };
  static const char* const kNotAvailable;  // "<not available>"

  // The sheet of obj (may be null), control id within parent; module: ovdev's own.
  TPropertyList(TWindow* parent, int id, InterObjRep* obj, TModule* module = nullptr);
  ~TPropertyList() override;
  void SetupWindow() override;

  InterObjRep* GetObject() const { return shown_.get(); }
  // obj becomes the shown object and the sheet is filled again; with force false
  // nothing happens when obj is shown already.
  void SetObject(InterObjRep* obj, bool force = false);
  void Clear();
  void Refresh(RefreshReason reason);
  void RepaintValues();

  // Adds the row of a data field of owner (field), or of owner's external property
  // extName, at index and level; a negative index searches the place among the rows
  // (opening rows on the way). Answers the row's index, or -1 when it was not added
  // (already shown: then selected when select is set).
  int AddField(Field* field, InterObjRep* owner, bool select, int index, int level,
               const char* extName = nullptr);
  // Adds obj's data fields, then its external properties, at index with level.
  void InsertFields(InterObjRep* obj, int index, int level);
  // The row of owner's property name, selected in both columns; -1 when not shown.
  int SelectField(InterObjRep* owner, const char* name);
  // Selects the embedded row whose object is obj, opening the rows above it.
  void SelectObject(InterObjRep* obj);
  // Closes the row when open, then deletes it from both columns.
  void DeleteRow(int index);
  // Selects row index in both columns (-1: none).
  void SelectRow(int index) { SelectBoth(index); }

  // Row queries: by index, or (index -1) of the selected row; none out of range.
  int GetCount() const;
  int GetSelIndex() const;
  FldItem* Row(int index = -1) const;
  const char* RowName(int index = -1) const;  // "" for none
  InterObjRep* RowOwner(int index = -1) const;
  Field* RowField(int index = -1) const;
  bool RowIsEmbed(int index = -1) const;
  bool RowIsArray(int index = -1) const;
  InterObjRep* RowTypeObject(int index = -1) const;  // of a reference row

  uint8_t GetTextStyle(PropTextAttr a) const { return idList_->GetTextStyle(a); }
  void SetTextStyle(PropTextAttr a, uint8_t style);
  long GetTextColor(PropTextAttr a) const { return idList_->GetTextColor(a); }
  void SetTextColor(PropTextAttr a, long colour);

  TFieldIdList& NameList() const { return *idList_; }
  TFieldValList& ValueList() const { return *valList_; }
  // The splitter's limits for the current width: [low, high] of the name column's width.
  void SplitLimits(int& low, int& high) const;

  // Messages.
  void EvSetFocus(HWND lost);
  bool EvSetCursor(HWND window, uint hitTest, uint mouseMsg);
  void EvLButtonDown(uint modKeys, TPoint& point);
  void EvMouseMove(uint modKeys, TPoint& point);
  void EvLButtonUp(uint modKeys, TPoint& point);
  LRESULT EvCaptureChanged(WPARAM, LPARAM);
  void NameSelChanged();
  void ValueSelChanged();

 private:
  friend class TFieldIdList;
  friend class TFieldValList;
  // To the parent: WM_COMMAND with this window's id, code and handle.
  void Notify(TNotify code);
  void Empty();
  bool Insert(FldItem* row, int index, bool select);  // false: not inserted (row freed)
  void SelectBoth(int index);
  void OpenRow(int index);   // when closed and able to
  void CloseRow(int index);  // when open: deletes the rows below it
  void DeleteBoth(int index);
  // After from (one of the columns) drew a row: its top row and selection copied to
  // the other column, unless from is itself being brought in line.
  void Follow(const THierList& from);
  void LayoutColumns();
  void DrawBar(int x);  // the splitter's XOR bar at x (drawn again: erased)
  void EndDrag();       // the bar erased, no longer dragging
  int ClampSplit(int x) const;

  // Where both columns last stood together.
  struct TInStep {
    int top = 0;
    int sel = -1;
  };
  TInStep shared_;
  Faultp<InterObjRep> shown_;
  TFieldIdList* idList_;
  TFieldValList* valList_;
  int split_;  // the name column's width
  bool dragging_ = false;
  int barX_ = -1;  // the shown bar's place, -1: none

  DECLARE_RESPONSE_TABLE(TPropertyList);
};

// TIndentedList: a hierarchical list with icons whose rows are records the program fills:
// each row has a text, an icon (a cell of the icon strip), a level, a text style and
// colour, a 32-bit value and an optional store object. The list knows no tree beyond
// the rows' levels: a row "is open" when the next row is deeper than it. Opening and
// closing a row is the derived class's business (ItemOpen and ItemClose stay abstract).
//
// The rows are owner-drawn list-box items whose item value is the record's address (the
// full pointer width). The list owns every record it made and frees it with its row.
// An item the list did not make (a row added with a raw list-box message) has no record:
// it counts as absent wherever a row is asked about (no text, no level, no children).
//
// Icons: a device-independent picture is turned into a monochrome mask and an icon
// strip (OwlExtMakeMask); a row's icon is the cell (icon x width, 0) of the strip. A
// cell that does not lie wholly inside the strip (a width or height of 0, an index past
// the end, a negative index) draws nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "guiobjects2/oviui2_api.h"
#include "owlext/hierlist.h"
#include "store/faultp.h"
#include "store/interobj.h"

class TDib;

// One row's record.
struct TIndentedRow {
  enum Flag : uint8_t { kCanExpand = 1 };
  // The text style keeps the hierarchical list's font selector bits only.
  enum : uint8_t { kTextStyleMask = 3 };

  uint8_t flags = 0;
  std::string text;
  uint8_t textStyle = hfNormal;
  int32_t colour = -1;  // -1: the list's normal text colour
  int16_t icon = 0;
  int16_t level = 0;  // 0 = leftmost
  int32_t data = 0;
  // Not counted: the row never keeps an object alive, and reads null once it is gone.
  Faultp<InterObjRep> object{nullptr, tUncountedIndirectReference};

  bool canExpand() const { return (flags & kCanExpand) != 0; }
};

class OVIUI2_API TIndentedList : public TIconHier {
 public:
  enum FlagBits : uint8_t { kSorted = 1, kExpandOnDblClick = 2 };
  // Construction: icons of 0 x 0, an icon column of 2 pixels, 16 pixels per level.
  enum : int { kDefaultIndent = 16 };

  TIndentedList(TWindow* parent, int id, TModule* module = nullptr);
  ~TIndentedList() override;

  uint8_t ListFlags() const { return flags_; }
  void SetListFlag(uint8_t bit, bool on) { flags_ = on ? uint8_t(flags_ | bit) : uint8_t(flags_ & ~bit); }
  bool IsSorted() const { return (flags_ & kSorted) != 0; }

  // ---- rows ----
  // The record of a row; null without a window, outside the list, or for a row without
  // a record of this list.
  TIndentedRow* Row(int index) const;
  // The row that holds record, or -1.
  int FindRow(const TIndentedRow* record) const;
  // Whether the row has a record and the next row is deeper.
  bool RowIsOpen(int index) const;
  // A new record for a row (owned by the list until InsertRow places it or frees it).
  TIndentedRow* NewRecord(const char* text, int icon, int level);
  // Places record at index (-1 appends); the list box's answer (the index, or negative
  // when it refuses; the record is then freed).
  int InsertRow(TIndentedRow* record, int index);
  // Places record in order among the rows of its level, searching from row start: the
  // texts compare without case first, then with it; the new row goes before the first
  // row that is not smaller, so an equal text goes before the old row. A shallower row
  // ends the search, deeper rows are passed over.
  int InsertInOrder(TIndentedRow* record, int start);
  // Deletes one row and frees its record.
  void DeleteRow(int index);
  // Deletes every row and frees the records.
  void ClearRows();

  // The rows, their records and the selection, taken out of the window so that it can be
  // destroyed and made again without losing them; and put back.
  struct SavedRows {
    std::vector<TIndentedRow*> records;  // still owned by the list; null for a bare row
    std::vector<int> selected;
    int caret = -1, top = -1;
  };
  void TakeRows(SavedRows& saved);
  void PutRows(const SavedRows& saved);
  // Frees the records of the rows the window still holds (before it is destroyed).
  void ForgetRows();
  // How many records the list owns (rows, and rows kept across a new window).
  size_t RecordCount() const { return records_.size(); }

  // ---- icons ----
  // The icon cell size; the width is also the icon column's width.
  int IconCellWidth() const { return GetCellWidth(); }
  int IconCellHeight() const { return GetCellHeight(); }
  void SetIconCellSize(unsigned short width, unsigned short height);
  // Releases the current icons, then makes mask and strip from picture (null: none) and
  // hands them to the list. A picture the mask builder refuses raises its error and
  // leaves no icons.
  void LoadIcons(const TDib* picture);
  void ReleaseIconBitmaps();

  // ---- the hierarchical list's questions ----
  bool ItemHasChildren(const TItem& item) const override;
  bool ItemIsOpen(const TItem& item) const override;
  int ItemLevel(const TItem& item) const override;
  RWCString ItemText(const TItem& item, tFontSelector& selector, long& colour) const override;
  int ItemIconIndex(const TItem& item, bool selected) const override;
  void ItemDrawIcon(const TItem& item, TDC& dc, const TRect& rect, bool selected) override;
  // A row deleted by any means frees its record.
  void DeleteItem(DELETEITEMSTRUCT& del) override;

 protected:
  // The record an item value names, or null.
  TIndentedRow* RecordOf(LPARAM value) const;
  void FreeRecord(TIndentedRow* record);

 private:
  uint8_t flags_ = 0;
  std::unordered_set<TIndentedRow*> records_;  // every record the list made, owned
  std::unique_ptr<TMemoryDC> iconDC_;
  std::unique_ptr<TBitmap> mask_, strip_;
  int stripWidth_ = 0, stripHeight_ = 0;
};

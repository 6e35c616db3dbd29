// TObjectHierarchy: the store's objects as a tree with icons. Each row is one object;
// opening a row shows the objects derived from it (its children in the store) one level
// deeper, sorted by name; closing it removes exactly the rows below it that are deeper.
// Rows are added only when a row opens, so the tree stays small however big the store.
//
// Each row keeps, in its item data, a record owned by the list: the open bit, the object
// (an uncounted reference, which reads null once the object is gone) and the level.
// What is listed follows the object list's acceptance test with this class's show flags
// (1 statics, 2 dynamics, 4 embedded objects) and module restriction.
//
// Icons come from bitmap 4001 of this library (16 by 16 cells): 0 closed row with
// children, 1 open row, 2 no listable children, 3 a gone object or an embedded one.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "guiobjects2/objectlist.h"
#include "guiobjects2/oviui2_api.h"
#include "owlext/hierlist.h"
#include "store/interobj.h"

class OVIUI2_API TObjectHierarchy : public TIconHier {
 public:
  enum tShowFlag : uint8_t { ShowStatics = 1, ShowDynamics = 2, ShowEmbeds = 4 };
  enum tIcon : int { IconClosed = 0, IconOpen = 1, IconLeaf = 2, IconNone = 3 };
  enum : int { kIconResource = 4001, kIconSize = 16, kIndentWidth = 16, kRowHeight = kIconSize + 2 };
  enum : short { kAllModules = -1, kNoModule = 254 };

  TObjectHierarchy(TWindow* parent, int id, int x, int y, int w, int h, TModule* module = nullptr);
  ~TObjectHierarchy() override;

  // ---- settings ----
  uint8_t GetShowFlags() const { return show_; }
  void SetShowFlags(uint8_t flags) { show_ = uint8_t(flags & (ShowStatics | ShowDynamics | ShowEmbeds)); }
  void SetShowTo(int flag, bool on);
  bool TestShow(int flag) const { return (show_ & flag) != 0; }
  // -1, 254 or a loaded module's index; anything else is ignored.
  void SetRestrictModule(short module);
  short GetRestrictModule() const { return restrict_; }
  // The object list's acceptance test with these flags and this restriction.
  bool Accepts(InterObjRep* obj) const;
  // Whether one of obj's children passes the acceptance test (none for null).
  bool HasListableChildren(InterObjRep* obj) const;

  // ---- rows ----
  // Inserts obj's row at level among the rows of that level from start, in name order;
  // the new index, or -1 when obj is not accepted or a row of the level has its name.
  int AddObject(InterObjRep* obj, int level, int start);
  // The object of a row; null outside the rows or for a gone object.
  InterObjRep* RowObject(int index) const;
  int RowLevel(int index) const;
  bool RowIsOpen(int index) const;
  // The first row whose object is obj, else -1.
  int FindRow(InterObjRep* obj) const;
  // Opens or closes a row (nothing outside the rows).
  void ExpandRow(int index);
  void CollapseRow(int index);
  // Closes the row and deletes it; the rows left, or -1 outside the rows.
  int RemoveRow(int index);
  void ClearRows();
  // Deletes every row whose object went away.
  void DropGoneRows();
  // The rows of root; else of the group's members; else every top-level static root
  // object of the store. All rows closed; nothing without a window.
  void Fill(InterObjRep* root, InterObjRep* group);
  // Selects target's row, opening its ancestors' rows on the way; null clears the
  // selection; a target that no row reaches leaves it. The selected index.
  int SelectObject(InterObjRep* target);
  // The row's text: "" for a gone object, a static object's name, else the full name.
  RWCString RowText(int index) const;

  // ---- what the hierarchical list asks ----
  bool ItemHasChildren(const TItem& item) const override;
  bool ItemIsOpen(const TItem& item) const override;
  void ItemOpen(const TItem& item) override;
  void ItemClose(const TItem& item) override;
  int ItemLevel(const TItem& item) const override;
  RWCString ItemText(const TItem& item, tFontSelector& selector, long& colour) const override;
  int ItemIconIndex(const TItem& item, bool selected) const override;
  void DeleteItem(DELETEITEMSTRUCT& del) override;
  // No margin and no indentation lines: the level shows by the icon's place.
  void ItemDrawMargin(const TItem&, TDC&, const TRect&) override {}
  void ItemDrawIndent(const TItem&, TDC&, const TRect&, int) override {}

  // The list's set-up, then SetupTree.
  void SetupWindow() override;
  // The tree's own set-up: the row height into the window, the icons.
  void SetupTree();
  void CleanupWindow() override;
  // (Re)loads the icons from the library's bitmap; the rows draw without icons when it
  // cannot be read.
  void LoadIcons();
  void EvPaletteChanged(HWND changer);

 protected:
  struct Row {
    uint8_t flags;  // kRowOpen
    Faultp<InterObjRep> obj;
    short level;
  };
  enum : uint8_t { kRowOpen = 1 };
  Row* RowAt(int index) const;
  // Deletes row index (its record first).
  void DeleteRow(int index);
  void ForgetRows();

 private:
  void FreeIcons();
  // Puts a row for obj at level at index at (-1: the end); its index or -1.
  int PutRow(InterObjRep* obj, int level, int at);
  // Puts a sorted level's rows in at at and after (-1: at the end), in one pass.
  void PutLevel(const std::vector<TObjectList::NamedObject>& level, int depth, int at);

  uint8_t show_ = ShowStatics;
  std::unique_ptr<TMemoryDC> iconDC_;
  std::unique_ptr<TBitmap> mask_;
  std::unique_ptr<TBitmap> icons_;
  short restrict_ = kAllModules;
  std::unordered_set<Row*> rows_;  // owned: one per row
};

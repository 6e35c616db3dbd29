// TObjectList: a list box that lists the objects of the store, one row per object named
// by its full name: sorted by the control, in the store's order, or as a tree by
// derivation (each object followed by its children, indented by one blank per level,
// siblings ordered by name). What is listed: static, dynamic and embedded objects by
// the show flags, optionally only those of one module; or the descendants of a root
// object; or an explicit list of objects.
//
// Every row keeps, in its item data, a record of its object (an uncounted reference) and
// its level, so that a row maps back to its own object even when its text was cut (rows
// are at most 511 characters) or when two objects have the same full name, and a tree
// row keeps its level past 511 blanks; the reference reads null once the object is gone.
// Rows added by other means map back by their text (ObjectStore::find) and count their
// leading blanks.
//
// All row work goes through the list interface of the window class library (GetCount,
// AddString, ...), so TObjectCombo runs the same listing on a combo box. The rows live
// in the window only: without a window every filling operation does nothing.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "guiobjects2/oviui2_api.h"
#include "store/interobj.h"
#include "winlib/listbox.h"

class OVIUI2_API TObjectList : public TListBox {
 public:
  // The listing style ("ObjectListStyle" in Basic uses the same numbers).
  enum tStyle : int { Sorted = 0, Unsorted = 1, Tree = 2 };
  // What is shown (bit masks, combined).
  enum tShowFlag : int { ShowStatics = 16, ShowDynamics = 32, ShowEmbeds = 64 };
  // Module restrictions besides a module index.
  enum : short { kAllModules = -1, kNoModule = 254 };
  // Rows are read into a buffer of this size; a built row holds one character less.
  enum { kRowBuffer = 512 };

  TObjectList(TWindow* parent, int id, int x, int y, int w, int h, TModule* module = nullptr);
  ~TObjectList() override;

  // Defaults: style Sorted, statics shown, every module; no integral height.
  void Init();
  // The window-style bit that makes the control sort (LBS_SORT here).
  virtual uint32_t GetSortMask() const { return LBS_SORT; }

  // Changes the style: 1 when the window was made again (a change from or to Sorted
  // needs a new window), else 0; a style above Tree changes nothing. Rows are not
  // refilled.
  int SetStyle(int style);
  tStyle GetStyle() const { return tStyle(flags_ & 0x0F); }
  // Sets (on non-zero) or clears show flag bits; no refill.
  void SetShowTo(int flags, int on);
  int TestShow(int flag) const { return flags_ & flag & 0xF0; }
  uint8_t GetFlagsByte() const { return flags_; }
  void SetFlagsByte(uint8_t flags) { flags_ = flags; }
  // -1, 254 or a loaded module's index; anything else is ignored.
  void SetRestrictModule(short module);
  short GetRestrictModule() const { return restrict_; }

  // Refills the rows: from a list (null: the whole store by restriction and flags), from
  // a counted list, or from a root object (its descendants; in the tree, the root and
  // its tree). Each clears the rows first; nothing without a window.
  void Reset(IndirObjDList* list);
  void Reset(CountedIndirectInterObjList& list);
  void Reset(InterObjRep* root);

  // Whether the show flags and the restriction let obj be listed.
  bool Accepts(InterObjRep* obj) const { return AcceptsObject(obj, flags_, restrict_); }
  // The same test for any list: show holds tShowFlag bits, restrict a restriction.
  static bool AcceptsObject(InterObjRep* obj, int show, short restrict);
  // Whether module is a restriction a list takes (-1, 254 or a loaded module's index).
  static bool IsRestriction(short module);
  // A root of the derivation tree: not embedded, its signature without a parent.
  static bool IsRootObject(InterObjRep* object);
  // An object with its full name, taken once for a level's sort.
  struct NamedObject {
    std::string name;
    InterObjRep* obj;
  };
  // The tree's sibling order, one sort per level: by name without case, then with it;
  // of equal names the first one given stays (as inserting one by one keeps it).
  static void SortLevel(std::vector<NamedObject>& level);
  // obj's children that show flags and restriction accept, sorted as a level.
  std::vector<NamedObject> SortedChildren(InterObjRep* obj) const;
  // Adds obj's row at the control's place (no duplicate check); its index or -1.
  int AddObject(InterObjRep* obj);
  // Adds a row for object by the style (in the tree only a root object); index or -1.
  int InsertObject(InterObjRep* object);
  int InsertObject(IndirectInterObj& object) { return InsertObject(object.get()); }
  // Inserts obj's row at level among the rows of that level from start, in name order;
  // -1 when it is not accepted or a row of the level has its name already.
  int InsertInOrder(InterObjRep* object, int level, int start);
  // Inserts the children of every row of level from start (up to *end when given,
  // counted up for each row inserted), and theirs, at any depth.
  void ExpandLevel(int level, int start, int* end);

  // The row's level (its record's, else its leading blanks), its text left in buffer; -1
  // when it can't be read into size bytes.
  int GetStringAndLevel(int index, char* buffer, unsigned size) const;
  // The first row whose text without its blanks is name (case-sensitive), else -1.
  int FindObjectString(const char* name) const;
  // The object of a row; null outside the list, for an unreadable row or a gone object.
  InterObjRep* GetObjectA(int index) const;
  // The first row of obj, by its kept reference, else by its full name; -1 when none.
  int FindObjectRow(InterObjRep* obj) const;
  // Selects obj's row (clears the selection for null or an object not listed).
  int SetSelObject(const InterObj& object);
  InterObjRep* GetSelObject() const { return GetObjectA(GetSelIndex()); }

  // Deletes a row (and, with its subtree, the deeper rows after it first); the rows
  // left, or -1 outside the list.
  int RemoveRow(int index, bool subtree);
  // Deletes every row.
  void ClearRows();

  void CleanupWindow() override;

 protected:
  TObjectList();
  // Destroys and makes the window again (for a new sort bit), keeping its place, Z
  // order and font. A published class re-creates through its own machinery.
  virtual void RecreateWindow();
  // The re-creation itself, the new window at least minHeight high.
  void RemakeWindow(int minHeight);
  // Drops the rows' records (their window is going).
  void ForgetRows();

 private:
  struct RowRef {
    Faultp<InterObjRep> obj;
    int level;
  };
  // Puts a row of text for obj at index (-1 appends, -2 by the control's order).
  int PutRow(const char* text, int index, InterObjRep* obj, int level);
  // The record of a row this list made, or null.
  const RowRef* RowRecord(int index) const;
  // The object a row's record refers to; found set when the row has one.
  InterObjRep* RowObject(int index, bool& found) const;
  void FreeRowRef(int index);
  // The objects of the whole store by restriction and flags, in the store's order.
  std::vector<InterObjRep*> StoreObjects() const;
  struct PlannedRow {
    std::string name;
    InterObjRep* obj;
    int level;
  };
  // Appends the rows of obj's accepted descendants, each level sorted, depth first, as
  // they follow obj's row at level.
  void PlanSubtree(InterObjRep* obj, int level, std::vector<PlannedRow>& out) const;
  // Puts planned rows in at index and after (-1: at the end), in one pass; how many went
  // in.
  int PutRows(const std::vector<PlannedRow>& rows, int index);
  // Refills the tree: each of tops (at level 0) followed by its tree.
  void FillTree(const std::vector<NamedObject>& tops);

  uint8_t flags_ = ShowStatics | Sorted;
  short restrict_ = kAllModules;
  std::unordered_set<RowRef*> refs_;  // owned: one per row this list made
};

// TOwnerDrawCombo: the drop-down list of the method editor window's objects, methods
// and events. Each entry is drawn in normal or bold type and in normal or grey text,
// as the list's EntryState says for it; the base says neither.
//
// Objects list: the object, then every embedded object at any depth, each after its
// container and preceded by two spaces, in the store's embedding order (inserted, not
// sorted). Methods list: the object's methods and property procedures (inherited ones
// too), then its extension methods, each name once, sorted.
//
// Names are read whole (a store name may have 254 characters). Find by name is
// case-sensitive: "Go", "go" and "GO" are three entries.
#pragma once

#include <string>
#include <vector>

#include "developer/ovdev_api.h"
#include "winlib/combobox.h"

class InterObjRep;

class OVDEV_API TOwnerDrawCombo : public TComboBox {
 public:
  // Visible child, tab stop, drop-down list, owner-drawn of fixed height, with strings,
  // sorted.
  enum : uint32_t { kStyle = 0x50010313 };
  struct EntryState {
    bool bold = false;
    bool grey = false;
  };

  // owner: the method editor window, which also parents the list.
  TOwnerDrawCombo(TWindow* owner, int id, int x, int y, int w, int h);

  TWindow* Owner() const { return owner_; }

  virtual EntryState EntryStateAt(int index);

  // Height of the normal font on the screen.
  void MeasureItem(MEASUREITEMSTRUCT& measure) override;
  void DrawItem(DRAWITEMSTRUCT& draw) override;

  void FillWithObjects(InterObjRep* obj);
  void FillWithMethods(InterObjRep* obj);

  // The entry whose text is name with the same case; -1 when none.
  int FindByName(const std::string& name) const;
  // Selects that entry; answers its index, -1 (selection unchanged) when none.
  int SelectByName(const std::string& name);
  // Objects list: selects obj's entry (the list is filled again from the root, entry
  // 0, when obj lies beyond it). False, the selection unchanged, when the root is not
  // in the store or obj is neither it nor embedded in it.
  bool SelectObject(InterObjRep* obj);

  std::string NameAt(int index) const;  // "" out of range
  std::string SelectedName() const;     // "" without a selection

  // The class-wide fonts: "Arial" 16, weights 400 and 700.
  static HFONT NormalFont();
  static HFONT BoldFont();

 protected:
  // The names of a store list text, one per line ("\n" or "\r\n"), empty lines left out.
  static std::vector<std::string> ListedNames(const char* list);
  // Index of obj in the objects list filled from root; -1 when not there.
  static int ObjectIndex(InterObjRep* root, InterObjRep* obj);
  // The object at index of the objects list filled from root; null past its end.
  static InterObjRep* ObjectAtIndex(InterObjRep* root, int index);

 private:

  TWindow* owner_;
};

// TMenuEditDialog: the menu editor's modeless dialog (template 10100 of ovdev).
//
// The edited menu shows as the dialog's own menu bar: a menu bar as itself (the
// template's grey "<no items>" bar while it has no items), a popup menu as the single
// entry of a bar the dialog makes, captioned with the popup's name. Pointing at an item
// of that bar (WM_MENUSELECT) selects it: its kind, name, caption, accelerator, check
// mark and position fill the fields, and editing a field changes the item in the menu
// object at once. The tool box inserts command items, separators and popups after the
// selected item, removes it, and makes new popups and menu bars by name.
//
// The dialog belongs to its MenuEditor and keeps the editing state; the editor's state
// bits (MenuEditor::StateBit) live in the editor's flags byte.
#pragma once

#include <windows.h>

#include <string>

#include "developer/iobjecteditor.h"
#include "developer/ovdev_api.h"
#include "store/interobj.h"
#include "winlib/dialog.h"

class MenuEditor;
class THintToolBox;
class TObjectCombo;
class TComboBox;
class iMenu;
class iPopupMenu;

class OVDEV_API TMenuEditDialog : public TDialog {
 public:
  // The template and its controls.
  enum {
    ResId = 10100,
    IdMenuKind = 10101,
    IdMenuCombo = 10102,
    IdItemKind = 10103,
    IdName = 10104,
    IdCaption = 10105,
    IdAccelerator = 10106,
    IdMoveUp = 10107,
    IdMoveDown = 10108,
    IdPosition = 10109,
    IdChecked = 10110,
    IdPrevious = 10111,
    IdNext = 10112
  };
  // The tool box's commands; each button's glyph is the bitmap of its id.
  enum Command {
    CmNewPopup = 10201,
    CmNewBar = 10202,
    CmInsertItem = 10203,
    CmInsertSeparator = 10204,
    CmInsertPopup = 10205,
    CmRemoveItem = 10206
  };
  // What the name prompts keep.
  enum { kMaxPromptName = 63 };

  explicit TMenuEditDialog(MenuEditor& editor);
  ~TMenuEditDialog() override;

  // ---- window operations ----
  // Makes the window (visible) with CreateDlgWithOwner, the owner being the parent's
  // window, else the store's super window. Geometry set before is applied to it.
  bool Open();
  void SetupWindow() override;
  void CleanupWindow() override;
  void Destroy(int retVal = IDCANCEL) override;
  bool PreProcessMsg(MSG& msg) override;
  bool IdleAction(long idleCount) override;

  // Geometry kept in step with the window (screen pixels).
  void SetGeometry(int x, int y, int w, int h);
  // Whether geometry was set before the window was made.
  bool placed() const { return placed_; }

  // ---- editing ----
  // Edits menu (a "Menu" or null): the old preview goes, the fields are reset.
  void Edit(InterObjRep* menu);
  InterObjRep* EditedMenu() const { return menu_.get(); }
  iPopupMenu* Container() const;
  short Position() const { return position_; }
  HMENU SavedMenu() const { return savedMenu_; }
  THintToolBox* ToolBox() const { return toolBox_; }
  // Shows an item as the fields (what pointing at it in the preview does): the id is the
  // command id of a command item, the position of a separator or submenu entry.
  void ShowSelected(uint id, uint flags, HMENU menu);
  // Selects the item at pos of menu as ShowSelected would.
  void SelectAt(HMENU menu, int pos);
  // Where an insertion goes: the menu and the position (-1 appends); false when there
  // is no target (nothing edited, or a separator into the bar).
  bool InsertionTarget(bool separator, iMenu*& target, short& pos);

  // ---- messages ----
  void EvSize(uint sizeType, TSize& size);
  void EvMove(TPoint& clientOrigin);
  void EvInitMenu(HMENU menu);
  void EvInitMenuPopup(HMENU popup, uint index, bool sysMenu);
  void EvMenuSelect(uint id, uint flags, HMENU menu);

  void CmInsertItemCmd();
  void CmInsertSeparatorCmd();
  void CmInsertPopupCmd();
  void CmRemoveItemCmd();
  void CmNewPopupCmd();
  void CmNewBarCmd();
  void CeAlways(TCommandEnabler& ce);
  void CeMenuEdited(TCommandEnabler& ce);
  void CeInsertSeparator(TCommandEnabler& ce);
  void CeRemoveItem(TCommandEnabler& ce);

  void EvNameChange();
  void EvNameLeft();
  void EvCaptionChange();
  void EvAcceleratorChange();
  void EvCheckedClick();
  void EvPrevious();
  void EvNext();
  void EvMoveUp();
  void EvMoveDown();
  void EvPositionChange();
  void EvMenuComboDropDown();
  void EvMenuComboChange();

 private:
  // The bar the selected item is in, else its popup; null when nothing is selected.
  iMenu* ItemContainer() const;
  bool InBar() const;
  iMenu* EditedIMenu() const;
  // The published menu whose handle is h (the edited one first), or null.
  iMenu* MenuOf(HMENU h) const;
  // Clears the fields; with refreshList the menu combo is loaded again; then the
  // preview is set and the combo shows the edited menu.
  void Reset(bool refreshList);
  void SetPreview();
  void RemovePreview();
  void ReloadMenuCombo();
  // Fills the position combo for menu with pos selected; position_ follows.
  void RefreshPositions(HMENU menu, int pos);
  void RedrawBar();
  void MoveTo(short to);
  // Asks for a name with the editors' prompt; false on Cancel or an empty name.
  bool AskName(const char* title, const char* prompt, std::string& name);
  // The "New popup menu" and "New menu bar" commands: proto is the class to make.
  void NewMenu(InterObjRep* proto, const char* title, const char* prompt, const char* kindText);
  // The popup to insert into target, with its caption; null when none was chosen.
  InterObjRep* ChoosePopup(iMenu* target, std::string& caption);
  void Box(const std::string& text);
  void SetText(int id, const std::string& text);
  std::string Text(int id) const;
  void EnableItem(int id, bool on);
  void SyncAttr();
  void PlaceToolBox();
  // Before the window goes: idle callback forgotten, preview removed, template menu back.
  void TearDown();
  void RefreshOthers(long reason = kRefreshChangedProperty);
  // Applies the name typed for the selected item that was held back (a submenu entry's,
  // or one the menu refuses); when it is refused, one box, and the field shows the
  // item's name again. Nothing when no name is held.
  void ApplyHeldName();
  // The name of the item at pos of menu: its command name, or its submenu's name.
  static std::string ItemNameAt(HMENU menu, int pos);

  MenuEditor& editor_;
  THintToolBox* toolBox_;      // child window (deleted with the dialog object)
  TObjectCombo* menuCombo_;    // child over 10102
  TComboBox* accelCombo_;      // child over 10106
  TComboBox* positionCombo_;   // child over 10109
  InterObj menu_;              // counted; null when nothing is edited
  HMENU savedMenu_ = nullptr;  // the template's menu
  InterObj container_;         // counted; the popup holding the selected item
  short position_ = -1;
  bool nameHeld_ = false;  // the name field holds a name not applied yet
  bool placed_ = false;
  bool tearingDown_ = false;

  DECLARE_RESPONSE_TABLE(TMenuEditDialog);
};

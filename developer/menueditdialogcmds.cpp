// TMenuEditDialog: the tool box's commands and the field edits, each applied to the
// menu object at once.

#include "developer/executemodal.h"
#include "developer/iobjecteditor.h"
#include "developer/menueditdialog.h"
#include "developer/menueditor.h"
#include "developer/modalinput.h"
#include "guiobjects1/imenu.h"
#include "guiobjects1/imenubar.h"
#include "guiobjects1/imenunames.h"
#include "guiobjects1/ipopupmenu.h"
#include "guiobjects2/objectcombo.h"
#include "store/objectstore.h"
#include "store/storeapp.h"
#include "store/storeexcept.h"
#include "store/valstring.h"
#include "store/value.h"
#include "utils/xexception.h"
#include "winlib/combobox.h"

namespace {

// Carries out the tool box's commands and the field edits on the selected item. An insertion asks
// InsertionTarget() for menu and position, changes the menu object, selects the new item through
// ShowSelected() and tells the other editors through RefreshOthers(). Field edits start from
// ItemContainer() and position_ and do nothing without a selection. Names need more care than
// captions: one that cannot be applied yet is marked by nameHeld_ and settled later by
// ApplyHeldName().
std::string NoPopupText(const std::string& name) { return "There is no popup menu named '" + name + "'."; }

std::string NotANameText(const std::string& name) {
  return "'" + name + "' is not a name: a name starts with a letter, followed by letters, digits or underscores.";
}

const char kSource[] = "MENUEDIT";

}  // namespace

// ---- the insertion target ----

bool TMenuEditDialog::InsertionTarget(bool separator, iMenu*& target, short& pos) {
  target = nullptr;
  // A position of -1 means the end of the target; it is also what a caller gets for an empty
  // submenu.
  pos = -1;
  iMenu* container = ItemContainer();
  if (!menu_.get() || !container) return false;
  target = container;
  HMENU h = container->GetHMenu();
  int count = ::GetMenuItemCount(h);
  // An empty submenu takes the new item at its end.
  if (position_ >= 0 && position_ < count)
    if (HMENU sub = ::GetSubMenu(h, position_))
      if (::GetMenuItemCount(sub) == 0)
        if (iPopupMenu* popup = iPopupMenu::find(sub)) {
          target = popup;
          return true;
        }
  if (separator && !iPopupMenu::Native(target->storeObj())) return false;
  // A new item goes behind the selected one: in a menu of 4, position 1 gives 2. With the last
  // item selected, or none, it is appended.
  pos = (position_ < 0 || position_ >= count - 1) ? short(-1) : short(position_ + 1);
  return true;
}

// ---- the tool box ----

void TMenuEditDialog::CmInsertItemCmd() {
  iMenu* target;
  short pos;
  if (!InsertionTarget(false, target, pos)) return;
  short id;
  try {
    id = target->imInsertItem("item", "Item", pos);
  } catch (StoreException& e) {
    StoreApplication::HandleException(e);
    return;
  }
  if (id == -1) return;
  // SetPreview() does not attach a bar without items, so the first item inserted makes it appear.
  // It has to run before ShowSelected(), which recognizes a bar by its being the window's menu.
  if (target == EditedIMenu() && iMenuBar::Native(menu_.get())) SetPreview();
  // The cast keeps ids above 32767 intact: 40000 is held in a short as -25536 and would otherwise
  // be sign-extended.
  ShowSelected(uint16_t(id), 0, target->GetHMenu());
  RefreshOthers();
}

void TMenuEditDialog::CmInsertSeparatorCmd() {
  iMenu* target;
  short pos;
  if (!InsertionTarget(true, target, pos)) return;
  iPopupMenu* popup = iPopupMenu::Native(target->storeObj());
  if (!popup) return;
  HMENU h = popup->GetHMenu();
  // Worked out before the insertion: the count is then the index the appended separator will get,
  // so a menu of 4 items gives 4.
  int at = pos < 0 ? ::GetMenuItemCount(h) : pos;
  if (!popup->imInsertSeparator(pos)) return;
  ShowSelected(uint(at), MF_SEPARATOR, h);
  RefreshOthers();
}

void TMenuEditDialog::CmInsertPopupCmd() {
  iMenu* target;
  short pos;
  if (!InsertionTarget(false, target, pos)) return;
  // ChoosePopup() can run event code and a modal dialog, during which the menu may change, so the
  // target is checked again through this reference afterwards.
  InterObj keepTarget(target->storeObj());
  std::string caption;
  InterObj popup(ChoosePopup(target, caption));
  if (!popup.get() || !iMenu::Native(keepTarget.get())) return;
  HMENU h = target->GetHMenu();
  // Read before the insertion, as for separators, because ShowSelected() wants a submenu entry's
  // position.
  int at = pos < 0 ? ::GetMenuItemCount(h) : pos;
  try {
    if (!target->imInsertPopup(&popup, caption.c_str(), pos)) return;
  } catch (StoreException& e) {
    StoreApplication::HandleException(e);
    return;
  }
  if (target == EditedIMenu() && iMenuBar::Native(menu_.get())) SetPreview();
  ShowSelected(uint(at), MF_POPUP, h);
  RefreshOthers();
}

// The "SelectPopup" event is sent first, and its last argument decides: 1 takes the event's result
// as the popup, 0 asks the user for a name, any other value gives up without a message. Null means
// that nothing is to be inserted.
InterObjRep* TMenuEditDialog::ChoosePopup(iMenu* target, std::string& caption) {
  // The developer environment may answer first.
  Value* result = nullptr;
  auto* containerArg = new DirectValue<InterObj, kTypeObject>(InterObj(target->storeObj()));
  auto* captionArg = new DirectValue<ValString, kTypeString>(ValString(""));
  auto* handledArg = new DirectValue<short, kTypeShort>(short(0));
  // Caption and handled are read after the event, when the argument list has been given away, so
  // they are held here as well. The container argument is not needed again.
  ValuePtr holdCaption(captionArg), holdHandled(handledArg);
  ValueList* args = new ValueList;
  args->ppush(containerArg);
  args->ppush(captionArg);
  args->ppush(handledArg);
  InterObj me(editor_.storeObj());
  int ran = 0;
  try {
    // Without a store object no event is sent, and the argument list has to be deleted here
    // instead.
    ran = me.get() ? me->evalIEvent_Return("SelectPopup", args, result) : (delete args, 0);
  } catch (StoreException& e) {
    StoreApplication::HandleException(e);
    return nullptr;
  }
  ValuePtr holdResult;
  holdResult.adopt(result);
  // The flag counts only if a handler ran; otherwise the user is asked.
  short handled = ran ? handledArg->value() : 0;
  if (handled == 1) {
    InterObj chosen;
    if (result && result->type() == kTypeObject) result->get(chosen);
    if (!iPopupMenu::Native(chosen.get())) return nullptr;
    caption = captionArg->value().str();
    return chosen.get();
  }
  if (handled != 0) return nullptr;
  std::string name;
  if (!AskName("Select Popup", "Enter name of popup menu to insert", name)) return nullptr;
  InterObjRep* found = ObjectStore::find(name.c_str());
  if (!iPopupMenu::Native(found)) {
    Box(NoPopupText(name));
    return nullptr;
  }
  caption = name;
  return found;
}

void TMenuEditDialog::CmRemoveItemCmd() {
  iMenu* container = ItemContainer();
  if (!menu_.get() || !container || position_ < 0) return;
  if (!container->imRemoveItem(position_)) return;
  HMENU h = container->GetHMenu();
  int count = ::GetMenuItemCount(h);
  if (count <= 0) {
    // The menu is empty now, so the selection returns to the edited menu with nothing selected,
    // and an emptied bar gives way to the template's menu.
    Reset(false);
  } else {
    // The item that moved up into the gap is selected, or the new last one: after removing
    // position 3 of 4 items, position 2 is selected.
    int pos = position_ > count - 1 ? count - 1 : position_;
    SelectAt(h, pos);
    if (container == EditedIMenu()) RedrawBar();
  }
  RefreshOthers();
}

// Cancelling and an empty text both give false and leave name untouched.
bool TMenuEditDialog::AskName(const char* title, const char* prompt, std::string& name) {
  char text[TModalInput::kTextSize] = "";
  TModalInput input(this, title, prompt, text);
  if (ExecuteModal(input) != IDOK || !text[0]) return false;
  name = text;
  return true;
}

void TMenuEditDialog::NewMenu(InterObjRep* proto, const char* title, const char* prompt, const char* kindText) {
  std::string name;
  if (!AskName(title, prompt, name)) return;
  if (!MenuItemNames::IsItemName(name.c_str())) {
    Box(NotANameText(name));
    return;
  }
  // The name of an existing menu of the right kind opens that menu for editing; an object of
  // another kind is refused, so nothing is replaced.
  InterObj obj(ObjectStore::find(name.c_str()));
  if (obj.get() && !obj->canBeTreatedAs(proto)) {
    Box("An object '" + name + "' already exists, which is not a " + kindText);
    return;
  }
  const bool make = !obj.get();
  if (make) {
    try {
      PrimInterObj made(proto, name.c_str(), tInterObjType(0));
      obj = InterObj(made.get());
    } catch (StoreException& e) {
      StoreApplication::HandleException(e);
      return;
    }
  }
  // The switch to the new menu comes first because RefreshOthers() marks the menu being edited. A
  // menu that already existed is only opened, and nobody is told.
  editor_.Edit(obj.get());
  if (make) RefreshOthers(kRefreshAddedObject);
}

void TMenuEditDialog::CmNewPopupCmd() {
  NewMenu(iPopupMenu::PO_GetObject(), "Create new popup menu", "Enter name for new popup to create/edit",
          "popup menu");
}

void TMenuEditDialog::CmNewBarCmd() {
  NewMenu(iMenuBar::PO_GetObject(), "Create new menu bar", "Enter name for new menu bar to create/edit", "menu bar");
}

// ---- the fields ----

// A command item takes each name the menu accepts as it is typed. A name it would refuse
// ("My " on the way to "My Item", "1st") and a submenu entry's name (which re-points the
// entry at the popup it names, so a partial name must not) wait, without a box, until
// the field is left or another item is shown.
void TMenuEditDialog::EvNameChange() {
  // The text was set by the program, not typed; the notice is dropped and the bit cleared.
  if (editor_.stateBit(MenuEditor::kIgnoreName)) {
    editor_.setStateBit(MenuEditor::kIgnoreName, false);
    return;
  }
  iMenu* container = ItemContainer();
  if (!container || position_ < 0) return;
  const std::string name = Text(IdName);
  // Set before the checks, so that returning at any of them leaves the name waiting for
  // ApplyHeldName().
  nameHeld_ = true;
  if (::GetSubMenu(container->GetHMenu(), position_) || !MenuItemNames::IsItemName(name.c_str())) return;
  // Cleared before the menu is called, so that leaving the field does not apply the same name
  // again.
  nameHeld_ = false;
  try {
    if (!container->imSetName(position_, name.c_str())) return;
  } catch (StoreException& e) {
    StoreApplication::HandleException(e);
    return;
  }
  RefreshOthers();
}

void TMenuEditDialog::EvNameLeft() { ApplyHeldName(); }

void TMenuEditDialog::ApplyHeldName() {
  if (!nameHeld_) return;
  // Cleared first because the message boxes below take the focus from the name field; that calls
  // EvNameLeft() and would bring control back here with the name still held.
  nameHeld_ = false;
  iMenu* container = ItemContainer();
  if (!HWindow || !container || position_ < 0) return;
  HMENU menu = container->GetHMenu();
  const std::string name = Text(IdName);
  // Typing that ended at the item's present name is no change, and nobody is told.
  if (name == ItemNameAt(menu, position_)) return;
  const bool submenu = ::GetSubMenu(menu, position_) != nullptr;
  // A submenu entry can only take the name of a popup that exists; a command item's name only has
  // to be well formed.
  if (submenu && !iPopupMenu::Native(ObjectStore::find(name.c_str()))) {
    Box(NoPopupText(name));
  } else if (!submenu && !MenuItemNames::IsItemName(name.c_str())) {
    Box(NotANameText(name));
  } else {
    try {
      if (container->imSetName(position_, name.c_str())) {
        if (InBar()) RedrawBar();
        RefreshOthers();
        return;
      }
    } catch (StoreException& e) {  // a popup that would hold itself
      StoreApplication::HandleException(e);
    }
  }
  // Refused: the field shows the name the item kept.
  editor_.setStateBit(MenuEditor::kIgnoreName, true);
  // Set under the ignore bit, so that putting the old name back is not taken for typing.
  SetText(IdName, ItemNameAt(menu, position_));
  editor_.setStateBit(MenuEditor::kIgnoreName, false);
}

void TMenuEditDialog::EvCaptionChange() {
  if (editor_.stateBit(MenuEditor::kIgnoreCaption)) {
    editor_.setStateBit(MenuEditor::kIgnoreCaption, false);
    return;
  }
  iMenu* container = ItemContainer();
  if (!container || position_ < 0) return;
  // Unlike a name, a caption is applied at each change of the text, with no check of its form
  // here.
  if (!container->imSetCaption(position_, Text(IdCaption).c_str())) return;
  if (InBar()) RedrawBar();
  RefreshOthers();
}

// The selected command item's name in its popup; empty when it is not one.
static std::string CommandName(iPopupMenu* popup, short pos) {
  // The position must be that of a command item, as an item without a name ends in the assertion.
  // ShowSelected() enables the accelerator and check fields for command items of a popup only,
  // which keeps to this.
  short id = popup->imIdAt(pos);
  ValString name(popup->imName(id));
  if (name.isNull()) utilsAssert("item", kSource, __LINE__);
  return name.str();
}

void TMenuEditDialog::EvAcceleratorChange() {
  iPopupMenu* popup = Container();
  if (InBar() || !popup || position_ < 0) return;
  int choice = accelCombo_->GetSelIndex();
  // A negative index means that no entry is selected.
  if (choice < 0) return;
  // "(custom)" is one past the last key: the menu refuses it and keeps the accelerator.
  popup->imSetAccelerator(CommandName(popup, position_).c_str(), choice);
  RefreshOthers();
}

void TMenuEditDialog::EvCheckedClick() {
  iPopupMenu* popup = Container();
  if (InBar() || !popup || position_ < 0) return;
  bool checked = ::IsDlgButtonChecked(HWindow, IdChecked) == BST_CHECKED;
  popup->imCheckItem(CommandName(popup, position_).c_str(), checked ? 1 : 0);
  RefreshOthers();
}

void TMenuEditDialog::EvPrevious() {
  iMenu* container = ItemContainer();
  // SelectAt() fills all the fields again and ends by setting position_ to the new item.
  if (container && position_ > 0) SelectAt(container->GetHMenu(), position_ - 1);
}

void TMenuEditDialog::EvNext() {
  iMenu* container = ItemContainer();
  // No upper limit is needed here: SelectAt() ignores a position past the last item.
  if (container && position_ >= 0) SelectAt(container->GetHMenu(), position_ + 1);
}

void TMenuEditDialog::MoveTo(short to) {
  iMenu* container = ItemContainer();
  // Also turns away the -1 that comes from moving the first item up or from a position list
  // without a selection, as well as a move to the same place.
  if (!container || position_ < 0 || to < 0 || to == position_) return;
  if (to >= ::GetMenuItemCount(container->GetHMenu())) return;
  if (!container->imMove(position_, to)) return;
  // The same item stays selected, so its name, caption and other fields remain right and only the
  // position controls are renewed.
  RefreshPositions(container->GetHMenu(), to);
  if (InBar()) RedrawBar();
  RefreshOthers();
}

void TMenuEditDialog::EvMoveUp() { MoveTo(short(position_ - 1)); }
void TMenuEditDialog::EvMoveDown() { MoveTo(short(position_ + 1)); }
void TMenuEditDialog::EvPositionChange() { MoveTo(short(positionCombo_->GetSelIndex())); }

void TMenuEditDialog::EvMenuComboDropDown() { ReloadMenuCombo(); }

void TMenuEditDialog::EvMenuComboChange() {
  // Taken out of the combo before the edit starts, because Reset(true) refills that combo.
  InterObj chosen(menuCombo_->GetSelObject());
  editor_.Edit(chosen.get());
}

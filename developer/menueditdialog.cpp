// TMenuEditDialog: the window (set-up, layout, keys, idle enabling, tear-down), the
// preview of the edited menu and the selection of its items.
#include "developer/menueditdialog.h"


#include "developer/dllinstance.h"
#include "developer/menueditor.h"
#include "developer/objecteditormgr.h"
#include "guiobjects1/imenu.h"
#include "guiobjects1/imenubar.h"
#include "guiobjects1/ipopupmenu.h"
#include "guiobjects2/objectcombo.h"
#include "owlext/hinttoolbox.h"
#include "store/enum.h"
#include "store/poevent.h"
#include "store/storeapp.h"
#include "store/valstring.h"
#include "utils/xexception.h"
#include "winlib/combobox.h"

// Runs the menu editor's window, in which the edited menu is attached as the window's own menu so
// that its items can be picked with mouse or keys. Edit() stores the menu, Reset() clears the
// fields and SetPreview() attaches it; from then on each menu-select message reaches
// ShowSelected(), which fills the fields and ends in RefreshPositions(). The selection is shared
// state: menu_ is the edited menu, container_ the popup holding the item, position_ its index or
// -1, and the editor's kBarContainer bit says the item lies directly in a bar. The template's
// menu, kept in savedMenu_, has to be back in place before the window is destroyed.
DEFINE_RESPONSE_TABLE1(TMenuEditDialog, TDialog)
EV_WM_SIZE, EV_WM_MOVE, EV_WM_INITMENU, EV_WM_INITMENUPOPUP, EV_WM_MENUSELECT,
    EV_COMMAND(TMenuEditDialog::CmInsertItem, CmInsertItemCmd),
    EV_COMMAND(TMenuEditDialog::CmInsertSeparator, CmInsertSeparatorCmd),
    EV_COMMAND(TMenuEditDialog::CmInsertPopup, CmInsertPopupCmd),
    EV_COMMAND(TMenuEditDialog::CmRemoveItem, CmRemoveItemCmd), EV_COMMAND(TMenuEditDialog::CmNewPopup, CmNewPopupCmd),
    EV_COMMAND(TMenuEditDialog::CmNewBar, CmNewBarCmd), EV_COMMAND_ENABLE(TMenuEditDialog::CmNewPopup, CeAlways),
    EV_COMMAND_ENABLE(TMenuEditDialog::CmNewBar, CeAlways),
    EV_COMMAND_ENABLE(TMenuEditDialog::CmInsertItem, CeMenuEdited),
    EV_COMMAND_ENABLE(TMenuEditDialog::CmInsertPopup, CeMenuEdited),
    EV_COMMAND_ENABLE(TMenuEditDialog::CmInsertSeparator, CeInsertSeparator),
    EV_COMMAND_ENABLE(TMenuEditDialog::CmRemoveItem, CeRemoveItem),
    EV_CHILD_NOTIFY(TMenuEditDialog::IdName, EN_CHANGE, EvNameChange),
    EV_CHILD_NOTIFY(TMenuEditDialog::IdName, EN_KILLFOCUS, EvNameLeft),
    EV_CHILD_NOTIFY(TMenuEditDialog::IdCaption, EN_CHANGE, EvCaptionChange),
    EV_CHILD_NOTIFY(TMenuEditDialog::IdAccelerator, CBN_SELCHANGE, EvAcceleratorChange),
    EV_CHILD_NOTIFY(TMenuEditDialog::IdChecked, BN_CLICKED, EvCheckedClick),
    EV_CHILD_NOTIFY(TMenuEditDialog::IdPrevious, BN_CLICKED, EvPrevious),
    EV_CHILD_NOTIFY(TMenuEditDialog::IdNext, BN_CLICKED, EvNext),
    EV_CHILD_NOTIFY(TMenuEditDialog::IdMoveUp, BN_CLICKED, EvMoveUp),
    EV_CHILD_NOTIFY(TMenuEditDialog::IdMoveDown, BN_CLICKED, EvMoveDown),
    EV_CHILD_NOTIFY(TMenuEditDialog::IdPosition, CBN_SELCHANGE, EvPositionChange),
    EV_CHILD_NOTIFY(TMenuEditDialog::IdMenuCombo, CBN_DROPDOWN, EvMenuComboDropDown),
    EV_CHILD_NOTIFY(TMenuEditDialog::IdMenuCombo, CBN_SELCHANGE, EvMenuComboChange), END_RESPONSE_TABLE;

namespace {

const char kSource[] = "MENUEDIT";

// The tool box's buttons in order, each with the separator that follows it (0: none).
struct ToolButton {
  int id;
  const char* hint;
  int separatorAfter;
};
const ToolButton kToolButtons[] = {
    {TMenuEditDialog::CmInsertItem, "Insert command item", 2},
    {TMenuEditDialog::CmInsertSeparator, "Insert separator", 2},
    {TMenuEditDialog::CmInsertPopup, "Insert popup menu", 18},
    {TMenuEditDialog::CmRemoveItem, "Remove item", 18},
    {TMenuEditDialog::CmNewPopup, "New popup menu", 2},
    {TMenuEditDialog::CmNewBar, "New menu bar", 0},
};

// The roots of every menu editor's menu combo: the store's "Menu" once it exists.
IndirObjDList& MenuRoots() {
  // The list holds its root indirectly, so a front entry that reads null means the object is gone.
  // The list is then emptied and the name looked up again; while no "Menu" is found it stays empty
  // and the next call retries.
  static IndirObjDList* roots = new IndirObjDList;  // for the life of the library
  if (!roots->empty() && !roots->front().get()) roots->clear();  // its module went
  if (roots->empty())
    if (InterObjRep* menu = ObjectStore::find("Menu")) roots->insert(IndirectInterObj(menu));
  return *roots;
}

// The item's whole name: the command id's name, or a submenu's popup object name.
std::string PopupName(HMENU sub) {
  // Empty when the handle belongs to no known popup or the popup has no store object.
  iPopupMenu* popup = iPopupMenu::find(sub);
  InterObjRep* obj = popup ? popup->storeObj() : nullptr;
  return obj ? obj->name() : "";
}

}  // namespace

TMenuEditDialog::TMenuEditDialog(MenuEditor& editor)
    : TDialog(nullptr, ResId, DllInstance::Module()), editor_(editor) {
  // The tool box and the combos are made with this dialog as parent, and the parent deletes its
  // children; the destructor therefore has nothing to do for them.
  toolBox_ = new THintToolBox(this, HintBoxBar, TToolBox::AsManyAsNeeded, 1, TGadgetWindow::Horizontal, GetModule());
  for (const ToolButton& b : kToolButtons) {
    toolBox_->Insert(*new THintGadget(b.id, b.id, b.hint));
    if (b.separatorAfter) toolBox_->Insert(*new TSeparatorGadget(b.separatorAfter));
  }
  menuCombo_ = new TObjectCombo(this, IdMenuCombo, GetModule());
  menuCombo_->SetStyle(TObjectList::Tree);
  menuCombo_->SetShowTo(TObjectList::ShowStatics | TObjectList::ShowDynamics | TObjectList::ShowEmbeds, 1);
  accelCombo_ = new TComboBox(this, IdAccelerator, 0, GetModule());
  positionCombo_ = new TComboBox(this, IdPosition, 0, GetModule());
}

TMenuEditDialog::~TMenuEditDialog() = default;

iPopupMenu* TMenuEditDialog::Container() const { return iPopupMenu::Native(container_.get()); }
iMenu* TMenuEditDialog::EditedIMenu() const { return iMenu::Native(menu_.get()); }
bool TMenuEditDialog::InBar() const { return editor_.stateBit(MenuEditor::kBarContainer); }

// In a bar the holder is the edited menu itself. Otherwise it is container_, which may be a
// submenu far below the edited one, so edits go to the popup that really holds the item. Null when
// nothing is edited.
iMenu* TMenuEditDialog::ItemContainer() const {
  if (InBar()) return EditedIMenu();
  return Container();
}

// The edited menu itself, else the published menu found by its handle.
iMenu* TMenuEditDialog::MenuOf(HMENU h) const {
  if (!h) return nullptr;
  iMenu* edited = EditedIMenu();
  if (edited && edited->handle() == h) return edited;
  return iMenu::find(h);
}

// ---- the window ----

bool TMenuEditDialog::Open() {
  if (HWindow) return true;
  // Copied before the dialog is created, because the size and move messages of creation run
  // SyncAttr(), which overwrites Attr with the template's placement.
  const TWindowAttr wanted = Attr;
  const bool placed = placed_;
  HWND owner = Parent && Parent->HWindow ? Parent->HWindow : StoreApplication::SuperHWND();
  CreateDlgWithOwner(owner);
  if (placed && HWindow) {
    // A width or height of zero or less keeps the template's: a wanted 0 by 0 at 100, 50 moves the
    // window without resizing it.
    int w = wanted.W > 0 ? wanted.W : Attr.W, h = wanted.H > 0 ? wanted.H : Attr.H;
    SetWindowPos(nullptr, wanted.X, wanted.Y, w, h, SWP_NOCOPYBITS);
  }
  SyncAttr();
  return HWindow != nullptr;
}

// Before the window exists the numbers are only stored, and placed_ tells Open() to apply them;
// afterwards the window moves at once and Attr is read back from it.
void TMenuEditDialog::SetGeometry(int x, int y, int w, int h) {
  if (!HWindow) {
    Attr.X = x;
    Attr.Y = y;
    Attr.W = w;
    Attr.H = h;
    placed_ = true;
    return;
  }
  SetWindowPos(nullptr, x, y, w, h, SWP_NOCOPYBITS);
  SyncAttr();
}

void TMenuEditDialog::SyncAttr() {
  // A minimized or maximized window is skipped, so Attr keeps the last normal placement.
  if (!HWindow || ::IsIconic(HWindow) || ::IsZoomed(HWindow)) return;
  RECT r;
  if (!::GetWindowRect(HWindow, &r)) return;
  Attr.X = r.left;
  Attr.Y = r.top;
  Attr.W = r.right - r.left;
  Attr.H = r.bottom - r.top;
}

void TMenuEditDialog::SetupWindow() {
  TDialog::SetupWindow();
  // Cleared here so that a window opened again after a tear-down can be torn down once more.
  tearingDown_ = false;
  // Must be read before Reset() below, which can replace the window's menu with the preview.
  savedMenu_ = ::GetMenu(HWindow);
  PlaceToolBox();
  menuCombo_->Reset(&MenuRoots());
  accelCombo_->ClearList();
  if (EnumRep* keys = EnumRep::find("AcceleratorKey")) {
    // The entry's index in the combo is used as the key number by ShowSelected() and
    // EvAcceleratorChange(), so the order must stay that of the enum and "(custom)" must stay
    // last.
    const EnumEntryList& list = keys->entries();
    for (int i = 0; i < list.entries(); ++i) accelCombo_->AddString(list.at(i).text.c_str());
    accelCombo_->AddString("(custom)");
  }
  StoreApplication::App()->SetIdleCallbackHWND(HWindow);
  Reset(true);
}

void TMenuEditDialog::PlaceToolBox() {
  if (!toolBox_->HWindow) return;
  TSize desired;
  toolBox_->GetDesiredSize(desired);
  TRect client = GetClientRect();
  // One pixel beyond the client area at the left, top and right puts the tool box's border out of
  // sight: for a client width of 400 it runs from -1 to 401.
  toolBox_->MoveWindow(-1, -1, client.Width() + 2, desired.cy, true);
}

// The window goes: the idle callback is forgotten, the preview removed and the
// template's menu put back, so that destroying the window destroys only its own menu.
void TMenuEditDialog::TearDown() {
  // Both Destroy() and CleanupWindow() come through here, so the flag makes the second call do
  // nothing.
  if (tearingDown_ || !HWindow) return;
  tearingDown_ = true;
  StoreApplication::App()->ForgetIdleCallbackHWND(HWindow);
  RemovePreview();
  // An edited bar is attached by its own handle and RemovePreview() does not touch it. It has to
  // be detached here, since Windows destroys the menu still attached to a window along with the
  // window.
  if (::GetMenu(HWindow) != savedMenu_) ::SetMenu(HWindow, savedMenu_);
}

void TMenuEditDialog::Destroy(int retVal) {
  TearDown();
  TDialog::Destroy(retVal);
}

void TMenuEditDialog::CleanupWindow() {
  TearDown();
  TDialog::CleanupWindow();
}

void TMenuEditDialog::EvSize(uint sizeType, TSize& size) {
  TDialog::EvSize(sizeType, size);
  SyncAttr();
  // Size messages can arrive before the child controls exist; there is nothing to lay out then,
  // nor when the window is minimized.
  if (sizeType == SIZE_MINIMIZED || !menuCombo_->HWindow) return;
  PlaceToolBox();
  TRect client = GetClientRect();
  // Gives a control's rectangle in client coordinates, which MoveWindow() expects for a child;
  // both corner points are mapped from the screen.
  auto rectOf = [&](int id) {
    RECT r{};
    HWND item = GetDlgItem(id);
    ::GetWindowRect(item, &r);
    ::MapWindowPoints(nullptr, HWindow, reinterpret_cast<POINT*>(&r), 2);
    return r;
  };
  RECT combo = rectOf(IdMenuCombo);
  // Combo, name and caption share one width that leaves 16 pixels free at the right: a client
  // width of 400 with the combo at 80 gives 304. The combo's height is the client's because for a
  // combo box it includes the drop-down list.
  int width = client.Width() - combo.left - 16;
  if (width < 16) width = 16;
  ::MoveWindow(GetDlgItem(IdMenuCombo), combo.left, combo.top, width, client.Height(), TRUE);
  for (int id : {IdName, IdCaption}) {
    RECT r = rectOf(id);
    ::MoveWindow(GetDlgItem(id), r.left, r.top, width, r.bottom - r.top, TRUE);
  }
}

void TMenuEditDialog::EvMove(TPoint& clientOrigin) {
  TDialog::EvMove(clientOrigin);
  SyncAttr();
}

bool TMenuEditDialog::PreProcessMsg(MSG& msg) {
  // The edited menu's own accelerators come first, so a key it defines is used up here and reaches
  // neither the dialog nor the parent.
  if (iMenu* m = EditedIMenu())
    if (HACCEL accel = m->GetHAccel())
      if (HWindow && ::TranslateAcceleratorA(HWindow, accel, &msg)) return true;
  if (msg.message == WM_KEYDOWN) {
    // Enter is swallowed, which keeps it from the dialog's default button handling.
    if (msg.wParam == VK_RETURN) return true;
    if (msg.wParam == VK_F1) {
      InterObj me(editor_.storeObj());
      PO_RaiseEventNoThrow(me.get(), "Help");
      return true;
    }
    if (Parent && Parent->PreProcessMsg(msg)) return true;
  }
  return TDialog::PreProcessMsg(msg);
}

bool TMenuEditDialog::IdleAction(long idleCount) {
  if (idleCount == 0 && toolBox_->HWindow) toolBox_->IdleAction(0);
  // As long as no menu is edited, each idle call disables the item fields again.
  if (!menu_.get())
    for (int id : {IdPrevious, IdNext, IdMoveUp, IdMoveDown, IdName, IdCaption, IdChecked, IdAccelerator})
      EnableItem(id, false);
  return false;
}

// ---- tool box enabling ----

void TMenuEditDialog::CeAlways(TCommandEnabler& ce) { ce.Enable(true); }
void TMenuEditDialog::CeMenuEdited(TCommandEnabler& ce) { ce.Enable(menu_.get() != nullptr); }
// A separator can only go into a popup, so the button is off while the selection lies in a bar.
void TMenuEditDialog::CeInsertSeparator(TCommandEnabler& ce) { ce.Enable(menu_.get() && !InBar()); }
void TMenuEditDialog::CeRemoveItem(TCommandEnabler& ce) { ce.Enable(menu_.get() && position_ >= 0); }

// ---- editing and the preview ----

void TMenuEditDialog::Edit(InterObjRep* menu) {
  ApplyHeldName();
  RemovePreview();
  menu_ = InterObj(menu);
  Reset(true);
}

void TMenuEditDialog::Reset(bool refreshList) {
  iPopupMenu* popup = iPopupMenu::Native(menu_.get());
  // A popup is its own first container; for a bar this is null and ItemContainer() uses menu_
  // instead.
  container_ = InterObj(popup ? menu_.get() : nullptr);
  // Set before the fields are cleared: clearing them sends change notices, and EvNameChange() and
  // EvCaptionChange() ignore those while position_ is negative.
  position_ = -1;
  editor_.setStateBit(MenuEditor::kBarContainer, iMenuBar::Native(menu_.get()) != nullptr);
  editor_.setStateBit(MenuEditor::kIgnoreName, false);
  editor_.setStateBit(MenuEditor::kIgnoreCaption, false);
  // The selection state above is valid without a window too; only the controls below need one.
  if (!HWindow) return;
  SetText(IdItemKind, "");
  SetText(IdName, "");
  SetText(IdCaption, "");
  EnableItem(IdName, false);
  EnableItem(IdCaption, false);
  ::CheckDlgButton(HWindow, IdChecked, BST_UNCHECKED);
  EnableItem(IdChecked, false);
  accelCombo_->SetSelIndex(0);
  EnableItem(IdAccelerator, false);
  RefreshPositions(nullptr, -1);
  if (refreshList) ReloadMenuCombo();
  SetPreview();
  menuCombo_->SetSelObject(menu_);
}

void TMenuEditDialog::SetPreview() {
  if (!HWindow) return;
  RemovePreview();
  const char* kind = "Menu:";
  // The template's menu stays in place when nothing is edited, when the bar has no items yet or
  // when the preview bar cannot be made.
  HMENU show = savedMenu_;
  if (iMenuBar* bar = iMenuBar::Native(menu_.get())) {
    iMenu* imenu = bar;
    if (!imenu) utilsAssert("imenu", kSource, __LINE__);
    if (imenu->pdGetItemCount() > 0) show = imenu->GetHMenu();
    kind = "MenuBar:";
  } else if (iPopupMenu* popup = Container()) {
    // A popup cannot serve as a window's menu bar, so it is hung into a temporary bar as its only
    // entry, labelled with the popup's name.
    HMENU preview = ::CreateMenu();
    std::string name = PopupName(popup->GetHMenu());
    if (preview && ::AppendMenuA(preview, MF_POPUP | MF_STRING, (UINT_PTR)popup->GetHMenu(), name.c_str())) {
      show = preview;
      // The bit records that the attached bar was made here and must be destroyed by
      // RemovePreview(); an edited bar never gets it.
      editor_.setStateBit(MenuEditor::kOwnPreview, true);
    } else if (preview) {
      ::DestroyMenu(preview);
    }
    kind = "PopupMenu:";
  }
  SetText(IdMenuKind, kind);
  // The bar is redrawn even when the handle is unchanged, because its items may have changed.
  if (::GetMenu(HWindow) != show) ::SetMenu(HWindow, show);
  ::DrawMenuBar(HWindow);
}

// Takes the popup out of the bar the editor made (so destroying the bar leaves the
// popup's own menu alone) and destroys the bar.
void TMenuEditDialog::RemovePreview() {
  if (!editor_.stateBit(MenuEditor::kOwnPreview)) return;
  editor_.setStateBit(MenuEditor::kOwnPreview, false);
  if (!HWindow) return;
  // The temporary bar's handle is not stored anywhere, so it is read back from the window. This
  // only works while the bar is still attached, which is why it comes before any SetMenu().
  HMENU preview = ::GetMenu(HWindow);
  if (!preview || preview == savedMenu_) return;
  ::SetMenu(HWindow, savedMenu_);
  ::RemoveMenu(preview, 0, MF_BYPOSITION);
  ::DestroyMenu(preview);
}

void TMenuEditDialog::ReloadMenuCombo() {
  menuCombo_->Reset(&MenuRoots());
  menuCombo_->SetSelObject(menu_);
}

void TMenuEditDialog::RedrawBar() {
  if (HWindow) ::DrawMenuBar(HWindow);
}

// Every command item can be selected while the menu is being previewed.
void TMenuEditDialog::EvInitMenu(HMENU menu) {
  DefaultProcessing();
  // Menus that are neither the edited one nor published keep the state they have.
  if (!MenuOf(menu)) return;
  int n = ::GetMenuItemCount(menu);
  for (int pos = 0; pos < n; ++pos) {
    UINT state = ::GetMenuState(menu, UINT(pos), MF_BYPOSITION);
    // Submenu entries and separators are left out, and so is an item whose state could not be read
    // (-1).
    if (state != UINT(-1) && !(state & (MF_POPUP | MF_SEPARATOR))) ::EnableMenuItem(menu, UINT(pos), MF_BYPOSITION | MF_ENABLED);
  }
}

void TMenuEditDialog::EvInitMenuPopup(HMENU popup, uint, bool sysMenu) {
  if (sysMenu) {
    DefaultProcessing();
    return;
  }
  EvInitMenu(popup);
}

void TMenuEditDialog::EvMenuSelect(uint id, uint flags, HMENU menu) { ShowSelected(id, flags, menu); }

// ---- the selected item ----

void TMenuEditDialog::ShowSelected(uint id, uint flags, HMENU menu) {
  if (!HWindow) return;
  if (flags == 0xFFFF && !menu) return;  // the menu closed
  if (editor_.stateBit(MenuEditor::kOwnPreview) && menu == ::GetMenu(HWindow)) return;  // the preview's entry
  iMenu* m = MenuOf(menu);
  if (!m) return;
  ApplyHeldName();  // the name typed for the item shown so far, before the fields change
  // Only an edited bar gets this far as the window's menu, since the temporary bar was turned away
  // above.
  const bool bar = menu == ::GetMenu(HWindow);
  editor_.setStateBit(MenuEditor::kBarContainer, bar);
  ::CheckDlgButton(HWindow, IdChecked, BST_UNCHECKED);
  EnableItem(IdChecked, false);
  accelCombo_->SetSelIndex(0);
  EnableItem(IdAccelerator, false);

  enum ItemKind { kSeparator, kSubmenu, kCommand } kind;
  int pos = int(id);
  std::string name;
  if ((flags & MF_SEPARATOR) && !(flags & MF_POPUP)) {
    kind = kSeparator;
  } else if (flags & MF_POPUP) {
    kind = kSubmenu;
    name = PopupName(::GetSubMenu(menu, pos));
  } else {
    kind = kCommand;
    // A command is reported by its id, while everything after this works with positions.
    pos = m->PosOfId(uint16_t(id));
    const char* itemName = iMenu::StringId(id);
    name = itemName ? itemName : "";
    // Check mark and accelerator are offered for popup items only; for a bar's items both fields
    // stay disabled, as set above.
    if (!bar) {
      EnableItem(IdChecked, true);
      ::CheckDlgButton(HWindow, IdChecked, (flags & MF_CHECKED) ? BST_CHECKED : BST_UNCHECKED);
    }
  }
  static const char* const kKinds[] = {"Separator", "Submenu item", "Command item"};
  SetText(IdItemKind, kKinds[kind]);
  // Setting the text of an edit field sends a change notice at once, which EvNameChange() would
  // take for typing and apply to an item. The bit suppresses that; it is cleared afterwards in
  // case no notice came.
  editor_.setStateBit(MenuEditor::kIgnoreName, true);
  SetText(IdName, name);
  editor_.setStateBit(MenuEditor::kIgnoreName, false);
  if (!bar) container_ = InterObj(iPopupMenu::find(menu) ? iPopupMenu::find(menu)->storeObj() : nullptr);

  iMenu* holder = bar ? m : Container();
  bool read = false;
  std::string caption;
  // Name and caption can be edited only if the caption could be read, so a separator or an item
  // without a position leaves both fields disabled.
  if (kind != kSeparator && holder && pos >= 0) {
    ValString text(holder->imCaptAt(short(pos)));
    caption = text.str();
    read = true;
  }
  editor_.setStateBit(MenuEditor::kIgnoreCaption, true);
  SetText(IdCaption, caption);
  editor_.setStateBit(MenuEditor::kIgnoreCaption, false);
  EnableItem(IdName, read);
  EnableItem(IdCaption, read);

  if (kind == kCommand && !bar)
    if (iPopupMenu* popup = Container()) {
      EnableItem(IdAccelerator, true);
      int key = popup->imGetAccelerator(name.c_str());
      // A negative key means the accelerator is not in the list, which shows as "(custom)": with
      // 13 entries that is index 12.
      accelCombo_->SetSelIndex(key < 0 ? accelCombo_->GetCount() - 1 : key);
    }
  // Last, because position_ changes here; until then it still names the item shown before, which
  // ApplyHeldName() above depends on.
  RefreshPositions(menu, pos);
}

std::string TMenuEditDialog::ItemNameAt(HMENU menu, int pos) {
  if (!menu || pos < 0 || pos >= ::GetMenuItemCount(menu)) return "";
  // Asked first, because a submenu entry has no command id to look a name up by.
  if (HMENU sub = ::GetSubMenu(menu, pos)) return PopupName(sub);
  const char* name = iMenu::StringId(::GetMenuItemID(menu, pos));
  return name ? name : "";
}

// Selects an item as if the user had picked it, by building the id and flags of a menu-select
// message. A position outside the menu is ignored, so callers may step past either end.
void TMenuEditDialog::SelectAt(HMENU menu, int pos) {
  if (!menu || pos < 0 || pos >= ::GetMenuItemCount(menu)) return;
  UINT state = ::GetMenuState(menu, UINT(pos), MF_BYPOSITION);
  if (state == UINT(-1)) return;
  UINT flags = LOWORD(state);
  // The submenu test must precede the separator test: a submenu with 8 items has the state 0x0810,
  // and 0x0800 is MF_SEPARATOR. Masking leaves 0x10, which is MF_POPUP.
  if (::GetSubMenu(menu, pos)) {
    // A submenu's state has its item count in the high byte.
    ShowSelected(UINT(pos), (flags & 0xFF) | MF_POPUP, menu);
  } else if (flags & MF_SEPARATOR) {
    ShowSelected(UINT(pos), flags, menu);
  } else {
    ShowSelected(::GetMenuItemID(menu, pos), flags, menu);
  }
}

// Refills the position list, sets position_ and enables the buttons that depend on it, so the
// three agree. With 3 items and position 0, Next and Move down are on, Previous and Move up off. A
// null menu or a position outside the menu gives -1 and turns all of them off.
void TMenuEditDialog::RefreshPositions(HMENU menu, int pos) {
  positionCombo_->ClearList();
  int count = menu ? ::GetMenuItemCount(menu) : 0;
  if (count < 0) count = 0;
  for (int i = 0; i < count; ++i) positionCombo_->AddString(std::to_string(i).c_str());
  positionCombo_->SetSelIndex(pos >= 0 && pos < count ? pos : -1);
  position_ = short(positionCombo_->GetSelIndex());
  if (position_ < 0) position_ = -1;
  const bool selected = count > 0 && position_ >= 0;
  EnableItem(IdPosition, selected);
  EnableItem(IdPrevious, selected && position_ >= 1);
  EnableItem(IdMoveUp, selected && position_ >= 1);
  EnableItem(IdNext, selected && position_ < count - 1);
  EnableItem(IdMoveDown, selected && position_ < count - 1);
}

// ---- small helpers ----

void TMenuEditDialog::SetText(int id, const std::string& text) {
  if (HWindow) ::SetDlgItemTextA(HWindow, id, text.c_str());
}

std::string TMenuEditDialog::Text(int id) const {
  HWND item = GetDlgItem(id);
  int n = item ? ::GetWindowTextLengthA(item) : 0;
  // One character more than the length, for the terminating zero; the text is then cut to the
  // count really copied, since the reported length may be too large.
  std::string text(size_t(n) + 1, '\0');
  if (n > 0) n = ::GetWindowTextA(item, &text[0], n + 1);
  text.resize(size_t(n > 0 ? n : 0));
  return text;
}

void TMenuEditDialog::EnableItem(int id, bool on) {
  if (HWND item = GetDlgItem(id)) ::EnableWindow(item, on);
}

void TMenuEditDialog::Box(const std::string& text) { StoreApplication::MessageBox(HWindow, text.c_str(), nullptr, 0); }

// Every change of a menu ends here: the menu's module has unsaved edits.
void TMenuEditDialog::RefreshOthers(long reason) {
  ObjectEditorMgr::NoteEdited(menu_.get());
  // The item may lie in a submenu that is a different object from the edited menu, perhaps of
  // another module, so both are noted.
  if (iMenu* container = ItemContainer()) ObjectEditorMgr::NoteEdited(container->storeObj());
  editor_.RefreshOtherEditors(reason);
}

// IWFileComboBox: the published "FileComboBox": its members, Sorted on the combo box's
// sort bit, DropHeight and the drop-down sizing, the notifications, the stream block.
#include "guiobjects2/iwfilecombobox.h"

#include "guiobjects1/scalerect.h"
#include "guiobjects2/dllinstance.h"
#include "guiobjects2/iwcombobox.h"
#include "store/podefine.h"
#include "store/poevent.h"
#include "store/valstring.h"

// Presents the file list box's folder listing as a drop-down list, by putting the library's combo
// box under the list box's own members. Most published members point straight at list box or file
// list box code, so path, filter, attributes and refilling stay there. What differs for a combo
// box is handled here: style bits, the text of the selection, item height, sorting and the height
// of the dropped list. That height is the one value this class stores itself; it travels through
// the stream block and clone, and is used when the list drops.
Faultp<InterObjRep>* IWFileComboBox::PO_Object = nullptr;
const POClassRow& IWFileComboBox::PO_Row() { return DllInstance::Row(kOviui2FileComboBox); }

// Own entries first (they take every notification code the list box's table knows),
// then the list box's search, then the library combo box's.
DEFINE_RESPONSE_TABLE2(IWFileComboBox, IWFileListBox, TComboBox)
EV_CBN_DROPDOWN(CbnDropDown), EV_CBN_SELCHANGE(CbnSelChange), EV_NOTIFY_AT_CHILD(CBN_DBLCLK, CbnDblClk),
    EV_NOTIFY_AT_CHILD(CBN_SETFOCUS, CbnSetFocus), EV_NOTIFY_AT_CHILD(CBN_KILLFOCUS, CbnKillFocus),
    END_RESPONSE_TABLE;

// A drop-down list, a tab stop; the list box's bits go.
IWFileComboBox::IWFileComboBox(IUnknown* outer)
    : POClass(outer), TComboBox(nullptr, 0, 0, 0, 0, 0, CBS_DROPDOWNLIST, 0, nullptr) {
  // The low 16 bits mean different things to each window class, so leftover list box bits would be
  // misread: 0x0100 is LBS_NOINTEGRALHEIGHT there but CBS_SORT here. The mask also removes the
  // CBS_DROPDOWNLIST given to TComboBox, hence its return in the next statement.
  Attr.Style &= ~uint32_t(0xFFFF | WS_BORDER);
  Attr.Style |= WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST;
  SetFlag(kCtrl3d);
  if (DllInstance::Module()) SetModule(DllInstance::Module());
}

IWFileComboBox::~IWFileComboBox() = default;

void IWFileComboBox::PO_DeclareFields(SignatureRep& sig) {
  PO_EnumProperty(sig, "Ctrl3d", "Boolean", &IWWindow::pdSetCtrl3d, &IWWindow::pdGetCtrl3d);
  PO_Property(sig, "ItemHeight", 3, nullptr, &IWFileComboBox::pdGetItemHeight);
  PO_Property(sig, "ListCount", 1, nullptr, &IWListBox::pdGetListCount);
  PO_Property(sig, "ListIndex", 1, &IWListBox::pdSetListIndex, &IWListBox::pdGetListIndex);
  PO_EnumProperty(sig, "Sorted", "Boolean", &IWFileComboBox::pdSetSorted, &IWFileComboBox::pdGetSorted);
  PO_Method(sig, "Function AddItem(ByVal item as String) as Integer", &IWListBox::imAddItem);
  PO_Method(sig, "Sub Clear()", &IWListBox::imClear);
  PO_Method(sig, "Function FindString(ByVal itemPrefix As String, ByVal startIndex As Integer) as Integer",
            &IWListBox::imFindString);
  PO_Method(sig, "Function InsertItem(ByVal item as String, ByVal index as Integer) as Integer",
            &IWListBox::imInsertItem);
  PO_Method(sig, "Function ItemIndex(ByVal item as String) as Integer", &IWListBox::imItemIndex);
  PO_Method(sig, "Function List(ByVal index as Integer) as String", &IWListBox::imList);
  PO_Method(sig, "Function RemoveItem(ByVal index as Integer) as Integer", &IWListBox::imRemoveItem);
  PO_Method(sig, "Function TextUnload(ByVal indent As String, cmds As String) As Integer",
            &IWListBox::imTextUnload);
  PO_DeclareControlEvents(sig);
  PO_Property(sig, "Path", 6, &IWFileListBox::pdSetPath, &IWFileListBox::pdGetPath);
  PO_Property(sig, "Filter", 6, &IWFileListBox::pdSetFilter, &IWFileListBox::pdGetFilter);
  PO_EnumProperty(sig, "ShowDrives", "Boolean", &IWFileListBox::pdSetShowDrives, &IWFileListBox::pdGetShowDrives);
  PO_EnumProperty(sig, "ShowDirs", "Boolean", &IWFileListBox::pdSetShowDirs, &IWFileListBox::pdGetShowDirs);
  PO_EnumProperty(sig, "ShowFiles", "Boolean", &IWFileListBox::pdSetShowFiles, &IWFileListBox::pdGetShowFiles);
  // The enum is ensured by the file list box's PO_DeclareFields; here it is only referred to by
  // name.
  PO_EnumProperty(sig, "SelType", "FileSelectedType", nullptr, &IWFileListBox::pdGetSelType);
  PO_Property(sig, "SelPath", 6, nullptr, &IWFileListBox::pdGetSelPath);
  PO_Method(sig, "Sub Refresh()", &IWFileListBox::imRefresh);
  PO_Method(sig, "Sub SelectDrive(ByVal path as string)", &IWFileListBox::imSelectDrive);
  PO_Property(sig, "DropHeight", 2, &IWFileComboBox::pdSetDropHeight, &IWFileComboBox::pdGetDropHeight);
  PO_Event(sig, "Event DropDown()");
}

// The read happens now and the member changes only when the returned function runs, so a read that
// throws leaves the old height in place.
POApply IWFileComboBox::PO_Stage(OCLStream& s, unsigned) {
  ULONG lines = 0;
  s.read(&lines);
  return [=]() { dropHeight_ = (int32_t)lines; };
}

// The casts keep the bit pattern both ways: -1 is written as 0xFFFFFFFF and PO_Stage turns it back
// into -1.
void IWFileComboBox::PO_Write(OCLStream& s) { s.write((ULONG)(uint32_t)dropHeight_); }

void IWFileComboBox::PO_Load(IStream* stream) {
  try {
    POClass::PO_Load(stream);
  } catch (const ObjectLoadFailed&) {  // the file list box's block inside names its own class
    throw ObjectLoadFailed(PO_Row().name);
  }
}

// A source that is a plain file list box still hands over its folder, filter and attributes; the
// drop height then stays as it was.
void IWFileComboBox::clone(const IInterObj& source) {
  IWFileListBox::clone(source);
  if (const IWFileComboBox* from = dynamic_cast<const IWFileComboBox*>(&source)) dropHeight_ = from->dropHeight_;
}

// The combo box part is set up first because the file list box's set-up ends by filling the list.
// That fill does not throw when folder and pattern are too long; the list just stays empty.
void IWFileComboBox::SetupWindow() {
  TComboBox::SetupWindow();
  IWFileListBox::SetupWindow();
}

// With a window, the text is the selected entry's; no selection gives index -1 and so an empty
// string.
ValStringRep* IWFileComboBox::pdGetText() const {
  if (!HWindow) return IWListBox::pdGetText();
  int index = TComboBox::GetSelIndex();
  return new ValStringRep(index >= 0 ? TComboBox::GetString(index) : std::string());
}

// Item 0 asks for the height of a list row; -1 would ask for the selection field instead.
float IWFileComboBox::pdGetItemHeight() {
  return HWindow ? ItemHeightInScale((float)SendMessage(CB_GETITEMHEIGHT, 0, 0)) : 0;
}

// The system heeds CBS_SORT only when the control is created, so a change has to make the window
// again.
void IWFileComboBox::pdSetSorted(long on) {
  if (on == pdGetSorted()) return;
  ReCreateWithStyle(CBS_SORT, on ? uint32_t(CBS_SORT) : 0u);
}

// Nothing is resized here: the new value is picked up the next time the list drops.
void IWFileComboBox::pdSetDropHeight(long lines) {
  if (lines == dropHeight_) return;
  dropHeight_ = (int32_t)lines;
  changed();
}

int IWFileComboBox::DroppedHeight() { return IWComboBox::DroppedHeightOf(HWindow, dropHeight_); }

// CBN_DROPDOWN arrives just before the list becomes visible, in time for its size to be set.
void IWFileComboBox::CbnDropDown() { IWComboBox::DropDown(*this, dropHeight_); }

// IWIndentedList: the published "IndentedList": its members, opening and closing rows
// with their events, the selection, the icons, re-creation, the stream block and copy.
#include "guiobjects2/iwindentedlist.h"

#include <string>

#include "guiobjects1/iwbitmap.h"
#include "guiobjects2/dllinstance.h"
#include "owlext/owlexterror.h"
#include "store/podefine.h"
#include "store/poevent.h"
#include "store/storeexcept.h"
#include "store/types.h"
#include "store/valstring.h"
#include "winlib/module.h"

// Publishes an indented list box to the object store: the declared fields bind names to accessors
// and methods that work on the row records of the hierarchical list. Rows are added only while a
// window exists, so many methods test HWindow or a null Row first. A new font or selection mode
// needs a new window, and ReCreate saves the rows, destroys the window, applies the change and
// puts the rows back. Opening a row only raises "Expand", while closing one deletes the deeper
// rows after it and then raises "Collapsed". The icon bitmap is held as a store reference and its
// icons are loaded anew when the bitmap or the palette changes.
Faultp<InterObjRep>* IWIndentedList::PO_Object = nullptr;
const POClassRow& IWIndentedList::PO_Row() { return DllInstance::Row(kOviui2IndentedList); }

// Own entries, then the control's search, then the hierarchical list's (painting, the
// press on a row's icon, the double click).
DEFINE_RESPONSE_TABLE2(IWIndentedList, IWControl, TIndentedList)
EV_LBN_SELCHANGE(LbnSelChange), EV_NOTIFY_AT_CHILD(LBN_SETFOCUS, LbnSetFocus),
    EV_NOTIFY_AT_CHILD(LBN_KILLFOCUS, LbnKillFocus), EV_WM_KEYDOWN, EV_WM_KEYUP, EV_WM_CHAR,
    EV_WM_PALETTECHANGED, EV_WM_GETDLGCODE, END_RESPONSE_TABLE;

namespace {

// Uses the same Native lookup as LoadIconsFromBitmap, so an object accepted here is one whose
// picture can be reached there.
bool IsABitmap(InterObjRep* obj) { return IWBitmap::Native(obj) != nullptr; }

// The class is looked up by name at each call. Null, or a store without a "Font" class, answers
// false, so a caller that accepts null must test for it first.
bool IsAFont(InterObjRep* obj) {
  InterObjRep* proto = ObjectStore::find("Font");
  return obj && proto && obj->canBeTreatedAs(proto);
}

// The record's object as an event or method answer (null once it is gone).
InterObjRep* ObjectOf(const TIndentedRow& r) { return r.object.get(); }

}  // namespace

// The list notifies its parent (for the reflected notifications), scrolls vertically
// and is a tab stop; single selection. The list's constructor set the window's
// attributes anew after the control's: what the control gave is given again.
IWIndentedList::IWIndentedList(IUnknown* outer) : POClass(outer), TIndentedList(nullptr, 0) {
  Attr.Style |= WS_CLIPSIBLINGS | LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP;
  Attr.ExStyle &= ~uint32_t(WS_EX_CLIENTEDGE);
  ClearFlag(wfTransfer);
  // Sorting stays out of the window style: kSorted is a list flag and InsertInOrder places the
  // row, because the sort built into Windows knows nothing of levels. LBS_HASSTRINGS goes too, as
  // the text lives in the row record.
  Attr.Style &= ~uint32_t(LBS_SORT | LBS_MULTIPLESEL | LBS_EXTENDEDSEL | LBS_HASSTRINGS);
  SetFlag(kCtrl3d);
  if (DllInstance::Module()) SetModule(DllInstance::Module());
}

IWIndentedList::~IWIndentedList() = default;

void IWIndentedList::PO_DeclareFields(SignatureRep& sig) {
  PO_EnsureEnum(*this, "IndentedListHighlightStyle", {{"TextOnly", kTextOnly}, {"FullLine", kFullLine}});
  PO_EnumProperty(sig, "ExpandOnDblClick", "Boolean", &IWIndentedList::pdSetExpandOnDblClick,
                  &IWIndentedList::pdGetExpandOnDblClick);
  PO_Property(sig, "Font", kTypeObject, &IWIndentedList::pdSetListFont, &IWIndentedList::pdGetListFont, "Font");
  PO_Property(sig, "IconBitmap", kTypeObject, &IWIndentedList::pdSetIconBitmap, &IWIndentedList::pdGetIconBitmap,
              "Bitmap");
  PO_Property(sig, "IconHeight", kTypeShort, &IWIndentedList::pdSetIconHeight, &IWIndentedList::pdGetIconHeight);
  PO_Property(sig, "IconWidth", kTypeShort, &IWIndentedList::pdSetIconWidth, &IWIndentedList::pdGetIconWidth);
  PO_Property(sig, "IndentWidth", kTypeShort, &IWIndentedList::pdSetIndentWidth,
              &IWIndentedList::pdGetIndentWidth);
  PO_Property(sig, "ListIndex", kTypeLong, &IWIndentedList::pdSetListIndex, &IWIndentedList::pdGetListIndex);
  // ListCount, SelCount and Text get no setter: they follow from the rows and the selection.
  PO_Property(sig, "ListCount", kTypeLong, nullptr, &IWIndentedList::pdGetListCount);
  PO_Property(sig, "SelCount", kTypeLong, nullptr, &IWIndentedList::pdGetSelCount);
  PO_EnumProperty(sig, "Sorted", "Boolean", &IWIndentedList::pdSetSorted, &IWIndentedList::pdGetSorted);
  PO_EnumProperty(sig, "Underline", "Boolean", &IWIndentedList::pdSetUnderline, &IWIndentedList::pdGetUnderline);
  PO_Property(sig, "Text", kTypeString, nullptr, &IWControl::pdGetText);
  PO_EnumProperty(sig, "HighlightStyle", "IndentedListHighlightStyle", &IWIndentedList::pdSetHighlightStyle,
                  &IWIndentedList::pdGetHighlightStyle);
  // IWListBox::PO_DeclareFields ensures this enum with None 0, Standard 1 and Extended 2, the
  // values pdGetMultiSelect answers.
  PO_EnumProperty(sig, "MultiSelect", "MultiSelectOptions", &IWIndentedList::pdSetMultiSelect,
                  &IWIndentedList::pdGetMultiSelect);

  PO_Method(sig, "Function AddItem(ByVal item as String, ByVal icon as Integer) as Integer",
            &IWIndentedList::imAddItem);
  PO_Method(sig,
            "Function InsertItem(ByVal item as String, ByVal icon as Integer, ByVal level as Integer, ByVal index "
            "as Integer) as Integer",
            &IWIndentedList::imInsertItem);
  PO_Method(sig, "Function RemoveItem(ByVal index as Integer) as Integer", &IWIndentedList::imRemoveItem);
  PO_Method(sig, "Sub ExpandItem(ByVal index as Integer)", &IWIndentedList::imExpandItem);
  PO_Method(sig, "Sub CollapseItem(ByVal index as Integer)", &IWIndentedList::imCollapseItem);
  PO_Method(sig, "Sub SetItemCanExpand(ByVal index as Integer, ByVal canExpand as long)",
            &IWIndentedList::imSetItemCanExpand);
  PO_Method(sig, "Function ItemCanExpand(ByVal index as Integer) as Integer", &IWIndentedList::imItemCanExpand);
  PO_Method(sig, "Function ItemIsExpanded(ByVal index as Integer) as Integer", &IWIndentedList::imItemIsExpanded);
  PO_Method(sig, "Sub SetItemObject(ByVal index as Integer, obj as Object)", &IWIndentedList::imSetItemObject);
  PO_Method(sig, "Function ItemObject(ByVal index as Integer) as Object", &IWIndentedList::imItemObject);
  PO_Method(sig, "Sub SetItemData(ByVal index as Integer, ByVal data as Long)", &IWIndentedList::imSetItemData);
  PO_Method(sig, "Function ItemData(ByVal index as Integer) as Long", &IWIndentedList::imItemData);
  PO_Method(sig, "Sub SetItemString(ByVal index as Integer, ByVal text as String)",
            &IWIndentedList::imSetItemString);
  PO_Method(sig, "Function ItemString(ByVal index as Integer) as String", &IWIndentedList::imItemString);
  PO_Method(sig, "Sub SetItemIcon(ByVal index as Integer, ByVal icon as Integer)", &IWIndentedList::imSetItemIcon);
  PO_Method(sig, "Function ItemIcon(ByVal index as Integer) as Integer", &IWIndentedList::imItemIcon);
  PO_Method(sig, "Sub SetItemLevel(ByVal index as Integer, ByVal level as Integer)",
            &IWIndentedList::imSetItemLevel);
  PO_Method(sig, "Function ItemLevel(ByVal index as Integer) as Integer", &IWIndentedList::imItemLevel);
  PO_Method(sig, "Sub SetItemTextStyle(ByVal index as Integer, ByVal style as Long)",
            &IWIndentedList::imSetItemTextStyle);
  PO_Method(sig, "Function ItemTextStyle(ByVal index as Integer) as Long", &IWIndentedList::imItemTextStyle);
  PO_Method(sig, "Sub SetItemTextColor(ByVal index as Integer, ByVal color as Long)",
            &IWIndentedList::imSetItemTextColor);
  PO_Method(sig, "Function ItemTextColor(ByVal index as Integer) as Long", &IWIndentedList::imItemTextColor);
  PO_Method(sig, "Sub Clear()", &IWIndentedList::imClear);
  PO_Method(sig, "Sub Reset()", &IWIndentedList::imReset);
  PO_Method(sig, "Function Selected(ByVal index as Integer) as Boolean", &IWIndentedList::imSelected);
  PO_Method(sig, "Sub SetSelected(ByVal index as Integer, ByVal sel As Boolean)", &IWIndentedList::imSetSelected);
  PO_Method(sig, "Function TextUnload(ByVal indent As String, cmds As String) As Integer",
            &IWIndentedList::imTextUnload);

  PO_Event(sig, "Event Expand(ByVal itemIndex as Integer, ByVal itemData as Long, itemObj as Object)");
  PO_Event(sig, "Event Collapsed(ByVal itemIndex as Integer, ByVal itemData as Long, itemObj as Object)");
  PO_DeclareControlEvents(sig);
}

// ---- stream and copy ----

// Everything is read before anything is kept, so a torn block changes nothing here.
POApply IWIndentedList::PO_Stage(OCLStream& s, unsigned) {
  // The reads follow PO_Write exactly: one flag byte, three 16-bit sizes, then the bitmap
  // reference. A change to one side alone would shift each later field.
  UCHAR flags = 0;
  USHORT indent = 0, iconWidth = 0, iconHeight = 0;
  s.read(&flags);
  s.read(&indent);
  s.read(&iconWidth);
  s.read(&iconHeight);
  InterObjRep* me = storeObj();
  Faultp<InterObjRep> bitmap;
  // The reference is read for the module this object belongs to; while there is no store object,
  // the temporary module is used.
  bitmap.read(s, me ? me->module() : (unsigned char)ObjectStore::kTempModule);
  // An object of another kind is dropped instead of failing the whole load.
  if (bitmap.is() && !IsABitmap(bitmap.get())) bitmap = Faultp<InterObjRep>();
  // The locals are captured by copy because they are gone when this runs; the list itself is
  // captured as a pointer and must still exist then.
  return [=]() {
    SetListFlag(kSorted, (flags & kSorted) != 0);
    SetListFlag(kExpandOnDblClick, (flags & kExpandOnDblClick) != 0);
    // The width was written unsigned, so the cast restores its sign: 65535 comes back as -1.
    SetIndentWidth((int16_t)indent);
    SetIconCellSize(iconWidth, iconHeight);
    iconBitmap_ = bitmap;
    // A picture that cannot be turned into icons does not fail the load: with false, the refusal
    // ends inside the call.
    LoadIconsFromBitmap(false);
  };
}

void IWIndentedList::PO_Write(OCLStream& s) {
  // Only these two bits go out; other list flags are masked off and do not reach the stream.
  s.write((UCHAR)(ListFlags() & (kSorted | kExpandOnDblClick)));
  s.write((USHORT)GetIndentWidth());
  s.write((USHORT)IconCellWidth());
  s.write((USHORT)IconCellHeight());
  iconBitmap_.write(s);
}

void IWIndentedList::PO_Load(IStream* stream) {
  try {
    POClass::PO_Load(stream);
  } catch (const ObjectLoadFailed&) {  // the control's block inside names its own class
    throw ObjectLoadFailed(PO_Row().name);
  }
}

// A source of another class changes nothing, not even the control's part. The bitmap reference is
// copied as it stands and may still point to a Bitmap embedded in the source, until construct puts
// that right.
void IWIndentedList::clone(const IInterObj& source) {
  const IWIndentedList* from = dynamic_cast<const IWIndentedList*>(&source);
  if (!from) return;
  SetListFlag(kSorted, from->IsSorted());
  SetListFlag(kExpandOnDblClick, (from->ListFlags() & kExpandOnDblClick) != 0);
  SetIndentWidth(from->GetIndentWidth());
  SetIconCellSize((unsigned short)from->IconCellWidth(), (unsigned short)from->IconCellHeight());
  iconBitmap_ = from->iconBitmap_;
  IWControl::clone(source);
  LoadIconsFromBitmap(false);
}

// The copy's embedded objects exist only now: a Bitmap embedded in the source becomes
// the copy's own.
void IWIndentedList::construct(const IInterObj& source) {
  IWControl::construct(source);
  if (!dynamic_cast<const IWIndentedList*>(&source)) return;
  // The pointer is compared before and after the fixup, so the icons are loaded again only if the
  // reference was really exchanged.
  InterObjRep* before = iconBitmap_.get();
  fixupCopiedReferenceToEmbed(iconBitmap_, source);
  if (iconBitmap_.get() != before) LoadIconsFromBitmap(false);
}

// ---- the window ----

bool IWIndentedList::Create() {
  // Row height and font are settled before the base makes the window. The height asked for is the
  // icon cell plus 2, so a cell of 16 asks for 18.
  RaiseItemHeight(IconCellHeight() + 2);
  HFONT font = GetEffectiveFont();
  // A stock object must not be deleted by its users, which suits the NoAutoDelete wrapper below.
  if (!font) font = (HFONT)::GetStockObject(DEFAULT_GUI_FONT);
  UseFont(new TFont(font, NoAutoDelete));  // the font stays its owner's
  return IWControl::Create();
}

// The list has no set-up of its own: the control's.
void IWIndentedList::SetupWindow() {
  IWControl::SetupWindow();
  // The list asks its row height only while it is made: the height known now is given.
  if (GetItemHeight() > 0) SendMessage(LB_SETITEMHEIGHT, 0, MAKELPARAM(GetItemHeight(), 0));
}

void IWIndentedList::CleanupWindow() {
  ForgetRows();
  IWControl::CleanupWindow();
}

// The rows are taken first, because destroying the window leads to CleanupWindow, which forgets
// them. The raw pointer hands ownership to DoReCreate; if the base call throws, the unique_ptr
// still frees the saved rows. Null means that there was no window.
void* IWIndentedList::DataForReCreate() {
  if (!HWindow) return nullptr;
  auto saved = std::make_unique<SavedRows>();
  TakeRows(*saved);
  IWWindow::DataForReCreate();  // keeps the Z order, destroys the window
  return saved.release();
}

// Takes back ownership of what DataForReCreate released. With null no window is made, and the rows
// are put back only if the new window really exists.
void IWIndentedList::DoReCreate(void* arg) {
  std::unique_ptr<SavedRows> saved(static_cast<SavedRows*>(arg));
  if (!saved) return;
  IWWindow::DoReCreate(nullptr);
  if (HWindow) PutRows(*saved);
}

// Runs the change between the destruction and the new creation, so that the new window is made
// with it. If the change throws, the window and its rows are still restored before the exception
// goes on. Without a window the change is simply applied, as both halves then do nothing.
template <class F>
void IWIndentedList::ReCreate(F change) {
  WindowFlagScope flag(*this, IWWindow::kInSetup);  // no "Setup" again
  void* data = DataForReCreate();
  try {
    change();
  } catch (...) {
    DoReCreate(data);
    throw;
  }
  DoReCreate(data);
}

// The icons are loaded again for the new palette; a refused picture must not throw out of a
// message handler, hence false.
void IWIndentedList::EvPaletteChanged(HWND) { LoadIconsFromBitmap(false); }

// Enter is the list's (it acts on the caret row), not the form's default button.
uint IWIndentedList::EvGetDlgCode(MSG* msg) {
  // The default answer is kept and one bit is added, only when the question is about Enter going
  // down. The message pointer can be null, since the code may be asked for without a particular
  // key.
  uint code = (uint)DefaultProcessing();
  if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) code |= DLGC_WANTMESSAGE;
  return code;
}

// Loading, copying and palette changes pass false, so a refused picture leaves them running; the
// IconBitmap setter passes true, so the program hears of it. Exceptions of other types pass
// through in both cases. Without a bitmap, LoadIcons is given null.
void IWIndentedList::LoadIconsFromBitmap(bool raise) {
  IWBitmap* bitmap = IWBitmap::Native(iconBitmap_.get());
  const TDib* picture = bitmap ? bitmap->bitmap().getDib() : nullptr;
  try {
    LoadIcons(picture);
  } catch (const TXOwlExt&) {
    if (raise) throw;
  } catch (const StoreException&) {  // the mask builder's refusal as the store raises it
    if (raise) throw;
  }
}

// ---- opening and closing ----

void IWIndentedList::ItemOpen(const TItem& item) { ExpandRow(item.index); }
void IWIndentedList::ItemClose(const TItem& item) { CollapseRow(item.index); }

// Inserts nothing: supplying the children is left to the handler of "Expand". A row that is
// missing, cannot expand or is already open raises no event.
void IWIndentedList::ExpandRow(int index) {
  const TIndentedRow* r = Row(index);
  if (!r || !r->canExpand() || RowIsOpen(index)) return;
  PO_RaiseEvent(storeObj(), "Expand", (short)index, (long)r->data, InterObj(ObjectOf(*r)));
}

// The closed row itself stays. Its children go before the event, so the handler already sees the
// shortened list.
void IWIndentedList::CollapseRow(int index) {
  const TIndentedRow* r = Row(index);
  if (!r || !RowIsOpen(index)) return;
  // The arguments are taken first: the object is held for the event.
  const long data = r->data;
  InterObj object(ObjectOf(*r));
  const int level = r->level;
  // Each deletion moves the next row up to index + 1, so the position never advances. With levels
  // 1, 2, 3, 2, 1, closing the first row deletes 2, 3, 2 and stops at the second 1.
  for (const TIndentedRow* next; (next = Row(index + 1)) != nullptr && next->level > level;) DeleteRow(index + 1);
  PO_RaiseEvent(storeObj(), "Collapsed", (short)index, data, object);
}

// A row with children opens or closes first, so "Expand" or "Collapsed" comes before the double
// click, which is told in either case.
void IWIndentedList::ItemAction(const TItem& item) {
  if ((ListFlags() & kExpandOnDblClick) && ItemHasChildren(item)) OpenOrCloseItem(item);
  IWWindow::NotifyDblClick();
}

// ---- properties ----

void IWIndentedList::pdSetExpandOnDblClick(long on) {
  SetListFlag(kExpandOnDblClick, on != 0);
  changed();
}

// Create picks up the font while the window is made, so an existing window is re-created around
// the change. Null is passed on to pdSetFont; an object that is not a font is ignored.
void IWIndentedList::pdSetListFont(InterObjRep* font) {
  if (font && !IsAFont(font)) return;
  if (!HWindow) {
    pdSetFont(font);
    return;
  }
  ReCreate([&] { pdSetFont(font); });
}

// The reference is kept and marked as changed before the icons are loaded, so if the picture is
// refused the exception leaves the new bitmap as the property's value.
void IWIndentedList::pdSetIconBitmap(InterObjRep* bitmap) {
  if (bitmap && !IsABitmap(bitmap)) return;
  iconBitmap_ = bitmap;
  changed();
  LoadIconsFromBitmap(true);
}

void IWIndentedList::pdSetIconHeight(short height) {
  SetIconCellSize((unsigned short)IconCellWidth(), (unsigned short)height);
  changed();
}

void IWIndentedList::pdSetIconWidth(short width) {
  SetIconCellSize((unsigned short)width, (unsigned short)IconCellHeight());
  changed();
}

void IWIndentedList::pdSetIndentWidth(short width) {
  SetIndentWidth(width);
  Repaint();
  changed();
}

// With multiple selection the index is the caret row, selected or not; otherwise it is the
// selected row. -1 also stands for no window.
long IWIndentedList::pdGetListIndex() {
  if (!HWindow) return -1;
  return IsMultiSelect() ? GetCaretIndex() : GetSelIndex();
}

// A list box does not notify its parent of a selection set by message, so the click is raised
// here, and only for a move onto a row: 2 to 5 raises it, 5 to 5 or 5 to -1 does not. The index is
// cut to 16 bits, so 65535 acts as -1.
void IWIndentedList::pdSetListIndex(long index) {
  if (!HWindow) return;
  long old = pdGetListIndex();
  if (IsMultiSelect())
    SendMessage(LB_SETCARETINDEX, (WPARAM)(int)(short)index, 1);
  else
    SetSelIndex((int)(short)index);
  long now = pdGetListIndex();
  if (now >= 0 && now != old) IWWindow::NotifyClick();
}

// -1 tells a missing window apart from an empty list, which gives 0.
long IWIndentedList::pdGetListCount() { return HWindow ? GetCount() : -1; }

// A single-selection list box refuses the count message, so the answer is worked out from the
// selected index.
long IWIndentedList::pdGetSelCount() {
  if (!HWindow) return -1;
  if (IsMultiSelect()) return GetSelCount();
  return GetSelIndex() >= 0 ? 1 : 0;
}

// No re-creation is needed, unlike in IWListBox, because the window style is not involved:
// imAddItem and imInsertItem read the flag when they place a row.
void IWIndentedList::pdSetSorted(long on) {
  SetListFlag(kSorted, on != 0);
  changed();
}

void IWIndentedList::pdSetUnderline(long on) {
  SetListStyle(on ? (GetListStyle() | hlsSeparatorLines) : (GetListStyle() & ~uint32_t(hlsSeparatorLines)));
  changed();
}

// Any value other than kFullLine turns whole-row highlighting off.
void IWIndentedList::pdSetHighlightStyle(long style) {
  SetListStyle(style == kFullLine ? (GetListStyle() | hlsWholeRowSelect)
                                  : (GetListStyle() & ~uint32_t(hlsWholeRowSelect)));
  changed();
}

long IWIndentedList::pdGetMultiSelect() {
  if (Attr.Style & LBS_MULTIPLESEL) return 1;
  return (Attr.Style & LBS_EXTENDEDSEL) ? 2 : 0;
}

// Windows fixes the selection mode when a list box is created, hence the re-creation. Setting the
// present mode returns early and keeps the window; an option other than 1 or 2 gives single
// selection.
void IWIndentedList::pdSetMultiSelect(long option) {
  if (option == pdGetMultiSelect()) return;
  const uint32_t bits = option == 1 ? uint32_t(LBS_MULTIPLESEL) : option == 2 ? uint32_t(LBS_EXTENDEDSEL) : 0u;
  ReCreate([&] { Attr.Style = (Attr.Style & ~uint32_t(LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) | bits; });
  changed();
}

// With multiple selection this is the caret row's text, whether or not that row is selected. An
// index without a row gives an empty string.
ValStringRep* IWIndentedList::pdGetText() const {
  if (!HWindow) return new ValStringRep("");
  const int index = (Attr.Style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) ? GetCaretIndex() : GetSelIndex();
  const TIndentedRow* r = Row(index);
  return new ValStringRep(r ? r->text : std::string());
}

// ---- methods ----

short IWIndentedList::imAddItem(const char* item, short icon) {
  // New items get level 0. In an unsorted list -1 asks for the end; in a sorted one InsertInOrder
  // finds the place.
  if (!HWindow) return -1;
  TIndentedRow* r = NewRecord(item, icon, 0);
  return (short)(IsSorted() ? InsertInOrder(r, 0) : InsertRow(r, -1));
}

short IWIndentedList::imInsertItem(const char* item, short icon, short level, short index) {
  // Tested before the window, so a negative index raises even when there is no list to insert
  // into, and -1 cannot be used to append.
  if (index < 0) throw StoreException(kMsgInvalidArgument, "index");
  if (!HWindow) return -1;
  TIndentedRow* r = NewRecord(item, icon, level);
  return (short)(IsSorted() ? InsertInOrder(r, index) : InsertRow(r, index));
}

// Answers the number of rows left, or -1 without a window or for an index out of range. An open
// row is collapsed first, so its deeper rows go too and "Collapsed" is raised.
short IWIndentedList::imRemoveItem(short index) {
  TIndentedRow* r = Row(index);
  if (!HWindow || index < 0 || index >= GetCount()) return -1;
  if (r && RowIsOpen(index)) {
    CollapseRow(index);
    // The handler may have moved or removed the row.
    index = (short)FindRow(r);
    // The handler already removed the row, so nothing more is deleted. Had it instead inserted a
    // row at 0, a row once at 3 would be found and deleted at 4.
    if (index < 0) return (short)GetCount();
  }
  DeleteRow(index);
  return (short)GetCount();
}

// An open row is closed before it loses the right to expand, so no children stay below it. After
// the event the record is touched only once FindRow has confirmed that it is still in the list.
void IWIndentedList::imSetItemCanExpand(short index, long canExpand) {
  TIndentedRow* r = Row(index);
  if (!r) return;
  if (!canExpand && RowIsOpen(index)) {
    CollapseRow(index);
    if (FindRow(r) < 0) return;  // the handler removed it
  }
  r->flags = canExpand ? uint8_t(r->flags | TIndentedRow::kCanExpand) : uint8_t(r->flags & ~TIndentedRow::kCanExpand);
  Repaint();
}

// Yes is -1 and no is 0, as in the other yes-or-no answers here; a missing row counts as no.
short IWIndentedList::imItemCanExpand(short index) {
  const TIndentedRow* r = Row(index);
  return r && r->canExpand() ? -1 : 0;
}

short IWIndentedList::imItemIsExpanded(short index) { return RowIsOpen(index) ? -1 : 0; }

// The reference is uncounted, so the row does not keep the object alive; a null argument clears
// it.
void IWIndentedList::imSetItemObject(short index, InterObj* obj) {
  if (TIndentedRow* r = Row(index))
    r->object = Faultp<InterObjRep>(obj ? obj->get() : nullptr, tUncountedIndirectReference);
}

InterObjRep* IWIndentedList::imItemObject(short index) {
  const TIndentedRow* r = Row(index);
  return r ? ObjectOf(*r) : nullptr;
}

void IWIndentedList::imSetItemData(short index, long data) {
  if (TIndentedRow* r = Row(index)) r->data = (int32_t)data;
}

// -1 is the answer for a missing row, and also a value that a row may hold.
long IWIndentedList::imItemData(short index) {
  const TIndentedRow* r = Row(index);
  return r ? r->data : -1;
}

void IWIndentedList::imSetItemString(short index, const char* text) {
  if (TIndentedRow* r = Row(index)) {
    r->text = text ? text : "";
    Repaint();
  }
}

ValStringRep* IWIndentedList::imItemString(short index) {
  const TIndentedRow* r = Row(index);
  return new ValStringRep(r ? r->text : std::string());
}

// Negative icons are refused here, since imItemIcon answers -1 for a missing row.
void IWIndentedList::imSetItemIcon(short index, short icon) {
  TIndentedRow* r = Row(index);
  if (!r || icon < 0) return;
  r->icon = icon;
  Repaint();
}

short IWIndentedList::imItemIcon(short index) {
  const TIndentedRow* r = Row(index);
  return r ? r->icon : -1;
}

// Only this row moves. The rows after it keep their levels, which can change whose children they
// are: a row raised from 1 to 2 no longer takes the level 2 rows below it along in CollapseRow.
void IWIndentedList::imSetItemLevel(short index, short level) {
  TIndentedRow* r = Row(index);
  if (!r || level < 0) return;
  r->level = level;
  Repaint();
}

short IWIndentedList::imItemLevel(short index) {
  const TIndentedRow* r = Row(index);
  return r ? r->level : -1;
}

// Bits outside the mask are dropped, so the value read back can be smaller than the one given.
void IWIndentedList::imSetItemTextStyle(short index, long style) {
  if (TIndentedRow* r = Row(index)) r->textStyle = uint8_t(style & TIndentedRow::kTextStyleMask);
}

long IWIndentedList::imItemTextStyle(short index) {
  const TIndentedRow* r = Row(index);
  return r ? r->textStyle : -1;
}

void IWIndentedList::imSetItemTextColor(short index, long colour) {
  if (TIndentedRow* r = Row(index)) r->colour = (int32_t)colour;
}

long IWIndentedList::imItemTextColor(short index) {
  const TIndentedRow* r = Row(index);
  return r ? r->colour : -1;
}

// The cast turns -1 into 65535, an index the list box answers with an error, which is not above 0.
// In single selection the test for a negative index keeps -1 from matching "nothing selected".
long IWIndentedList::imSelected(short index) {
  if (!HWindow) return 0;
  if (IsMultiSelect()) return SendMessage(LB_GETSEL, (WPARAM)(uint16_t)index, 0) > 0 ? -1 : 0;
  return index >= 0 && index == GetSelIndex() ? -1 : 0;
}

// To LB_SETSEL an index of -1 means every row; the 16-bit cast makes it 65535, which names none.
// In single selection the change goes through pdSetListIndex and can raise a click, and clearing a
// row that is not the selected one does nothing.
void IWIndentedList::imSetSelected(short index, long sel) {
  if (!HWindow) return;
  if (IsMultiSelect()) {
    SendMessage(LB_SETSEL, (WPARAM)(sel ? TRUE : FALSE), (LPARAM)(uint16_t)index);
    return;
  }
  if (sel)
    pdSetListIndex(index);
  else if (index >= 0 && index == GetSelIndex())
    pdSetListIndex(-1);
}

// The list's own fields, its selection mode last: a list read back with one selection
// only would change what the program does with it.
short IWIndentedList::imTextUnload(const char* indent, ValString* cmds) {
  // The null entry ends the array. The names are properties with setters; the control's own lines
  // are written before them.
  static const char* const kNames[] = {"ExpandOnDblClick", "IconBitmap",     "IconHeight",  "IconWidth",
                                       "IndentWidth",      "Sorted",         "Underline",   "HighlightStyle",
                                       "MultiSelect",      nullptr};
  if (!cmds) return -1;
  IWControl::imTextUnload(indent, cmds);
  if (InterObjRep* me = storeObj()) me->textFieldsUnload(kNames, indent ? indent : "", *cmds);
  return -1;
}

// IWObjectList: the published "ObjectList": its members, the refill by Group, RootObject
// or the whole store, the selection and its "Click", the stream block and the copy.
#include "guiobjects2/iwobjectlist.h"

#include <string>

#include "guiobjects2/dllinstance.h"
#include "store/groups.h"
#include "store/podefine.h"
#include "store/types.h"
#include "store/valstring.h"
#include "winlib/module.h"

// Backs a list box whose rows stand for store objects. The setters for the group, the root, the
// style and the show flags store their value and end in Refill, which picks one source and hands
// it to Reset. Most of the published members need a window and answer -1, null or nothing without
// one, while the settings themselves are kept either way. A selection made from code goes through
// the list box and then raises the click itself. Stream data is read into locals first and applied
// in one step afterwards.
Faultp<InterObjRep>* IWObjectList::PO_Object = nullptr;
const POClassRow& IWObjectList::PO_Row() { return DllInstance::Row(kOviui2ObjectList); }

DEFINE_RESPONSE_TABLE2(IWObjectList, IWControl, TListBox)
EV_LBN_SELCHANGE(LbnSelChange), EV_LBN_DBLCLK(LbnDblClk), EV_NOTIFY_AT_CHILD(LBN_SETFOCUS, LbnSetFocus),
    EV_NOTIFY_AT_CHILD(LBN_KILLFOCUS, LbnKillFocus), EV_WM_KEYDOWN, EV_WM_KEYUP, EV_WM_CHAR,
    END_RESPONSE_TABLE;

namespace {

// A null object is no group, so callers may pass an unset reference straight in.
bool IsGroup(InterObjRep* obj) { return obj && obj->canBeTreatedAs(iGroup::PO_GetObject()); }

}  // namespace

// The list notifies its parent (for the reflected notifications), scrolls vertically and
// is a tab stop; sorted (the default style), statics of every module.
IWObjectList::IWObjectList(IUnknown* outer) : POClass(outer) {
  Attr.Style |= LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP | GetSortMask();
  SetFlag(kCtrl3d);
  if (DllInstance::Module()) SetModule(DllInstance::Module());
}

IWObjectList::~IWObjectList() = default;

// The enum is declared before the Style property that refers to it by name, and its numbers must
// agree with Sorted, Unsorted and Tree, which pdSetStyle uses as its range. ListCount and Text
// pass no setter and so can only be read.
void IWObjectList::PO_DeclareFields(SignatureRep& sig) {
  PO_EnsureEnum(*this, "ObjectListStyle", {{"Sorted", 0}, {"Unsorted", 1}, {"Tree", 2}});
  PO_Property(sig, "Group", kTypeObject, &IWObjectList::pdSetGroup, &IWObjectList::pdGetGroup, "Group");
  PO_Property(sig, "ListCount", kTypeShort, nullptr, &IWObjectList::pdGetListCount);
  PO_Property(sig, "ListIndex", kTypeShort, &IWObjectList::pdSetListIndex, &IWObjectList::pdGetListIndex);
  PO_Property(sig, "RestrictToModule", kTypeShort, &IWObjectList::pdSetRestrictToModule,
              &IWObjectList::pdGetRestrictToModule);
  PO_EnumProperty(sig, "ShowDynamics", "Boolean", &IWObjectList::pdSetShowDynamics,
                  &IWObjectList::pdGetShowDynamics);
  PO_EnumProperty(sig, "ShowEmbeds", "Boolean", &IWObjectList::pdSetShowEmbeds,
                  &IWObjectList::pdGetShowEmbeds);
  PO_EnumProperty(sig, "ShowStatics", "Boolean", &IWObjectList::pdSetShowStatics,
                  &IWObjectList::pdGetShowStatics);
  PO_Property(sig, "RootObject", kTypeObject, &IWObjectList::pdSetRootObject, &IWObjectList::pdGetRootObject);
  PO_Property(sig, "SelObject", kTypeObject, &IWObjectList::pdSetSelObject, &IWObjectList::pdGetSelObject);
  PO_EnumProperty(sig, "Style", "ObjectListStyle", &IWObjectList::pdSetStyle, &IWObjectList::pdGetStyle);
  PO_Property(sig, "Text", kTypeString, nullptr, &IWControl::pdGetText);
  PO_Method(sig, "Sub Clear()", &IWObjectList::imClear);
  PO_Method(sig, "Function AddItem(item as Object) as Integer", &IWObjectList::imAddItem);
  PO_Method(sig, "Function ItemIndex(item as Object) as Integer", &IWObjectList::imItemIndex);
  PO_Method(sig, "Function FindString(ByVal itemPrefix As String, ByVal startIndex As Integer) as Integer",
            &IWObjectList::imFindString);
  PO_Method(sig, "Function List(ByVal index as Integer) as Object", &IWObjectList::imList);
  PO_Method(sig, "Function RemoveItem(ByVal index as Integer) as Integer", &IWObjectList::imRemoveItem);
  PO_Method(sig, "Sub Reset()", &IWObjectList::imReset);
  PO_DeclareControlEvents(sig);
}

// ---- stream and copy ----

POApply IWObjectList::PO_Stage(OCLStream& s, unsigned) {
  // The read order, one flags byte, then the group, then the root, must match PO_Write exactly.
  UCHAR flags = 0;
  s.read(&flags);
  InterObjRep* me = storeObj();
  // An object that is not in the store resolves its references as the temporary module would.
  const unsigned char module = me ? me->module() : (unsigned char)ObjectStore::kTempModule;
  Faultp<InterObjRep> group, root;
  group.read(s, module);
  root.read(s, module);
  // Everything read: only now does the object change.
  return [=]() {
    SetFlagsByte(flags);
    // A style above Tree falls back to Sorted. Only the low four bits are replaced, so a byte 0x3F
    // refused here becomes 0x30 and the upper four bits survive.
    if (GetStyle() > Tree) SetFlagsByte(uint8_t((flags & 0xF0) | Sorted));
    // The window to come sorts only in the style Sorted (a window made already keeps its
    // bit until the style changes).
    if (!HWindow) Attr.Style = (Attr.Style & ~GetSortMask()) | (GetStyle() == Sorted ? GetSortMask() : 0);
    // Assigned directly and not through the setters, which would refill the list and report a
    // change while the object is only being loaded.
    group_ = group;
    root_ = root;
  };
}

void IWObjectList::PO_Write(OCLStream& s) {
  s.write((UCHAR)GetFlagsByte());
  group_.write(s);
  root_.write(s);
}

// The failure is thrown again with this class's row name, so the message names the list and not
// the inner block.
void IWObjectList::PO_Load(IStream* stream) {
  try {
    POClass::PO_Load(stream);
  } catch (const ObjectLoadFailed&) {  // the control's block inside names its own class
    throw ObjectLoadFailed(PO_Row().name);
  }
}

// Show flags travel as the Boolean values -1 and 0. The group and the root are copied directly,
// because each setter clears the other reference when given an object.
void IWObjectList::CopyListFrom(const IWObjectList& from) {
  if (SetStyle(from.GetStyle())) pdSetFont(pdGetFont());
  SetRestrictModule(from.GetRestrictModule());
  pdSetShowStatics(from.TestShow(ShowStatics) ? -1 : 0);
  pdSetShowDynamics(from.TestShow(ShowDynamics) ? -1 : 0);
  pdSetShowEmbeds(from.TestShow(ShowEmbeds) ? -1 : 0);
  group_ = from.group_;
  root_ = from.root_;
  IWControl::clone(from);
}

// A source of another class is ignored without an error.
void IWObjectList::clone(const IInterObj& source) {
  if (const IWObjectList* from = dynamic_cast<const IWObjectList*>(&source)) CopyListFrom(*from);
}

// ---- window ----

void IWObjectList::CleanupWindow() {
  ForgetRows();
  IWControl::CleanupWindow();
}

void IWObjectList::RecreateWindow() {
  // The flag holds until the method returns, so it covers both the destruction and the new
  // creation.
  WindowFlagScope flag(*this, IWWindow::kInSetup);  // no "Setup" again
  IWWindow::DataForReCreate();                      // keeps the Z order, destroys the window
  IWWindow::DoReCreate(nullptr);
}

// The group wins over the root, and with neither the whole store is listed. Without a window
// nothing happens.
void IWObjectList::Refill() {
  if (!HWindow) return;
  // Tested again here because PO_Stage can set group_ without the check that pdSetGroup makes. A
  // group that fails either test falls through to the root.
  if (IsGroup(group_.get())) {
    if (iGroup* g = dynamic_cast<iGroup*>(group_->ROCDataPtr(0))) {
      Reset(g->members());
      return;
    }
  }
  if (root_.isNull())
    Reset((IndirObjDList*)nullptr);
  else
    Reset(root_.get());
}

// Gives an empty string, not null, when there is no window, no selection or no readable row.
ValStringRep* IWObjectList::pdGetText() const {
  int index = HWindow ? GetSelIndex() : -1;
  if (index < 0) return new ValStringRep("");
  char row[kRowBuffer];
  return new ValStringRep(GetStringAndLevel(index, row, sizeof row) < 0 ? "" : row);
}

// ---- properties ----

void IWObjectList::pdSetGroup(InterObjRep* group) {
  // An object that is not a group is dropped silently and the old group stays. Null is accepted
  // and clears the group.
  if (group && !IsGroup(group)) return;
  group_ = group;
  // At most one source is set through the properties: a new group removes the root, and
  // pdSetRootObject does the reverse. Clearing one leaves the other alone.
  if (group) root_.clear();
  Refill();
  changed();
}

void IWObjectList::pdSetRootObject(InterObjRep* root) {
  root_ = root;
  if (root) group_.clear();
  Refill();
  changed();
}

short IWObjectList::pdGetListCount() { return HWindow ? (short)GetCount() : -1; }

short IWObjectList::pdGetListIndex() { return HWindow ? (short)GetSelIndex() : -1; }

void IWObjectList::pdSetListIndex(short index) {
  if (!HWindow) return;
  int old = GetSelIndex();
  SetSelIndex(index);
  int now = GetSelIndex();
  // A list box sends no selection notification for a change made by code, so the click is raised
  // here. Comparing the index before and after keeps it quiet when row 3 is selected again or the
  // selection ends up empty.
  if (now >= 0 && now != old) NotifyClick();
}

void IWObjectList::pdSetRestrictToModule(short module) {
  short old = GetRestrictModule();
  SetRestrictModule(module);
  // The stored value is read back, so a call that leaves it as it was causes no refill.
  if (GetRestrictModule() != old) Refill();
}

// Any nonzero value means on, so the Boolean -1 is stored as 1.
void IWObjectList::SetShowAndRefill(int flag, long on) {
  SetShowTo(flag, on ? 1 : 0);
  Refill();
  changed();
}

InterObjRep* IWObjectList::pdGetSelObject() { return HWindow ? GetSelObject() : nullptr; }

void IWObjectList::pdSetSelObject(InterObjRep* obj) {
  if (!HWindow) return;
  int old = GetSelIndex();
  int now = SetSelObject(InterObj(obj));
  if (now >= 0 && now != old) NotifyClick();
}

void IWObjectList::pdSetStyle(long style) {
  // Values outside Sorted to Tree, and the current style, leave the list untouched.
  if (style == GetStyle() || style < Sorted || style > Tree) return;
  if (SetStyle((int)style)) pdSetFont(pdGetFont());
  Refill();
  changed();
}

// ---- methods ----

void IWObjectList::imClear() { ClearRows(); }

// Returns the new row, or -1 without a window or an object. In the Tree style the object goes in
// at level 0 and is then expanded.
short IWObjectList::imAddItem(InterObj* item) {
  InterObjRep* obj = item ? item->get() : nullptr;
  if (!HWindow || !obj) return -1;
  if (GetStyle() != Tree) return (short)AddObject(obj);
  int index = InsertInOrder(obj, 0, 0);
  if (index >= 0) {
    // The end starts just behind the new row: for a row inserted at 4 it is 5.
    int end = index + 1;
    ExpandLevel(0, index, &end);
  }
  return (short)index;
}

// Compares object pointers from the top, so with duplicates the first row is returned.
short IWObjectList::imItemIndex(InterObj* item) {
  InterObjRep* obj = item ? item->get() : nullptr;
  if (!HWindow || !obj) return -1;
  const int count = GetCount();
  for (int i = 0; i < count; ++i)
    if (GetObjectA(i) == obj) return (short)i;
  return -1;
}

// A start outside the list (-1 searches from the first row) finds nothing.
short IWObjectList::imFindString(const char* prefix, short start) {
  if (!HWindow || start < -1 || start >= GetCount()) return -1;
  // A null prefix is searched as an empty one.
  return (short)FindString(prefix ? prefix : "", start);
}

InterObjRep* IWObjectList::imList(short index) { return HWindow ? GetObjectA(index) : nullptr; }

// The second argument tells RemoveRow whether the rows form a tree.
short IWObjectList::imRemoveItem(short index) { return (short)RemoveRow(index, GetStyle() == Tree); }

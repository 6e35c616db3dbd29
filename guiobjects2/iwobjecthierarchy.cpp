// IWObjectHierarchy: the published "ObjectHierarchy": its members, the window made in
// the object's font, the selection, copying and destroying the selected object, the
// stream block and the copy.
#include "guiobjects2/iwobjecthierarchy.h"

#include <string>

#include "guiobjects1/iwfont.h"
#include "guiobjects2/dllinstance.h"
#include "store/groups.h"
#include "store/podefine.h"
#include "store/storeexcept.h"
#include "store/types.h"
#include "store/valstring.h"
#include "winlib/module.h"

Faultp<InterObjRep>* IWObjectHierarchy::PO_Object = nullptr;
const POClassRow& IWObjectHierarchy::PO_Row() { return DllInstance::Row(kOviui2ObjectHierarchy); }

// The list's own presses (icon clicks) and painting come before the window base's. The
// parent hands the owner-draw messages to the list box part (the window defaults'
// ControlOf), whose DrawItem and DeleteItem the tree overrides.
DEFINE_RESPONSE_TABLE2(IWObjectHierarchy, IWControl, TIconHier)
EV_LBN_SELCHANGE(LbnSelChange), EV_LBN_DBLCLK(LbnDblClk), WL_MSG(WM_SETFOCUS, HandleW, EvSetFocus),
    WL_MSG(WM_KILLFOCUS, HandleW, EvKillFocus), WL_MSG(WM_LBUTTONDOWN, Mouse, THierList::EvLButtonDown),
    WL_MSG(WM_PAINT, V, THierList::EvPaint), EV_WM_PALETTECHANGED, END_RESPONSE_TABLE;

namespace {

bool IsGroup(InterObjRep* obj) { return obj && obj->canBeTreatedAs(iGroup::PO_GetObject()); }

}  // namespace

// The list box part starts the shared window attributes again (as a child without a
// place): the control's clipping style is put back, and the list keeps the window base's
// border instead of the list box's edge and transfers nothing. The list notifies its
// parent (for the reflected notifications), scrolls vertically and is a tab stop;
// statics of every module.
IWObjectHierarchy::IWObjectHierarchy(IUnknown* outer)
    : POClass(outer), TObjectHierarchy(nullptr, 0, 0, 0, 0, 0, DllInstance::Module()) {
  Attr.Style |= WS_CLIPSIBLINGS | LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP;
  Attr.ExStyle &= ~uint32_t(WS_EX_CLIENTEDGE);
  ClearFlag(wfTransfer);
  SetFlag(kCtrl3d);
  if (DllInstance::Module()) SetModule(DllInstance::Module());
}

IWObjectHierarchy::~IWObjectHierarchy() = default;

void IWObjectHierarchy::PO_DeclareFields(SignatureRep& sig) {
  using C = IWObjectHierarchy;
  PO_Property(sig, "Font", kTypeObject, &C::pdSetFont, &IWWindow::pdGetFont, "Font");
  PO_Property(sig, "Group", kTypeObject, &C::pdSetGroup, &C::pdGetGroup, "Group");
  PO_Property(sig, "ListCount", kTypeShort, nullptr, &C::pdGetListCount);
  PO_Property(sig, "ListIndex", kTypeShort, &C::pdSetListIndex, &C::pdGetListIndex);
  PO_Property(sig, "RestrictToModule", kTypeShort, &C::pdSetRestrictToModule, &C::pdGetRestrictToModule);
  PO_Property(sig, "RootObject", kTypeObject, &C::pdSetRootObject, &C::pdGetRootObject);
  PO_Property(sig, "SelObject", kTypeObject, &C::pdSetSelObject, &C::pdGetSelObject);
  PO_EnumProperty(sig, "ShowDynamics", "Boolean", &C::pdSetShowDynamics, &C::pdGetShowDynamics);
  PO_EnumProperty(sig, "ShowEmbeds", "Boolean", &C::pdSetShowEmbeds, &C::pdGetShowEmbeds);
  PO_EnumProperty(sig, "ShowStatics", "Boolean", &C::pdSetShowStatics, &C::pdGetShowStatics);
  PO_Property(sig, "Text", kTypeString, nullptr, &IWControl::pdGetText);
  PO_Method(sig, "Sub Clear()", &C::imClear);
  PO_Method(sig, "Function AddItem(item as Object) as Integer", &C::imAddItem);
  PO_Method(sig, "Function RemoveItem(ByVal index as Integer) as Integer", &C::imRemoveItem);
  PO_Method(sig, "Function ItemIndex(item as Object) as Integer", &C::imItemIndex);
  PO_Method(sig, "Sub CopySelectedObject(ByVal cloneName as String)", &C::imCopySelectedObject);
  PO_Method(sig, "Sub DestroySelectedObject()", &C::imDestroySelectedObject);
  PO_Method(sig, "Function List(ByVal index as Integer) as Object", &C::imList);
  PO_Method(sig, "Sub Refresh()", &C::imRefresh);
  PO_Method(sig, "Sub Reset()", &C::imReset);
  PO_Method(sig, "Sub ExpandItem(ByVal index as Integer)", &C::imExpandItem);
  PO_Method(sig, "Sub CollapseItem(ByVal index as Integer)", &C::imCollapseItem);
  PO_Method(sig, "Sub ExpandAll()", &C::imExpandAll);
  PO_Method(sig, "Sub CollapseAll()", &C::imCollapseAll);
  PO_Method(sig, "Function TextUnload(ByVal indent As String, cmds As String) As Integer", &C::imTextUnload);
  PO_DeclareControlEvents(sig);
}

// ---- stream and copy ----

POApply IWObjectHierarchy::PO_Stage(OCLStream& s, unsigned) {
  UCHAR flags = 0;
  s.read(&flags);
  InterObjRep* me = storeObj();
  const unsigned char module = me ? me->module() : (unsigned char)ObjectStore::kTempModule;
  Faultp<InterObjRep> group, root;
  group.read(s, module);
  root.read(s, module);
  // Everything read: only now does the object change.
  return [=]() {
    SetShowFlags(flags);
    group_ = group;
    root_ = root;
  };
}

void IWObjectHierarchy::PO_Write(OCLStream& s) {
  s.write((UCHAR)GetShowFlags());
  group_.write(s);
  root_.write(s);
}

void IWObjectHierarchy::PO_Load(IStream* stream) {
  try {
    POClass::PO_Load(stream);
  } catch (const ObjectLoadFailed&) {  // the control's block inside names its own class
    throw ObjectLoadFailed(PO_Row().name);
  }
}

void IWObjectHierarchy::clone(const IInterObj& source) {
  const auto* from = dynamic_cast<const IWObjectHierarchy*>(&source);
  if (!from) return;
  pdSetRestrictToModule(from->GetRestrictModule());
  pdSetShowDynamics(from->TestShow(ShowDynamics) ? -1 : 0);
  pdSetShowEmbeds(from->TestShow(ShowEmbeds) ? -1 : 0);
  pdSetShowStatics(from->TestShow(ShowStatics) ? -1 : 0);
  group_ = from->group_;
  root_ = from->root_;
  IWControl::clone(source);
}

// ---- window ----

bool IWObjectHierarchy::Create() {
  RaiseItemHeight(kRowHeight);
  HFONT font = GetEffectiveFont();
  UseFont(font ? new TFont(font) : nullptr);  // the font object keeps its handle
  return IWControl::Create();
}

void IWObjectHierarchy::SetupWindow() {
  SetupTree();
  IWControl::SetupWindow();
}

void IWObjectHierarchy::CleanupWindow() {
  ForgetRows();
  IWControl::CleanupWindow();
}

void IWObjectHierarchy::LbnDblClk() {
  THierList::NotifyDblClick();  // opens or closes the row
  IWWindow::NotifyDblClick();
}

ValStringRep* IWObjectHierarchy::pdGetText() const {
  const int index = HWindow ? GetSelIndex() : -1;
  return new ValStringRep(index < 0 ? "" : RowText(index).data());
}

// ---- properties ----

// A font reaches the tree only through the window's creation: the window is made again,
// then refilled with the rows closed and the selected object selected again.
void IWObjectHierarchy::pdSetFont(InterObjRep* font) {
  if (font && !font->canBeTreatedAs(IWFont::PO_GetObject())) return;
  if (!HWindow) {
    IWWindow::pdSetFont(font);
    return;
  }
  Faultp<InterObjRep> selected(RowObject(GetSelIndex()), tUncountedIndirectReference);
  {
    WindowFlagScope flag(*this, IWWindow::kInSetup);  // no "Setup" again
    IWWindow::DataForReCreate();                      // keeps the Z order, destroys the window
    IWWindow::pdSetFont(font);
    IWWindow::DoReCreate(nullptr);
  }
  Refill();
  if (selected.get()) SelectObject(selected.get());
}

void IWObjectHierarchy::pdSetGroup(InterObjRep* group) {
  if (group && !IsGroup(group)) return;
  group_ = group;
  if (group) root_.clear();
  Refill();
  changed();
}

void IWObjectHierarchy::pdSetRootObject(InterObjRep* root) {
  root_ = root;
  if (root) group_.clear();
  Refill();
  changed();
}

short IWObjectHierarchy::pdGetListCount() { return HWindow ? (short)GetCount() : -1; }

short IWObjectHierarchy::pdGetListIndex() { return HWindow ? (short)GetSelIndex() : -1; }

void IWObjectHierarchy::pdSetListIndex(short index) {
  if (!HWindow) return;
  const int old = GetSelIndex();
  SetSelIndex(index);
  const int now = GetSelIndex();
  if (now >= 0 && now != old) NotifyClick();
}

void IWObjectHierarchy::pdSetRestrictToModule(short module) {
  const short old = GetRestrictModule();
  SetRestrictModule(module);
  if (GetRestrictModule() != old) Refill();
}

void IWObjectHierarchy::SetShowAndRefill(int flag, long on) {
  SetShowTo(flag, on != 0);
  Refill();
  changed();
}

InterObjRep* IWObjectHierarchy::pdGetSelObject() { return HWindow ? RowObject(GetSelIndex()) : nullptr; }

void IWObjectHierarchy::pdSetSelObject(InterObjRep* obj) { SelectObject(obj); }

// ---- methods ----

short IWObjectHierarchy::imAddItem(InterObj* item) {
  InterObjRep* obj = item ? item->get() : nullptr;
  return (short)(obj ? AddObject(obj, 0, 0) : -1);
}

short IWObjectHierarchy::imItemIndex(InterObj* item) { return (short)FindRow(item ? item->get() : nullptr); }

void IWObjectHierarchy::imCopySelectedObject(const char* cloneName) {
  if (!HWindow) return;
  const int selected = GetSelIndex();
  InterObjRep* obj = RowObject(selected);
  if (!obj) throw StoreException("CopySelectedObject: no object is selected.");
  const std::string name = cloneName ? cloneName : "";
  if (name.empty())
    throw StoreException("CopySelectedObject: the copy of '" + obj->fullName() + "' needs a name.");
  // Where the copy shows: under the selected row when it shows all its children (or
  // has none); embedded objects' rows pass it up to the nearest row of another object.
  const bool under = !HasListableChildren(obj) || RowIsOpen(selected);
  int parentRow = -1;
  if (under) {
    for (int i = selected; i >= 0 && parentRow < 0; --i) {
      InterObjRep* o = RowObject(i);
      if (o && o->kind() != InterObjRep::kKindEmbedded) parentRow = i;
    }
    if (parentRow < 0)
      throw StoreException("CopySelectedObject: no row above '" + obj->fullName() + "' can show its copy.");
  }
  PrimInterObj copy(obj, name.c_str(), 0);  // a name in use is refused here
  InterObjRep* made = copy.get();
  if (!made)
    throw StoreException("CopySelectedObject: '" + name + "' could not be made from '" + obj->fullName() +
                         "'.");
  if (!Accepts(made)) return;
  if (under) {
    AddObject(made, RowLevel(parentRow) + 1, parentRow + 1);
    if (parentRow == selected)
      if (Row* row = RowAt(selected)) row->flags |= kRowOpen;  // it shows all its children now
  } else {
    ExpandRow(selected);
  }
  SelectObject(made);
}

void IWObjectHierarchy::imDestroySelectedObject() {
  if (!HWindow) return;
  const int selected = GetSelIndex();
  Row* row = RowAt(selected);
  if (!row) return;
  CollapseRow(selected);
  const int level = row->level;
  if (InterObjRep* obj = row->obj.get()) obj->BeginDestroy();
  DeleteRow(selected);
  const int count = GetCount();
  int next = selected;
  if (next >= count)
    next = count - 1;
  else if (next > 0 && RowLevel(next) < level)
    next = selected - 1;
  SetSelIndex(next);
}

void IWObjectHierarchy::imRefresh() {
  DropGoneRows();
  IWWindow::imRefresh();
}

void IWObjectHierarchy::imExpandAll() {
  if (HWindow) OpenAllItems();
}

void IWObjectHierarchy::imCollapseAll() {
  if (HWindow) CloseAllItems();
}

short IWObjectHierarchy::imTextUnload(const char* indent, ValString* cmds) {
  static const char* const kNames[] = {"Group",      "RootObject",  "ShowDynamics",
                                       "ShowEmbeds", "ShowStatics", nullptr};
  if (!cmds) return -1;
  if (!indent) indent = "";
  IWControl::imTextUnload(indent, cmds);
  if (InterObjRep* me = storeObj()) me->textFieldsUnload(kNames, indent, *cmds);
  return -1;
}

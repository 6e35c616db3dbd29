// IWinDebug: the published "WinDebug": a window object's parts, relatives and creation
// attributes as texts and numbers.
#include "developer/iwindebug.h"

#include "developer/dllinstance.h"
#include "guiobjects1/iwwindow.h"
#include "inspecttext.h"
#include "store/podefine.h"
#include "store/types.h"
#include "store/valstring.h"
#include "winlib/window.h"

// Shows a window object's internals as properties: addresses of its parts and relatives as texts,
// creation attributes as texts or numbers. The inspected object is held in window_, which the
// "Window" property sets, clone() copies and embedding in a window fills in. Each getter starts
// from window_ again through Inspected() or Part(), so it reports the state at the moment of the
// call and nothing is cached. Without a window the getters still answer, with the text of a null
// address or with zero.
Faultp<InterObjRep>* IWinDebug::PO_Object = nullptr;
const POClassRow& IWinDebug::PO_Row() { return DllInstance::Row(kOvdevWinDebug); }

namespace {

ValStringRep* AddressText(const void* p) { return new ValStringRep(inspecttext::Address(p)); }

}  // namespace

// The reference is uncounted, so inspecting a window is not meant to keep it alive; the getters
// therefore ask for the native window anew on every call.
IWinDebug::IWinDebug(IUnknown* outer) : POClass(outer), window_(nullptr, tUncountedIndirectReference) {}

// A null setter makes a property read-only; "Window" alone can be assigned, and what it holds
// decides what all the others return.
void IWinDebug::PO_DeclareFields(SignatureRep& sig) {
  PO_Property(sig, "Window", kTypeObject, &IWinDebug::pdSetWindow, &IWinDebug::pdGetWindow, "Window");
  PO_Property(sig, "WinIWWindow", kTypeString, nullptr, &IWinDebug::pdGetWinIWWindow);
  PO_Property(sig, "WinTWindow", kTypeString, nullptr, &IWinDebug::pdGetWinTWindow);
  PO_Property(sig, "WinHWindow", kTypeString, nullptr, &IWinDebug::pdGetWinHWindow);
  PO_Property(sig, "ParentTWindow", kTypeString, nullptr, &IWinDebug::pdGetParentTWindow);
  PO_Property(sig, "ParentHWindow", kTypeString, nullptr, &IWinDebug::pdGetParentHWindow);
  PO_Property(sig, "NumChildren", kTypeLong, nullptr, &IWinDebug::pdGetNumChildren);
  PO_Property(sig, "FirstChild", kTypeString, nullptr, &IWinDebug::pdGetFirstChild);
  PO_Property(sig, "LastChild", kTypeString, nullptr, &IWinDebug::pdGetLastChild);
  PO_Property(sig, "NextSibling", kTypeString, nullptr, &IWinDebug::pdGetNextSibling);
  PO_Property(sig, "Attr_Style", kTypeString, nullptr, &IWinDebug::pdGetAttrStyle);
  PO_Property(sig, "Attr_ExStyle", kTypeString, nullptr, &IWinDebug::pdGetAttrExStyle);
  PO_Property(sig, "Attr_X", kTypeLong, nullptr, &IWinDebug::pdGetAttrX);
  PO_Property(sig, "Attr_Y", kTypeLong, nullptr, &IWinDebug::pdGetAttrY);
  PO_Property(sig, "Attr_W", kTypeLong, nullptr, &IWinDebug::pdGetAttrW);
  PO_Property(sig, "Attr_H", kTypeLong, nullptr, &IWinDebug::pdGetAttrH);
  PO_Property(sig, "Attr_Id", kTypeLong, nullptr, &IWinDebug::pdGetAttrId);
}

// The copy looks at the same window as the source, not at a copy of it. A source of another class
// leaves window_ as it was.
void IWinDebug::clone(const IInterObj& source) {
  POClass::clone(source);
  if (const IWinDebug* from = dynamic_cast<const IWinDebug*>(&source)) window_ = from->window_;
}

// Placed inside a window, the object inspects that window without being told; any other container
// leaves window_ alone.
void IWinDebug::embedded(InterObjRep* container) {
  POClass::embedded(container);
  if (IWWindow::Native(container)) window_ = container;
}

// Null is accepted and ends the inspection. changed() is reached only when the assignment was
// taken, not after a refused object.
void IWinDebug::pdSetWindow(InterObjRep* obj) {
  if (obj && !IWWindow::Native(obj)) return;  // not a window: the window stays
  window_ = obj;
  changed();
}

IWWindow* IWinDebug::Inspected() const { return IWWindow::Native(window_.get()); }

// Null both when nothing is inspected and when the window object has no window part, so each
// caller tests the result before using it.
TWindow* IWinDebug::Part() const {
  IWWindow* w = Inspected();
  return w ? w->WindowPart() : nullptr;
}

ValStringRep* IWinDebug::pdGetWinIWWindow() { return AddressText(Inspected()); }

ValStringRep* IWinDebug::pdGetWinTWindow() { return AddressText(Part()); }

ValStringRep* IWinDebug::pdGetWinHWindow() {
  TWindow* t = Part();
  return AddressText(t ? t->HWindow : nullptr);
}

ValStringRep* IWinDebug::pdGetParentTWindow() {
  TWindow* t = Part();
  return AddressText(t ? t->GetParentO() : nullptr);
}

// Two links can be absent here, the window part and its parent; either one gives the text of a
// null address.
ValStringRep* IWinDebug::pdGetParentHWindow() {
  TWindow* t = Part();
  TWindow* parent = t ? t->GetParentO() : nullptr;
  return AddressText(parent ? parent->HWindow : nullptr);
}

// Zero can mean a window without children or no window part at all; WinTWindow tells the two
// apart.
long IWinDebug::pdGetNumChildren() {
  TWindow* t = Part();
  return t ? long(t->NumChildren()) : 0;
}

ValStringRep* IWinDebug::pdGetFirstChild() {
  TWindow* t = Part();
  return AddressText(t ? t->GetFirstChild() : nullptr);
}

ValStringRep* IWinDebug::pdGetLastChild() {
  TWindow* t = Part();
  return AddressText(t ? t->GetLastChild() : nullptr);
}

ValStringRep* IWinDebug::pdGetNextSibling() {
  TWindow* t = Part();
  return AddressText(t ? t->Next() : nullptr);
}

// Without a window part the text is that of the word 0, not an empty text.
ValStringRep* IWinDebug::pdGetAttrStyle() {
  TWindow* t = Part();
  return new ValStringRep(inspecttext::Word(t ? t->Attr.Style : 0));
}

ValStringRep* IWinDebug::pdGetAttrExStyle() {
  TWindow* t = Part();
  return new ValStringRep(inspecttext::Word(t ? t->Attr.ExStyle : 0));
}

long IWinDebug::pdGetAttrX() {
  TWindow* t = Part();
  return t ? t->Attr.X : 0;
}

long IWinDebug::pdGetAttrY() {
  TWindow* t = Part();
  return t ? t->Attr.Y : 0;
}

long IWinDebug::pdGetAttrW() {
  TWindow* t = Part();
  return t ? t->Attr.W : 0;
}

long IWinDebug::pdGetAttrH() {
  TWindow* t = Part();
  return t ? t->Attr.H : 0;
}

long IWinDebug::pdGetAttrId() {
  TWindow* t = Part();
  return t ? t->Attr.Id : 0;
}

// IWObjectHierarchy: the published "ObjectHierarchy" (prototype parent "Control"), a
// TObjectHierarchy on a form. Basic chooses the top rows (RootObject, or the members of
// Group, which exclude each other; else every top-level static root object), what rows
// may show (ShowStatics, ShowDynamics, ShowEmbeds, RestrictToModule), opens and closes
// rows, selects objects through their ancestors (SelObject), and copies or destroys the
// selected object. The rows live in the window and are refilled by "Reset" and by the
// setters that change what is listed; every refill shows closed top rows.
//
// Stream block (revision 1): the control's block, the show flags byte, the Group and
// RootObject references. A damaged block or a revision above 1 fails with
// ObjectLoadFailed naming "ObjectHierarchy" and leaves the object as it was.
#pragma once

#include "guiobjects1/iwcontrol.h"
#include "guiobjects2/objecthierarchy.h"
#include "guiobjects2/oviui2_api.h"

class OVIUI2_API IWObjectHierarchy : public POClass<IWObjectHierarchy, IWControl>, public TObjectHierarchy {
 public:
  explicit IWObjectHierarchy(IUnknown* outer);
  ~IWObjectHierarchy() override;
  static Faultp<InterObjRep>* PO_Object;
  static const POClassRow& PO_Row();

  void PO_DeclareFields(SignatureRep& sig);
  POApply PO_Stage(OCLStream& s, unsigned revision);
  void PO_Write(OCLStream& s);
  void PO_Load(IStream* stream) override;
  // Copies only from another object hierarchy.
  void clone(const IInterObj& source) override;

  // The selected row's text; "" without one.
  ValStringRep* pdGetText() const override;

  // ---- the window: the list box's class, the control's creation ----
  const char* GetClassName() override { return TListBox::GetClassName(); }
  // Rows at least 18 pixels high, in the object's effective font.
  bool Create() override;
  void SetupWindow() override;
  void CleanupWindow() override;
  int CharToItem(uint key, uint caretIndex) override { return THierList::CharToItem(key, caretIndex); }
  int VKeyToItem(uint key, uint caretIndex) override { return THierList::VKeyToItem(key, caretIndex); }
  uint Transfer(void* buffer, TTransferDirection direction) override {
    return TListBox::Transfer(buffer, direction);
  }

  // Refills by RootObject, Group or the whole store.
  void Refill() { Fill(root_.get(), group_.get()); }

  // ---- properties ----
  void pdSetFont(InterObjRep* font);
  InterObjRep* pdGetGroup() { return group_.get(); }
  void pdSetGroup(InterObjRep* group);
  InterObjRep* pdGetRootObject() { return root_.get(); }
  void pdSetRootObject(InterObjRep* root);
  short pdGetListCount();
  short pdGetListIndex();
  void pdSetListIndex(short index);
  short pdGetRestrictToModule() { return GetRestrictModule(); }
  void pdSetRestrictToModule(short module);
  InterObjRep* pdGetSelObject();
  void pdSetSelObject(InterObjRep* obj);
  long pdGetShowStatics() { return TestShow(ShowStatics) ? -1 : 0; }
  void pdSetShowStatics(long on) { SetShowAndRefill(ShowStatics, on); }
  long pdGetShowDynamics() { return TestShow(ShowDynamics) ? -1 : 0; }
  void pdSetShowDynamics(long on) { SetShowAndRefill(ShowDynamics, on); }
  long pdGetShowEmbeds() { return TestShow(ShowEmbeds) ? -1 : 0; }
  void pdSetShowEmbeds(long on) { SetShowAndRefill(ShowEmbeds, on); }

  // ---- methods ----
  void imClear() { ClearRows(); }
  short imAddItem(InterObj* item);
  short imRemoveItem(short index) { return (short)RemoveRow(index); }
  short imItemIndex(InterObj* item);
  // Makes cloneName derived from the selected object and shows and selects it. Nothing
  // selected, an empty name, a name in use or no row to show it under raise an error
  // and change nothing.
  void imCopySelectedObject(const char* cloneName);
  // Starts the destruction of the selected row's object and deletes its row; the next
  // row (or the one before at a lower level, or the last) is selected.
  void imDestroySelectedObject();
  InterObjRep* imList(short index) { return HWindow ? RowObject(index) : nullptr; }
  void imRefresh();
  void imReset() { Refill(); }
  void imExpandItem(short index) { ExpandRow(index); }
  void imCollapseItem(short index) { CollapseRow(index); }
  void imExpandAll();
  void imCollapseAll();
  short imTextUnload(const char* indent, ValString* cmds);

  // ---- notifications ----
  void LbnSelChange() { NotifyClick(); }
  void LbnDblClk();

  static IWObjectHierarchy* Native(InterObjRep* obj) {
    return POClass<IWObjectHierarchy, IWControl>::Native(obj);
  }

  DECLARE_RESPONSE_TABLE(IWObjectHierarchy);

 private:
  void SetShowAndRefill(int flag, long on);

  Faultp<InterObjRep> group_;
  Faultp<InterObjRep> root_;
};

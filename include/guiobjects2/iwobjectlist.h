// IWObjectList: the published "ObjectList" (prototype parent "Control"), a TObjectList on
// a form. Basic chooses what is listed (ShowStatics, ShowDynamics, ShowEmbeds,
// RestrictToModule; or the descendants of RootObject; or the members of Group, which
// exclude each other), how ("ObjectListStyle": Sorted, Unsorted, Tree) and reads the
// selected row's object (SelObject, List). The rows live in the window and are refilled
// by "Reset" and by the setters that change what is listed.
//
// Stream block (revision 1): the control's block, the flags byte (style and show
// flags), the Group and RootObject references. A damaged block or a revision above 1
// fails with ObjectLoadFailed naming "ObjectList".
#pragma once

#include "guiobjects1/iwcontrol.h"
#include "guiobjects2/objectlist.h"
#include "guiobjects2/oviui2_api.h"

class OVIUI2_API IWObjectList : public POClass<IWObjectList, IWControl>, public TObjectList {
 public:
  explicit IWObjectList(IUnknown* outer);
  ~IWObjectList() override;
  static Faultp<InterObjRep>* PO_Object;
  static const POClassRow& PO_Row();

  void PO_DeclareFields(SignatureRep& sig);
  POApply PO_Stage(OCLStream& s, unsigned revision);
  void PO_Write(OCLStream& s);
  void PO_Load(IStream* stream) override;
  // Copies only from another object list.
  void clone(const IInterObj& source) override;

  // The selected row's text, blanks included; "" without one.
  ValStringRep* pdGetText() const override;

  const char* GetClassName() override { return TListBox::GetClassName(); }
  bool Create() override { return IWControl::Create(); }
  void CleanupWindow() override;
  int CharToItem(uint key, uint caretIndex) override { return IWControl::CharToItem(key, caretIndex); }
  int VKeyToItem(uint key, uint caretIndex) override { return IWControl::VKeyToItem(key, caretIndex); }
  uint Transfer(void* buffer, TTransferDirection direction) override {
    return TListBox::Transfer(buffer, direction);
  }

  // Refills by Group, RootObject or the whole store.
  void Refill();

  // ---- properties and methods ----
  InterObjRep* pdGetGroup() { return group_.get(); }
  void pdSetGroup(InterObjRep* group);
  InterObjRep* pdGetRootObject() { return root_.get(); }
  void pdSetRootObject(InterObjRep* root);
  short pdGetListCount();
  short pdGetListIndex();
  void pdSetListIndex(short index);
  short pdGetRestrictToModule() { return GetRestrictModule(); }
  void pdSetRestrictToModule(short module);
  long pdGetShowStatics() { return TestShow(ShowStatics) ? -1 : 0; }
  void pdSetShowStatics(long on) { SetShowAndRefill(ShowStatics, on); }
  long pdGetShowDynamics() { return TestShow(ShowDynamics) ? -1 : 0; }
  void pdSetShowDynamics(long on) { SetShowAndRefill(ShowDynamics, on); }
  long pdGetShowEmbeds() { return TestShow(ShowEmbeds) ? -1 : 0; }
  void pdSetShowEmbeds(long on) { SetShowAndRefill(ShowEmbeds, on); }
  InterObjRep* pdGetSelObject();
  void pdSetSelObject(InterObjRep* obj);
  long pdGetStyle() { return GetStyle(); }
  void pdSetStyle(long style);
  void imClear();
  short imAddItem(InterObj* item);
  short imItemIndex(InterObj* item);
  short imFindString(const char* prefix, short start);
  InterObjRep* imList(short index);
  short imRemoveItem(short index);
  void imReset() { Refill(); }

  // Reflected notifications.
  void LbnSelChange() { NotifyClick(); }
  void LbnDblClk() { NotifyDblClick(); }
  void LbnSetFocus() { NotifyGotFocus(); }
  void LbnKillFocus() { NotifyLostFocus(); }

  static IWObjectList* Native(InterObjRep* obj) { return POClass<IWObjectList, IWControl>::Native(obj); }

  DECLARE_RESPONSE_TABLE(IWObjectList);

 protected:
  // Through the window base's re-creation (Z order kept, no "Setup"), then the font.
  void RecreateWindow() override;
  // Copies the object list's settings from another one (the combo box's copy uses it).
  void CopyListFrom(const IWObjectList& from);

 private:
  void SetShowAndRefill(int flag, long on);

  Faultp<InterObjRep> group_;
  Faultp<InterObjRep> root_;
};

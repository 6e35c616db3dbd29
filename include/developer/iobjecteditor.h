// IObjectEditor: the published "ObjectEditor" (a root class), the base of every editor
// object of the developer tools, and the Basic enumeration "RefreshReason".
//
// An editor has one property, "Enabled" (Boolean), and five events through which the
// object editor manager drives it: "Selection", "Edit", "DetailedEdit", "PropertyEdit"
// and "Refresh". The developer environment's Basic code handles them; the manager
// delivers them only to enabled editors. Disabling an editor evaluates its own "Edit"
// with Nothing once, so that it lets go of what it was editing.
//
// The flags byte: bit 0 Enabled (set by the constructor); the other bits are saved and
// loaded with it and are free for derived editors' own state.
//
// Stream block (revision 1): the revision byte, then the flags byte. Revision 0 loads
// as 1 and marks the object changed; a revision above 1 or a block cut short fails with
// ObjectLoadFailed naming "ObjectEditor", and the object keeps its state.
//
// A derived editor is a POClass<T, IObjectEditor>: its block is its own revision byte,
// this block, then its own fields; its members are declared after these on its
// signature's compiled base part.
#pragma once

#include <cstdint>

#include "developer/ovdev_api.h"
#include "store/poclass.h"

// The reasons of a "Refresh" (values as stored; "RenamedObject" is listed before
// "DeletedObject").
enum RefreshReason : long {
  kRefreshNoReason = 0,
  kRefreshAddedObject = 1,
  kRefreshDeletedObject = 2,
  kRefreshRenamedObject = 3,
  kRefreshAddedProperty = 4,
  kRefreshDeletedProperty = 5,
  kRefreshChangedProperty = 6,
  kRefreshAddedEmbed = 7,
  kRefreshDeletedEmbed = 8,
  kRefreshChangedEmbedId = 9,
  kRefreshAddedMethod = 10,
  kRefreshDeletedMethod = 11,
  kRefreshChangedMethod = 12,
  kRefreshResetAll = 13,
  kRefreshModuleLoaded = 14,
  kRefreshModuleUnloaded = 15,
};

class OVDEV_API IObjectEditor : public POClass<IObjectEditor> {
 public:
  enum Flag : uint8_t { kFlagEnabled = 0x01 };

  explicit IObjectEditor(IUnknown* outer);
  ~IObjectEditor() override;
  static Faultp<InterObjRep>* PO_Object;
  static const POClassRow& PO_Row();

  void PO_DeclareFields(SignatureRep& sig);
  void PO_Read(OCLStream& s, unsigned revision);
  void PO_Write(OCLStream& s);

  // Makes "RefreshReason" in module when the store does not know it yet; the module
  // that was current is current again afterwards.
  static void DefineRefreshReason(unsigned char module);

  // "Enabled" (Boolean: -1 / 0).
  long pdGetEnabled() { return enabled() ? -1 : 0; }
  void pdSetEnabled(long on);

  bool enabled() const { return (flags_ & kFlagEnabled) != 0; }
  uint8_t flags() const { return flags_; }

  // Tell the other editors through the manager, this editor being the caller.
  void RefreshOtherEditors(long reason);
  void ResetOtherEditors(InterObjRep* obj);

  // The editor behind obj, or null (null reference, not an editor).
  static IObjectEditor* Native(InterObjRep* obj) { return POClass<IObjectEditor>::Native(obj); }

 protected:
  // For derived editors' own state bits (bit 0 is Enabled's).
  void setFlags(uint8_t flags) { flags_ = flags; }

 private:
  uint8_t flags_ = kFlagEnabled;
};

// IObjectEditor: the published "ObjectEditor": its flag, members, stream block and the
// "RefreshReason" enumeration.
#include "developer/iobjecteditor.h"

#include "developer/dllinstance.h"
#include "developer/objecteditormgr.h"
#include "store/enum.h"
#include "store/podefine.h"
#include "store/value.h"

// Keeps an object editor's enabled flag, publishes its events and hands change notices to
// ObjectEditorMgr. Declaring the members first makes sure that the enumeration of refresh reasons
// exists, because the Refresh event names it as a parameter type. Switching the flag off also runs
// the object's own Edit member with an empty object.
Faultp<InterObjRep>* IObjectEditor::PO_Object = nullptr;
const POClassRow& IObjectEditor::PO_Row() { return DllInstance::Row(kOvdevObjectEditor); }

namespace {

// In the order the enumeration lists them.
const POEnumEntry kRefreshReasons[] = {
    {"NoReason", kRefreshNoReason},
    {"AddedObject", kRefreshAddedObject},
    {"RenamedObject", kRefreshRenamedObject},
    {"DeletedObject", kRefreshDeletedObject},
    {"AddedProperty", kRefreshAddedProperty},
    {"DeletedProperty", kRefreshDeletedProperty},
    {"ChangedProperty", kRefreshChangedProperty},
    {"AddedEmbed", kRefreshAddedEmbed},
    {"DeletedEmbed", kRefreshDeletedEmbed},
    {"ChangedEmbedId", kRefreshChangedEmbedId},
    {"AddedMethod", kRefreshAddedMethod},
    {"DeletedMethod", kRefreshDeletedMethod},
    {"ChangedMethod", kRefreshChangedMethod},
    {"ResetAll", kRefreshResetAll},
    {"ModuleLoaded", kRefreshModuleLoaded},
    {"ModuleUnloaded", kRefreshModuleUnloaded},
};

}  // namespace

IObjectEditor::IObjectEditor(IUnknown* outer) : POClass(outer) {}
IObjectEditor::~IObjectEditor() = default;

void IObjectEditor::DefineRefreshReason(unsigned char module) {
  // Stays in scope to the end of the function, so the enumeration and its entries are both made
  // under it.
  OpenModuleResource open(module);
  // Makes repeated calls harmless: the entries are added once, by the call that creates the
  // enumeration.
  if (EnumRep::find("RefreshReason")) return;
  EnumRep* e = new EnumRep("RefreshReason", 1);
  if (!e) utilsAssert("enumObj.is()", __FILE__, __LINE__);
  // Checks that the constructor has registered the new enumeration under its name, since later
  // lookups go by that name.
  if (EnumRep::find("RefreshReason") != e)
    utilsAssert("EnumRep::find(\"RefreshReason\")", __FILE__, __LINE__);
  for (const POEnumEntry& entry : kRefreshReasons) e->addEntry(entry.text, entry.value);
}

void IObjectEditor::PO_DeclareFields(SignatureRep& sig) {
  InterObjRep* me = storeObj();
  // Without a store object yet, the currently open module is used.
  DefineRefreshReason(me ? me->module() : ObjectStore::OpenModule());
  PO_EnumProperty(sig, "Enabled", "Boolean", &IObjectEditor::pdSetEnabled, &IObjectEditor::pdGetEnabled);
  PO_Event(sig, "Event Selection(obj As Object)");
  PO_Event(sig, "Event Edit(obj As Object)");
  PO_Event(sig, "Event DetailedEdit(obj As Object) As Long");
  PO_Event(sig, "Event PropertyEdit(obj As Object) As Long");
  PO_Event(sig, "Event Refresh(ByVal reason As RefreshReason)");
}

void IObjectEditor::PO_Read(OCLStream& s, unsigned) {
  UCHAR flags = 0;
  // The flags are one byte in the stream, and PO_Write must keep to that.
  s.read(&flags);
  flags_ = flags;
}

void IObjectEditor::PO_Write(OCLStream& s) { s.write((UCHAR)flags_); }

// Any nonzero value enables, and the other bits of flags_ are kept.
void IObjectEditor::pdSetEnabled(long on) {
  if (on)
    flags_ |= kFlagEnabled;
  else
    flags_ &= (uint8_t)~kFlagEnabled;
  InterObjRep* me = storeObj();
  if (!me) return;
  // Marked even when the flag already had this value.
  me->changed();
  if (on) return;
  // The editor lets go of what it was editing.
  ValueList args;
  args.ppush(new DirectValue<InterObj, kTypeObject>(InterObj()));
  // A value handed back by Edit belongs to this caller and has to be released.
  if (Value* v = me->evalIMember("Edit", &args, nullptr, InterObjRep::kEvalQuiet)) v->unref();
}

void IObjectEditor::RefreshOtherEditors(long reason) {
  InterObj me(storeObj());
  ObjectEditorMgr::SendRefreshOthers(me.get(), reason);
}

void IObjectEditor::ResetOtherEditors(InterObjRep* obj) {
  InterObj me(storeObj());
  ObjectEditorMgr::SendResetOthers(me.get(), obj);
}

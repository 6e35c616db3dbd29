// IDataControl: its members on the prototype and its stream block.
#include "guiobjects1/idatacontrol.h"

#include "store/groups.h"
#include "store/podefine.h"
#include "store/types.h"

// The prototype has no parent: the Dynaset's members are declared here, in the record
// set's own order, bound to the Dynaset's code.
void IDataControl::PO_DeclareFields(SignatureRep& sig) {
  PO_EnsureEnum(*this, "DatabaseType", {{"None", 0}, {"ODBC", 1}, {"DelimitedAscii", 2}, {"FixedAscii", 3}});
  // Both enumerations must exist before the properties below name them. This one shares its name
  // with the property that uses it, and "None" is 0 in both without a clash, since entries belong
  // to their own enumeration.
  PO_EnsureEnum(*this, "EditMode", {{"None", 0}, {"Modify", 1}, {"AddNew", 2}});

  // Spelling out the pointer type picks the setter that takes an InterObjRep*, which a bare name
  // could not do if there are overloads.
  void (iDynaset::*setDatabase)(InterObjRep*) = &iDynaset::pdSetDatabase;
  PO_Property(sig, "Connect", kTypeString, &iDynaset::pdSetConnect, &iDynaset::pdGetConnect);
  PO_Property(sig, "RecordSource", kTypeString, &iDynaset::pdSetRecordSource, &iDynaset::pdGetRecordSource);
  PO_Property(sig, "Database", kTypeObject, setDatabase, &iDynaset::pdGetDatabase, "Database");
  // The null setter makes EditMode read-only, as it does for BOF, NoMatch and EOF below.
  PO_EnumProperty(sig, "EditMode", "EditMode", nullptr, &iDynaset::pdGetEditMode);
  PO_EnumProperty(sig, "ReadOnly", "Boolean", &iDynaset::pdSetReadOnly, &iDynaset::pdGetReadOnly);
  PO_EnumProperty(sig, "BOF", "Boolean", nullptr, &iDynaset::pdGetBOF);
  PO_EnumProperty(sig, "NoMatch", "Boolean", nullptr, &iDynaset::pdGetNoMatch);
  PO_EnumProperty(sig, "EOF", "Boolean", nullptr, &iDynaset::pdGetEOF);
  // Has a setter as well, so a program can assign a record number, unlike the counts that follow.
  PO_Property(sig, "CurrentRecordNumber", kTypeLong, &iDynaset::pdSetCurrentRecordNumber,
              &iDynaset::pdGetCurrentRecordNumber);
  PO_Property(sig, "FieldCount", kTypeLong, nullptr, &iDynaset::pdGetFieldCount);
  PO_Property(sig, "FieldList", kTypeString, nullptr, &iDynaset::pdGetFieldList);
  PO_Property(sig, "FieldName", kTypeString, nullptr, &iDynaset::pdGetFieldName);
  PO_Property(sig, "FieldMaxLength", kTypeLong, nullptr, &iDynaset::pdGetFieldMaxLength);
  PO_Property(sig, "FieldIndex", kTypeLong, &iDynaset::pdSetFieldIndex, &iDynaset::pdGetFieldIndex);
  PO_Property(sig, "RowsRead", kTypeLong, nullptr, &iDynaset::pdGetRowsRead);
  PO_EnumProperty(sig, "ReadComplete", "Boolean", nullptr, &iDynaset::pdGetReadComplete);
  PO_Property(sig, "CurrentRecord", kTypeObject, nullptr, &iDynaset::pdGetCurrentRecord, "Dynaset");
  // Bound to this class and not to the Dynaset: the group is the one addControl fills and
  // boundWindows walks.
  PO_Property(sig, "Controls", kTypeObject, nullptr, &IDataControl::pdGetControls, "Group");
  PO_EnumProperty(sig, "DatabaseType", "DatabaseType", &iDynaset::pdSetDatabaseType,
                  &iDynaset::pdGetDatabaseType);

  // Value is a function here, not a property, so the matching setter pdSetValue is published
  // separately, as the Modify method at the end of the list.
  PO_Method(sig, "Function Value() As String", &iDynaset::pdGetValue);
  PO_Method(sig, "Function ValueData(Buffer as DataBuffer) As Long", &iDynaset::imValueData);
  PO_Method(sig, "Function Fields(ByVal field as String) as Dynaset", &iDynaset::imField);
  PO_Method(sig, "Function Column(ByVal position as long) as Dynaset", &iDynaset::imColumn);
  PO_Method(sig, "Function Columns(ByVal position as long, ByVal number as long) as Dynaset",
            &iDynaset::imColumnRange);
  PO_Method(sig, "Function Row(ByVal position as long) as Dynaset", &iDynaset::imRow);
  PO_Method(sig, "Function Rows(ByVal start as long, ByVal number as long) as Dynaset", &iDynaset::imRowRange);
  // Goes to this class's version, which collects the edits of the bound windows before it calls
  // the Dynaset's own. Binding it to iDynaset would leave those edits out of the row.
  PO_Method(sig, "Sub Update()", &IDataControl::imUpdateRecord);
  // Goes straight to the Dynaset, so the bound windows are not asked for their edits on this path.
  PO_Method(sig, "Sub UpdateAll()", &iDynaset::imUpdate);
  PO_Method(sig, "Sub AddNew()", &iDynaset::imAddNew);
  PO_Method(sig, "Sub Delete()", &iDynaset::imDelete);
  // Refresh shows the rows read again in the bound windows.
  PO_Method(sig, "Sub Refresh()", &IDataControl::imRefreshData);
  // The moves answer the current-record Dynaset.
  PO_Method(sig, "Function MovePrev() as Dynaset", &iDynaset::imMovePrev);
  PO_Method(sig, "Function MoveNext() as Dynaset", &iDynaset::imMoveNext);
  PO_Method(sig, "Function MoveFirst() as Dynaset", &iDynaset::imMoveFirst);
  PO_Method(sig, "Function MoveLast() as Dynaset", &iDynaset::imMoveLast);
  PO_Method(sig, "Function TextUnload(ByVal indent As String, cmds As String) As Integer",
            &iDynaset::imTextUnload);
  PO_Method(sig, "Sub FindNext(ByVal target as string)", &iDynaset::imFindNext);
  PO_Method(sig, "Sub FindFirst(ByVal target as string)", &iDynaset::imFindFirst);
  PO_Method(sig, "Sub FindPrev(ByVal target as string)", &iDynaset::imFindPrev);
  PO_Method(sig, "Sub FindLast(ByVal target as string)", &iDynaset::imFindLast);
  PO_Method(sig, "Sub SaveFile(ByVal filename as string)", &iDynaset::imWriteFile);
  PO_Method(sig, "Sub Modify(ByVal s as String)", &iDynaset::pdSetValue);

  // Neither argument is ByVal: evalValidateEvent passes the addresses of its own variables and
  // reads them afterwards. A handler that sets save to 0 keeps the edit from being written, and
  // one that changes state replaces the action, for example a move to the next row by a move to
  // the last.
  PO_Event(sig, "Event Validate(state as Long, save as Long)");
  // Raised by evalReposition after the bound windows have been updated, so a handler sees them on
  // the new row.
  PO_Event(sig, "Event Reposition()");
}

// ---- stream block ----

void IDataControl::PO_Write(OCLStream& s) { controls_.write(s); }

void IDataControl::PO_Read(OCLStream& s, unsigned) {
  InterObjRep* me = storeObj();
  // The reference is read in the module of this object; an object without a store part falls back
  // on the open module.
  unsigned char module = me ? me->module() : ObjectStore::OpenModule();
  InterObjRep* group = nullptr;
  unsigned char kind = tIndirectReference;
  FaultpStreamRead(s, module, group, kind);
  // The check comes before controls_ is touched, so a reference to something other than a group
  // fails the load and leaves the present group in place.
  if (group && !iGroup::Native(group)) throw ObjectLoadFailed(PO_Row().name);
  // The run's own group is written as a null reference: windows still bound here stay
  // listed, and loaded windows register again.
  if (group) controls_ = group;
}

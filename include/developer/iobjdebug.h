// IObjDebug: the published "ObjDebug" (a root class), with which Basic code reads the
// store's bookkeeping of one object and the statistics of the pooled allocator and the
// handle table.
//
// The inspected object is held without a count (an uncounted reference), so "Count"
// shows the count as the rest of the system holds it; once the object is destroyed the
// reference reads null and every reading is that of no object.
//
//   Obj          Object: the inspected object
//   Descriptor   String: "@mm:iiiiii" (module, object index); writing a text the store
//                takes as an alias of an object (InterObjRep::isAlias) inspects that
//                object, any other text is ignored
//   Count, Depth, NumChildren      Integer
//   IDataPtr, CDataPtr             String: the data values' and the native object's
//                                  addresses
//   IsClone, HasName               Boolean
//   IsA          String: the root class's name (rootname(0))
//   Name         String
//   InterObjRep  String: the object's address
//   Properties   String: the data members as the store prints them (printArgs level 0)
//   Signature    String: "@mm:iiiiii:<address>" of the signature's object and the
//                signature; "ERROR: NULL SIGNATURE" without one
//   ParentObject Object: a clone's prototype, else the parent signature's object
// Without an object the texts read "", the addresses 0 ("0x" and zeros), the numbers 0,
// the Booleans False and the objects Nothing. Addresses are written at the full width of
// a pointer (eight digits on the 32-bit build).
//
//   Function PoolAllocatorQuery(ByVal slot as Long, ByVal Data As Object, ByVal Size As Long) As Long
//   Function PoolAllocatorReset(ByVal slot as Long, ByVal Data As Object, ByVal Size As Long) As Long
//     The allocator's answer for size class slot. Data is Nothing or a "DataBuffer" that
//     receives (Query) or gives (Reset) the class's record when Size is kRecordSize: eight
//     little-endian Longs, in order the free list's head (its low 32 bits; 0 when empty),
//     limit, total, length, requests, allocs, spare, lastAllocs. A buffer smaller than
//     Size, or an object that is no "DataBuffer", is refused with a store error; another
//     Size passes no record (as the allocator does for a wrong size).
//   Function PoolAllocatorOverflow() As Long
//   Sub HandleQuery(nHandles as Long, nNonNull As Long)   the handle table's slots and
//     the non-null ones
// The embedding notification makes the container the inspected object.
//
// Stream block (revision 1): the revision byte alone.
#pragma once

#include <cstdint>

#include "developer/ovdev_api.h"
#include "store/poclass.h"

class ValStringRep;

class OVDEV_API IObjDebug : public POClass<IObjDebug> {
 public:
  // The statistics record in a "DataBuffer": eight Longs.
  enum : long { kRecordSize = 32 };

  explicit IObjDebug(IUnknown* outer);
  static Faultp<InterObjRep>* PO_Object;
  static const POClassRow& PO_Row();

  void PO_DeclareFields(SignatureRep& sig);
  void embedded(InterObjRep* container) override;

  InterObjRep* pdGetObj() { return obj_.get(); }
  void pdSetObj(InterObjRep* obj) { obj_ = obj; }
  ValStringRep* pdGetDescriptor();
  void pdSetDescriptor(const char* text);
  short pdGetCount();
  short pdGetDepth();
  short pdGetNumChildren();
  ValStringRep* pdGetIDataPtr();
  ValStringRep* pdGetCDataPtr();
  long pdGetIsClone();
  long pdGetHasName();
  ValStringRep* pdGetIsA();
  ValStringRep* pdGetName();
  ValStringRep* pdGetInterObjRep();
  ValStringRep* pdGetProperties();
  ValStringRep* pdGetSignature();
  InterObjRep* pdGetParentObject();

  long imPoolAllocatorQuery(long slot, InterObjRep* data, long size);
  long imPoolAllocatorReset(long slot, InterObjRep* data, long size);
  long imPoolAllocatorOverflow();
  void imHandleQuery(long* nHandles, long* nNonNull);

  static IObjDebug* Native(InterObjRep* obj) { return POClass<IObjDebug>::Native(obj); }

 private:
  Faultp<InterObjRep> obj_;  // uncounted: null once the object is destroyed
};

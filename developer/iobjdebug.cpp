// IObjDebug: the published "ObjDebug": a store object's bookkeeping as texts and
// numbers, and the allocator's and handle table's statistics.
#include "developer/iobjdebug.h"

#include <cstring>
#include <sstream>
#include <string>

#include "developer/dllinstance.h"
#include "inspecttext.h"
#include "store/podefine.h"
#include "store/signature.h"
#include "store/storeexcept.h"
#include "store/types.h"
#include "store/valstring.h"
#include "tool/idatabuffer.h"
#include "utils/allocator.h"
#include "utils/blockarray.h"

// Reports on one inspected store object, held in obj_, and on the program's allocator and handle
// table. The object comes from the container this one is embedded in, or from a property setter,
// and the getters read it afresh at each call, answering zero, an empty text, a null object or the
// text of a null address when there is none. The allocator methods carry a statistics record
// through a caller's DataBuffer: Query encodes native figures into little-endian words and Reset
// decodes them. RecordBuffer checks that buffer for both before a byte of it is touched.
Faultp<InterObjRep>* IObjDebug::PO_Object = nullptr;
const POClassRow& IObjDebug::PO_Row() { return DllInstance::Row(kOvdevObjDebug); }

namespace {

ValStringRep* Text(const std::string& s) { return new ValStringRep(s); }

// True is -1, all bits set, as Basic expects: Not -1 is 0, while Not 1 would still count as true.
long AsBoolean(bool on) { return on ? -1 : 0; }

// The record's eight Longs, little-endian, as the buffer holds them.
const int kRecordWords = IObjDebug::kRecordSize / 4;

// Shifting byte by byte keeps the layout independent of the host's byte order and of the alignment
// of at: 0x01020304 is stored as 04 03 02 01.
void PutWord(char* at, uint32_t w) {
  for (int i = 0; i < 4; ++i) at[i] = char((w >> (8 * i)) & 0xFF);
}

uint32_t GetWord(const char* at) {
  uint32_t w = 0;
  // The uint8_t cast comes first because char may be signed: a byte FF would otherwise widen to
  // 0xFFFFFFFF and overwrite the higher bytes.
  for (int i = 0; i < 4; ++i) w |= uint32_t(uint8_t(at[i])) << (8 * i);
  return w;
}

// The index of each word is the record's layout, so FromWords has to read the counters back from
// the same places.
void ToWords(const AllocatorData& d, uint32_t (&w)[kRecordWords]) {
  uint32_t head = uint32_t(uintptr_t(d.head));
  // Only the low 32 bits of the address fit. A head at 0x100000000 would be cut to 0 and look like
  // an empty list, so 1 is stored instead.
  w[0] = d.head && !head ? 1 : head;  // never 0 for a list that has a head
  w[1] = uint32_t(d.limit);
  w[2] = uint32_t(d.total);
  w[3] = uint32_t(d.length);
  w[4] = uint32_t(d.requests);
  w[5] = uint32_t(d.allocs);
  w[6] = uint32_t(d.spare);
  w[7] = uint32_t(d.lastAllocs);
}

// The record Reset takes: the counters from the words; the head is not read by Reset.
AllocatorData FromWords(const uint32_t (&w)[kRecordWords]) {
  // The head stays null here, since the shortened address in w[0] cannot be turned back into a
  // pointer. The casts restore the sign of the counters: 0xFFFFFFFF becomes -1.
  AllocatorData d = {};
  d.limit = int32_t(w[1]);
  d.total = int32_t(w[2]);
  d.length = int32_t(w[3]);
  d.requests = int32_t(w[4]);
  d.allocs = int32_t(w[5]);
  d.spare = int32_t(w[6]);
  d.lastAllocs = int32_t(w[7]);
  return d;
}

// The buffer behind data (null for Nothing), checked to hold size bytes; a store error
// naming the method otherwise.
iDataBuffer* RecordBuffer(const char* method, InterObjRep* data, long size) {
  // Nothing is a valid argument and no error; the callers then pass the allocator a null record.
  if (!data) return nullptr;
  iDataBuffer* buffer = iDataBuffer::Native(data);
  if (!buffer)
    throw StoreException(std::string(method) + ": Data must be a DataBuffer (or Nothing), not an object of class '" +
                         data->rootname(0) + "'.");
  // The capacity matters just for a full record. With another size the callers never touch the
  // buffer, so it goes through unchecked and the allocator gives the answer.
  if (size == IObjDebug::kRecordSize && buffer->DataSize() < size_t(size))
    throw StoreException(std::string(method) + ": the DataBuffer holds " + std::to_string(buffer->DataSize()) +
                         " bytes; the statistics record needs " + std::to_string(size) + ".");
  return buffer;
}

}  // namespace

IObjDebug::IObjDebug(IUnknown* outer) : POClass(outer), obj_(nullptr, tUncountedIndirectReference) {}

// Obj and Descriptor are the two properties with a setter; the others pass nullptr in its place.
void IObjDebug::PO_DeclareFields(SignatureRep& sig) {
  PO_Property(sig, "Obj", kTypeObject, &IObjDebug::pdSetObj, &IObjDebug::pdGetObj);
  PO_Property(sig, "Descriptor", kTypeString, &IObjDebug::pdSetDescriptor, &IObjDebug::pdGetDescriptor);
  PO_Property(sig, "Count", kTypeShort, nullptr, &IObjDebug::pdGetCount);
  PO_Property(sig, "Depth", kTypeShort, nullptr, &IObjDebug::pdGetDepth);
  PO_Property(sig, "NumChildren", kTypeShort, nullptr, &IObjDebug::pdGetNumChildren);
  PO_Property(sig, "IDataPtr", kTypeString, nullptr, &IObjDebug::pdGetIDataPtr);
  PO_Property(sig, "CDataPtr", kTypeString, nullptr, &IObjDebug::pdGetCDataPtr);
  PO_EnumProperty(sig, "IsClone", "Boolean", nullptr, &IObjDebug::pdGetIsClone);
  PO_EnumProperty(sig, "HasName", "Boolean", nullptr, &IObjDebug::pdGetHasName);
  PO_Property(sig, "IsA", kTypeString, nullptr, &IObjDebug::pdGetIsA);
  PO_Property(sig, "Name", kTypeString, nullptr, &IObjDebug::pdGetName);
  PO_Property(sig, "InterObjRep", kTypeString, nullptr, &IObjDebug::pdGetInterObjRep);
  PO_Property(sig, "Properties", kTypeString, nullptr, &IObjDebug::pdGetProperties);
  PO_Property(sig, "Signature", kTypeString, nullptr, &IObjDebug::pdGetSignature);
  PO_Property(sig, "ParentObject", kTypeObject, nullptr, &IObjDebug::pdGetParentObject);
  PO_Method(sig, "Function PoolAllocatorQuery(ByVal slot as Long, ByVal Data As Object, ByVal Size As Long) As Long",
            &IObjDebug::imPoolAllocatorQuery);
  PO_Method(sig, "Function PoolAllocatorReset(ByVal slot as Long, ByVal Data As Object, ByVal Size As Long) As Long",
            &IObjDebug::imPoolAllocatorReset);
  PO_Method(sig, "Function PoolAllocatorOverflow() As Long", &IObjDebug::imPoolAllocatorOverflow);
  PO_Method(sig, "Sub HandleQuery(nHandles as Long, nNonNull As Long)", &IObjDebug::imHandleQuery);
}

void IObjDebug::embedded(InterObjRep* container) {
  POClass::embedded(container);
  // Being embedded selects the container as the inspected object, replacing an earlier choice.
  obj_ = container;
}

// ---- the object's bookkeeping ----

ValStringRep* IObjDebug::pdGetDescriptor() {
  InterObjRep* o = obj_.get();
  return Text(o ? inspecttext::Descriptor(o->descriptor()) : std::string());
}

void IObjDebug::pdSetDescriptor(const char* text) {
  // A text that isAlias does not resolve leaves the earlier object selected, with no error raised.
  if (InterObjRep* o = InterObjRep::isAlias(text)) obj_ = o;
}

short IObjDebug::pdGetCount() {
  InterObjRep* o = obj_.get();
  return o ? o->count() : 0;
}

short IObjDebug::pdGetDepth() {
  InterObjRep* o = obj_.get();
  // Narrowed to 16 bits to suit the published Short: a depth of 40000 would read as -25536.
  return o ? short(o->depth()) : 0;
}

short IObjDebug::pdGetNumChildren() {
  InterObjRep* o = obj_.get();
  return o ? short(o->numChildren()) : 0;
}

ValStringRep* IObjDebug::pdGetIDataPtr() {
  InterObjRep* o = obj_.get();
  return Text(inspecttext::Address(o ? o->values() : nullptr));
}

ValStringRep* IObjDebug::pdGetCDataPtr() {
  InterObjRep* o = obj_.get();
  return Text(inspecttext::Address(o ? o->ROCDataPtr() : nullptr));
}

long IObjDebug::pdGetIsClone() {
  InterObjRep* o = obj_.get();
  return AsBoolean(o && (o->flags() & InterObjRep::kFlagClone));
}

long IObjDebug::pdGetHasName() {
  InterObjRep* o = obj_.get();
  return AsBoolean(o && o->hasName());
}

ValStringRep* IObjDebug::pdGetIsA() {
  InterObjRep* o = obj_.get();
  return Text(o ? o->rootname(0) : "");
}

ValStringRep* IObjDebug::pdGetName() {
  InterObjRep* o = obj_.get();
  return Text(o ? o->name() : "");
}

ValStringRep* IObjDebug::pdGetInterObjRep() { return Text(inspecttext::Address(obj_.get())); }

ValStringRep* IObjDebug::pdGetProperties() {
  InterObjRep* o = obj_.get();
  if (!o) return Text("");
  std::ostringstream out;
  // printArgs writes to a stream, so the text is collected in memory first.
  o->printArgs(out, 0);
  return Text(out.str());
}

// The text is the descriptor of the signature's prototype, a colon, and the signature's address. A
// signature without a prototype shows the descriptor text for 0.
ValStringRep* IObjDebug::pdGetSignature() {
  InterObjRep* o = obj_.get();
  if (!o) return Text("");
  SignatureRep* sig = o->signature();
  if (!sig) return Text("ERROR: NULL SIGNATURE");
  InterObjRep* owner = sig->protoObject();
  const std::string address = inspecttext::Address(sig);
  // Drops the first two characters of the address text. That text must have at least two, or
  // substr throws.
  return Text(inspecttext::Descriptor(owner ? owner->descriptor() : 0) + ":" + address.substr(2));
}

InterObjRep* IObjDebug::pdGetParentObject() {
  InterObjRep* o = obj_.get();
  SignatureRep* sig = o ? o->signature() : nullptr;
  if (!sig) return nullptr;
  // A clone's parent is the prototype its signature belongs to. Any other object has to go one
  // signature up, and at the top, where there is no parent signature, the answer is null.
  if (o->flags() & InterObjRep::kFlagClone) return sig->protoObject();
  SignatureRep* parent = sig->parent();
  return parent ? parent->protoObject() : nullptr;
}

// ---- the allocator and the handle table ----

long IObjDebug::imPoolAllocatorQuery(long slot, InterObjRep* data, long size) {
  iDataBuffer* buffer = RecordBuffer("PoolAllocatorQuery", data, size);
  // Without a buffer, or with a size other than the record's, the allocator is asked with a null
  // record and size 0, and the caller's buffer keeps its bytes.
  if (!buffer || size != kRecordSize) return PoolAllocator::Query(int(slot), nullptr, 0);
  AllocatorData d = {};
  // The allocator fills its native structure, whose size may differ from the published record
  // because the head is a pointer; hence sizeof d and not size.
  const int answer = PoolAllocator::Query(int(slot), &d, int(sizeof d));
  // Only a positive answer is copied out, so after zero or a negative one the buffer still holds
  // what it held before.
  if (answer > 0) {
    uint32_t w[kRecordWords];
    ToWords(d, w);
    for (int i = 0; i < kRecordWords; ++i) PutWord(buffer->Data() + 4 * i, w[i]);
  }
  return answer;
}

long IObjDebug::imPoolAllocatorReset(long slot, InterObjRep* data, long size) {
  iDataBuffer* buffer = RecordBuffer("PoolAllocatorReset", data, size);
  if (!buffer || size != kRecordSize) return PoolAllocator::Reset(int(slot), nullptr, 0);
  uint32_t w[kRecordWords];
  // The words are in the order Query writes them, so a buffer filled by Query can be handed back
  // here.
  for (int i = 0; i < kRecordWords; ++i) w[i] = GetWord(buffer->Data() + 4 * i);
  AllocatorData d = FromWords(w);
  return PoolAllocator::Reset(int(slot), &d, int(sizeof d));
}

long IObjDebug::imPoolAllocatorOverflow() { return long(PoolAllocator::Overflow()); }

void IObjDebug::imHandleQuery(long* nHandles, long* nNonNull) {
  int slots = 0, live = 0;
  Handle::Query(&slots, &live);
  // Either result may be left out by passing null; the other is still delivered.
  if (nHandles) *nHandles = slots;
  if (nNonNull) *nNonNull = live;
}

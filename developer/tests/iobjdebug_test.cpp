// "ObjDebug" from Basic: the readings without an object, the readings of objects
// against the store's own answers (addresses at the pointer's full width, hence the
// lane for the eight-digit texts), descriptors written back and texts that are no
// alias, an inspected object destroyed while inspected, the embedding notification,
// the allocator's statistics through a "DataBuffer" after a known allocation pattern and
// the refused arguments, the handle table, the stream block.
#include "developer/iobjdebug.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "devkit.h"
#include "store/signature.h"
#include "tool/idatabuffer.h"
#include "utils/allocator.h"
#include "utils/blockarray.h"

namespace {

using devkit::BasicValue;
using devkit::RunBasic;
using storekit::Bytes;

// The types are shared by the whole process. OdChild derives from OdTarget, which gives one object
// of depth 1 with a parent and one of depth 0 with a child. OdHost embeds an inspector, and OdBuf
// is the buffer for the allocator records. OdP is itself an inspector, with two Long members where
// a run of statements can leave results for a later Value to read.
const char* kObjects =
    "Type OdTarget\n"
    "  Dim Count As Long\n"
    "  Dim Label As String\n"
    "End Type\n"
    "Type OdChild From OdTarget\n"
    "  Dim Extra As Long\n"
    "End Type\n"
    "Type OdHost\n"
    "  Dim Inspector As New ObjDebug\n"
    "End Type\n"
    "Type OdBuf From DataBuffer\n"
    "End Type\n"
    "Type OdP From ObjDebug\n"
    "  Dim A As Long\n"
    "  Dim B As Long\n"
    "End Type\n";

// The function-local static runs the lambda once per process, so any test may call Start first, in
// any order or alone. DataBuffer's class object is asked for before the text that derives OdBuf
// from it is read. EXPECT is used because the lambda returns a bool, and ASSERT needs a void
// function.
void Start() {
  static bool started = [] {
    devkit::Publish();
    iDataBuffer::PO_GetObject();
    std::string error;
    EXPECT_TRUE(devkit::ReadObjects(kObjects, &error)) << error;
    // ReadsTheStoresBookkeepingOfAnObject looks for "Extra = 7" in the properties, so these values
    // must stay in step with it.
    RunBasic("OdChild.Extra = 7\nOdChild.Label = \"seven\"");
    return true;
  }();
  (void)started;
}

// A fresh inspector of its own, derived from "ObjDebug".
std::string NewInspector() {
  // Each call defines a new type (OdI1, OdI2 and so on), so an object selected by one test is not
  // still selected in the next.
  Start();
  static int n = 0;
  std::string name = "OdI" + std::to_string(++n);
  std::string error;
  EXPECT_TRUE(devkit::ReadObjects("Type " + name + " From ObjDebug\nEnd Type\n", &error)) << error;
  EXPECT_NE(nullptr, IObjDebug::Native(ObjectStore::find(name.c_str())));
  return name;
}

// Lets statements be written once for any inspector: "@.A = @.B" with OdP becomes "OdP.A = OdP.B".
// The search starts from the front after each replacement, so a name holding '@' would loop for
// ever. Texts with an '@' of their own, such as descriptors, must not pass through here.
std::string With(const std::string& name, std::string text) {
  for (size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, name);
  return text;
}

// The type says how Basic's result is read. Comparisons are asked for as Integer, where true is -1
// and false is 0.
std::string Value(const std::string& d, const std::string& expression, const char* type = "String") {
  return BasicValue(With(d, expression), type);
}

// A failed ASSERT_TRUE leaves only this function. The calling test goes on, so its later checks
// may fail as a consequence.
void Exec(const std::string& d, const std::string& statements) {
  BasicOutcome out = RunBasic(With(d, statements));
  ASSERT_TRUE(out.ok) << out.error << "\n" << statements;
}

// "0x" and the address at the pointer's full width, lower case.
std::string Address(const void* p) {
  // The longest text is "0x", sixteen digits and the terminator, 19 characters. The '*' takes the
  // digit count as an int, hence the cast, and the leading zeros are kept.
  char text[32];
  std::snprintf(text, sizeof text, "0x%0*llx", int(sizeof(void*) * 2), (unsigned long long)(uintptr_t)p);
  return text;
}

// The readings of an inspector without an object.
void ExpectNoObject(const std::string& d) {
  // With 8-byte pointers this is "0x" and sixteen zeros, so a null address has the same length as
  // any other.
  const std::string zero = "0x" + std::string(sizeof(void*) * 2, '0');
  for (const char* p : {".Descriptor", ".IsA", ".Name", ".Properties", ".Signature"}) {
    SCOPED_TRACE(p);
    EXPECT_EQ("", Value(d, "@" + std::string(p)));
  }
  for (const char* p : {".IDataPtr", ".CDataPtr", ".InterObjRep"}) {
    SCOPED_TRACE(p);
    EXPECT_EQ(zero, Value(d, "@" + std::string(p)));
  }
  for (const char* p : {".Count", ".Depth", ".NumChildren", ".IsClone", ".HasName"}) {
    SCOPED_TRACE(p);
    EXPECT_EQ("0", Value(d, "@" + std::string(p), "Long"));
  }
  EXPECT_EQ("-1", Value(d, "@.Obj = Nothing", "Integer"));
  EXPECT_EQ("-1", Value(d, "@.ParentObject = Nothing", "Integer"));
}

TEST(ObjDebug, WithoutAnObjectTheTextsAreEmptyAndTheAddressesZero) {
  std::string d = NewInspector();
  ExpectNoObject(d);
  // ExpectNoObject derives its zeros from the pointer size; this spells the text out, so an error
  // in that derivation would show.
  if (sizeof(void*) == 4) {
    EXPECT_EQ("0x00000000", Value(d, "@.InterObjRep"));  // the 32-bit build's texts: eight digits
  }
}

TEST(ObjDebug, ReadsTheStoresBookkeepingOfAnObject) {
  std::string d = NewInspector();
  InterObjRep* child = ObjectStore::find("OdChild");
  InterObjRep* target = ObjectStore::find("OdTarget");
  ASSERT_NE(nullptr, child);
  Exec(d, "@.Obj = OdChild");
  char descriptor[16];
  // Module in two hex digits, object index in six: module 1 and index 42 give "@01:00002a", ten
  // characters.
  std::snprintf(descriptor, sizeof descriptor, "@%02x:%06x", unsigned(child->module()), unsigned(child->objectIndex()));
  EXPECT_EQ(descriptor, Value(d, "@.Descriptor"));
  EXPECT_EQ(std::to_string(child->count()), Value(d, "@.Count", "Long"));
  EXPECT_EQ(std::to_string(child->depth()), Value(d, "@.Depth", "Long"));
  // The literal stands beside the store's answer because the line above would also pass if both
  // were wrong in the same way.
  EXPECT_EQ("1", Value(d, "@.Depth", "Long"));
  EXPECT_EQ("0", Value(d, "@.NumChildren", "Long"));
  EXPECT_EQ("0", Value(d, "@.IsClone", "Long"));
  EXPECT_EQ("-1", Value(d, "@.HasName", "Long"));
  EXPECT_EQ("OdChild", Value(d, "@.Name"));
  EXPECT_EQ(child->rootname(0), Value(d, "@.IsA"));
  EXPECT_EQ("OdTarget", Value(d, "@.IsA"));
  EXPECT_EQ(Address(child), Value(d, "@.InterObjRep"));
  EXPECT_EQ(Address(child->values()), Value(d, "@.IDataPtr"));
  EXPECT_EQ(Address(child->ROCDataPtr()), Value(d, "@.CDataPtr"));
  std::ostringstream printed;
  child->printArgs(printed, 0);
  EXPECT_EQ(printed.str(), Value(d, "@.Properties"));
  // Two empty texts would be equal as well, so the printed text must really hold a member. The 7
  // was assigned in Start.
  EXPECT_NE(std::string::npos, printed.str().find("Extra = 7"));
  // The signature is the descriptor, a colon and the address without its "0x", which substr(2)
  // drops.
  EXPECT_EQ(std::string(descriptor) + ":" + Address(child->signature()).substr(2), Value(d, "@.Signature"));
  EXPECT_EQ("-1", Value(d, "@.ParentObject = OdTarget", "Integer"));
  // The parent: one child, no parent object.
  Exec(d, "@.Obj = OdTarget");
  EXPECT_EQ(std::to_string(target->numChildren()), Value(d, "@.NumChildren", "Long"));
  // OdChild is the one live type derived from OdTarget here. Another one in kObjects would change
  // this number.
  EXPECT_EQ("1", Value(d, "@.NumChildren", "Long"));
  EXPECT_EQ("0", Value(d, "@.Depth", "Long"));
  EXPECT_EQ("-1", Value(d, "@.ParentObject = Nothing", "Integer"));
  // A published object has its native part.
  Exec(d, "@.Obj = " + d);
  // The inspector inspects itself, since NewInspector has already made sure that it has a native
  // part.
  EXPECT_EQ(Address(ObjectStore::find(d.c_str())->ROCDataPtr()), Value(d, "@.CDataPtr"));
  // Without this, the line above would also hold for two null pointers.
  EXPECT_NE("0x" + std::string(sizeof(void*) * 2, '0'), Value(d, "@.CDataPtr"));
}

TEST(ObjDebug, AddressesKeepThePointersFullWidth) {
  std::string d = NewInspector();
  Exec(d, "@.Obj = OdChild");
  for (const char* p : {".InterObjRep", ".IDataPtr", ".CDataPtr"}) {
    SCOPED_TRACE(p);
    std::string text = Value(d, "@" + std::string(p));
    // ASSERT, because the substr and the search below need at least the two characters of the
    // prefix. With 8-byte pointers the length is 18.
    ASSERT_EQ(2 + 2 * sizeof(void*), text.size()) << text;
    EXPECT_EQ("0x", text.substr(0, 2));
    EXPECT_EQ(std::string::npos, text.find_first_not_of("0123456789abcdef", 2)) << text;
  }
  std::string sig = Value(d, "@.Signature");
  // The text is only a pattern to be measured: 11 characters, which makes 27 with 8-byte pointers.
  EXPECT_EQ(std::string("@mm:iiiiii:").size() + 2 * sizeof(void*), sig.size()) << sig;
}

TEST(ObjDebug, ADescriptorWrittenBackSelectsItsObjectOtherTextsAreIgnored) {
  std::string d = NewInspector();
  // A module of its own (module 1 when the test module is 0) with an object in slot 0x2A.
  const unsigned char m = ObjectStore::CreateModule("ovdev_objdebug_test");
  ASSERT_TRUE(ObjectStore::ValidIndex(m));
  // Slot 0x2A is the 43rd, so types are added until the module has more than 42 slots. The bound
  // of 64 ends the loop if the count does not grow, and the checks after it then fail.
  for (int n = 0; ObjectStore::ModuleSlotCount(m) <= 0x2A && n < 64; ++n) {
    std::string error;
    ASSERT_TRUE(devkit::ReadObjects("Type OdFill" + std::to_string(n) + "\nEnd Type\n", &error, m)) << error;
  }
  InterObjRep* slot = ObjectStore::ModuleSlot(m, 0x2A);
  ASSERT_NE(nullptr, slot);
  ASSERT_TRUE(slot->hasName());
  char text[16], upper[16];
  std::snprintf(text, sizeof text, "@%02x:00002a", unsigned(m));
  // The same descriptor in upper case. Both spellings must select the object, while the reading
  // comes back in lower case, so both rounds expect text.
  std::snprintf(upper, sizeof upper, "@%02X:00002A", unsigned(m));
  if (m == 1) {
    EXPECT_STREQ("@01:00002a", text);
  }
  for (const char* written : {text, upper}) {
    SCOPED_TRACE(written);
    // Cleared in each round, or the object chosen by the lower-case spelling would satisfy the
    // checks for the upper-case one.
    Exec(d, "@.Obj = Nothing");
    // Built by hand and not with Exec, which would replace the '@' of the descriptor with the
    // inspector's name.
    RunBasic(d + ".Descriptor = \"" + written + "\"");
    EXPECT_EQ(text, Value(d, "@.Descriptor"));
    EXPECT_EQ(slot->name(), Value(d, "@.Name"));
  }
  // A name is an alias too.
  Exec(d, "@.Descriptor = \"OdChild\"");
  EXPECT_EQ("OdChild", Value(d, "@.Name"));
  // Ignored means two things: the statement raises no error, and OdChild, selected just before,
  // stays selected. The empty text is among them, so it does not clear the object as Nothing does.
  for (const char* bad : {"@zz", "@01:", "", "NoSuchObjectAnywhere", "@01:3fffff", "@7f:000000", "@", "@1:2:3"}) {
    SCOPED_TRACE(bad);
    BasicOutcome out = RunBasic(d + ".Descriptor = \"" + bad + "\"");
    EXPECT_TRUE(out.ok) << out.error;
    EXPECT_EQ("OdChild", Value(d, "@.Name"));
  }
}

TEST(ObjDebug, AnObjectDestroyedWhileInspectedReadsAsNoObject) {
  std::string d = NewInspector();
  std::string error;
  ASSERT_TRUE(devkit::ReadObjects("Type OdDoomed From OdTarget\nEnd Type\n", &error)) << error;
  InterObjRep* doomed = ObjectStore::find("OdDoomed");
  ASSERT_NE(nullptr, doomed);
  // Taken before the object is inspected, to show that selecting it leaves the count alone.
  const short before = doomed->count();
  Exec(d, "@.Obj = OdDoomed");
  EXPECT_EQ(before, doomed->count()) << "the inspector holds no count";
  EXPECT_EQ("OdDoomed", Value(d, "@.Name"));
  // Held by a counted reference elsewhere too, so that its memory stays.
  InterObjRef keep(doomed);
  // keep still holds the memory, so the inspector has to notice the destruction itself and not
  // merely the loss of the storage.
  doomed->Destroy();
  ExpectNoObject(d);
  // This gives up the test's own reference. doomed must not be used after it, as the memory may be
  // gone.
  keep.clear();
  ExpectNoObject(d);
}

TEST(ObjDebug, TheEmbeddingNotificationInspectsTheContainer) {
  Start();
  // No statement assigns Obj here. The name can only come from the inspector being told of its
  // container when it was embedded.
  EXPECT_EQ("OdHost", BasicValue("OdHost.Inspector.Name", "String"));
  EXPECT_EQ("-1", BasicValue("OdHost.Inspector.Obj = OdHost", "Integer"));
}

// The record's eight Longs in the buffer.
std::vector<int32_t> Words(const char* buffer) {
  // Puts each Long together from its bytes, lowest first: D2 04 00 00 gives 1234. The cast to
  // uint8_t keeps a byte such as 0xFF from being sign-extended into the higher bits.
  std::vector<int32_t> w;
  for (int i = 0; i < 8; ++i) {
    uint32_t v = 0;
    for (int b = 0; b < 4; ++b) v |= uint32_t(uint8_t(buffer[4 * i + b])) << (8 * b);
    w.push_back(int32_t(v));
  }
  return w;
}

std::vector<int32_t> Words(const AllocatorData& a) {
  // The record has 32 bits for the pointer, so the low half is compared. A non-null head whose low
  // half is zero, such as 0x500000000, counts as 1, so that 0 still means null.
  uint32_t head = uint32_t(uintptr_t(a.head));
  return {int32_t(a.head && !head ? 1 : head), a.limit, a.total, a.length, a.requests, a.allocs, a.spare, a.lastAllocs};
}

TEST(ObjDebug, AllocatorStatisticsThroughADataBuffer) {
  Start();
  const std::string d = "OdP";
  iDataBuffer* buffer = iDataBuffer::Native(ObjectStore::find("OdBuf"));
  ASSERT_NE(nullptr, buffer);
  // Eight Longs of four bytes, the size the queries below pass.
  Exec(d, "OdBuf.Size = 32");
  // A known pattern in the size class of 180-byte blocks: nine blocks taken, four given
  // back.
  const int slot = (180 + 3) / 4;
  PoolAllocator::operator delete(PoolAllocator::operator new(180));  // the class has its record
  AllocatorData before = {};
  // For 180 bytes the slot is 183 / 4 = 45, and the answer is (45 + 1) * 4 = 184.
  ASSERT_EQ((slot + 1) * 4, PoolAllocator::Query(slot, &before, sizeof before));
  std::vector<void*> blocks;
  for (int i = 0; i < 9; ++i) blocks.push_back(PoolAllocator::operator new(180));
  for (int i = 0; i < 4; ++i) {
    PoolAllocator::operator delete(blocks.back());
    blocks.pop_back();
  }
  AllocatorData expected = {};
  ASSERT_EQ((slot + 1) * 4, PoolAllocator::Query(slot, &expected, sizeof expected));
  // Requests count the nine blocks taken; the four given back do not lower the number.
  EXPECT_EQ(before.requests + 9, expected.requests);
  EXPECT_GE(expected.length, 1);
  EXPECT_EQ(std::to_string((slot + 1) * 4),
            Value(d, "@.PoolAllocatorQuery(" + std::to_string(slot) + ", OdBuf, 32)", "Long"));
  // Holds only while nothing between the two queries takes or gives back a block of this size
  // class, as that would move the counters.
  EXPECT_EQ(Words(expected), Words(buffer->Data()));
  // Another size or Nothing: the answer without a record; the buffer keeps its bytes.
  std::vector<char> was(buffer->Data(), buffer->Data() + 32);
  // Both results go into members of OdP, so that one run makes both calls and the values outlive
  // it. The answer is still 184 each time.
  Exec(d, "@.A = @.PoolAllocatorQuery(" + std::to_string(slot) + ", OdBuf, 16)\n@.B = @.PoolAllocatorQuery(" +
             std::to_string(slot) + ", Nothing, 32)");
  EXPECT_EQ(std::to_string((slot + 1) * 4), Value(d, "@.A", "Long"));
  EXPECT_EQ(std::to_string((slot + 1) * 4), Value(d, "@.B", "Long"));
  EXPECT_EQ(was, std::vector<char>(buffer->Data(), buffer->Data() + 32));
  // Slots 50 and -1 answer 0, unlike the 184 of slot 45.
  EXPECT_EQ("0", Value(d, "@.PoolAllocatorQuery(50, OdBuf, 32)", "Long"));
  EXPECT_EQ("0", Value(d, "@.PoolAllocatorQuery(-1, OdBuf, 32)", "Long"));
  EXPECT_EQ(std::to_string(PoolAllocator::Overflow()), Value(d, "@.PoolAllocatorOverflow()", "Long"));

  // Reset takes the counters from the buffer.
  const AllocatorData kept = expected;
  char* b = buffer->Data();
  // The inverse of Words, lowest byte first: word 4 starts at byte 16, and 1234 is stored as D2 04
  // 00 00. The word numbers follow the order of the members in Words(AllocatorData).
  auto put = [&](int word, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[4 * word + i] = char((v >> (8 * i)) & 0xFF);
  };
  put(4, 1234);  // requests
  put(5, 77);    // allocs
  put(6, 5);     // spare
  put(7, 70);    // lastAllocs
  EXPECT_EQ("-1", Value(d, "@.PoolAllocatorReset(" + std::to_string(slot) + ", OdBuf, 32)", "Long"));
  AllocatorData after = {};
  PoolAllocator::Query(slot, &after, sizeof after);
  EXPECT_EQ(1234, after.requests);
  EXPECT_EQ(77, after.allocs);
  EXPECT_EQ(5, after.spare);
  EXPECT_EQ(70, after.lastAllocs);
  EXPECT_EQ(0u, PoolAllocator::Overflow());
  // The true counters go back before the five remaining blocks are freed, so those deletes are
  // counted on them and not on the made-up numbers.
  AllocatorData restore = kept;
  PoolAllocator::Reset(slot, &restore, sizeof restore);
  for (void* p : blocks) PoolAllocator::operator delete(p);
}

TEST(ObjDebug, AllocatorArgumentsThatAreNoFittingBufferAreRefused) {
  Start();
  const std::string d = "OdP";
  Exec(d, "OdBuf.Size = 8");
  // Three kinds of wrong argument, each for both methods: a number in place of an object, an
  // object of another class, and a buffer smaller than the record. The error is a fragment looked
  // for in the message.
  struct Case {
    const char* call;
    const char* error;
  } cases[] = {
      {"@.PoolAllocatorQuery(45, 123456, 32)", "Type mismatch"},
      {"@.PoolAllocatorReset(45, 123456, 32)", "Type mismatch"},
      {"@.PoolAllocatorQuery(45, OdTarget, 32)", "must be a DataBuffer"},
      {"@.PoolAllocatorReset(45, OdChild, 32)", "must be a DataBuffer"},
      {"@.PoolAllocatorQuery(45, OdBuf, 32)", "holds 8 bytes"},
      {"@.PoolAllocatorReset(45, OdBuf, 32)", "holds 8 bytes"},
  };
  AllocatorData before = {};
  PoolAllocator::Query(45, &before, sizeof before);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    BasicOutcome out = RunBasic(With(d, std::string("@.A = ") + c.call));
    EXPECT_FALSE(out.ok);
    EXPECT_NE(std::string::npos, out.error.find(c.error)) << out.error;
  }
  AllocatorData after = {};
  PoolAllocator::Query(45, &after, sizeof after);
  EXPECT_EQ(before.spare, after.spare) << "a refused Reset changes nothing";
  // OdBuf is shared by the process, so it is given back its 32 bytes.
  Exec(d, "OdBuf.Size = 32");
}

TEST(ObjDebug, HandleQueryFillsBothCounts) {
  Start();
  const std::string d = "OdP";
  new Handle(0x1234);  // one live slot at least (slots are never given back)
  int slots = 0, live = 0;
  Handle::Query(&slots, &live);
  // The locals start at -5, which no count can be, so an argument left unfilled would show. They
  // end with the run, hence the copies in A and B.
  Exec(d, "Dim a As Long\nDim b As Long\na = -5\nb = -5\n@.HandleQuery(a, b)\n@.A = a\n@.B = b");
  EXPECT_EQ(std::to_string(slots), Value(d, "@.A", "Long"));
  EXPECT_EQ(std::to_string(live), Value(d, "@.B", "Long"));
  EXPECT_GE(slots, live);
  EXPECT_GE(live, 1);
}

// Returns the class a failed load names, or an empty text when the block loaded. Other exceptions
// pass through and fail the test.
std::string LoadFailure(IObjDebug& o, const Bytes& b) {
  try {
    storekit::LoadBytes(o, b);
    return "";
  } catch (const ObjectLoadFailed& e) {
    return e.arg(0);
  }
}

TEST(ObjDebug, StreamBlockIsTheRevisionByte) {
  std::string d = NewInspector();
  InterObjRep* obj = ObjectStore::find(d.c_str());
  IObjDebug* o = IObjDebug::Native(obj);
  ASSERT_NE(nullptr, o);
  Exec(d, "@.Obj = OdChild");
  // One byte, although OdChild is selected at this moment.
  EXPECT_EQ((Bytes{1}), storekit::SaveBytes(*o)) << "the inspected object is not stored";
  EXPECT_EQ("", LoadFailure(*o, {1}));
  EXPECT_EQ("", LoadFailure(*o, {0}));
  EXPECT_TRUE(obj->flags() & InterObjRep::kFlagDirty);
  // A newer revision is refused under the name ObjDebug, not under that of the derived inspector.
  EXPECT_EQ("ObjDebug", LoadFailure(*o, {2}));
}

}  // namespace

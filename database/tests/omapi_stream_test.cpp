// "Message": its stream block as golden bytes (recipients with entry ids, files, texts,
// flags, the originator), revisions, damaged blocks that change nothing, the copy, and
// the class object of its row.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>

#include "database/dbdll.h"
#include "database/omapi.h"
#include "database/simplemapi.h"
#include "textkit.h"

// The records as every Simple MAPI provider of this process's bitness reads them.
static_assert(sizeof(void*) != 4 || (sizeof(MapiRecipDesc) == 24 && sizeof(MapiFileDesc) == 24 &&
                                     sizeof(MapiMessage) == 48 && offsetof(MapiMessage, lpFiles) == 44),
              "the 32-bit layout of the Simple MAPI records");
// The first operand makes each assert pass on the other bitness, so a build checks just its own
// layout. With 8-byte pointers a recipient is 4 + 4 + 8 + 8 + 4, 4 of padding and 8, which is 40
// bytes.
static_assert(sizeof(void*) != 8 || (sizeof(MapiRecipDesc) == 40 && sizeof(MapiFileDesc) == 40 &&
                                     sizeof(MapiMessage) == 96 && offsetof(MapiMessage, lpFiles) == 88),
              "the 64-bit layout of the Simple MAPI records");

namespace {

using storekit::Bytes;
using storekit::LoadBytes;
using storekit::SaveBytes;
using textkit::Basic;
using textkit::NewObject;

IOMapi* NewMessage(const std::string& name) { return IOMapi::Native(NewObject("Message", name)); }

// Builds the expected bytes by hand, apart from the code under test, so a format change made alike
// in saving and loading still shows. The methods return the block, so a chain of calls reads in
// the order of the bytes.
struct Block {
  Bytes b;
  Block& u32(uint32_t v) {
    // Low byte first: 0x40000000 goes out as 00 00 00 40.
    for (int i = 0; i < 4; ++i) b.push_back((uint8_t)(v >> (8 * i)));
    return *this;
  }
  Block& text(const std::string& s) {
    // The length counts the closing zero: "Hi" is the number 3, then H, i and 0, seven bytes in
    // all; an empty text still takes five.
    u32((uint32_t)s.size() + 1);
    for (char c : s) b.push_back((uint8_t)c);
    b.push_back(0);
    return *this;
  }
  Block& bytes(std::initializer_list<uint8_t> v) {
    b.insert(b.end(), v);
    return *this;
  }
};

// Revision 1, two recipients (the first with an entry id), one file, the texts, flags
// and the originator.
Bytes Golden() {
  Block k;
  k.bytes({1});
  k.u32(2);
  k.u32(0).u32(1).text("Bob Baker").text("bob@local").u32(3).bytes({0xE1, 0xE2, 0xE3});
  k.u32(0).u32(2).text("Bea Banks").text("").u32(0);
  k.u32(1);
  // A file's flags come before its position, so this is flags 1 and position 5, the reverse of the
  // order kShow prints them in.
  k.u32(1).u32(5).text("C:\\a.txt").text("a.txt");
  k.text("Hi").text("Body").text("IPM").text("2026/12/13 06:30").text("T1");
  k.u32(5);
  // The leading 1 says that an originator follows, in the shape of a recipient record; an empty
  // message has 0 there and nothing after it.
  k.u32(1).u32(0).u32(0).text("Ann Archer").text("ann@local").u32(0);
  return k.b;
}

const char* const kShow =
    "Print S.RecipientCount; S.Recipient; S.RecipientAddress; S.RecipientClass; S.FileCount; S.FilePath; "
    "S.FileName; S.FilePosition; S.FileFlags; S.Subject; S.MessageText; S.MessageType; S.DateReceived; "
    "S.MessageThread; S.MessageFlags; S.Originator; S.OriginatorAddress";

// kShow for the Message named name.
std::string ShowOf(const std::string& name) {
  std::string text = kShow;
  // Only the S is replaced and the dot stays. The search resumes behind both, so a name that
  // itself ends in S is not expanded again.
  for (size_t at = text.find("S."); at != std::string::npos; at = text.find("S.", at + name.size() + 1))
    text.replace(at, 1, name);
  return text;
}

// Answers "" when the block loads, so a caller looking for "Message" in the result also fails on a
// block that was wrongly accepted.
std::string LoadError(IOMapi& m, const Bytes& b) {
  try {
    LoadBytes(m, b);
  } catch (ObjectLoadFailed& e) {
    return e.what();
  }
  return "";
}

TEST(MessageStream, GoldenBytesRoundTrip) {
  IOMapi* m = NewMessage("Streamed");
  ASSERT_NE(nullptr, m);
  Bytes golden = Golden();
  LoadBytes(*m, golden);
  std::string shown = Basic(ShowOf("Streamed"));
  // The expected values are printed by Basic too, so the comparison does not depend on how Print
  // spaces numbers and texts.
  EXPECT_EQ(
      Basic("Print 2; \"Bob Baker\"; \"bob@local\"; 1; 1; \"C:\\a.txt\"; \"a.txt\"; 5; 1; \"Hi\"; \"Body\"; "
            "\"IPM\"; \"2026/12/13 06:30\"; \"T1\"; 5; \"Ann Archer\"; \"ann@local\""),
      shown);
  ASSERT_EQ(2u, m->message().recipients.size());
  // kShow prints no entry ids, so they are checked on the native object.
  EXPECT_EQ((std::vector<unsigned char>{0xE1, 0xE2, 0xE3}), m->message().recipients[0].entryId);
  EXPECT_EQ(golden, SaveBytes(*m));
  // The identifier and the session are not stored.
  m->pdSetMessageIdentifier("20260101000000000-0001");
  EXPECT_EQ(golden, SaveBytes(*m));
}

TEST(MessageStream, AnEmptyMessage) {
  IOMapi* m = NewMessage("Empty");
  ASSERT_NE(nullptr, m);
  Block k;
  k.bytes({1}).u32(0).u32(0).text("").text("").text("").text("").text("").u32(0).u32(0);
  EXPECT_EQ(k.b, SaveBytes(*m));
}

TEST(MessageStream, RevisionsAndDamagedBlocksChangeNothing) {
  IOMapi* m = NewMessage("Kept");
  ASSERT_NE(nullptr, m);
  Bytes golden = Golden();
  LoadBytes(*m, golden);
  std::string before = Basic(ShowOf("Kept"));

  Bytes newer = golden;
  newer[0] = 2;
  EXPECT_NE(std::string::npos, LoadError(*m, newer).find("Message"));

  // Counts and entry-id sizes that run past the block, and every cut of it.
  Bytes manyRecipients = golden;
  // Bytes 1 to 4 hold the recipient count behind the revision byte; it becomes 0x7FFFFFFF while
  // the data of two recipients follows.
  manyRecipients[1] = 0xFF, manyRecipients[2] = 0xFF, manyRecipients[3] = 0xFF, manyRecipients[4] = 0x7F;
  EXPECT_NE(std::string::npos, LoadError(*m, manyRecipients).find("Message"));
  Block bigId;
  bigId.bytes({1}).u32(1).u32(0).u32(1).text("x").text("y").u32(0x40000000);
  EXPECT_NE(std::string::npos, LoadError(*m, bigId.b).find("Message"));
  Block manyFiles;
  manyFiles.bytes({1}).u32(0).u32(0x10000000);
  EXPECT_NE(std::string::npos, LoadError(*m, manyFiles.b).find("Message"));
  // Cuts of 1, 4, 7 and so on up to 214 bytes, the last one byte short of the whole block of 215.
  for (size_t n = 1; n < golden.size(); n += 3)
    EXPECT_NE(std::string::npos, LoadError(*m, Bytes(golden.begin(), golden.begin() + n)).find("Message"))
        << n;
  EXPECT_EQ(before, Basic(ShowOf("Kept")));
  EXPECT_EQ(golden, SaveBytes(*m));

  // Revision 0 loads and marks the object changed.
  Bytes old = golden;
  old[0] = 0;
  // Cleared first, so that the flag seen below can only come from the load. Saving then writes
  // revision 1 again, with the rest of the bytes unchanged.
  m->storeObj()->setFlag(InterObjRep::kFlagDirty, false);
  LoadBytes(*m, old);
  EXPECT_TRUE(m->storeObj()->flags() & InterObjRep::kFlagDirty);
  EXPECT_EQ(golden, SaveBytes(*m));
}

TEST(MessageStream, TheCopyHasTheMessage) {
  IOMapi* a = NewMessage("Original");
  IOMapi* b = NewMessage("Copy");
  ASSERT_TRUE(a && b);
  LoadBytes(*a, Golden());
  // Set on the original so that the empty identifier of the copy shows clone leaves it out.
  a->pdSetMessageIdentifier("20260101000000000-0001");
  b->clone(*a);
  EXPECT_EQ(Golden(), SaveBytes(*b));
  EXPECT_EQ("", b->messageId());
  // Its own: changing the copy leaves the original alone.
  b->pdSetSubject("Other");
  EXPECT_EQ(Golden(), SaveBytes(*a));
}

TEST(MessageStream, MadeThroughTheClassObjectOfItsRow) {
  textkit::Publish();
  IClassFactory* factory = nullptr;
  CLSID id = POClassId(DbDll::Row(kOvdbMessage).clsid);
  ASSERT_EQ(S_OK, DbDll::TheDll()->GetClassObject(id, IID_IClassFactory, reinterpret_cast<void**>(&factory)));
  IPersistStream* ps = nullptr;
  ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IPersistStream, reinterpret_cast<void**>(&ps)));
  factory->Release();
  CLSID got = CLSID_NULL;
  ps->GetClassID(&got);
  EXPECT_TRUE(IsEqualCLSID(id, got));
  // The interface must belong to a real IOMapi, not merely to some object that answers to the
  // class id.
  EXPECT_NE(nullptr, dynamic_cast<IOMapi*>(ps));
  ps->Release();
  InterObjRep* proto = ObjectStore::find("Message");
  ASSERT_NE(nullptr, proto);
  EXPECT_STREQ("Orvanel.Message", proto->progId());
}

}  // namespace

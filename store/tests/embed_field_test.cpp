// Embedded-object fields taken out of their host alive and given back: detach and adopt
// keep values, embedded children and the written text; refusals change nothing. Also a
// field refused for its initial value, and the unique name of a new control.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

#include "parser/ovparse.h"
#include "store/field_data.h"
#include "store/interobj.h"
#include "store/objectstore.h"
#include "store/signature.h"
#include "store/storeapp.h"
#include "store/storeexcept.h"
#include "store/value.h"
#include "testkit/storekit.h"

namespace {

// A host with two embedded objects (the first with one of its own), a data field and
// a host derived from it, read as Basic into a scratch module.
const char* kHostText =
    "Type EfHost\n"
    "  Dim Count As Long\n"
    "  Type Ctl\n"
    "    Dim V As Long\n"
    "    Type Part\n"
    "      Dim W As Long\n"
    "    End Type\n"
    "  End Type\n"
    "  Type Last\n"
    "    Dim V As Long\n"
    "  End Type\n"
    "End Type\n"
    "Type EfChild From EfHost\n"
    "End Type\n"
    "Begin Code\n"
    "  EfHost.Count = 3\n"
    "  EfHost.Ctl.V = 5\n"
    "  EfHost.Ctl.Part.W = 7\n"
    "  EfHost.Last.V = 9\n"
    "End Code\n";

std::string TempFile(const char* leaf) {
  char dir[MAX_PATH] = "";
  GetTempPathA(MAX_PATH, dir);
  return std::string(dir) + "ovstore_" + std::to_string(GetCurrentProcessId()) + "_" + leaf;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class EmbedFields : public ::testing::Test {
 protected:
  void SetUp() override {
    storekit::StartStore<StoreApplication>();
    StoreApplication::HandleExceptions(0);
    m = ObjectStore::CreateModule("embedfields");
    prev = ObjectStore::OpenModule(m);
    const std::string path = TempFile("host.obo");
    std::ofstream(path, std::ios::binary) << kHostText;
    InterObj none;
    ASSERT_NE(0, ParserReadTextObjectFile(path.c_str(), none, 1));
    DeleteFileA(path.c_str());
    host = ObjectStore::find("EfHost");
    ASSERT_NE(nullptr, host);
  }
  void TearDown() override {
    ObjectStore::OpenModule(prev);
    ObjectStore::UnloadModule(m, 1);
  }
  // The host written as a text object file.
  std::string Text() {
    const std::string path = TempFile("written.obo");
    InterObj obj(host);
    ParserWriteTextObjectFile(path.c_str(), 0, obj);
    std::string text = ReadAll(path);
    DeleteFileA(path.c_str());
    return text;
  }
  long Long(const char* dotted) {
    InterObj found;
    std::string full = dotted;
    size_t dot = full.rfind('.');
    const std::string owner = full.substr(0, dot);
    if (owner.find('.') == std::string::npos)
      found = InterObj(ObjectStore::find(owner.c_str()));
    else if (!ObjectStore::findEmbed(owner.c_str(), found))
      return -1;
    if (!found.get()) return -1;
    ValuePtr v;
    v.adopt(found->evalIMember(full.substr(dot + 1).c_str(), nullptr));
    return v ? v->asLong() : -1;
  }
  static Value* Object(InterObjRep* o) { return new DirectValue<InterObj, kTypeObject>(InterObj(o)); }

  unsigned char m = 0, prev = 0;
  InterObjRep* host = nullptr;
};

TEST_F(EmbedFields, DetachThenAdoptKeepsValuesChildrenAndTheWrittenText) {
  const std::string before = Text();
  const long live = InterObjRep::LiveObjects();
  InterObjRef last = host->detachEmbedField("Last");
  ASSERT_TRUE(last.get());
  EXPECT_FALSE(last->isDestroyed());
  EXPECT_EQ(nullptr, last->embeddedIn());
  EXPECT_FALSE(last->isStaticObj());  // no longer part of the module
  EXPECT_EQ(nullptr, host->findField("Last"));
  EXPECT_EQ(nullptr, host->findEmbed("Last"));
  EXPECT_EQ(std::string::npos, Text().find("Type Last"));
  EXPECT_EQ(live, InterObjRep::LiveObjects());
  host->addField(EmbedObjField::make("Last", ""), Object(last.get()));
  EXPECT_EQ(host, last->embeddedIn());
  EXPECT_TRUE(last->isStaticObj());
  EXPECT_EQ(9, Long("EfHost.Last.V"));
  EXPECT_EQ(before, Text());

  // A control with a child of its own keeps it and its values; under a new name too.
  InterObjRef ctl = host->detachEmbedField("ctl");  // names ignore case
  ASSERT_TRUE(ctl.get());
  ASSERT_EQ(1, ctl->numEmbeds());
  EXPECT_FALSE(ctl->embed(0)->isStaticObj());
  host->addField(EmbedObjField::make("Ctl2", ""), Object(ctl.get()));
  EXPECT_STREQ("Ctl2", ctl->name());
  EXPECT_TRUE(ctl->embed(0)->isStaticObj());
  EXPECT_EQ(5, Long("EfHost.Ctl2.V"));
  EXPECT_EQ(7, Long("EfHost.Ctl2.Part.W"));
  EXPECT_EQ(live, InterObjRep::LiveObjects());
}

TEST_F(EmbedFields, AdoptionRefusedAddsNothingAndTheObjectStaysDetached) {
  InterObjRef last = host->detachEmbedField("Last");
  ASSERT_TRUE(last.get());
  const int fields = host->signature()->fieldCount();
  struct Case {
    const char* name;
    InterObjRep* into;
    const char* error;
  };
  InterObjRep* ctl = host->findEmbed("Ctl");
  ASSERT_NE(nullptr, ctl);
  // An object embedded without a field holds the name meanwhile.
  PrimInterObj squatter(nullptr, "Squat", 0);
  host->addEmbed(squatter.get());
  for (const Case& c : {Case{"Ctl", host, "Ctl"}, Case{"Count", host, "Count"},
                        Case{"Squat", host, "The name 'Squat' is already used."}}) {
    try {
      c.into->addField(EmbedObjField::make(c.name, ""), Object(last.get()));
      ADD_FAILURE() << c.name << " adopted";
    } catch (const StoreException& e) {
      EXPECT_NE(std::string::npos, std::string(e.what()).find(c.error)) << e.what();
    }
    EXPECT_EQ(fields, host->signature()->fieldCount()) << c.name;
    EXPECT_EQ(nullptr, last->embeddedIn());
    EXPECT_FALSE(last->isDestroyed());
    EXPECT_STREQ("Last", last->name());
  }
  // An object that holds the host: a cycle.
  InterObjRef hostHolder = host->detachEmbedField("Ctl");
  PrimInterObj outer(nullptr, "EfOuter", 0);
  outer->addField(EmbedObjField::make("Inner", ""), Object(hostHolder.get()));
  EXPECT_THROW(hostHolder->addField(EmbedObjField::make("Loop", ""), Object(outer.get())), StoreException);
  EXPECT_EQ(nullptr, hostHolder->findField("Loop"));
  EXPECT_EQ(nullptr, outer->embeddedIn());
  // An object embedded elsewhere is not taken from its host.
  EXPECT_THROW(host->addField(EmbedObjField::make("Stolen", ""), Object(hostHolder.get())), StoreException);
  EXPECT_EQ(outer.get(), hostHolder->embeddedIn());
  EXPECT_EQ(nullptr, host->findField("Stolen"));
  // The name freed, the adoption goes through.
  squatter->renameObject("Squatter");
  host->addField(EmbedObjField::make("Squat", ""), Object(last.get()));
  EXPECT_EQ(host, last->embeddedIn());
  EXPECT_EQ(9, Long("EfHost.Squat.V"));
}

TEST_F(EmbedFields, DetachRefusesInheritedAndOtherMembersAndChangesNothing) {
  InterObjRep* child = ObjectStore::find("EfChild");
  ASSERT_NE(nullptr, child);
  const std::string text = Text();
  const int childEmbeds = child->numEmbeds();
  try {
    child->detachEmbedField("Ctl");
    ADD_FAILURE() << "an inherited control was detached";
  } catch (const StoreException& e) {
    EXPECT_STREQ("'Ctl' belongs to 'EfHost' and cannot be removed from 'EfChild'.", e.what());
  }
  EXPECT_EQ(childEmbeds, child->numEmbeds());
  EXPECT_NE(nullptr, child->findField("Ctl"));
  EXPECT_THROW(host->detachEmbedField("Count"), StoreException);
  EXPECT_THROW(host->detachEmbedField("NoSuch"), NotFound);
  EXPECT_EQ(text, Text());
}

TEST_F(EmbedFields, AFieldRefusedForItsInitialValueLeavesNoField) {
  const int fields = host->signature()->fieldCount();
  // An embedded-object field given a number; a Long given an object.
  EXPECT_THROW(host->addField(EmbedObjField::make("Bad", ""), new DirectValue<long, kTypeLong>(4)),
               StoreException);
  EXPECT_EQ(nullptr, host->findField("Bad"));
  EXPECT_THROW(host->signature()->addField(EmbedObjField::make("Bad2", ""), Object(host), 0), StoreException);
  EXPECT_EQ(nullptr, host->findField("Bad2"));
  PrimInterObj other(nullptr, "EfOther", 0);
  EXPECT_THROW(host->addField(InterDataField::make("Num", kTypeLong, 2), Object(other.get())),
               StoreException);
  EXPECT_EQ(nullptr, host->findField("Num"));
  EXPECT_EQ(fields, host->signature()->fieldCount());
  // The name is free again.
  host->addField(InterDataField::make("Num", kTypeLong, 2), new DirectValue<long, kTypeLong>(4));
  EXPECT_EQ(4, Long("EfHost.Num"));
}

TEST_F(EmbedFields, TheUniqueNameSkipsControlsAndMembersOfTheHost) {
  PrimInterObj button(nullptr, "Button1", 0);
  host->addEmbed(button.get());
  host->addField(InterDataField::make("Button2", kTypeLong, 2), nullptr);
  EXPECT_EQ("Button3", host->uniqueName("Button"));
  EXPECT_EQ("button3", host->uniqueName("button"));  // names ignore case
  // On a derived host the parent's members count too.
  host->addField(InterDataField::make("Item1", kTypeLong, 2), nullptr);
  InterObjRep* child = ObjectStore::find("EfChild");
  ASSERT_NE(nullptr, child);
  EXPECT_EQ("Item2", child->uniqueName("Item"));
  EXPECT_EQ("Object1", child->uniqueName(""));
}

}  // namespace

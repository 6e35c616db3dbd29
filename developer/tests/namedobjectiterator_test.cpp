// The named-object walk over a module of its own: an empty module, names cut in the
// buffer and whole in the full form, clones, roots and derived objects, the argument
// assertions; and the method walk: methods and property procedures only.
#include "developer/namedobjectiterator.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "developer/methodfielditerator.h"
#include "devkit.h"
#include "store/field.h"
#include "utils/xexception.h"

namespace {

using namespace devkit;

// Longer than the 6-character buffer and shorter than the 254-character one, so the same name is
// cut in one walk and whole in the other.
const std::string kLong(80, 'L');

// Name -> "clone,top" for every object of module m; the buffer form with a buffer of
// len characters, or the full form when len is 0.
std::map<std::string, std::string> Walk(unsigned char m, unsigned len) {
  // Names are the keys, so two objects cut to the same text would merge into one entry. The names
  // in the test module stay distinct at 6 characters.
  std::map<std::string, std::string> seen;
  // The iterator's len leaves out the terminator, hence the extra character.
  std::string buf(len + 1, '\0');
  // Neither flag is expected to be -1, so a flag that was not written shows up in the recorded
  // text.
  int clone = -1, top = -1;
  auto record = [&](const std::string& name) {
    seen[name] = std::to_string(clone) + "," + std::to_string(top);
  };
  if (len) {
    NamedObjectIterator it(&buf[0], len, &clone, &top);
    it.reset(m);
    while (it()) {
      record(buf.c_str());
      // name() stays whole even in the buffer form: with len 6 the buffer holds "Derive" while
      // name() gives "Derived".
      EXPECT_EQ(it.name().substr(0, len), std::string(buf.c_str()));
    }
  } else {
    NamedObjectIterator it(&clone, &top);
    it.reset(m);
    while (it()) record(it.name());
  }
  return seen;
}

unsigned char IterModule() {
  // The static initializer runs once, so the tests share one module and its types are read in a
  // single time.
  static unsigned char m = [] {
    unsigned char mod = ObjectStore::CreateModule("ovdev_iter");
    std::string error;
    EXPECT_TRUE(
        ReadObjects("Type Root\n  Dim X As Long\nEnd Type\n"
                    "Type Derived From Root\nEnd Type\n"
                    "Type " +
                        kLong + "\nEnd Type\n",
                    &error, mod))
        << error;
    InterObjRep* root = ObjectStore::find("Root");
    EXPECT_NE(nullptr, root);
    // EXPECT_NE lets the code run on after a failure, so the pointer is tested again before use.
    if (root) {
      Faultp<InterObjRep> clone = root->copy("RootClone", mod);
      ObjectStore::AddToModule(clone.get(), mod);  // the module holds it from here
    }
    return mod;
  }();
  return m;
}

TEST(NamedObjects, AnEmptyModuleAnswers0AndLeavesTheBuffer) {
  App();
  unsigned char empty = ObjectStore::CreateModule("ovdev_iter_empty");
  // The text and the two 7s are marks: any write by a walk that finds nothing would change them.
  char buf[9] = "untouch";
  int clone = 7, top = 7;
  NamedObjectIterator it(buf, 8, &clone, &top);
  it.reset(empty);
  EXPECT_EQ(0, it());
  EXPECT_STREQ("untouch", buf);
  EXPECT_EQ(7, clone);
  EXPECT_EQ(7, top);
  EXPECT_EQ("", it.name());
}

TEST(NamedObjects, FlagsAndNamesInBothForms) {
  unsigned char m = IterModule();
  // Root has no base and gives "0,1", Derived has one and gives "0,0". The copy of Root counts as
  // a clone and not as a root, so it gives "1,0".
  std::map<std::string, std::string> whole = {
      {"Root", "0,1"}, {"Derived", "0,0"}, {kLong, "0,1"}, {"RootClone", "1,0"}};
  EXPECT_EQ(whole, Walk(m, 0));
  EXPECT_EQ(whole, Walk(m, 254));
  std::map<std::string, std::string> cut = {
      {"Root", "0,1"}, {"Derive", "0,0"}, {kLong.substr(0, 6), "0,1"}, {"RootCl", "1,0"}};
  EXPECT_EQ(cut, Walk(m, 6));
  // The whole name finds the object again.
  int clone = 0, top = 0;
  NamedObjectIterator it(&clone, &top);
  it.reset(m);
  while (it()) EXPECT_NE(nullptr, ObjectStore::find(it.name().c_str())) << it.name();
}

TEST(NamedObjects, EveryModuleByDefault) {
  unsigned char m = IterModule();
  (void)m;
  int clone = 0, top = 0;
  bool root = false, editorMgr = false;
  // No reset call here, so the walk is not tied to one module.
  for (NamedObjectIterator it(&clone, &top); it();) {
    root |= it.name() == "Root";
    editorMgr |= it.name() == "ObjectEditorMgr";
  }
  EXPECT_TRUE(root);
  // editorMgr gathers hits from the walks before and after Publish, so it does not matter whether
  // the object was already there.
  Publish();
  for (NamedObjectIterator it(&clone, &top); it();) editorMgr |= it.name() == "ObjectEditorMgr";
  EXPECT_TRUE(editorMgr);
}

TEST(NamedObjects, MissingArgumentsAreAsserted) {
  App();
  char buf[4];
  int clone, top;
  // The first row leaves out everything and expects "buf", which fixes that the buffer is checked
  // first. The other rows each spoil one argument.
  struct Case {
    char* buf;
    unsigned len;
    int* clone;
    int* top;
    const char* condition;
  } cases[] = {
      {nullptr, 0, nullptr, nullptr, "buf"},
      {buf, 0, &clone, &top, "len"},
      {buf, 3, nullptr, &top, "pClone"},
      {buf, 3, &clone, nullptr, "isTop"},
  };
  for (const Case& c : cases) {
    try {
      NamedObjectIterator it(c.buf, c.len, c.clone, c.top);
      // Reached only when the constructor returns without throwing.
      ADD_FAILURE() << "no assertion for " << c.condition;
    } catch (const XAssert& e) {
      EXPECT_STREQ(c.condition, e.what()) << c.condition;
    }
  }
  EXPECT_THROW(NamedObjectIterator(nullptr, &top), XAssert);
  EXPECT_THROW(NamedObjectIterator(&clone, nullptr), XAssert);
}

// A missing object gives a marker text, so the comparison fails with its name in the message
// instead of using a null pointer.
std::string Methods(const char* object, int inherited = 0) {
  InterObjRep* obj = ObjectStore::find(object);
  if (!obj) return "<no " + std::string(object) + ">";
  std::string names;
  for (MethodFieldIterator it(obj->signature(), inherited); it();)
    names += std::string(it.field()->name()) + ",";
  return names;
}

TEST(MethodFields, MethodsAndPropertyProceduresOnly) {
  std::string error;
  // ASSERT stops the test if reading fails, since the find("DataOnly") result further down is used
  // without a null check.
  ASSERT_TRUE(
      ReadObjects("Type DataOnly\n  Dim A As Long\n  Dim B As String\nEnd Type\n"
                  "Type Members\n"
                  "  Dim Stored As Long\n"
                  "  Property Size Get GetSize Set SetSize As Long\n"
                  "  Type Part\n  End Type\n"
                  "  Function GetSize() As Long\n    GetSize = Stored\n  End Function\n"
                  "  Sub SetSize(ByVal v As Long)\n    Stored = v\n  End Sub\n"
                  "  Sub Go()\n  End Sub\n"
                  "End Type\n"
                  "Type MoreMembers From Members\n  Sub Walk()\n  End Sub\nEnd Type\n",
                  &error))
      << error;
  EXPECT_EQ("", Methods("DataOnly"));
  // Names come in the order declared. The data field Stored and the nested type Part are passed
  // over.
  EXPECT_EQ("Size,GetSize,SetSize,Go,", Methods("Members"));
  EXPECT_EQ("Walk,", Methods("MoreMembers"));
  // With inherited set, the type's own methods come first and those of its base follow.
  EXPECT_EQ("Walk,Size,GetSize,SetSize,Go,", Methods("MoreMembers", 1));
  MethodFieldIterator none(ObjectStore::find("DataOnly")->signature());
  EXPECT_EQ(0, none());
  EXPECT_EQ(nullptr, none.field());
  // A finished iterator can be called again and still answers 0.
  EXPECT_EQ(0, none());
}

}  // namespace

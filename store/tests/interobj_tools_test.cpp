// The store queries of the developer tools: whether a reference still resolves, an
// object's members printed for an inspector, and objects found by name or descriptor text.
#include <gtest/gtest.h>
#include <windows.h>
#include <ole2.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "store/field_array.h"
#include "store/field_data.h"
#include "store/interobj.h"
#include "store/objectstore.h"
#include "store/storeexcept.h"
#include "store/types.h"
#include "store/value.h"
#include "objtest_util.h"

namespace {

using namespace objtest;

// Makes named objects in scratch modules and checks three queries on them: CanResolve, printArgs
// and isAlias. g_setup readies the store before the tests run, and a ScratchModule has to be alive
// while its objects are made and found by name. Descriptor, Printed and Resolving turn the answers
// into strings, so that a failure shows the text. Several checks are repeated after an object is
// destroyed or its module is gone, because the queries must still give a defined answer then.
struct StoreSetup {
  StoreSetup() { SetUpStore(); }
} g_setup;

// By default the text is the module in two hex digits and the slot in six, as in "@01:00000a".
// Other formats let a test try upper case and unpadded numbers.
std::string Descriptor(const InterObjRep* obj, const char* format = "@%02x:%06x") {
  char text[32];
  std::snprintf(text, sizeof text, format, obj->module(), (unsigned)obj->objectIndex());
  return text;
}

std::string Printed(const InterObjRep* obj, int level) {
  std::ostringstream out;
  obj->printArgs(out, level);
  return out.str();
}

// The message of a ProxyResolveFailed from CanResolve, or "resolves".
std::string Resolving(const InterObjRep* obj) {
  try {
    // CanResolve reports failure by throwing, so a normal return has to be 1.
    EXPECT_EQ(1, obj->CanResolve());
    return "resolves";
  } catch (const ProxyResolveFailed& e) {
    return e.text();
  }
}

TEST(DeveloperQueries, CanResolveLiveDestroyedAndUnloaded) {
  // Declared outside the module's block so that these references outlive it; the check after the
  // block needs an object that is still counted.
  Faultp<InterObjRep> destroyed, unloaded;
  {
    ScratchModule mod("resolving");
    PrimInterObj live("ResolveLive", nullptr, 0);
    PrimInterObj gone("ResolveGone", nullptr, 0);
    PrimInterObj kept("ResolveKept", nullptr, 0);
    EXPECT_EQ("resolves", Resolving(live.get()));
    destroyed.set(gone.get(), tIndirectReference);
    unloaded.set(kept.get(), tIndirectReference);
    // Only this object is destroyed. The reference keeps its memory, so its name can still appear
    // in the message.
    gone->Destroy();
    EXPECT_EQ("The reference to 'ResolveGone' cannot be resolved.", Resolving(destroyed.get()));
    EXPECT_EQ("resolves", Resolving(unloaded.get()));
    // A temporary object (module 254) resolves too.
    PrimInterObj temp(live.get(), ObjectStore::kTempModule, 1);
    EXPECT_EQ("resolves", Resolving(temp.get()));
  }
  // The module is unloaded: the object still counted here no longer resolves.
  ASSERT_TRUE(unloaded.get());
  EXPECT_EQ("The reference to 'ResolveKept' cannot be resolved.", Resolving(unloaded.get()));
  // Both references are let go only after the last check, since they may be all that keeps the
  // objects.
  unloaded.clear();
  destroyed.clear();
}

TEST(DeveloperQueries, PrintArgsOwnThenInheritedMembers) {
  ScratchModule mod("printing");
  PrimInterObj cls("PrintClass", nullptr, 0);
  cls->addField(InterDataField::make("Title", kTypeString, 2), nullptr, 0);
  cls->addField(InterDataField::make("Count", kTypeLong, 2), nullptr, 0);
  PrimInterObj other("PrintOther", nullptr, 0);
  // cls is the prototype of obj, so Title and Count are inherited members here and only Next, Grid
  // and Ratio are its own.
  PrimInterObj obj(cls.get(), "PrintObj", 0);
  obj->addField(InterObjField::make("Next", nullptr, 2), nullptr, 0);
  InterArray<long, kTypeLong>* grid = InterArray<long, kTypeLong>::make("Grid", 2);
  grid->defineDimen(0, 1, 3);
  grid->defineDimen(1, 0, 2);
  obj->addField(grid, nullptr, 0);
  obj->addField(InterDataField::make("Ratio", kTypeDouble, 2), nullptr, 0);
  // The quotes inside the text come out doubled, as in a Basic literal.
  Set(obj.get(), "Title", new DirectValue<ValString, kTypeString>(ValString("say \"hi\"")));
  Set(obj.get(), "Count", new DirectValue<long, kTypeLong>(42));
  Set(obj.get(), "Next", new DirectValue<InterObj, kTypeObject>(InterObj(other.get())));
  Set(obj.get(), "Ratio", new DirectValue<double, kTypeDouble>(2.5));

  const std::string own =
      "Next = PrintOther\n"
      "Grid = (1 To 3, 0 To 2)\n"
      "Ratio = 2.5\n";
  // The level is the number of prototypes to climb: 0 prints the object's own members and 1 adds
  // those of cls, with the values set on obj.
  EXPECT_EQ(own, Printed(obj.get(), 0));
  EXPECT_EQ(own +
                "Title = \"say \"\"hi\"\"\"\n"
                "Count = 42\n",
            Printed(obj.get(), 1));
  EXPECT_EQ(Printed(obj.get(), 1), Printed(obj.get(), 5));  // no more prototypes
  // The class prints its own members with its own values.
  EXPECT_NE(std::string::npos, Printed(cls.get(), 0).find("\nCount = 0\n"));
  // A prototype chain of bare, obj, cls: level 0 finds nothing, and level 1 reaches obj but not
  // yet Title and Count in cls.
  PrimInterObj bare(obj.get(), "PrintBare", 0);
  EXPECT_EQ("", Printed(bare.get(), 0));
  EXPECT_EQ(own, Printed(bare.get(), 1));  // read through the prototype

  obj->Destroy();
  EXPECT_EQ("", Printed(obj.get(), 0));
  EXPECT_EQ("", Printed(obj.get(), 3));
}

TEST(DeveloperQueries, IsAliasByDescriptorNameAndBadTexts) {
  ScratchModule mod("aliases");
  PrimInterObj a("AliasFirst", nullptr, 0);
  PrimInterObj b("AliasSecond", nullptr, 0);
  EXPECT_EQ(b.get(), InterObjRep::isAlias(Descriptor(b.get()).c_str()));
  EXPECT_EQ(a.get(), InterObjRep::isAlias(Descriptor(a.get()).c_str()));
  EXPECT_EQ(b.get(), InterObjRep::isAlias(Descriptor(b.get(), "@%02X:%06X").c_str()));
  EXPECT_EQ(b.get(), InterObjRep::isAlias(Descriptor(b.get(), "@%x:%x").c_str()));
  EXPECT_EQ(a.get(), InterObjRep::isAlias("AliasFirst"));
  EXPECT_EQ(a.get(), InterObjRep::isAlias("aliasfirst"));

  // Keeps the module part, such as "01:", and puts a slot number far beyond the two objects behind
  // it.
  const std::string past = "@" + Descriptor(b.get()).substr(1, 3) + "0fffff";
  // substr(4) skips "@", two module digits and the colon, so a's slot number is looked up in
  // another module.
  const std::string wrongModule = "@fd:" + Descriptor(a.get()).substr(4);
  // Each text breaks the form in one way, such as a missing part, too many digits, a stray
  // character or an unknown name; the answer is null and not an exception.
  for (const std::string& bad :
       {std::string("@"), std::string("@zz:1"), std::string("@01:"), std::string("@:000001"),
        std::string("@001:000001"), std::string("@01:0000001"), std::string("@01:00000g"),
        std::string("@01:000001 "), std::string("@01-000001"), std::string(""), std::string("NoSuchAlias"),
        past, wrongModule})
    EXPECT_EQ(nullptr, InterObjRep::isAlias(bad.c_str())) << bad;
  EXPECT_EQ(nullptr, InterObjRep::isAlias(nullptr));

  // A slot emptied by destroying its object answers null.
  const std::string emptied = Descriptor(a.get());
  // The descriptor was taken first, while the object still had its slot.
  a->Destroy();
  EXPECT_EQ(nullptr, InterObjRep::isAlias(emptied.c_str()));
}

}  // namespace

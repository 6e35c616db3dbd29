// The object model without published DLLs: prototypes and derivation, field kinds,
// enumerations, events and members by name, collisions, reference counts, reference
// streaming and text unload.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <vector>
#include <string>

#include "olecls/oclstream.h"
#include "store/enum.h"
#include "store/field_array.h"
#include "store/field_data.h"
#include "store/groups.h"
#include "store/interobj.h"
#include "store/interobjiter.h"
#include "store/objectstore.h"
#include "store/signature.h"
#include "store/storeapp.h"
#include "store/storeexcept.h"
#include "store/value.h"
#include "objtest_util.h"

namespace {

using namespace objtest;

// The constructor of the one namespace-scope instance sets up the store before gtest's main starts
// the tests, so the tests can count on it. C++ does not fix the order of such objects across
// source files, so the setup must not depend on those of another file.
struct StoreSetup {
  StoreSetup() { SetUpStore(); }
} g_setup;

TEST(ObjectModel, PrototypesDerivationOverrideAndLookup) {
  // Objects made while this lives belong to its module, whose number is mod.m. It is declared
  // first so that it is destroyed last, after the holders below have let go of their objects.
  ScratchModule mod("protos");
  PrimInterObj base("Animal", nullptr, 0);
  base->addField(InterDataField::make("Legs", 1), new DirectValue<short, 1>(4));
  base->addField(new FnMethod("Speak",
                              [](InterObjRep&, ValueList*) -> Value* {
                                return CountedResult<Value>(new DirectValue<ValString, 6>(ValString("...")));
                              }),
                 nullptr);
  // Passing an object and a name with 0 derives a new object from it. The same call with 1,
  // further down, makes a copy.
  PrimInterObj bird(base.get(), "Bird", 0);
  bird->addField(
      new FnMethod("Speak",
                   [](InterObjRep&, ValueList*) -> Value* {
                     return CountedResult<Value>(new DirectValue<ValString, 6>(ValString("tweet")));
                   }),
      nullptr);
  PrimInterObj robin(bird.get(), "Robin", 0);

  EXPECT_TRUE(robin->canBeTreatedAs(base.get()));
  EXPECT_TRUE(robin->canBeTreatedAs(bird.get()));
  EXPECT_FALSE(base->canBeTreatedAs(bird.get()));
  EXPECT_EQ(2, robin->depth());
  // Counts direct children only: Robin descends from Animal through Bird and is not included.
  EXPECT_EQ(1, base->numChildren());

  // Inherited value, then an own value that does not touch the prototype.
  EXPECT_EQ(4, LongOf(robin->evalIMember("Legs", nullptr)));
  Field* legs = robin->findField("legs");  // names ignore case
  ASSERT_NE(nullptr, legs);
  // The search from Robin finds the field, but it belongs to Animal, so definesField on Robin is
  // false although findField succeeds.
  EXPECT_EQ(base.get(), robin->findDefiningObject("Legs"));
  EXPECT_FALSE(robin->definesField("Legs"));
  DirectValue<long, 2> two(2);
  // The field is shared along the derivation, so set needs the object whose value is meant.
  // Writing through Animal's field to Robin gives Robin its own 2, and Animal keeps 4.
  static_cast<DataField*>(legs)->set(*robin, two);
  EXPECT_EQ(2, LongOf(robin->evalIMember("Legs", nullptr)));
  EXPECT_EQ(4, LongOf(base->evalIMember("Legs", nullptr)));
  // A Long was stored, yet the field keeps its declared type, Integer.
  EXPECT_EQ(kTypeShort, static_cast<DataField*>(legs)->typeCode());

  // Override: the nearest definition wins.
  EXPECT_EQ("tweet", TextOf(robin->evalIMember("Speak", nullptr)));
  EXPECT_EQ("...", TextOf(base->evalIMember("Speak", nullptr)));

  // Missing members.
  int found = -1;
  // With a place for the found flag, a missing member returns null and clears the flag; kEvalQuiet
  // gives null as well. Without either, the lookup throws NotFound, carrying the name of the
  // object it was asked on.
  EXPECT_EQ(nullptr, robin->evalIMember("Fly", nullptr, &found));
  EXPECT_EQ(0, found);
  EXPECT_EQ(nullptr, robin->evalIMember("Fly", nullptr, nullptr, InterObjRep::kEvalQuiet));
  try {
    robin->evalIMember("Fly", nullptr);
    FAIL() << "no NotFound";
  } catch (NotFound& e) {
    EXPECT_STREQ("'Fly' not found.", e.what());
    EXPECT_EQ("Robin", e.objectName());
  }

  // A copy: same parent, its own copies of the source's members and values.
  robin->addField(InterDataField::make("Song", 6), new DirectValue<ValString, 6>(ValString("la")));
  // With 1 the new object is a sibling of its source, not a child, so its parent is Bird.
  PrimInterObj copy(robin.get(), "Robin2", 1);
  EXPECT_EQ(bird.get(), copy->parent());
  EXPECT_TRUE(copy->flags() & InterObjRep::kFlagClone);
  EXPECT_TRUE(copy->definesField("Song"));
  // The copy has a field object of its own. That is why removing Song from Robin below leaves the
  // copy's Song and its value in place.
  EXPECT_NE(robin->findField("Song"), copy->findField("Song"));
  EXPECT_EQ("la", TextOf(copy->evalIMember("Song", nullptr)));
  // Robin's own 2 came along with the copy; without it the lookup would fall back to Animal's 4.
  EXPECT_EQ(2, LongOf(copy->evalIMember("Legs", nullptr)));
  robin->removeField("Song");
  EXPECT_EQ("la", TextOf(copy->evalIMember("Song", nullptr)));

  // Names: top-level objects by name; names are unique.
  EXPECT_EQ(robin.get(), ObjectStore::find("ROBIN"));
  EXPECT_TRUE(robin->isStaticObj());
  EXPECT_EQ(mod.m, robin->module());
  // The module number takes eight bits of the descriptor, starting at bit 22.
  EXPECT_EQ((uint32_t)mod.m, (robin->descriptor() >> 22) & 0xFF);
  // Names are unique across parents: this one would derive from Animal and not Bird, and is still
  // refused.
  EXPECT_THROW(PrimInterObj(base.get(), "Robin", 0), StoreException);
}

TEST(ObjectModel, CollisionsAndTheirTexts) {
  ScratchModule mod("collide");
  PrimInterObj a("CollA", nullptr, 0);
  a->addField(InterDataField::make("X", 2), nullptr);
  a->addField(new FnMethod("M", [](InterObjRep&, ValueList*) -> Value* { return nullptr; }), nullptr);
  // CollB starts without members of its own, so the clashes on it below come from what it inherits
  // from CollA.
  PrimInterObj b(a.get(), "CollB", 0);

  // One attempt to add a member, with the exception class and text expected. The attempt is a
  // function so that it runs inside the loop's try block.
  struct Case {
    std::function<void()> add;
    const char* kind;
    const char* text;
  } cases[] = {
      {[&] { a->addField(InterDataField::make("x", 2), nullptr); }, "CollisionOnSelf",
       "The member 'x' is already defined in this object."},
      {[&] { b->addField(InterDataField::make("X", 2), nullptr); }, "MatchingFieldCollision",
       "The member 'X' is already defined with the same declaration."},
      {[&] { b->addField(InterDataField::make("X", 6), nullptr); }, "CollisionOnParent",
       "The member 'X' is already defined by a parent object."},
      {[&] { b->addField(InterDataField::make("M", 2), nullptr); }, "DataMethodCollision",
       "The data member 'M' has the name of a method."},
      {[&] { b->addField(new FnMethod("X", nullptr), nullptr); }, "MethodDataCollision",
       "The method 'X' has the name of a data member."},
  };
  // A refused member must not be added, since the rows build on the same two objects. If the
  // second row left its X in CollB, the third would meet a clash in the object itself and not one
  // with the parent.
  for (const Case& c : cases) {
    try {
      c.add();
      ADD_FAILURE() << "no exception for " << c.kind;
    } catch (FieldCollision& e) {
      // The catch takes the common base by reference, so className tells which of the derived
      // collisions was thrown.
      EXPECT_STREQ(c.kind, e.className());
      EXPECT_STREQ(c.text, e.what());
    }
  }
  // A method over an inherited method overrides it.
  EXPECT_NO_THROW(b->addField(new FnMethod("M", nullptr), nullptr));
  // Rename and remove; each change of members moves the lookup generation.
  uint32_t gen = SignatureRep::Generation();
  // Renaming in the parent shows at once in the child, which finds Y and no longer X. A lookup
  // result kept under the old generation number can thus be recognised as out of date.
  a->renameField("X", "Y");
  EXPECT_NE(gen, SignatureRep::Generation());
  EXPECT_NE(nullptr, b->findField("Y"));
  EXPECT_EQ(nullptr, b->findField("X"));
  // Y and M belong to the same object, so the new name is checked like that of an added member.
  EXPECT_THROW(a->renameField("Y", "M"), CollisionOnSelf);
  a->removeField("Y");
  EXPECT_EQ(nullptr, b->findField("Y"));
  EXPECT_THROW(a->removeField("Y"), NotFound);
}

TEST(ObjectModel, EveryStoreFieldKind) {
  ScratchModule mod("fields");
  // Shape serves as the prototype of Square and also as the class that the strict and the embedded
  // fields name below.
  PrimInterObj cls("Shape", nullptr, 0);
  PrimInterObj obj(cls.get(), "Square", 0);
  EnumRep* colour = new EnumRep("ShapeColour", 1);
  colour->addEntry("Red", 3);
  colour->addEntry("Green", 2);  // insertion order, not value order
  colour->addEntry("Wide", (int32_t)0x80000000);

  obj->addField(InterDataField::make("Count", 2), nullptr);
  obj->addField(InterDataField::make("Name", 6), new DirectValue<ValString, 6>(ValString("sq")));
  obj->addField(InterDataField::make("Size", 4), nullptr);
  // The third argument makes the field a constant: its declaration starts with Const, it carries
  // the kConstant flag and setting it throws.
  obj->addField(InterDataField::make("Pi", 4, 1), new DirectValue<double, 4>(3.25));
  obj->addField(InterEnumField::make("Colour", colour), nullptr);
  obj->addField(InterObjField::make("Any"), nullptr);
  obj->addField(StrictInterObjField::make("OnlyShape", "Shape"), nullptr);
  InterArray<long, 2>* arr = InterArray<long, 2>::make("Grid");
  // The arguments are the dimension, counted from 0, and its lower and upper bounds. Grid thus
  // runs from 1 to 3 and from 0 to 1, and both dimensions are defined before the field is added.
  arr->defineDimen(0, 1, 3);
  arr->defineDimen(1, 0, 1);
  obj->addField(arr, nullptr);
  obj->addField(EmbedObjField::make("Inner", "Shape"), nullptr);

  // Conversions to the declared type.
  EXPECT_THROW(obj->eval("Count", InterObjRep::kEvalSet, nullptr), StoreException);
  ValueList setArgs;
  // The new value travels as the argument of the evaluation, which is why the set without
  // arguments above throws. The Double 2.5 becomes the Long 2.
  setArgs.ppush(new DirectValue<double, 4>(2.5));
  obj->eval("Count", InterObjRep::kEvalSet, &setArgs);
  EXPECT_EQ(2, LongOf(obj->evalIMember("Count", nullptr)));  // half to even
  EXPECT_EQ("sq", TextOf(obj->evalIMember("Name", nullptr)));
  EXPECT_EQ("Const Pi As Double",
            std::string(static_cast<DataField*>(obj->findField("Pi"))->declarationText().data()));
  EXPECT_TRUE(obj->findField("Pi")->hasFlag(Field::kConstant));
  ValueList newPi;
  newPi.ppush(new DirectValue<double, 4>(3));
  EXPECT_THROW(obj->eval("Pi", InterObjRep::kEvalSet, &newPi), StoreException);

  // Enumerations: by value or entry text; unload by text.
  ValueList en;
  // The entry text is matched without regard to case and stored as its value, so "green" reads
  // back as 2.
  en.ppush(new DirectValue<ValString, 6>(ValString("green")));
  obj->eval("Colour", InterObjRep::kEvalSet, &en);
  EXPECT_EQ(2, LongOf(obj->evalIMember("Colour", nullptr)));
  EXPECT_EQ(colour, obj->findField("Colour")->enumeration());
  EXPECT_EQ("Red", std::string(colour->entries().at(0).text));
  // The entry made from 0x80000000 must come back as the lowest signed value, so the top bit is
  // kept as a sign.
  EXPECT_EQ(INT32_MIN, colour->entries().at(2).value);

  // Object references: any object, or only the class.
  ValueList objArg;
  // The same argument list is used for both reference fields. Shape itself is accepted by the
  // field restricted to Shape, not only objects derived from it.
  objArg.ppush(new DirectValue<InterObj, 7>(InterObj(cls.get())));
  obj->eval("Any", InterObjRep::kEvalSet, &objArg);
  ValuePtr got;
  got.adopt(obj->evalIMember("Any", nullptr));
  InterObj h;
  got->get(h);
  EXPECT_EQ(cls.get(), h.get());
  // Has no parent, so it cannot be treated as a Shape and the strict field refuses it.
  PrimInterObj stranger("Stranger", nullptr, 0);
  ValueList bad;
  bad.ppush(new DirectValue<InterObj, 7>(InterObj(stranger.get())));
  EXPECT_THROW(obj->eval("OnlyShape", InterObjRep::kEvalSet, &bad), TypeMismatch);
  obj->eval("OnlyShape", InterObjRep::kEvalSet, &objArg);
  ValueList num;
  num.ppush(new DirectValue<long, 2>(1));
  EXPECT_THROW(obj->eval("Any", InterObjRep::kEvalSet, &num), TypeMismatch);

  // Arrays: bounds checked, elements converted.
  ValueList at;
  // For an array element the subscripts come first and the new value last: this is Grid(3, 1) =
  // "42", and the text is converted to the Long element type.
  at.ppush(new DirectValue<long, 2>(3));
  at.ppush(new DirectValue<long, 2>(1));
  at.ppush(new DirectValue<ValString, 6>(ValString("42")));
  obj->eval("Grid", InterObjRep::kEvalSet, &at);
  ValueList idx;
  idx.ppush(new DirectValue<long, 2>(3));
  idx.ppush(new DirectValue<long, 2>(1));
  EXPECT_EQ(42, LongOf(obj->evalIMember("Grid", &idx)));
  ValueList out;
  // The first subscript, 4, lies above its upper bound of 3, while the second is valid; the
  // message names the failing subscript with its bounds.
  out.ppush(new DirectValue<long, 2>(4));
  out.ppush(new DirectValue<long, 2>(0));
  try {
    obj->evalIMember("Grid", &out);
    FAIL() << "no RangeError";
  } catch (RangeError& e) {
    EXPECT_STREQ("Index out of range: 4 is not between 1 and 3.", e.what());
  }
  EXPECT_EQ("Dim Grid(1 To 3, 0 To 1) As Long", std::string(arr->formatDecl().data()));
  // With true the existing elements are kept while the last dimension grows from 0 To 1 to 0 To 4,
  // so Grid(3, 1) still reads 42. A change to the first dimension under the same flag is refused
  // below.
  arr->redim(*obj, {{1, 3}, {0, 4}}, true);
  EXPECT_EQ(42, LongOf(obj->evalIMember("Grid", &idx)));
  // ubound counts dimensions from 1, unlike defineDimen, so 2 is the dimension that was just
  // widened.
  EXPECT_EQ(4, arr->ubound(*obj, 2));
  EXPECT_THROW(arr->redim(*obj, {{0, 3}, {0, 4}}, true), StoreException);

  // Embedded object made from the class, found by dotted name.
  InterObjRep* inner = static_cast<EmbedObjField*>(obj->findField("Inner"))->embeddedObject(*obj);
  // ASSERT, because the lines below use the pointer and a null one would end the whole test
  // program.
  ASSERT_NE(nullptr, inner);
  EXPECT_EQ(obj.get(), inner->embeddedIn());
  EXPECT_TRUE(inner->canBeTreatedAs(cls.get()));
  EXPECT_EQ(inner, ObjectStore::find("Square.Inner"));
  EXPECT_EQ("Square.Inner", inner->fullName());
  EXPECT_EQ(InterObjRep::kKindEmbedded, inner->kind());

  // Text unload of own values.
  RWCString cmds;
  obj->textUnload("  ", cmds);
  // The pieces are searched for one by one, so the order of the fields is left open. Strings are
  // quoted, an enumeration is written as its entry text and an object reference as the object's
  // name.
  EXPECT_NE(std::string::npos, std::string(cmds.data()).find("  .Count = 2\n"));
  EXPECT_NE(std::string::npos, std::string(cmds.data()).find("  .Name = \"sq\"\n"));
  EXPECT_NE(std::string::npos, std::string(cmds.data()).find("  .Colour = \"Green\"\n"));
  EXPECT_NE(std::string::npos, std::string(cmds.data()).find("  .Any = Shape\n"));
  // The list ends with a null pointer. The fields come out in the order of this list, and Size is
  // written as 0 although no value was set.
  const char* names[] = {"Size", "Colour", nullptr};
  RWCString two;
  obj->textFieldsUnload(names, "\t", two);
  EXPECT_STREQ("\t.Size = 0\n\t.Colour = \"Green\"\n", two.data());
}

TEST(ObjectModel, AccessControlAndClassFailures) {
  ScratchModule mod("acl");
  // Refuses access kind 1 and permits the others. The test expects a set to be refused and a read
  // to pass.
  struct NoWrites : AccessControlRep {
    int allows(const InterObjRep*, const Field*, int kind) const override { return kind != 1; }
  } noWrites;
  PrimInterObj guarded("Guarded", &noWrites, 0);
  guarded->addField(InterDataField::make("V", 2), nullptr);
  // The access control was given to the prototype, yet it must also govern an object derived from
  // it.
  PrimInterObj inst(guarded.get(), "GuardedInst", 0);
  ValueList one;
  one.ppush(new DirectValue<long, 2>(1));
  try {
    inst->eval("V", InterObjRep::kEvalSet, &one);
    FAIL();
  } catch (AccessDenied& e) {
    EXPECT_STREQ("Access denied: V", e.what());
  }
  // Reading is still permitted, and the 0 shows that the refused set changed nothing.
  EXPECT_EQ(0, LongOf(inst->evalIMember("V", nullptr)));
  ValueList text;
  text.ppush(new DirectValue<ValString, 6>(ValString("abc")));
  PrimInterObj plain("PlainObj", nullptr, 0);
  plain->addField(InterObjField::make("O"), nullptr);
  try {
    plain->eval("O", InterObjRep::kEvalSet, &text);
    FAIL();
  } catch (TypeMismatch& e) {
    // The field knows only that the type is wrong; the message must also name the member that was
    // being set.
    EXPECT_STREQ("Type mismatch: O", e.what());
  }
  // Classes whose native part cannot be made leave no prototype behind.
  try {
    IndirectInterObj p("Orvanel.Unknown", "UnknownClass", nullptr, nullptr, 0);
    FAIL();
  } catch (StoreException& e) {
    EXPECT_STREQ("The class 'Orvanel.Unknown' is not registered.", e.what());
  }
  // The constructor threw after it was given a name, so the lookup shows that no half-made
  // prototype was left under that name.
  EXPECT_EQ(nullptr, ObjectStore::find("UnknownClass"));
  CLSID nowhere = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
  // This program id is known to the store but its class id is made up, so the lookup succeeds and
  // the failure comes from COM. Hence an OleException, where the unregistered name above gave a
  // StoreException.
  ObjectStore::RegisterProgId("Orvanel.Nowhere", nowhere);
  try {
    IndirectInterObj p("Orvanel.Nowhere", "NowhereClass", nullptr, nullptr, 0);
    FAIL();
  } catch (OleException& e) {
    // Position 0 means that the text starts with "OLE error". Only this start and the program id
    // are checked, not the rest of the text.
    EXPECT_EQ(0u, std::string(e.what()).find("OLE error"));
    EXPECT_NE(std::string::npos, std::string(e.what()).find("Orvanel.Nowhere"));
  }
  EXPECT_EQ(nullptr, ObjectStore::find("NowhereClass"));
}

TEST(ObjectModel, ApplicationNotificationsAndExceptionHandling) {
  std::vector<long> codes;
  ScratchModule mod("notify");
  PrimInterObj mgr("ObjectEditorMgr", nullptr, 0);
  mgr->addField(new FnMethod("Refresh",
                             [&](InterObjRep&, ValueList* a) -> Value* {
                               codes.push_back((*a)[0]->asLong());
                               return nullptr;
                             }),
                nullptr);
  StoreApplication* app = StoreApplication::App();
  // Drops notices that were sent while the objects above were being made.
  codes.clear();
  app->NotifyObjectRenamed();
  StoreApplication::BatchNotifies(1);
  app->NotifyObjectDestroyed();  // deferrable: held back
  app->NotifyEmbedRemoved();
  app->NotifyEmbedRenamed();  // sent at once
  StoreApplication::BatchNotifies(0);
  // 3 is the rename, sent at once. 9 is the embed rename, which goes out inside the batch ahead of
  // the notices held before it. The two held ones, destroyed and embed removed, come out at the
  // end as a single 13.
  EXPECT_EQ((std::vector<long>{3, 9, 13}), codes);
  StoreException e("x");
  // With 0, HandleException throws the exception on to its caller. The former setting is returned
  // and put back below, since it is shared with the other tests.
  int prev = StoreApplication::HandleExceptions(0);
  EXPECT_THROW(StoreApplication::HandleException(e), StoreException);
  StoreApplication::HandleExceptions(prev);
  EXPECT_NE(nullptr, app->FindPrintTarget());
}

// No notice runs the editors' Basic where what it throws could not leave: a batch left by
// an exception, or a notice from a destructor while one passes, holds a full refresh
// (13) for the host's loop to send; a batch ended by End sends it there, and what the
// handler throws leaves from End.
TEST(ObjectModel, NoticesRunNoHandlerWhileAnExceptionPasses) {
  std::vector<long> codes;
  bool raise = false;
  ScratchModule mod("heldnotify");
  PrimInterObj mgr("ObjectEditorMgr", nullptr, 0);
  mgr->addField(new FnMethod("Refresh",
                             [&](InterObjRep&, ValueList* a) -> Value* {
                               codes.push_back((*a)[0]->asLong());
                               // Thrown after the code is recorded, so the test can tell a handler
                               // that ran and failed from one that was not called.
                               if (raise) throw StoreException("refused");
                               return nullptr;
                             }),
                nullptr);
  StoreApplication* app = StoreApplication::App();
  // Sends a notice from its destructor, which here runs while an exception unwinds the stack.
  // Destructors are noexcept by default, so an exception from the handler could not leave it and
  // would end the program.
  struct NotifiesWhenGone {
    StoreApplication* app;
    ~NotifiesWhenGone() { app->NotifyObjectRenamed(); }
  };
  struct Case {
    const char* name;
    std::function<void()> leave;
  } cases[] = {
      {"a batch left by an exception",
       [&] {
         // The batch is still open when the throw below unwinds the stack, so its destructor ends
         // it with one notice held back.
         StoreApplication::NotifyBatch batch;
         app->NotifyObjectDestroyed();
         throw 1;
       }},
      {"a notice from a destructor on the way", [&] {
         // A rename is otherwise sent at once as 3. Here it must wait and turn into the full
         // refresh, 13.
         NotifiesWhenGone gone{app};
         throw 2;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    codes.clear();
    // The cases throw an int, so the expected exception cannot be confused with a StoreException
    // out of a handler.
    EXPECT_THROW(c.leave(), int);
    EXPECT_TRUE(codes.empty());
    EXPECT_TRUE(StoreApplication::NoticeHeld());
    // Plays the part of the host's loop: outside any exception, the held notice goes out once and
    // the flag is cleared.
    StoreApplication::SendHeldNotices();
    EXPECT_EQ(std::vector<long>{13}, codes);
    EXPECT_FALSE(StoreApplication::NoticeHeld());
  }
  codes.clear();
  raise = true;
  {
    StoreApplication::NotifyBatch batch;
    app->NotifyEmbedRemoved();
    // End runs the handler outside a destructor, so its exception can reach the caller. The batch
    // object is destroyed only afterwards, and must not send the same notice again.
    EXPECT_THROW(batch.End(), StoreException);
  }
  raise = false;
  // One 13 and not two: the notice counts as sent although its handler threw, and nothing is left
  // held.
  EXPECT_EQ(std::vector<long>{13}, codes);
  EXPECT_FALSE(StoreApplication::NoticeHeld());
  StoreApplication::BatchNotifies(1);  // the depth is back at 0: a new batch holds again
  app->NotifyObjectDestroyed();
  StoreApplication::BatchNotifies(0);
  EXPECT_EQ((std::vector<long>{13, 13}), codes);
}

TEST(ObjectModel, Enumerations) {
  // Enumeration names are found without regard to case; this one is registered as Boolean.
  EnumRep* b = EnumRep::find("boolean");
  ASSERT_NE(nullptr, b);
  int32_t v = 0;
  EXPECT_TRUE(b->valueOf("True", v));
  EXPECT_EQ(-1, v);
  EXPECT_STREQ("False", b->textOf(0));
  EnumRep* er = EnumRep::find("EvalRequires");
  ASSERT_NE(nullptr, er);
  EXPECT_EQ(3, er->entries().entries());
  // The third entry has the value 4, so a position in the list is not the entry's value.
  EXPECT_EQ(4, er->entries().at(2).value);
  EXPECT_THROW(new EnumRep("Boolean", 1), StoreException);
  // Entry texts ignore case as well: "true" clashes with True even though the value differs.
  EXPECT_THROW(b->addEntry("true", 5), CollisionOnSelf);
  // A module's enumerations go with it; the temporary module's stay.
  unsigned char m = ObjectStore::CreateModule("enums");
  {
    // While this is open, a new enumeration belongs to module m. The braces close it again before
    // the module is unloaded.
    OpenModuleResource open(m);
    new EnumRep("ModuleOnly", 1);
  }
  EXPECT_NE(nullptr, EnumRep::find("ModuleOnly"));
  ObjectStore::UnloadModule(m, 1);
  EXPECT_EQ(nullptr, EnumRep::find("ModuleOnly"));
  EXPECT_NE(nullptr, EnumRep::find("Boolean"));
}

TEST(ObjectModel, EventsReachTheContainersHandlerAndByRefArgumentsFlowBack) {
  ScratchModule mod("events");
  PrimInterObj form("Form1", nullptr, 0);
  PrimInterObj buttonClass("ButtonClass", nullptr, 0);
  // The event is declared on the class only. Button1 finds it through its prototype, and
  // findEventDef reports the class as its owner.
  buttonClass->addEventDef(new EventDef("KeyDown", 0, "(keyCode As Integer)", 1));
  PrimInterObj button(buttonClass.get(), "Button1", 0);
  // Being embedded in the form makes Form1 the place where the button's handlers are looked up,
  // under the object's name, an underscore and the event's name.
  form->addEmbed(button.get());
  EXPECT_EQ("Button1_KeyDown", button->constructEventName("KeyDown"));
  InterObjRep* owner = nullptr;
  EXPECT_NE(nullptr, button->findEventDef("keydown", &owner));
  EXPECT_EQ(buttonClass.get(), owner);

  // No handler yet.
  short code = 65;
  ValueList* args = new ValueList;
  // IndirectValue refers to the variable code itself, so what a handler sets in the argument
  // arrives in the caller's variable. A DirectValue would hold a number of its own.
  args->ppush(new IndirectValue<short, 1>(code));
  // 0 says that no handler ran; that is not an error.
  EXPECT_EQ(0, button->evalIEvent("KeyDown", args, 1));

  InterObjRep* ranOn = nullptr;
  // The handler is a method of the form, not of the button, so self must be the form when it runs.
  form->addField(new FnMethod("Button1_KeyDown",
                              [&](InterObjRep& self, ValueList* a) -> Value* {
                                ranOn = &self;
                                (*a)[0]->set((short)((*a)[0]->asShort() + 1));
                                return nullptr;
                              }),
                 nullptr);
  args = new ValueList;
  args->ppush(new IndirectValue<short, 1>(code));
  EXPECT_EQ(1, button->evalIEvent("KeyDown", args, 1));
  // The handler added 1 to its argument, and 65 has become 66 in the caller's own variable.
  EXPECT_EQ(66, code);
  EXPECT_EQ(form.get(), ranOn);

  // A handler's value, and failures: thrown by evalIEvent, reported by _NoThrow.
  form->addField(new FnMethod("Button1_CanClose",
                              [](InterObjRep&, ValueList*) -> Value* {
                                return CountedResult<Value>(new DirectValue<short, 1>(-1));
                              }),
                 nullptr);
  Value* result = nullptr;
  // No definition for CanClose is given on the button or its class; the handler's name on the form
  // is enough.
  EXPECT_EQ(1, button->evalIEvent_Return("CanClose", nullptr, result));
  EXPECT_EQ(-1, LongOf(result));
  form->addField(
      new FnMethod("Button1_Boom", [](InterObjRep&, ValueList*) -> Value* { throw StoreException("boom"); }),
      nullptr);
  try {
    button->evalIEvent("Boom", nullptr, 1);
    FAIL();
  } catch (StoreException& e) {
    // The handler threw a bare text. The object and the member are filled in on the way out, and
    // they name the form and its method, not the button that raised the event.
    EXPECT_EQ("Form1", e.objectName());
    EXPECT_EQ("Button1_Boom", e.memberName());
  }
  // Static, so that the hook can write to it without a capture.
  static std::string boxText;
  auto prev = StoreApplication::SetMessageBoxHook([](const char* text, const char*, unsigned) {
    boxText = text;
    return IDOK;
  });
  EXPECT_EQ(0, button->evalIEvent_NoThrow("Boom", nullptr, 1));
  // The hook is put back before the text is compared, so it does not stay active for later tests.
  StoreApplication::SetMessageBoxHook(prev);
  EXPECT_EQ("For the object 'Form1' in Button1_Boom at line #0:  boom", boxText);
}

TEST(ObjectModel, ReferenceCountsReturnToZeroAfterUnload) {
  // Objects of the store itself are alive already, so the test compares with this number and not
  // with zero.
  long before = InterObjRep::LiveObjects();
  // Declared outside the block so that it outlives the objects and can be asked about them after
  // the unload.
  Faultp<InterObjRep> weak;
  {
    ScratchModule mod("counts");
    PrimInterObj cls("CountedClass", nullptr, 0);
    cls->addField(InterObjField::make("Next"), nullptr);
    PrimInterObj a(cls.get(), "CountA", 0);
    PrimInterObj b(cls.get(), "CountB", 0);
    // A cycle through data values, and an embedded child.
    ValueList toB, toA;
    toB.ppush(new DirectValue<InterObj, 7>(InterObj(b.get())));
    toA.ppush(new DirectValue<InterObj, 7>(InterObj(a.get())));
    // The two objects now hold each other, so their counts alone would not reach zero. Only the
    // unload can break the cycle, which the count after the block proves.
    a->eval("Next", InterObjRep::kEvalSet, &toB);
    b->eval("Next", InterObjRep::kEvalSet, &toA);
    PrimInterObj child(cls.get(), ObjectStore::kTempModule, 2);
    a->addEmbed(child.get());
    PrimInterObj temp(cls.get(), ObjectStore::kTempModule, 1);
    weak.set(a.get(), tUncountedIndirectReference);
    EXPECT_TRUE(weak.is());
    // The five are the class, CountA, CountB, the embedded child and the temporary copy.
    EXPECT_EQ(before + 5, InterObjRep::LiveObjects());
  }
  EXPECT_TRUE(weak.isNull());
  weak.clear();
  EXPECT_EQ(before, InterObjRep::LiveObjects());

  // Destroyed while still counted: uncounted references read null at once.
  {
    PrimInterObj held(nullptr, ObjectStore::kTempModule, 1);
    Faultp<InterObjRep> w2(held.get(), tUncountedIndirectReference);
    // The holder still counts the object here, yet the uncounted reference must read null at once
    // and not wait for the last count to go.
    held->Destroy();
    EXPECT_TRUE(w2.isNull());
    // The destroyed object can still be asked for its state as long as the holder counts it.
    EXPECT_TRUE(held->isDestroyed());
  }
  EXPECT_EQ(before, InterObjRep::LiveObjects());

  // Condemned objects go on the next DeleteObjects.
  PrimInterObj* p = new PrimInterObj(nullptr, ObjectStore::kTempModule, 1);
  // The holder is on the heap so that it can be deleted in the middle of the test; the plain
  // pointer serves only until then.
  InterObjRep* raw = p->get();
  Faultp<InterObjRep> w(raw, tUncountedIndirectReference);
  raw->BeginDestroy();
  delete p;
  // The last holder is gone, but the object was only condemned by BeginDestroy, so it stays until
  // DeleteObjects collects it.
  EXPECT_TRUE(w.is());
  InterObjRep::DeleteObjects();
  EXPECT_TRUE(w.isNull());
  w.clear();
  EXPECT_EQ(before, InterObjRep::LiveObjects());
}

TEST(ObjectModel, ReferenceStreamingRoundTripIncludingNull) {
  ScratchModule mod("refs");
  PrimInterObj a("RefA", nullptr, 0);
  PrimInterObj b(a.get(), "RefB", 0);
  OCLStream s;
  Faultp<InterObjRep> none;
  Faultp<InterObjRep> toA(a.get());
  Faultp<InterObjRep> weakB(b.get(), tUncountedIndirectReference);
  // Null, counted and uncounted references are written one after another, so they must be read
  // back in this same order.
  none.write(s);
  toA.write(s);
  weakB.write(s);
  s.seekTo(0);
  // r1 starts out pointing at an object, so reading the null reference must clear it; an empty r1
  // would pass even if read did nothing.
  Faultp<InterObjRep> r1(a.get()), r2, r3;
  r1.read(s, mod.m);
  r2.read(s, mod.m);
  r3.read(s, mod.m);
  EXPECT_TRUE(r1.isNull());
  EXPECT_EQ(a.get(), r2.get());
  EXPECT_EQ(b.get(), r3.get());
  // The kind travels with the reference: r3 was made without one and comes back uncounted, as it
  // was written.
  EXPECT_EQ(tUncountedIndirectReference, r3.kind());
}

// A group restricted by its owner refuses in Basic's Add what the check refuses, with
// the owner's text and nothing added; C++ add is not checked.
bool OnlyPrototypes(InterObjRep* obj) { return obj && obj->isPrototype(); }

TEST(ObjectModel, ARestrictedGroupRefusesInAdd) {
  PrimInterObj g(iGroup::PO_GetObject(), ObjectStore::kTempModule, 1);
  // The C++ part behind the object. dynamic_cast gives null if it is of another class, which the
  // next line checks before the pointer is used.
  iGroup* native = dynamic_cast<iGroup*>(g->ROCDataPtr(0));
  ASSERT_NE(nullptr, native);
  PrimInterObj plain(iGroup::PO_GetObject(), ObjectStore::kTempModule, 1);
  native->imAdd(plain.get());  // unrestricted: anything
  native->restrictAdd(&OnlyPrototypes, "Things.Add: only prototypes.");
  // The group class is itself a prototype, so it passes the check. The plain object added before
  // the restriction stays in the group.
  native->imAdd(iGroup::PO_GetObject());
  // The cast gives both list elements one type, which the loop needs to deduce the list. The null
  // entry is refused by the check's own test for null.
  for (InterObjRep* refused : {plain.get(), (InterObjRep*)nullptr}) {
    try {
      native->imAdd(refused);
      ADD_FAILURE() << "added";
    } catch (const StoreException& e) {
      EXPECT_STREQ("Things.Add: only prototypes.", e.what());
    }
  }
  // Two were let in, one before the restriction and one prototype after it; the refused ones left
  // no trace.
  EXPECT_EQ(2, native->pdGetCount());
  native->add(plain.get());
  EXPECT_EQ(3, native->pdGetCount());
}

TEST(ObjectModel, IntrinsicClassesAndGroups) {
  InterObjRep* groupClass = iGroup::PO_GetObject();
  ASSERT_NE(nullptr, groupClass);
  EXPECT_TRUE(groupClass->isPrototype());
  EXPECT_STREQ("Orvanel.Group", groupClass->progId());
  EXPECT_NE(nullptr, iACL::Standard());
  PrimInterObj g(groupClass, ObjectStore::kTempModule, 1);
  iGroup* native = dynamic_cast<iGroup*>(g->ROCDataPtr(0));
  ASSERT_NE(nullptr, native);
  // Filled from C++ and then read through the Basic members, so both sides must work on the same
  // list.
  native->add(groupClass);
  native->add(groupClass);  // duplicates allowed
  EXPECT_EQ(2, LongOf(g->evalIMember("Count", nullptr)));
  ValueList one;
  // Item counts from 1, and both entries are the same object here, so index 1 must return the
  // group class.
  one.ppush(new DirectValue<long, 2>(1));
  ValuePtr item;
  item.adopt(g->evalIMember("Item", &one));
  InterObj h;
  item->get(h);
  EXPECT_EQ(groupClass, h.get());
  ValueList nine;
  nine.ppush(new DirectValue<long, 2>(9));
  EXPECT_THROW(g->evalIMember("Item", &nine), RangeError);
  InterObjRep* app = iApplication::PO_GetObject();
  EXPECT_NE(nullptr, app->findEventDef("Startup"));
  EXPECT_NE(nullptr, app->findEventDef("CanClose"));
  EXPECT_NE(nullptr, app->findEventDef("Shutdown"));
  // Arg(i): the application's own vector, 0 the program; outside it a RangeError.
  {
    PrimInterObj a(app, ObjectStore::kTempModule, 1);
    iApplication* native = dynamic_cast<iApplication*>(a->ROCDataPtr(0));
    ASSERT_NE(nullptr, native);
    // Writable arrays, since argv takes char* and not string literals. The last argument is empty
    // but still counts, which makes ArgCount 3.
    char prog[] = "ovrun.exe", first[] = "Form2", second[] = "";
    char* argv[] = {prog, first, second};
    native->SetInfo(3, argv, 0, "", nullptr);
    EXPECT_EQ(3, LongOf(a->evalIMember("ArgCount", nullptr)));
    const std::pair<long, const char*> args[] = {{0, "ovrun.exe"}, {1, "Form2"}, {2, ""}};
    for (const auto& c : args) {
      ValueList i;
      i.ppush(new DirectValue<long, 2>(c.first));
      EXPECT_EQ(c.second, TextOf(a->evalIMember("Arg", &i))) << c.first;
    }
    // The first values outside each end: valid indexes run from 0 to ArgCount - 1, here 2.
    for (long bad : {-1L, 3L}) {
      ValueList i;
      i.ppush(new DirectValue<long, 2>(bad));
      EXPECT_THROW(a->evalIMember("Arg", &i), RangeError) << bad;
    }
  }
  int n = 0;
  for (StaticObjectsIterator it(ObjectStore::kTempModule); it();) ++n;
  // A lower bound and not an exact number, because the temporary module also holds objects that
  // this test did not make.
  EXPECT_GE(n, 6);
}

}  // namespace

// "WinDebug" from Basic under Xvfb over a real form with three buttons: the readings
// without a window, a form's and its buttons' parts, relatives and creation attributes
// against the window library's own (addresses at the pointer's full width, hence the
// lane), objects that are no windows ignored, a window destroyed while inspected, a clone
// and the embedding notification, the stream block.
#include "developer/iwindebug.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "formkit.h"
#include "guiobjects1/iwform.h"

namespace {

using namespace formkit;

// The static's initialiser runs once per process, so the application and the "ovdev" publication
// are set up by whichever test comes first, also when a filter runs a single test.
void Start() {
  static bool started = [] {
    TestApp();
    ObjectStore::PublishObjectDLL("ovdev");
    return true;
  }();
  (void)started;
}

// The counter gives every call its own type, "WdI1", "WdI2" and so on. The tests do not destroy
// their inspectors, so a shared name would carry one test's window into the next.
std::string NewInspector() {
  Start();
  static int n = 0;
  std::string name = "WdI" + std::to_string(++n);
  std::string error;
  EXPECT_TRUE(ReadObjects("Type " + name + " From WinDebug\nEnd Type\n", &error)) << error;
  EXPECT_NE(nullptr, IWinDebug::Native(ObjectStore::find(name.c_str())));
  return name;
}

// Each search starts again at the front, so name itself must hold no '@' or the loop would not
// end. With "WdI4", "@.Window = @" becomes "WdI4.Window = WdI4".
std::string With(const std::string& name, std::string text) {
  for (size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, name);
  return text;
}

// "String" is the default because addresses and style words are read as hex text; counts,
// coordinates and ids pass "Long" and compare as decimal.
std::string Value(const std::string& d, const std::string& expression, const char* type = "String") {
  return RunBasicValue(With(d, expression), type);
}

void Exec(const std::string& d, const std::string& statements) { RunBasic(With(d, statements)); }

// Two digits per pointer byte, zero-padded and in lower case: on a 64-bit build 0x1A2B gives
// "0x0000000000001a2b", on a 32-bit one "0x00001a2b".
std::string Address(const void* p) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%0*llx", int(sizeof(void*) * 2), (unsigned long long)(uintptr_t)p);
  return text;
}

// Eight digits on every build, unlike Address: the attribute words stay 32 bits wide whatever the
// pointer size. WS_CHILD alone reads "0x40000000".
std::string Word(uint32_t w) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lx", (unsigned long)w);
  return text;
}

const std::string kZero = Address(nullptr);

// Three forms of zero are expected: pointers at full width, the two style words at eight digits,
// and plain numbers as "0".
void ExpectNoWindow(const std::string& d) {
  for (const char* p : {"WinIWWindow", "WinTWindow", "WinHWindow", "ParentTWindow", "ParentHWindow", "FirstChild",
                        "LastChild", "NextSibling"}) {
    SCOPED_TRACE(p);
    EXPECT_EQ(kZero, Value(d, "@." + std::string(p)));
  }
  EXPECT_EQ("0x00000000", Value(d, "@.Attr_Style"));
  EXPECT_EQ("0x00000000", Value(d, "@.Attr_ExStyle"));
  for (const char* p : {"NumChildren", "Attr_X", "Attr_Y", "Attr_W", "Attr_H", "Attr_Id"}) {
    SCOPED_TRACE(p);
    EXPECT_EQ("0", Value(d, "@." + std::string(p), "Long"));
  }
}

TEST(WinDebug, WithoutAWindowEverythingReadsZero) {
  std::string d = NewInspector();
  // True converts to -1 as a Basic Integer.
  EXPECT_EQ("-1", Value(d, "@.Window = Nothing", "Integer"));
  ExpectNoWindow(d);
  // kZero comes from this file's own formatter; the literal pins the text independently of it.
  if (sizeof(void*) == 4) {
    EXPECT_EQ("0x00000000", Value(d, "@.WinHWindow"));  // the 32-bit build's texts: eight digits
  }
}

// The form's three buttons, shown.
IWForm* ThreeButtonForm(const std::string& name, const std::string& extra = "") {
  // extra goes inside the form's type body, so what it declares becomes a member of the form, as
  // "Inspector" does in later tests.
  IWForm* f = MakeForm(name, "  Type B1 From Button\n  End Type\n  Type B2 From Button\n  End Type\n"
                             "  Type B3 From Button\n  End Type\n" +
                                 extra);
  if (!f) return nullptr;
  f->imMove(0, 0, 6000, 3000);
  for (int i = 0; i < 3; ++i) {
    InterObjRep* b = f->storeObj()->findEmbed(("B" + std::to_string(i + 1)).c_str());
    // The buttons start at x 300, 1800 and 3300 and are 1200 wide, which leaves gaps of 300. Each
    // has its own x and y, so attributes read from the wrong button would show.
    if (b) IWWindow::Native(b)->imMove(float(300 + 1500 * i), float(300 + 150 * i), 1200, 450);
  }
  f->imShow();
  return f;
}

TEST(WinDebug, AFormWithThreeButtons) {
  std::string d = NewInspector();
  IWForm* f = ThreeButtonForm("WdForm");
  ASSERT_NE(nullptr, f);
  TWindow* client = f->WindowPart();
  ASSERT_NE(nullptr, client);
  ASSERT_NE(nullptr, client->HWindow);
  Exec(d, "@.Window = WdForm");
  // The cast matters: a base part may lie at another address than the whole IWForm, and the
  // reading is that of the IWWindow part.
  EXPECT_EQ(Address(static_cast<IWWindow*>(f)), Value(d, "@.WinIWWindow"));
  EXPECT_EQ(Address(client), Value(d, "@.WinTWindow"));
  EXPECT_EQ(Address(client->HWindow), Value(d, "@.WinHWindow"));
  EXPECT_EQ("3", Value(d, "@.NumChildren", "Long"));
  EXPECT_EQ(Address(client->GetLastChild()), Value(d, "@.LastChild"));
  // The siblings form a ring, so the first child is reached as the one after the last.
  EXPECT_EQ(Address(client->GetLastChild()->Next()), Value(d, "@.FirstChild"));
  EXPECT_NE(Value(d, "@.FirstChild"), Value(d, "@.LastChild"));
  EXPECT_EQ(Address(client->GetParentO()), Value(d, "@.ParentTWindow"));

  // Each button: its parts, its parent the client, its attributes as created.
  std::string first = Value(d, "@.FirstChild");
  for (const char* name : {"B1", "B2", "B3"}) {
    SCOPED_TRACE(name);
    IWWindow* b = IWWindow::Native(f->storeObj()->findEmbed(name));
    ASSERT_NE(nullptr, b);
    Exec(d, std::string("@.Window = WdForm.") + name);
    EXPECT_EQ(Address(b), Value(d, "@.WinIWWindow"));
    EXPECT_EQ(Address(b->WindowPart()), Value(d, "@.WinTWindow"));
    EXPECT_EQ(Address(b->HWindow), Value(d, "@.WinHWindow"));
    // Guards the comparison above, which two null handles would also pass.
    EXPECT_NE(kZero, Value(d, "@.WinHWindow"));
    // The buttons' parent is the form's client window part, not the form object's own address.
    EXPECT_EQ(Address(client), Value(d, "@.ParentTWindow"));
    EXPECT_EQ(Address(client->HWindow), Value(d, "@.ParentHWindow"));
    EXPECT_EQ("0", Value(d, "@.NumChildren", "Long"));
    EXPECT_EQ(kZero, Value(d, "@.FirstChild"));
    EXPECT_EQ(kZero, Value(d, "@.LastChild"));
    EXPECT_EQ(Address(b->Next()), Value(d, "@.NextSibling"));
    EXPECT_EQ(Word(b->Attr.Style), Value(d, "@.Attr_Style"));
    EXPECT_TRUE(b->Attr.Style & WS_CHILD);
    EXPECT_EQ(Word(b->Attr.ExStyle), Value(d, "@.Attr_ExStyle"));
    EXPECT_EQ(std::to_string(b->Attr.X), Value(d, "@.Attr_X", "Long"));
    EXPECT_EQ(std::to_string(b->Attr.Y), Value(d, "@.Attr_Y", "Long"));
    EXPECT_EQ(std::to_string(b->Attr.W), Value(d, "@.Attr_W", "Long"));
    EXPECT_EQ(std::to_string(b->Attr.H), Value(d, "@.Attr_H", "Long"));
    EXPECT_EQ(std::to_string(b->Attr.Id), Value(d, "@.Attr_Id", "Long"));
    EXPECT_GT(b->Attr.W, 0);
  }
  // The last child's next sibling is the first.
  Exec(d, "@.Window = WdForm.B3");
  EXPECT_EQ(first, Value(d, "@.NextSibling"));
  f->storeObj()->Destroy();
}

TEST(WinDebug, ObjectsThatAreNoWindowsAreIgnored) {
  std::string d = NewInspector();
  IWForm* f = ThreeButtonForm("WdKeep", "  Dim Inspector As New WinDebug\n");
  ASSERT_NE(nullptr, f);
  std::string error;
  ASSERT_TRUE(ReadObjects("Type WdPlain\n  Dim N As Long\nEnd Type\n", &error)) << error;
  Exec(d, "@.Window = WdKeep.B2");
  const std::string b2 = Value(d, "@.WinIWWindow");
  // A plain object, an inspector embedded in a form, and the inspector itself, since With also
  // replaces this '@'.
  for (const char* other : {"WdPlain", "WdKeep.Inspector", "@"}) {
    SCOPED_TRACE(other);
    Exec(d, std::string("@.Window = ") + other);
    EXPECT_EQ(b2, Value(d, "@.WinIWWindow"));
  }
  // Nothing is not ignored like the objects above: it clears the window.
  Exec(d, "@.Window = Nothing");
  ExpectNoWindow(d);
  f->storeObj()->Destroy();
}

TEST(WinDebug, AWindowDestroyedWhileInspectedReadsAsNoWindow) {
  std::string d = NewInspector();
  IWForm* f = ThreeButtonForm("WdDoomed");
  ASSERT_NE(nullptr, f);
  Exec(d, "@.Window = WdDoomed.B1");
  EXPECT_NE(kZero, Value(d, "@.WinTWindow"));
  // Holds the form's object across Destroy, so the readings are taken while it is destroyed but
  // still referenced. The inspected window is a button, which goes along with its form.
  InterObjRef keep(f->storeObj());
  f->storeObj()->Destroy();
  ExpectNoWindow(d);
}

TEST(WinDebug, AnEmbeddedInspectorTakesItsWindowAndACloneCopiesIt) {
  Start();
  IWForm* f = ThreeButtonForm("WdHost", "  Dim Inspector As New WinDebug\n");
  ASSERT_NE(nullptr, f);
  // No statement has set Window here; being embedded in the form is what supplied it.
  EXPECT_EQ(Address(static_cast<IWWindow*>(f)), RunBasicValue("WdHost.Inspector.WinIWWindow", "String"));
  InterObjRep* inspector = f->storeObj()->findEmbed("Inspector");
  ASSERT_NE(nullptr, inspector);
  // The copy is a separate object in the test module, not a member of the form, so the window it
  // reports can only have come from the original.
  Faultp<InterObjRep> copy = inspector->copy("WdCopy", TestModule());
  ASSERT_TRUE(copy.is());
  IWinDebug* c = IWinDebug::Native(copy.get());
  ASSERT_NE(nullptr, c);
  EXPECT_EQ(f->storeObj(), c->pdGetWindow());
  f->storeObj()->Destroy();
  // The copy outlives the form and must drop the window by itself, as the original does.
  EXPECT_EQ(nullptr, c->pdGetWindow());
}

// Gives "" when the block loads, otherwise the exception's first argument, which the caller
// compares with the class name. Other exceptions pass through and fail the test.
std::string LoadFailure(IWinDebug& o, const Bytes& b) {
  try {
    LoadBlock(o, b);
    return "";
  } catch (const ObjectLoadFailed& e) {
    return e.arg(0);
  }
}

TEST(WinDebug, StreamBlockIsTheRevisionByte) {
  std::string d = NewInspector();
  InterObjRep* obj = ObjectStore::find(d.c_str());
  IWinDebug* o = IWinDebug::Native(obj);
  ASSERT_NE(nullptr, o);
  EXPECT_EQ((Bytes{1}), SaveBlock(*o));
  EXPECT_EQ("", LoadFailure(*o, {1}));
  EXPECT_EQ("", LoadFailure(*o, {0}));
  // Loading the older revision 0 marks the object as changed, so that it is saved again with the
  // current byte, 1.
  EXPECT_TRUE(obj->flags() & InterObjRep::kFlagDirty);
  // A revision above the current one is refused, not read as far as it is understood.
  EXPECT_EQ("WinDebug", LoadFailure(*o, {2}));
}

}  // namespace

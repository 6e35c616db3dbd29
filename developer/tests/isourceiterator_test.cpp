// "SourceIterator" driven from Basic under Xvfb against a test module and the hidden
// "MethodEditor": a new object's readings, the member walk (inherited and hidden
// members, exact names), the search step by step on a known source (lines, the last line
// without a break, case, empty matches, bad patterns, positions outside the source), an
// edited and unsaved member searched in its edited text, a deleted member and a destroyed
// object dropped by the check, the property and event listings, the stream block.
#include "developer/isourceiterator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codeeditkit.h"
#include "developer/imethodeditor.h"
#include "developer/methodeditor.h"
#include "devkit.h"
#include "store/field.h"
#include "store/procfield.h"

namespace {

using devkit::BasicValue;
using devkit::RunBasic;
using storekit::Bytes;

const char* kObjects =
    "Type SitBase\n"
    "  Dim Level As Long\n"
    "  Sub Work()\n"
    "    Shared = 1\n"
    "  End Sub\n"
    "  Sub Inherited()\n"
    "  End Sub\n"
    "End Type\n"
    "Type SitTarget From SitBase\n"
    "  Dim Count As Long\n"
    "  Dim Label As String\n"
    "  Event Poked(obj As Object)\n"
    "  Event Told(ByVal n As Long)\n"
    "  Sub Work()\n"
    "    Count = Count + 1\n"
    "  End Sub\n"
    "  Sub A()\n"
    "  End Sub\n"
    "  Function Twice(ByVal n As Long) As Long\n"
    "    Twice = n * 2\n"
    "  End Function\n"
    "End Type\n"
    "Type SitEvNone\n"
    "  Event Plain()\n"
    "End Type\n"
    "Type SitEvLong\n"
    "  Event Ask() As Long\n"
    "End Type\n"
    "Type SitEvString\n"
    "  Event Going() As String\n"
    "End Type\n"
    "Type SitEvBoth\n"
    "  Event Priced(ByVal n As Long, s As String) As Double\n"
    "End Type\n";

void Start() {
  static bool started = [] {
    codeeditkit::TheApp();
    std::string error;
    EXPECT_TRUE(devkit::ReadObjects(kObjects, &error)) << error;
    return true;
  }();
  (void)started;
}

// A fresh searcher of its own, derived from "SourceIterator".
std::string NewSearcher() {
  Start();
  static int n = 0;
  std::string name = "SitS" + std::to_string(++n);
  std::string error;
  EXPECT_TRUE(devkit::ReadObjects("Type " + name + " From SourceIterator\nEnd Type\n", &error)) << error;
  EXPECT_NE(nullptr, ISourceIterator::Native(ObjectStore::find(name.c_str())));
  return name;
}

// Replaces each '@' of text by name.
std::string With(const std::string& name, std::string text) {
  for (size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, name);
  return text;
}

std::string Value(const std::string& s, const std::string& expression, const char* type = "Long") {
  return BasicValue(With(s, expression), type);
}

void Exec(const std::string& s, const std::string& statements) {
  BasicOutcome out = RunBasic(With(s, statements));
  ASSERT_TRUE(out.ok) << out.error << "\n" << statements;
}

// The member's stored source replaced by text.
void SetSource(const char* object, const char* member, const char* text) {
  InterObjRep* obj = ObjectStore::find(object);
  ASSERT_NE(nullptr, obj);
  auto* f = dynamic_cast<InterProcField*>(obj->findField(member));
  ASSERT_NE(nullptr, f);
  f->setSourceText(text);
}

// The names NextMethod walks through, in order.
std::vector<std::string> Walk(const std::string& s) {
  std::vector<std::string> names;
  for (int guard = 0; guard < 50 && Value(s, "@.NextMethod()", "Integer") == "-1"; ++guard)
    names.push_back(Value(s, "@.CurMethod", "String"));
  return names;
}

TEST(SourceIterator, ANewObjectReadsNoWalkAndNoHit) {
  std::string s = NewSearcher();
  EXPECT_EQ("0", Value(s, "@.HitStart"));
  EXPECT_EQ("-1", Value(s, "@.HitLine"));
  EXPECT_EQ("-1", Value(s, "@.HitLength"));
  EXPECT_EQ("", Value(s, "@.HitLineText", "String"));
  EXPECT_EQ("", Value(s, "@.CurMethod", "String"));
  EXPECT_EQ("", Value(s, "@.SearchPattern", "String"));
  EXPECT_EQ("0", Value(s, "@.RegExpValid")) << "the empty pattern does not compile";
  EXPECT_EQ("-1", Value(s, "@.CurObject = Nothing", "Integer"));
  EXPECT_EQ("0", Value(s, "@.NextMethod()", "Integer"));
  EXPECT_EQ("0", Value(s, "@.NextHit()", "Integer"));
  EXPECT_EQ("", Value(s, "@.GetMethodSource()", "String"));
  EXPECT_EQ("", Value(s, "@.GetPropertyList()", "String"));
  EXPECT_EQ("", Value(s, "@.GetEventList()", "String"));
  // Without a walk, naming a member changes nothing.
  Exec(s, "@.CurMethod = \"Work\"");
  EXPECT_EQ("", Value(s, "@.CurMethod", "String"));
}

// Own members first, then the parent's; the parent's Work is hidden by the object's own,
// and the data members are no code members.
TEST(SourceIterator, TheWalkPassesOverHiddenMembersAndData) {
  std::string s = NewSearcher();
  Exec(s, "@.CurObject = SitTarget");
  EXPECT_EQ((std::vector<std::string>{"Work", "A", "Twice", "Inherited"}), Walk(s));
  EXPECT_EQ("", Value(s, "@.CurMethod", "String")) << "at the end there is no member";
  EXPECT_EQ("0", Value(s, "@.NextMethod()", "Integer"));
  // Writing the object again restarts the walk.
  Exec(s, "@.CurObject = SitTarget");
  EXPECT_EQ("-1", Value(s, "@.NextMethod()", "Integer"));
  EXPECT_EQ("Work", Value(s, "@.CurMethod", "String"));
  Exec(s, "@.CurObject = Nothing");
  EXPECT_EQ("0", Value(s, "@.NextMethod()", "Integer"));
}

TEST(SourceIterator, CurMethodTakesTheExactNameOnly) {
  std::string s = NewSearcher();
  Exec(s, "@.CurObject = SitTarget");
  struct Case {
    const char* written;
    const char* read;
  } cases[] = {{"Twice", "Twice"}, {"twice", ""}, {"Missing", ""}, {"", ""}, {"Inherited", "Inherited"},
               {"Count", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    Exec(s, std::string("@.CurMethod = \"") + c.written + "\"");
    EXPECT_EQ(c.read, Value(s, "@.CurMethod", "String"));
  }
  // A missing name leaves the walk at its start and NextHit answers 0.
  Exec(s, "@.SearchPattern = \"Sub\"\n@.CurMethod = \"Missing\"");
  EXPECT_EQ("0", Value(s, "@.NextHit()", "Integer"));
  EXPECT_EQ("-1", Value(s, "@.NextMethod()", "Integer"));
  EXPECT_EQ("Work", Value(s, "@.CurMethod", "String"));
  // The walk goes on after a member chosen by name.
  Exec(s, "@.CurMethod = \"A\"");
  EXPECT_EQ("-1", Value(s, "@.NextMethod()", "Integer"));
  EXPECT_EQ("Twice", Value(s, "@.CurMethod", "String"));
}

TEST(SourceIterator, SearchesStepByStepWithLinesAndLineTexts) {
  SetSource("SitTarget", "A", "Sub A\r\nEnd Sub\r\n");
  std::string s = NewSearcher();
  Exec(s, "@.CurObject = SitTarget\n@.CurMethod = \"A\"\n@.SearchPattern = \"Sub\"");
  EXPECT_EQ("-1", Value(s, "@.RegExpValid"));
  EXPECT_EQ("Sub A\r\nEnd Sub\r\n", Value(s, "@.GetMethodSource()", "String"));
  struct Step {
    long from;  // HitStart written first (-2: left as it is)
    const char* found;
    long start, length, line;
    const char* text;
  } steps[] = {
      {0, "-1", 0, 3, 0, "Sub A"},
      {-2, "-1", 0, 3, 0, "Sub A"},  // again without moving: the same hit
      {3, "-1", 11, 3, 1, "End Sub"},
      {14, "0", 14, -1, -1, ""},
      {16, "0", 16, -1, -1, ""},  // at the very end
      {17, "0", 17, -1, -1, ""},  // past the end
      {-1, "0", -1, -1, -1, ""},  // before the start
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.from);
    if (st.from != -2) Exec(s, "@.HitStart = " + std::to_string(st.from));
    EXPECT_EQ(st.found, Value(s, "@.NextHit()", "Integer"));
    EXPECT_EQ(std::to_string(st.start), Value(s, "@.HitStart"));
    EXPECT_EQ(std::to_string(st.length), Value(s, "@.HitLength"));
    EXPECT_EQ(std::to_string(st.line), Value(s, "@.HitLine"));
    EXPECT_EQ(st.text, Value(s, "@.HitLineText", "String"));
  }
}

TEST(SourceIterator, HitStartWrittenAgainKeepsTheHitAnotherValueClearsIt) {
  SetSource("SitTarget", "A", "Sub A\r\nEnd Sub\r\n");
  std::string s = NewSearcher();
  Exec(s, "@.CurObject = SitTarget\n@.CurMethod = \"A\"\n@.SearchPattern = \"End\"");
  EXPECT_EQ("-1", Value(s, "@.NextHit()", "Integer"));
  EXPECT_EQ("7", Value(s, "@.HitStart"));
  Exec(s, "@.HitStart = 7");
  EXPECT_EQ("3", Value(s, "@.HitLength"));
  EXPECT_EQ("End Sub", Value(s, "@.HitLineText", "String"));
  Exec(s, "@.HitStart = 8");
  EXPECT_EQ("8", Value(s, "@.HitStart"));
  EXPECT_EQ("-1", Value(s, "@.HitLength"));
  EXPECT_EQ("-1", Value(s, "@.HitLine"));
  EXPECT_EQ("", Value(s, "@.HitLineText", "String"));
  // A new pattern clears the hit too.
  Exec(s, "@.HitStart = 0");
  EXPECT_EQ("-1", Value(s, "@.NextHit()", "Integer"));
  Exec(s, "@.SearchPattern = \"A\"");
  EXPECT_EQ("0", Value(s, "@.HitStart"));
  EXPECT_EQ("-1", Value(s, "@.HitLength"));
}

// Sources and patterns as a table: the hit's start, length, line and line text.
TEST(SourceIterator, PatternsAndSourcesAsATable) {
  std::string s = NewSearcher();
  struct Case {
    const char* source;
    const char* pattern;
    const char* found;
    long start, length, line;
    const char* text;
  } cases[] = {
      {"Sub A\r\nEnd Sub", "End", "-1", 7, 3, 1, "End Sub"},  // last line without a break
      {"Sub A\nx = 1\nEnd Sub", "x", "-1", 6, 1, 1, "x = 1"},  // bare line feeds
      {"Sub A\r\nEnd Sub\r\n", "sub", "0", 0, -1, -1, ""},     // case-sensitive
      {"Sub A\r\nEnd Sub\r\n", "Q*", "0", 0, -1, -1, ""},      // only an empty match
      {"Sub A\r\nEnd Sub\r\n", "[a-z]+", "-1", 1, 2, 0, "Sub A"},
      {"Sub A\r\n\r\nEnd Sub", "^Sub", "-1", 0, 3, 0, "Sub A"},  // (written with Chr(94): "^S" is a
                                                                // control character in a Basic literal)
      {"Sub A\r\n  n = n + 1\r\nEnd Sub", "n \\+ 1", "-1", 13, 5, 1, "  n = n + 1"},
      {"Sub A\r\nEnd Sub\r\n", "\\n", "-1", 6, 1, 0, "Sub A"},  // a hit on the line break
      {"", "Sub", "0", 0, -1, -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " / " + c.pattern);
    SetSource("SitTarget", "A", c.source);
    std::string pattern = c.pattern;
    std::string literal = pattern[0] == '^' ? "Chr(94) & \"" + pattern.substr(1) + "\"" : "\"" + pattern + "\"";
    Exec(s, "@.CurObject = SitTarget\n@.CurMethod = \"A\"\n@.SearchPattern = " + literal);
    EXPECT_EQ(c.pattern, Value(s, "@.SearchPattern", "String"));
    EXPECT_EQ(c.found, Value(s, "@.NextHit()", "Integer"));
    EXPECT_EQ(std::to_string(c.start), Value(s, "@.HitStart"));
    EXPECT_EQ(std::to_string(c.length), Value(s, "@.HitLength"));
    EXPECT_EQ(std::to_string(c.line), Value(s, "@.HitLine"));
    EXPECT_EQ(c.text, Value(s, "@.HitLineText", "String"));
  }
}

TEST(SourceIterator, BadAndEmptyPatternsNeverThrow) {
  SetSource("SitTarget", "A", "Sub A\r\nEnd Sub\r\n");
  std::string s = NewSearcher();
  Exec(s, "@.CurObject = SitTarget\n@.CurMethod = \"A\"");
  for (const char* bad : {"[abc", "a**", "*a", "+"}) {
    SCOPED_TRACE(bad);
    Exec(s, std::string("@.SearchPattern = \"") + bad + "\"");
    EXPECT_EQ(bad, Value(s, "@.SearchPattern", "String"));
    EXPECT_EQ("0", Value(s, "@.RegExpValid"));
    EXPECT_EQ("0", Value(s, "@.NextHit()", "Integer"));
    EXPECT_EQ("-1", Value(s, "@.HitLength"));
  }
  // The empty pattern does not compile either (as at the start).
  Exec(s, "@.SearchPattern = \"\"");
  EXPECT_EQ("0", Value(s, "@.RegExpValid"));
  EXPECT_EQ("0", Value(s, "@.NextHit()", "Integer"));
  Exec(s, "@.SearchPattern = \"Sub\"");
  EXPECT_EQ("-1", Value(s, "@.RegExpValid"));
  EXPECT_EQ("-1", Value(s, "@.NextHit()", "Integer"));
}

TEST(SourceIterator, AnEditedUnsavedMemberIsSearchedInItsEditedText) {
  SetSource("SitTarget", "A", "Sub A\r\nEnd Sub\r\n");
  std::string s = NewSearcher();
  IMethodEditor* ed = IMethodEditor::Native(ObjectStore::find("MethodEditor"));
  ASSERT_NE(nullptr, ed);
  ASSERT_NE(nullptr, ed->Window());
  Exec(s, "MethodEditor.ChangeState(SitTarget, \"A\")\nMethodEditor.SelStart = 0\n"
         "MethodEditor.SelText = \"' Marker here\" & Chr(13) & Chr(10)");
  Exec(s, "@.CurObject = SitTarget\n@.CurMethod = \"A\"\n@.SearchPattern = \"Marker\"");
  EXPECT_EQ("-1", Value(s, "@.NextHit()", "Integer"));
  EXPECT_EQ("2", Value(s, "@.HitStart"));
  EXPECT_EQ("0", Value(s, "@.HitLine"));
  EXPECT_EQ("' Marker here", Value(s, "@.HitLineText", "String"));
  EXPECT_EQ(0u, Value(s, "@.GetMethodSource()", "String").find("' Marker here"));
  // Another member of the object comes from the store.
  Exec(s, "@.CurMethod = \"Twice\"\n@.HitStart = 1");
  EXPECT_EQ("0", Value(s, "@.NextHit()", "Integer"));
  EXPECT_NE(std::string::npos, Value(s, "@.GetMethodSource()", "String").find("Twice = n * 2"));
  // The edits let go without a question, the editor back to no object.
  ed->Window()->SetNeedsChecking(0);
  Exec(s, "MethodEditor.Edit(Nothing)");
  Exec(s, "@.CurMethod = \"A\"\n@.HitStart = 1");
  EXPECT_EQ("0", Value(s, "@.NextHit()", "Integer")) << "the stored text has no marker";
}

TEST(SourceIterator, ADeletedMemberOrObjectIsDroppedByTheCheck) {
  std::string error;
  ASSERT_TRUE(devkit::ReadObjects("Type SitDoomed\n  Sub One()\n  End Sub\n  Sub Two()\n  End Sub\n"
                                  "  Sub Three()\n  End Sub\nEnd Type\n",
                                  &error))
      << error;
  std::string s = NewSearcher();
  InterObjRep* doomed = ObjectStore::find("SitDoomed");
  ASSERT_NE(nullptr, doomed);
  // A member after the current one goes: the walk goes on over what is left.
  Exec(s, "@.CurObject = SitDoomed\n@.CurMethod = \"One\"");
  doomed->removeField("Two");
  EXPECT_EQ("-1", Value(s, "@.NextMethod()", "Integer"));
  EXPECT_EQ("Three", Value(s, "@.CurMethod", "String"));
  // The current member goes: the walk is dropped.
  doomed->removeField("Three");
  EXPECT_EQ("", Value(s, "@.CurMethod", "String"));
  EXPECT_EQ("-1", Value(s, "@.CurObject = Nothing", "Integer"));
  EXPECT_EQ("0", Value(s, "@.NextMethod()", "Integer"));
  EXPECT_EQ("0", Value(s, "@.NextHit()", "Integer"));
  // The object goes: the same.
  Exec(s, "@.CurObject = SitDoomed\n@.CurMethod = \"One\"");
  EXPECT_EQ("One", Value(s, "@.CurMethod", "String"));
  doomed->Destroy();
  EXPECT_EQ("-1", Value(s, "@.CurObject = Nothing", "Integer"));
  EXPECT_EQ("", Value(s, "@.CurMethod", "String"));
  EXPECT_EQ("", Value(s, "@.GetPropertyList()", "String"));
}

TEST(SourceIterator, ListsTheObjectsOwnPropertiesAndEvents) {
  std::string s = NewSearcher();
  Exec(s, "@.CurObject = SitTarget");
  EXPECT_EQ("Dim Count As Long\r\nDim Label As String\r\n", Value(s, "@.GetPropertyList()", "String"));
  EXPECT_EQ("Event Poked(obj As Object)\r\nEvent Told(ByVal n As Long)\r\n", Value(s, "@.GetEventList()", "String"));
  Exec(s, "@.CurObject = SitBase");
  EXPECT_EQ("Dim Level As Long\r\n", Value(s, "@.GetPropertyList()", "String"));
  EXPECT_EQ("", Value(s, "@.GetEventList()", "String"));
}

TEST(SourceIterator, AnEventWithAValueIsListedWithItsType) {
  std::string s = NewSearcher();
  const struct {
    const char* object;
    const char* listed;
  } cases[] = {
      {"SitEvNone", "Event Plain()\r\n"},
      {"SitEvLong", "Event Ask() As Long\r\n"},
      {"SitEvString", "Event Going() As String\r\n"},
      {"SitEvBoth", "Event Priced(ByVal n As Long, s As String) As Double\r\n"},
  };
  for (const auto& c : cases) {
    Exec(s, std::string("@.CurObject = ") + c.object);
    EXPECT_EQ(c.listed, Value(s, "@.GetEventList()", "String")) << c.object;
  }
}

std::string LoadFailure(ISourceIterator& o, const Bytes& b) {
  try {
    storekit::LoadBytes(o, b);
    return "";
  } catch (const ObjectLoadFailed& e) {
    return e.arg(0);
  }
}

TEST(SourceIterator, StreamBlockIsTheRevisionByte) {
  std::string s = NewSearcher();
  InterObjRep* obj = ObjectStore::find(s.c_str());
  ISourceIterator* it = ISourceIterator::Native(obj);
  ASSERT_NE(nullptr, it);
  EXPECT_EQ((Bytes{1}), storekit::SaveBytes(*it));
  EXPECT_EQ("", LoadFailure(*it, {1}));
  EXPECT_EQ("", LoadFailure(*it, {0}));
  EXPECT_TRUE(obj->flags() & InterObjRep::kFlagDirty) << "revision 0 is saved again";
  EXPECT_EQ("SourceIterator", LoadFailure(*it, {2}));
  CLSID id;
  EXPECT_EQ(S_OK, it->GetClassID(&id));
}

}  // namespace

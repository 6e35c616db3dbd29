// "Text" through Basic: ranges over one shared text, edits seen through every object,
// reuse of selections, Find, ReplaceAll, files, the stream block and the class factory.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "database/ostext.h"
#include "textkit.h"

namespace {

using namespace textkit;
using storekit::Bytes;
using storekit::LoadBytes;
using storekit::SaveBytes;

// "ab cd" / "ef gh ij" / "" / "last line", paragraphs ended by CR LF.
const char* const kLetter = "ab cd\r\nef gh ij\r\n\r\nlast line\r\n";

IOSText* NewText(const std::string& name) { return IOSText::Native(NewObject("Text", name)); }

// A Text named name over a file of a temporary folder holding bytes.
struct TextFile {
  TextFile(const std::string& name, const std::string& bytes) : dir("ovdb_text_" + name), path(dir.File("t.txt")) {
    WriteFile(path, bytes);
    text = NewText(name);
    if (text) text->pdSetFileName(path.c_str());
  }
  testkit::TestDataDir dir;
  std::string path;
  IOSText* text = nullptr;
};

// Runs a Basic expression and answers what Print shows of it (lines end in CR LF).
std::string Show(const std::string& expression) { return Basic("Print " + expression); }

TEST(TextObject, RangesAsATableOverOneText) {
  TextFile f("Ranges", kLetter);
  ASSERT_NE(nullptr, f.text);
  struct Case {
    const char* range;
    const char* value;
    long start, end;
  } cases[] = {
      {"Ranges", kLetter, 0, 30},
      {"Ranges.Character(1)", "b", 1, 2},
      {"Ranges.Characters(3, 4)", "cd\r\n", 3, 7},
      {"Ranges.Word(0)", "ab", 0, 2},
      {"Ranges.Word(1)", "cd", 3, 5},
      {"Ranges.Words(1, 2)", "cd\r", 3, 6},  // CR and LF each cut a word
      {"Ranges.Paragraph(1)", "ef gh ij", 7, 15},
      {"Ranges.Paragraphs(1, 2)", "ef gh ij\r\n", 7, 17},
      {"Ranges.Paragraph(2)", "", 17, 17},
      {"Ranges.Paragraph(1).Word(2)", "ij", 13, 15},
      {"Ranges.Paragraph(1).Word(2).Character(0)", "i", 13, 14},
      // Cut at the enclosing range's end.
      {"Ranges.Paragraph(0).Characters(3, 50)", "cd", 3, 5},
      {"Ranges.Paragraph(0).Word(5)", "", 5, 5},
      {"Ranges.Paragraph(3).Front()", "", 19, 19},
      {"Ranges.Front()", "", 0, 0},
  };
  for (const Case& c : cases) {
    std::string r = c.range;
    EXPECT_EQ(std::string(c.value) + "\r\n", Show(r + ".Value()")) << r;
    EXPECT_EQ(std::to_string(c.start) + "\r\n", Show(r + ".CharacterStart")) << r;
    EXPECT_EQ(std::to_string(c.end) + "\r\n", Show(r + ".CharacterEnd")) << r;
  }
  // Words of "ab cd" as a text of its own.
  TextFile two("TwoWords", "ab cd");
  EXPECT_EQ("ab|cd\r\n", Show("TwoWords.Word(0).Value() & \"|\" & TwoWords.Word(1).Value()"));
  // Negative positions and counts, as the Dynaset's views.
  EXPECT_NE(std::string::npos, Show("Ranges.Word(-1).Value()").find("Illegal position, must not be negative."));
  EXPECT_NE(std::string::npos, Show("Ranges.Characters(0, -2).Value()").find("Illegal number, must not be negative."));
  EXPECT_NE(std::string::npos, Show("Ranges.Paragraphs(-1, 1).Value()").find("Illegal position, must not be negative."));
}

TEST(TextObject, AppendedRangesBecomeWordsAndParagraphs) {
  TextFile f("Appended", "ab cd\r\nef\r\n");
  ASSERT_NE(nullptr, f.text);
  std::string out = Basic(
      "Dim w As Text\n"
      "Dim s As Text\n"
      "Dim p As Text\n"
      "Dim q As Text\n"
      "Set w = Appended.Paragraph(0).Word(0)\n"
      "Set s = w.AppendSpace()\n"
      "Print s.CharacterStart; \" \"; s.CharacterEnd\n"
      "s.Append \"xy\"\n"
      "Print s.Value()\n"
      "Print Appended.Paragraph(0).Value()\n"
      "Set p = Appended.Paragraph(0)\n"
      "Set q = p.AppendReturn()\n"
      "Print q.CharacterStart; \" \"; q.CharacterEnd\n"
      "q.Append \"new\"\n"
      "Print q.Value()\n"
      "Print Appended.Paragraph(1).Value()\n");
  EXPECT_EQ("3 3\r\nxy\r\nab xy cd\r\n10 10\r\nnew\r\nnew\r\n", out);
  EXPECT_EQ("ab xy cd\r\nnew\r\nef\r\n", Text(f.text->imValue()));
}

TEST(TextObject, AppendedKindsAreSettledByInsertion) {
  TextFile f("Kinds", "ab cd\r\n");
  ASSERT_NE(nullptr, f.text);
  InterObjRep* word = f.text->imWord(0);
  IOSText* w = IOSText::Native(word);
  ASSERT_NE(nullptr, w);
  InterObj keepWord(word);
  InterObj space(w->imAppendSpace());
  IOSText* s = IOSText::Native(space.get());
  ASSERT_NE(nullptr, s);
  EXPECT_EQ(tdWordAppended, s->range().item()->kind);
  s->imAppend("zz");
  EXPECT_EQ(tdWords, s->range().item()->kind);
  EXPECT_EQ("zz", Text(s->imValue()));
  InterObj para(f.text->imParagraph(0));
  InterObj ret(IOSText::Native(para.get())->imAppendReturn());
  IOSText* r = IOSText::Native(ret.get());
  EXPECT_EQ(tdParagraphAppended, r->range().item()->kind);
  r->imAppend("more");
  EXPECT_EQ(tdParagraphs, r->range().item()->kind);
  EXPECT_EQ("more", Text(r->imValue()));
  EXPECT_EQ("ab zz cd\r\nmore\r\n", Text(f.text->imValue()));
}

TEST(TextObject, OneSharedText) {
  TextFile f("Shared", kLetter);
  ASSERT_NE(nullptr, f.text);
  std::string out = Basic(
      "Dim p As Text\n"
      "Dim w As Text\n"
      "Set p = Shared.Paragraph(0)\n"
      "Set w = p.Word(1)\n"
      "w.Modify \"XYZ\"\n"
      "Print p.Value()\n"
      "Print Shared.Paragraph(0).Value()\n"
      "p.Append \"!\"\n"
      "Print p.Value(); \"|\"; Shared.Paragraph(1).Value()\n");
  EXPECT_EQ("ab XYZ\r\nab XYZ\r\nab XYZ!|ef gh ij\r\n", out);
  EXPECT_EQ("ab XYZ!\r\nef gh ij\r\n\r\nlast line\r\n", Text(f.text->imValue()));

  // Backspace at offset 0 changes nothing; Rubout deletes the character at the end.
  out = Basic(
      "Shared.Front().Backspace\n"
      "Print Shared.Paragraph(0).Value()\n"
      "Shared.Characters(0, 1).Rubout\n"
      "Print Shared.Paragraph(0).Value()\n"
      "Shared.Characters(0, 2).Backspace\n"
      "Print Shared.Paragraph(0).Value()\n");
  EXPECT_EQ("ab XYZ!\r\na XYZ!\r\naXYZ!\r\n", out);

  // A longer and then a shorter Modify move the later ranges.
  out = Basic(
      "Dim last As Text\n"
      "Set last = Shared.Paragraph(3)\n"
      "Print last.CharacterStart\n"
      "Shared.Paragraph(0).Modify \"a much longer first line\"\n"
      "Print last.CharacterStart; \" \"; last.Value()\n"
      "Shared.Paragraph(0).Modify \"x\"\n"
      "Print last.CharacterStart; \" \"; last.Value()\n");
  EXPECT_EQ("19\r\n38 last line\r\n15 last line\r\n", out);
}

TEST(TextObject, SelectionsAreReused) {
  TextFile f("Reuse", kLetter);
  ASSERT_NE(nullptr, f.text);
  STextSource* s = f.text->source();
  ASSERT_NE(nullptr, s);
  // Each round makes a paragraph and a word object and drops them.
  auto rounds = [](int n) {
    return Basic("Dim i As Long\n"
                 "Dim n As Long\n"
                 "Dim w As Text\n"
                 "For i = 1 To " + std::to_string(n) + "\n"
                 "  Set w = Reuse.Paragraph(1).Word(1)\n"
                 "  If w.Value() = \"gh\" Then n = n + 1\n"
                 "  Set w = Nothing\n"
                 "Next i\n"
                 "Print n\n");
  };
  EXPECT_EQ("1\r\n", rounds(1));
  unsigned used = s->views().usedCount();
  EXPECT_EQ("1000\r\n", rounds(1000));
  EXPECT_EQ(used, s->views().usedCount());
  // The selections kept are the whole text's, the last paragraph's and its word's.
  EXPECT_EQ(3u, used);
}

TEST(TextObject, Find) {
  TextFile f("Finds", "one two three two one\r\nsecond two\r\n");
  ASSERT_NE(nullptr, f.text);
  struct Case {
    const char* call;
    const char* want;
  } cases[] = {
      {"Finds.Find(\"t[a-z]o\", 1)", "4 7 two"},
      {"Finds.Find(\"t[a-z]o\", 0)", "30 33 two"},
      {"Finds.Paragraph(0).Find(\"two\", 0)", "14 17 two"},
      {"Finds.Paragraph(0).Find(\"on[a-z]\", 0)", "18 21 one"},
      // A match ending exactly at the range end counts.
      {"Finds.Characters(0, 7).Find(\"two\", 1)", "4 7 two"},
      {"Finds.Characters(8, 5).Find(\"e+\", 1)", "11 13 ee"},
      {"Finds.Characters(0, 6).Find(\"two\", 1)", "none"},
      {"Finds.Paragraph(1).Find(\"one\", 1)", "none"},
  };
  for (const Case& c : cases) {
    std::string out = Basic(std::string("Dim r As Text\nSet r = ") + c.call +
                            "\nIf r = Nothing Then\n  Print \"none\"\nElse\n"
                            "  Print r.CharacterStart; \" \"; r.CharacterEnd; \" \"; r.Value()\n"
                            "End If\n");
    EXPECT_EQ(std::string(c.want) + "\r\n", out) << c.call;
  }
  // An unusable expression is a store error naming it; nothing changes.
  std::string error = Show("Finds.Find(\"t[a-\", 1).Value()");
  EXPECT_NE(std::string::npos, error.find("t[a-")) << error;
  error = Basic("Finds.ReplaceAll \"o[p-\", \"y\"");
  EXPECT_NE(std::string::npos, error.find("o[p-")) << error;
  EXPECT_EQ("one two three two one\r\nsecond two\r\n", Text(f.text->imValue()));
}

TEST(TextObject, ReplaceAll) {
  TextFile f("Repl", "aa b aa\r\nc aa\r\n");
  ASSERT_NE(nullptr, f.text);
  // A longer replacement moves the range end: both matches of the paragraph go.
  EXPECT_EQ("xxxx b xxxx|c aa\r\n",
            Basic("Repl.Paragraph(0).ReplaceAll \"aa\", \"xxxx\"\n"
                  "Print Repl.Paragraph(0).Value(); \"|\"; Repl.Paragraph(1).Value()\n"));
  // A match that runs past the range's end is left alone; "x*" ends.
  EXPECT_EQ("xxxx b xxxx|c aa\r\n", Basic("Repl.Characters(0, 3).ReplaceAll \"x+ b\", \"-\"\n"
                                         "Print Repl.Paragraph(0).Value(); \"|\"; Repl.Paragraph(1).Value()\n"));
  EXPECT_EQ("Y b Y|c aa\r\n", Basic("Repl.Paragraph(0).ReplaceAll \"x*\", \"Y\"\n"
                                  "Print Repl.Paragraph(0).Value(); \"|\"; Repl.Paragraph(1).Value()\n"));
  // Exactly to the range end is replaced.
  EXPECT_EQ("Y b Y|c Z\r\n", Basic("Repl.Paragraph(1).ReplaceAll \"a+\", \"Z\"\n"
                                 "Print Repl.Paragraph(0).Value(); \"|\"; Repl.Paragraph(1).Value()\n"));

  // Matches across the borders of the file's 5000-byte chunks.
  std::string big;
  while (big.size() < 4 * TextSource::kChunkSize) big += "abc needle xyz\r\n";
  TextFile g("ReplBig", big);
  size_t needles = big.size() / 16;
  ASSERT_NE(nullptr, g.text);
  g.text->imReplaceAll("needle", "pin");
  EXPECT_EQ((long)needles, g.text->lastReplaced());
  std::string want;
  for (size_t i = 0; i < needles; ++i) want += "abc pin xyz\r\n";
  EXPECT_EQ(want, Text(g.text->imValue()));
}

TEST(TextObject, Files) {
  TextFile f("Files", kLetter);
  ASSERT_NE(nullptr, f.text);
  std::string other = f.dir.File("other.txt");
  WriteFile(other, "one\ttwo\r\n");
  // ReadFile replaces the range.
  EXPECT_EQ("one\ttwo|ef gh ij\r\n",
            Basic("Files.Paragraph(0).ReadFile \"" + other + "\"\n"
                  "Print Files.Paragraph(0).Value(); \"|\"; Files.Paragraph(2).Value()\n"));
  // The default word delimiter expression cuts at the tab too.
  EXPECT_EQ("two\r\n", Show("Files.Paragraph(0).Word(1).Value()"));
  // A missing file raises, naming it, and changes nothing.
  std::string before = Text(f.text->imValue());
  std::string missing = f.dir.File("missing.txt");
  std::string out = Basic("Files.Paragraph(0).ReadFile \"" + missing + "\"\n");
  EXPECT_NE(std::string::npos, out.find("Cannot read file " + missing)) << out;
  EXPECT_EQ(before, Text(f.text->imValue()));

  // SaveFile writes the range; an unwritable path raises.
  std::string part = f.dir.File("part.txt");
  EXPECT_EQ("", Basic("Files.Paragraph(2).SaveFile \"" + part + "\"\n"));
  EXPECT_EQ("ef gh ij", ReadFile(part));
  std::string bad = f.dir.File("no\\such\\folder\\x.txt");
  out = Basic("Files.SaveFile \"" + bad + "\"\n");
  EXPECT_NE(std::string::npos, out.find("Cannot write file ")) << out;

  // FileName connects and reads; the delimiters change what a word and paragraph are.
  std::string lf = f.dir.File("lf.txt");
  WriteFile(lf, "a,b\nc,d\n");
  out = Basic("Files.FileName = \"" + lf +
              "\"\n"
              "Files.ParagraphDelimiter = Chr(10)\n"
              "Files.WordDelimiter = \",\"\n"
              "Print Files.Paragraph(1).Word(1).Value(); Files.Paragraph(0).Word(1).Value()\n"
              "Print Files.ParagraphDelimiterExpr = Chr(10); Files.WordDelimiterExpr\n");
  EXPECT_EQ("db\r\n-1,\r\n", out);
  EXPECT_EQ(lf + "\r\n", Show("Files.FileName"));
}

TEST(TextObject, SaveKeepsEveryRowOfALargeFile) {
  // Ten chunks; only the first paragraph is read and edited before Save.
  std::string big;
  for (int i = 0; big.size() < 10 * TextSource::kChunkSize; ++i) big += "row " + std::to_string(i) + " of the file\r\n";
  TextFile f("SaveBig", big);
  ASSERT_NE(nullptr, f.text);
  EXPECT_EQ("", Basic("SaveBig.Paragraph(0).Modify \"first row edited\"\nSaveBig.Save\n"));
  std::string want = "first row edited" + big.substr(big.find("\r\n"));
  EXPECT_EQ(want, ReadFile(f.path));
  // Without a FileName, Save raises.
  NewText("Unnamed");
  std::string out = Basic("Unnamed.Modify \"text\"\nUnnamed.Save\n");
  EXPECT_NE(std::string::npos, out.find("Cannot write file ")) << out;
}

TEST(TextObject, WithoutSourceNothingHappens) {
  Publish();
  // A range object whose owner is gone reaches no source.
  InterObj word;
  {
    PrimInterObj owner(IOSText::PO_GetObject(), ObjectStore::kTempModule, (tInterObjType)1);
    IOSText* o = IOSText::Native(owner.get());
    ASSERT_NE(nullptr, o);
    o->imModify("some words");
    word = o->imWord(1);
    EXPECT_EQ("words", Text(IOSText::Native(word.get())->imValue()));
  }
  IOSText* w = IOSText::Native(word.get());
  ASSERT_NE(nullptr, w);
  EXPECT_EQ(nullptr, w->source());
  EXPECT_EQ("", Text(w->imValue()));
  EXPECT_EQ(nullptr, w->imWord(0));
  EXPECT_EQ(nullptr, w->imFind("w", 1));
  w->imModify("changed");
  w->imAppend("more");
  w->imBackspace();
  w->imReplaceAll("s", "t");
  w->imSave();
  EXPECT_EQ(0, w->pdGetCharacterStart());
  EXPECT_EQ(0, w->pdGetCharacterEnd());
  word.clear();  // gives its selection back to the array it kept alive
}

// The block: revision 1, BinaryFile's block, then the hidden DelimitedAscii's.
TEST(TextObject, StreamBlock) {
  IOSText* t = NewText("Streamed");
  ASSERT_NE(nullptr, t);
  t->pdSetWordDelimiter(",");
  Bytes want = {1};
  Bytes file = {1, 0, 0, 0, 0, 0};  // BinaryFile: revision, no name, mode read
  want.insert(want.end(), file.begin(), file.end());
  Bytes hidden = {1, 1};
  auto put = [&](const std::string& text) {
    uint32_t n = (uint32_t)text.size() + 1;
    for (int i = 0; i < 4; ++i) hidden.push_back((uint8_t)(n >> (8 * i)));
    for (char c : text) hidden.push_back((uint8_t)c);
    hidden.push_back(0);
  };
  for (const char* s : {"", "\r\n", "\r\n", ",", ","}) put(s);
  hidden.push_back(0);
  hidden.push_back(0);  // FirstLineAsFieldNames False
  want.insert(want.end(), hidden.begin(), hidden.end());
  EXPECT_EQ(want, SaveBytes(*t));

  // A hidden object with an empty file name keeps the name from the file block.
  Bytes named = {1, 1, 6, 0, 0, 0, 'a', '.', 't', 'x', 't', 0, 0};
  named.insert(named.end(), hidden.begin(), hidden.end());
  IOSText* back = NewText("StreamedBack");
  LoadBytes(*back, named);
  EXPECT_EQ("a.txt", Text(back->iFile::pdGetFileName()));
  EXPECT_EQ(",", Text(back->pdGetWordDelimiter()));
  EXPECT_EQ(0, back->pdGetCharacterEnd());

  // A named hidden object gives its name to the file object and the text is read.
  TextFile f("StreamedFile", "from the file\r\n");
  ASSERT_NE(nullptr, f.text);
  Bytes saved = SaveBytes(*f.text);
  IOSText* loaded = NewText("StreamedLoaded");
  LoadBytes(*loaded, saved);
  EXPECT_EQ(f.path, Text(loaded->iFile::pdGetFileName()));
  EXPECT_EQ("from the file\r\n", Text(loaded->imValue()));

  // A newer revision and a cut block fail naming "Text".
  for (Bytes bad : {Bytes(want), Bytes(want.begin(), want.begin() + 10)}) {
    if (bad.size() == want.size()) bad[0] = 2;
    std::string error;
    try {
      LoadBytes(*back, bad);
    } catch (ObjectLoadFailed& e) {
      error = e.what();
    }
    EXPECT_NE(std::string::npos, error.find("Text")) << error;
  }
}

TEST(TextObject, MadeThroughTheClassFactory) {
  Publish();
  IClassFactory* factory = nullptr;
  CLSID id = POClassId(DbDll::Row(kOvdbText).clsid);
  ASSERT_EQ(S_OK, DbDll::TheDll()->GetClassObject(id, IID_IClassFactory, reinterpret_cast<void**>(&factory)));
  IPersistStream* ps = nullptr;
  ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IPersistStream, reinterpret_cast<void**>(&ps)));
  factory->Release();
  CLSID got = CLSID_NULL;
  ps->GetClassID(&got);
  EXPECT_TRUE(IsEqualCLSID(id, got));
  IOSText* t = dynamic_cast<IOSText*>(ps);
  ASSERT_NE(nullptr, t);
  EXPECT_EQ(" ", Text(t->pdGetWordDelimiter()));
  EXPECT_EQ("[ \t\r\n]", Text(t->pdGetWordDelimiterExpr()));
  EXPECT_EQ("\r\n", Text(t->pdGetParagraphDelimiter()));
  ps->Release();
  EXPECT_EQ("Orvanel.Text", std::string("Orvanel.") + DbDll::Row(kOvdbText).name);
}

}  // namespace

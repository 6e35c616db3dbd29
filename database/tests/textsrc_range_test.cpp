// The text source's selections as ranges of the text: offsets of every kind, their
// cache against edits, and the range operations of the Text object.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "textkit.h"
#include "utils/xexception.h"

namespace {

using namespace textkit;

// "one two" / "three four " / "" / "six", rows ended by CR LF, words by a blank.
const char* const kWords = "one two\r\nthree four \r\n\r\nsix\r\n";

// A plain text source over a DelimitedAscii with words as fields and no name line.
struct Source {
  Source(const std::string& name, const std::string& bytes) : dir("ovdb_" + name), path(dir.File("t.txt")) {
    WriteFile(path, bytes);
    db = NewDelimited(name);
    db->pdSetFieldDelimiter(" ");
    db->pdSetFirstLineAsFieldNames(0);
    db->pdSetConnect(path.c_str());
    rep = db->makePlainTextSource();
    text = dynamic_cast<TextSource*>(rep.get());
  }
  TextDataIndex Make(int32_t kind, int32_t first, int32_t second, const TextDataIndex& next) {
    return TextDataIndex(text->views(), kind, first, second, next);
  }
  TextDataIndex Root() { return text->rootView(); }
  std::pair<long, long> At(const TextDataIndex& i) {
    long a = -7, b = -7;
    text->offsets(i, a, b);
    return {a, b};
  }
  testkit::TestDataDir dir;
  std::string path;
  iDelimitedDBase* db = nullptr;
  Faultp<RecordSourceRep> rep;
  TextSource* text = nullptr;
};

TEST(TextSourceRange, OffsetsOfEveryKind) {
  Source s("RangeKinds", kWords);
  ASSERT_NE(nullptr, s.text);
  EXPECT_NE(nullptr, dynamic_cast<STextSource*>(s.text));
  TextDataIndex root = s.Root();
  TextDataIndex para0 = s.Make(tdParagraphs, 0, 1, root);
  TextDataIndex para1 = s.Make(tdParagraphs, 1, 1, root);
  TextDataIndex one = s.Make(tdWords, 0, 1, para0);
  TextDataIndex four = s.Make(tdWords, 1, 1, para1);
  struct Case {
    const char* what;
    TextDataIndex index;
    long start, end;
  } cases[] = {
      {"whole text", root, 0, 29},
      {"characters 4+3", s.Make(tdCharacters, 4, 3, root), 4, 7},
      {"characters past the paragraph", s.Make(tdCharacters, 2, 100, para0), 2, 7},
      {"paragraph 1", para1, 9, 20},
      {"paragraph past the text", s.Make(tdParagraphs, 10, 1, root), 29, 29},
      {"rows 0-1", s.Make(tdRows, 0, 2, root), 0, 20},
      {"rows none", s.Make(tdRows, 1, 0, root), 9, 9},
      {"word 1 of paragraph 1", four, 15, 19},
      {"front of paragraph 1", s.Make(tdStart, 0, 0, para1), 9, 9},
      {"appended paragraph after an empty one", s.Make(tdParagraphAppended, 0, 0, para1), 22, 22},
      {"appended paragraph, none follows", s.Make(tdParagraphAppended, 0, 0, para0), 0, 7},
      // The blank at the word's end is followed by CR LF: the empty range after the blank.
      {"appended word at the line's end", s.Make(tdWordAppended, 0, 0, four), 20, 20},
      {"appended word, a word follows", s.Make(tdWordAppended, 0, 0, one), 0, 3},
      {"column", s.Make(tdColumn, 1, 1, para1), 9, 20},
      {"column alike", s.Make(tdColumnAlike, 1, 1, para1), 9, 20},
      {"columns", s.Make(tdColumns, 0, 2, para1), 9, 20},
      {"whole text inside a chain", s.Make(tdAll, 0, 0, para1), 0, 29},
      {"first value -1", s.Make(tdParagraphs, -1, 1, root), 0, 0},
      {"none", TextDataIndex(), 0, 0},
  };
  for (Case& c : cases) {
    EXPECT_EQ(std::make_pair(c.start, c.end), s.At(c.index)) << c.what;
    STextDataRep* item = c.index.item();
    if (item && c.end > c.start) {
      EXPECT_EQ(s.text->changeCounter(), item->stamp) << c.what;
      EXPECT_EQ(c.start, item->startOffset) << c.what;
    }
  }
  EXPECT_EQ("four", std::string(s.text->substring(four).data()));
  // Kinds 5 and 7 are no selections.
  EXPECT_THROW(s.At(s.Make(5, 0, 1, root)), XAssert);
}

TEST(TextSourceRange, CachedOffsetsFollowTheEdits) {
  Source s("RangeCache", "aa\r\nbb\r\ncc\r\n");
  TextDataIndex root = s.Root();
  TextDataIndex row1 = s.Make(tdParagraphs, 1, 1, root);
  TextDataIndex row2 = s.Make(tdParagraphs, 2, 1, root);
  EXPECT_EQ(std::make_pair(4L, 6L), s.At(row1));
  STextDataRep* item = row1.item();
  // An edit behind the row keeps its offsets: they are taken from the cache (a marked
  // start shows it) and stamped anew.
  s.text->replaceRange(row2, "CCCC");
  EXPECT_EQ(s.text->changeCounter() - 1, item->stamp);
  item->startOffset = 5;
  EXPECT_EQ(std::make_pair(5L, 6L), s.At(row1));
  EXPECT_EQ(s.text->changeCounter(), item->stamp);
  item->startOffset = 4;
  // An edit before it moves it: computed again.
  s.text->insertAtEnd(s.Make(tdStart, 0, 0, root), "zzz");
  EXPECT_EQ(std::make_pair(7L, 9L), s.At(row1));
  EXPECT_EQ("zzzaa\r\nbb\r\nCCCC\r\n", std::string(s.text->text().data()));
}

TEST(TextSourceRange, EditsThroughRanges) {
  Source s("RangeEdit", kWords);
  TextDataIndex root = s.Root();
  TextDataIndex para0 = s.Make(tdParagraphs, 0, 1, root);
  TextDataIndex two = s.Make(tdWords, 1, 1, para0);
  EXPECT_EQ(std::make_pair(0L, 29L), s.At(root));  // reads the whole file
  EXPECT_EQ(4, s.text->pdGetRowsRead());
  // A word's value is its text, and setting it replaces that text alone.
  EXPECT_EQ("two", Text(s.text->pdGetValue(two)));
  s.text->pdSetValue("TWO", two);
  EXPECT_EQ("one TWO", Text(s.text->pdGetValue(para0)));
  s.text->pdSetValue("two", two);
  s.text->insertAtEnd(two, "s");
  EXPECT_EQ("one twos", std::string(s.text->substring(para0).data()));
  s.text->replaceRange(s.Make(tdWords, 0, 1, para0), "1");
  EXPECT_TRUE(s.text->deleteChar(para0, true));  // the "s" before the end
  EXPECT_EQ("1 two", std::string(s.text->substring(para0).data()));
  EXPECT_TRUE(s.text->deleteChar(s.Make(tdStart, 0, 0, root), false));  // the "1"
  EXPECT_FALSE(s.text->deleteChar(s.Make(tdStart, 0, 0, root), true));  // nothing before 0
  // A new row delimiter makes a new row.
  EXPECT_EQ(2, s.text->replaceAll(root, "o", "\r\n"));
  EXPECT_EQ(" tw\r\n\r\nthree f\r\nur \r\n\r\nsix\r\n", std::string(s.text->text().data()));
  EXPECT_EQ(6, s.text->pdGetRowsRead());
  EXPECT_EQ(0, s.text->replaceAll(root, "q", "x"));
  EXPECT_THROW(s.text->replaceAll(root, "[", "x"), StoreException);

  // Searches inside a range, forward from an offset and backward to one.
  TextDataIndex para2 = s.Make(tdParagraphs, 2, 1, root);
  long len = 0;
  EXPECT_EQ(7, s.text->searchRange(para2, "[a-z]+", -1, false, &len));
  EXPECT_EQ(5, len);
  EXPECT_EQ(13, s.text->searchRange(para2, "[a-z]+", 12, false, &len));
  EXPECT_EQ(13, s.text->searchRange(para2, "[a-z]+", -1, true, &len));
  EXPECT_EQ(11, s.text->searchRange(para2, "e", 12, true, &len));
  EXPECT_EQ(-1, s.text->searchRange(para2, "six", -1, false, &len));
}

TEST(TextSourceRange, FilesInAndOut) {
  Source s("RangeFiles", "ab\r\ncd\r\n");
  std::string in = s.dir.File("in.txt"), out = s.dir.File("out.txt");
  WriteFile(in, std::string("x\0y\r\n", 5));
  TextDataIndex row1 = s.Make(tdParagraphs, 1, 1, s.Root());
  EXPECT_TRUE(s.text->readFileInto(row1, in.c_str()));
  EXPECT_EQ(std::string("ab\r\nx\0y\r\n\r\n", 11),
            std::string(s.text->text().data(), s.text->text().length()));
  EXPECT_FALSE(s.text->readFileInto(row1, s.dir.File("missing.txt").c_str()));
  s.text->writeRangeTo(out.c_str(), s.Make(tdParagraphs, 0, 1, s.Root()));
  EXPECT_EQ("ab", ReadFile(out));
  SetFileAttributesA(out.c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ("Cannot write file " + out, StoreErrorOf([&] { s.text->writeRangeTo(out.c_str(), s.Root()); }));
  SetFileAttributesA(out.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ("ab", ReadFile(out));
}

// An appended range looks for the delimiters as they are written: a "." between words
// is a dot, not any character.
TEST(TextSourceRange, AppendedRangesTakeDelimitersLiterally) {
  Source s("RangeDot", "a.b..\r\n");
  s.db->pdSetFieldDelimiter(".");
  s.db->pdSetFieldDelimiterExpr("[.]");
  TextDataIndex para0 = s.Make(tdParagraphs, 0, 1, s.Root());
  TextDataIndex a = s.Make(tdWords, 0, 1, para0);
  TextDataIndex b = s.Make(tdWords, 1, 1, para0);
  EXPECT_EQ(std::make_pair(0L, 1L), s.At(a));
  EXPECT_EQ(std::make_pair(0L, 1L), s.At(s.Make(tdWordAppended, 0, 0, a)));
  EXPECT_EQ(std::make_pair(2L, 3L), s.At(b));
  EXPECT_EQ(std::make_pair(4L, 4L), s.At(s.Make(tdWordAppended, 0, 0, b)));
}

// The operations kept for the layout answer as they always did.
TEST(TextSourceRange, KeptOperations) {
  Source s("RangeKept", "a\r\n");
  s.text->reserved59();
  s.text->reserved60();
  s.text->reserved62();
  EXPECT_EQ(1, s.text->reserved61());
  EXPECT_EQ(1, s.text->reserved63());
  EXPECT_EQ(1, s.text->reserved64());
  EXPECT_EQ(1, s.text->reserved65());
  EXPECT_EQ("a\r\n", std::string(s.text->text().data()));
}

}  // namespace

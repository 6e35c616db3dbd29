// SqlLine over files of the test's folder: lines with their line ends, a line longer than
// the buffer in pieces (only the first begins a line), a last line without a line end,
// the end as an empty view, and reading afresh from a byte offset.
#include "dbsql/sqlline.h"
#include "queryfile_support.h"
#include "testkit/testkit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct View {
  std::string text;
  bool startsLine;
  bool operator==(const View& o) const { return text == o.text && startsLine == o.startsLine; }
};
std::ostream& operator<<(std::ostream& os, const View& v) {
  return os << "{" << v.text.size() << " bytes: " << v.text.substr(0, 20)
            << (v.startsLine ? ", line" : ", piece") << "}";
}

std::vector<View> allViews(SqlLine* r, int32_t from) {
  std::vector<View> out;
  JxSubString line;
  for (int32_t at = from;; at = -1) {
    EXPECT_EQ(r->nextLine(&line, at), 0);
    if (!line.getLength()) break;
    out.push_back({std::string(line.getPtr(), line.getLength()), r->startsLine()});
    if (out.size() > 100) break;
  }
  return out;
}

TEST(SqlLine, LinesPiecesAndTheEnd) {
  ThreadErrors errors;
  testkit::TestDataDir dir("sqlline");
  const std::string big(2500, 'b');
  const std::string path = dir.File("lines.txt");
  putFile(path, "one\r\n\r\ntwo\n" + big + "\r\nlast");
  SqlLine r;
  ASSERT_EQ(r.initialize(path.c_str()), 0) << errors.lastText();
  const std::vector<View> want = {{"one\r\n", true},
                                  {"\r\n", true},
                                  {"two\n", true},
                                  // The long line: 1024 bytes at a time, then its rest.
                                  {big.substr(0, 1024), true},
                                  {big.substr(1024, 1024), false},
                                  {big.substr(2048) + "\r\n", false},
                                  {"last", true}};
  EXPECT_EQ(allViews(&r, 0), want);
  // Afresh from byte 5 (the blank line) and from a place inside a line.
  std::vector<View> from5(want.begin() + 1, want.end());
  EXPECT_EQ(allViews(&r, 5), from5);
  EXPECT_EQ(allViews(&r, 9), (std::vector<View>{{"o\n", true}, want[3], want[4], want[5], want[6]}));
  // Past the end: nothing.
  EXPECT_TRUE(allViews(&r, 100000).empty());
}

TEST(SqlLine, EmptyAndMissingFiles) {
  ThreadErrors errors;
  testkit::TestDataDir dir("sqlline-empty");
  putFile(dir.File("empty.txt"), "");
  SqlLine r;
  ASSERT_EQ(r.initialize(dir.File("empty.txt").c_str()), 0);
  EXPECT_TRUE(allViews(&r, 0).empty());
  SqlLine missing;
  EXPECT_EQ(missing.initialize(dir.File("absent.txt").c_str()), 1);
  EXPECT_FALSE(errors.lastText().empty());
  JxSubString line;
  EXPECT_EQ(missing.nextLine(&line, 0), 1);
  EXPECT_EQ(line.getLength(), 0u);
}

}  // namespace

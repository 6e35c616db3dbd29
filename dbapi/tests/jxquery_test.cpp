// Query objects through JXLIB.dll's exports on the SQLite test data source, with query
// files in fresh temporary folders: a whole life (made, saved against the golden file,
// opened again, prepared, executed), the parameter block as a table of encode and decode
// cases, the count, the numbers and types refused, the text accessors, and the states of
// the file a save writes (other tools' sections simulated by editing the file between
// saves).
#include "dbapi/jxlib.h"

#include "jxlib_session.h"
#include "libstatement.h"

#include "dbsql/sqlcondition.h"
#include "dbsql/sqlparam.h"
#include "queryfile_support.h"
#include "testkit/testkit.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

// The two markers are named, so jxQryPrepare can pair them with the parameters lifeQuery sets up.
// The range is inclusive at both ends: with 3 and 5 it selects ids 3, 4 and 5.
const char kLifeStatement[] =
    "SELECT id, label FROM numbered\r\nWHERE id >= ?low AND id <= ?high ORDER BY id";

std::string lifeGolden() { return readAll(std::string(DBAPI_TEST_DATA) + "/golden/jxquery_life.jxf"); }

// The block a query answers, whole (its entries walked up to the closing 0 byte).
std::string blockOf(int16_t hqry) {
  // The walk relies on the block's layout: one type byte, then four texts each closed by a 0 byte,
  // entry after entry. A null answer becomes the text <null>, so a refused encoding shows up as a
  // mismatch instead of a crash.
  const char* p = jxQryGetParams(hqry);
  if (!p) return "<null>";
  const char* at = p;
  while (*at) {
    // Steps over the type byte. The inner loop then skips name, prompt, default and format; an
    // empty text still takes its own 0 byte, so it moves the pointer by one.
    ++at;
    for (int k = 0; k < 4; ++k) at += strlen(at) + 1;
  }
  // The pointer stops on the closing 0 byte, and the + 1 takes that byte in. An empty list
  // therefore gives a string of length 1, not an empty string.
  return std::string(p, static_cast<size_t>(at - p) + 1);
}

// The parameter's texts and type as one line.
std::string paramOf(int16_t hqry, int16_t n) {
  // Each text is copied before the next call replaces the result buffer.
  std::string s = std::to_string(jxQryGetParamType(hqry, n));
  // The order here fixes the order in the line: type, name, prompt, default, format, as in
  // "1|low|Lowest id|3|0".
  for (const char* (*get)(int16_t, int16_t) :
       {jxQryGetParamName, jxQryGetParamPrompt, jxQryGetParamDefault, jxQryGetParamFormat}) {
    const char* t = get(hqry, n);
    // Null and empty text stay distinct: a parameter without texts reads "1||||", while a refused
    // number would put <null> in the places of the texts.
    s += std::string("|") + (t ? t : "<null>");
  }
  return s;
}

// Takes null as well as "" for a text. The checks are EXPECTs, so one setter failing does not keep
// the others from running.
void setParam(int16_t hqry, int16_t n, const char* name, const char* prompt, const char* value,
              const char* format, int16_t type) {
  EXPECT_EQ(jxQrySetParamName(hqry, n, name), 0);
  EXPECT_EQ(jxQrySetParamPrompt(hqry, n, prompt), 0);
  EXPECT_EQ(jxQrySetParamDefault(hqry, n, value), 0);
  EXPECT_EQ(jxQrySetParamFormat(hqry, n, format), 0);
  EXPECT_EQ(jxQrySetParamType(hqry, n, type), 0);
}

// Makes the query that the life test and several save tests start from. The two parameters differ
// in type and in each text but the format, so swapped records would be noticed. The caller owns
// the handle and frees it with jxQryFree.
int16_t lifeQuery(int16_t hdbc) {
  int16_t h = jxQryAllocate(hdbc, kLifeStatement);
  EXPECT_GT(h, 0) << jxErrMsg();
  EXPECT_EQ(jxQrySetNumParams(h, 2), 0);
  setParam(h, 1, "low", "Lowest id", "3", "0", 1);
  setParam(h, 2, "high", "Highest id", "5", "0", 2);
  return h;
}

// Follows one query through both of its lives, first built by calls and then read from its file,
// and ends by running the statement made from the second. The steps depend on each other, hence
// the ASSERTs on handles and saves.
TEST(QueryObject, WholeLife) {
  Library lib;
  Connection c;
  testkit::TestDataDir dir("jxquery-life");
  const std::string path = dir.File("life.jxf");
  int16_t h = lifeQuery(c.hdbc);
  EXPECT_STREQ(jxQryGetStmt(h), kLifeStatement);
  EXPECT_STREQ(jxQryGetSource(h), "OrvanelTest");
  EXPECT_EQ(jxQryGetHdbc(h), c.hdbc);
  // Before the first save there is no file position: the offset is -1 and the name is the empty
  // text, not null.
  EXPECT_EQ(jxQryGetFileOffset(h), -1);
  EXPECT_STREQ(jxQryGetFileName(h), "");
  ASSERT_EQ(jxQrySaveQueryFile(h, path.c_str()), 0) << jxErrMsg();
  const std::string want = lifeGolden();
  // With an empty golden text the search for [PAGE_LAYOUT] below would find nothing, and npos cast
  // to int32_t is -1, the same value as the offset of a query without a file.
  ASSERT_FALSE(want.empty());
  EXPECT_EQ(readAll(path), want);
  // The offset is the byte position of the [PAGE_LAYOUT] heading in the file just written, so a
  // save has to set it anew.
  EXPECT_EQ(jxQryGetFileOffset(h), static_cast<int32_t>(want.find("[PAGE_LAYOUT]")));
  EXPECT_EQ(jxQryGetFileName(h), path);
  EXPECT_EQ(jxQryFree(h), 0);
  // A freed handle is refused: the count answers -1, as 0 would be a valid count, and the reason
  // is left in jxErr.
  EXPECT_EQ(jxQryGetNumParams(h), -1);
  EXPECT_EQ(jxErr(), 4101);

  // Everything comes back from the file, but the connection.
  h = jxQryOpenQueryFile(path.c_str());
  ASSERT_GT(h, 0) << jxErrMsg();
  EXPECT_STREQ(jxQryGetStmt(h), kLifeStatement);
  EXPECT_STREQ(jxQryGetSource(h), "OrvanelTest");
  EXPECT_EQ(jxQryGetFileName(h), path);
  EXPECT_EQ(jxQryGetFileOffset(h), static_cast<int32_t>(want.find("[PAGE_LAYOUT]")));
  EXPECT_EQ(jxQryGetHdbc(h), 0);
  EXPECT_EQ(jxQryGetNumParams(h), 2);
  EXPECT_EQ(paramOf(h, 1), "1|low|Lowest id|3|0");
  EXPECT_EQ(paramOf(h, 2), "2|high|Highest id|5|0");
  // jxQryPrepare answers a statement handle, so its failure is 0 and the status has to be asked
  // for with jxErr. A caller testing for a nonzero error code would read this failure as success.
  EXPECT_EQ(jxQryPrepare(h), 0);
  EXPECT_EQ(jxErr(), 4154);
  EXPECT_STREQ(jxErrMsg(), "Query does not have a valid hdbc.");

  // The one thing the opened query lacks is supplied here; the same prepare then succeeds.
  ASSERT_EQ(jxQrySetHdbc(h, c.hdbc), 0) << jxErrMsg();
  EXPECT_EQ(jxQryGetHdbc(h), c.hdbc);
  int16_t hstmt = jxQryPrepare(h);
  ASSERT_GT(hstmt, 0) << jxErrMsg();
  // The markers carry the parameters' attributes.
  sql_qry* q = queryOf(hstmt);
  // An ASSERT, as the lines after it index params[0] and params[1].
  ASSERT_EQ(q->paramCount, 2);
  EXPECT_EQ(q->params[0].kind, 1);
  EXPECT_STREQ(q->params[0].prompt, "Lowest id");
  EXPECT_STREQ(q->params[0].defaultText, "3");
  EXPECT_STREQ(q->params[0].format, "0");
  EXPECT_EQ(q->params[1].kind, 2);
  EXPECT_STREQ(q->params[1].prompt, "Highest id");
  // The statement lives on by itself, and the query's changes do not reach it.
  EXPECT_EQ(jxQrySetParamPrompt(h, 1, "changed"), 0);
  EXPECT_STREQ(q->params[0].prompt, "Lowest id");
  EXPECT_EQ(jxQryFree(h), 0);
  EXPECT_EQ(jxNumParams(hstmt), 2);
  ASSERT_EQ(jxSetParamLong(hstmt, 1, 3), 0) << jxErrMsg();
  ASSERT_EQ(jxSetParamLong(hstmt, 2, 5), 0) << jxErrMsg();
  ASSERT_EQ(jxSQLExecute(hstmt), 0) << jxErrMsg();
  std::string rows;
  // The loop ends at the first nonzero status, whether that is the end of the rows or an error. An
  // error halfway would show as rows missing from the comparison below.
  while (jxFetchNext(hstmt) == 0) {
    rows += std::to_string(jxValLong(hstmt, 1)) + ",";
    rows += std::string(jxValChar(hstmt, 2, "", 0)) + ";";
  }
  EXPECT_EQ(rows, "3,row 3;4,row 4;5,row 5;");
  EXPECT_EQ(jxEndSQL(hstmt), 0);
}

// Each case is filled through the setters, encoded by both getters, then decoded into a second
// query and encoded once more, so encoder and decoder are checked against the literal bytes as
// well as against each other.
TEST(QueryObject, ParameterBlockEncodesAndDecodes) {
  Library lib;
  Connection c;
  // The literals are split on purpose. A hex escape takes in the hex digits after it, so "\x02A"
  // would be the single byte 0x2A, and \0 before a digit would go on as an octal escape.
  struct Case {
    const char* what;
    // Built with an explicit length because the block has 0 bytes inside. For "type 2 named A"
    // that is 1 for the type, 2 for the name, 3 for the empty texts and 1 for the close: 7.
    std::string want;
    void (*fill)(int16_t);
  } cases[] = {
      {"none", std::string(1, '\0'), [](int16_t) {}},
      {"type 2 named A",
       std::string("\x02"
                   "A\0\0\0\0\0",
                   7),
       [](int16_t h) {
         jxQrySetNumParams(h, 1);
         jxQrySetParamType(h, 1, 2);
         jxQrySetParamName(h, 1, "A");
       }},
      {"empty texts leave none", std::string("\x01\0\0\0\0\0", 6),
       [](int16_t h) {
         jxQrySetNumParams(h, 1);
         setParam(h, 1, "", "", "", "", 1);
       }},
      {"two whole",
       std::string("\x03"
                   "d\0Day?\0"
                   "2026-01-01\0yyyy-mm-dd\0\x06"
                   "n\0\0"
                   "1\0\0\0",
                   38),
       [](int16_t h) {
         jxQrySetNumParams(h, 2);
         setParam(h, 1, "d", "Day?", "2026-01-01", "yyyy-mm-dd", 3);
         // The null prompt and format are encoded like empty texts, one 0 byte each.
         setParam(h, 2, "n", nullptr, "1", nullptr, 6);
       }},
  };
  for (const Case& k : cases) {
    int16_t h = jxQryAllocate(c.hdbc, "SELECT 1");
    ASSERT_GT(h, 0);
    k.fill(h);
    EXPECT_EQ(blockOf(h), k.want) << k.what;
    char buf[JX_QRY_PARAMS_SIZE];
    // The fill is not 0, so a terminator the call failed to write could not pass for one that was
    // already there.
    memset(buf, 0x55, sizeof buf);
    EXPECT_EQ(jxQryGetParamsBuf(h, buf), 0) << k.what;
    EXPECT_EQ(std::string(buf, k.want.size()), k.want) << k.what;
    // Decoded on another query that had parameters of its own, it makes that one equal.
    int16_t other = jxQryAllocate(c.hdbc, "SELECT 2");
    // Three parameters are more than any case holds, so the decode has to replace the list:
    // merging would leave the count at 3 or the name "gone" behind.
    jxQrySetNumParams(other, 3);
    jxQrySetParamName(other, 3, "gone");
    EXPECT_EQ(jxQrySetParams(other, k.want.data()), 0) << k.what << ": " << jxErrMsg();
    EXPECT_EQ(blockOf(other), k.want) << k.what;
    EXPECT_EQ(jxQryGetNumParams(other), jxQryGetNumParams(h)) << k.what;
    for (int16_t n = 1; n <= jxQryGetNumParams(h); ++n) EXPECT_EQ(paramOf(other, n), paramOf(h, n)) << k.what;
    EXPECT_EQ(jxQryFree(other), 0);
    EXPECT_EQ(jxQryFree(h), 0);
  }
}

// A refused block must change nothing, not even for the entries read before the fault. The first
// case has a valid entry ahead of the bad one, so a decoder that stored entries as it read them
// would be caught.
TEST(QueryObject, BlocksRefusedLeaveTheQueryAsItWas) {
  Library lib;
  Connection c;
  int16_t h = jxQryAllocate(c.hdbc, "SELECT 1");
  jxQrySetNumParams(h, 1);
  setParam(h, 1, "kept", "Kept?", "k", "", 5);
  const std::string before = blockOf(h);
  struct Case {
    // The lengths given count the literal's own terminating 0 as the block's closing byte: the
    // first case writes 12 bytes and passes 13.
    std::string block;
    int16_t status;
    const char* message;
  } cases[] = {
      {std::string("\x02"
                   "a\0\0\0\0\x07"
                   "b\0\0\0\0",
                   13),
       4148, "Parameter type ('7') not in range of 1 to 6."},
      {std::string("\xFF"
                   "a\0\0\0\0",
                   7),
       4148, "Parameter type ('255') not in range of 1 to 6."},
      // A block that does not end within 65535 bytes.
      {std::string("\x01") + std::string(70000, 'x') + std::string(5, '\0'), 2109,
       "parameter block: the text needs 65536 bytes but the buffer holds 65535."},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(jxQrySetParams(h, k.block.data()), k.status);
    // The byte 0xFF is reported as 255, so the type is read unsigned and not as -1.
    EXPECT_STREQ(jxErrMsg(), k.message);
    EXPECT_EQ(blockOf(h), before);
  }
  EXPECT_EQ(jxQrySetParams(h, nullptr), 2107);
  EXPECT_STREQ(jxErrMsg(), "No parameter block was given to jxQrySetParams.");
  EXPECT_EQ(blockOf(h), before);
  // A block as large as the size reckoning allows no more is refused on the way out.
  const std::string big(30000, 'p');
  jxQrySetNumParams(h, 3);
  // Each prompt is accepted by itself, since the limit is applied when the block is encoded. Two
  // of these would fit in 65535 bytes; three need more than 90000.
  for (int16_t n = 1; n <= 3; ++n) EXPECT_EQ(jxQrySetParamPrompt(h, n, big.c_str()), 0);
  EXPECT_EQ(jxQryGetParams(h), nullptr);
  EXPECT_EQ(jxErr(), 2109);
  char* buf = static_cast<char*>(malloc(JX_QRY_PARAMS_SIZE));
  memset(buf, 0x55, JX_QRY_PARAMS_SIZE);
  EXPECT_EQ(jxQryGetParamsBuf(h, buf), 2109);
  // On refusal the caller's block buffer keeps its old content. The Buf forms of the text getters
  // behave differently: they leave an empty text.
  EXPECT_EQ(buf[0], 0x55);
  free(buf);
  EXPECT_EQ(jxQryFree(h), 0);
}

// One query is taken through the limits of its parameter list, and later steps build on earlier
// ones: the count stays 3 and parameter 1 keeps type 4 until they are changed further down.
TEST(QueryObject, CountNumbersAndTypes) {
  Library lib;
  Connection c;
  int16_t h = jxQryAllocate(c.hdbc, nullptr);
  ASSERT_GT(h, 0);
  // A query allocated with a null statement is valid and answers the empty text.
  EXPECT_STREQ(jxQryGetStmt(h), "");
  for (int16_t none : {0, -4}) {
    // Set back to 2 on each pass, so that 0 and -4 both have a list to clear.
    EXPECT_EQ(jxQrySetNumParams(h, 2), 0);
    EXPECT_EQ(jxQrySetNumParams(h, none), 0);
    EXPECT_EQ(jxQryGetNumParams(h), 0) << none;
    EXPECT_EQ(blockOf(h), std::string(1, '\0'));
  }
  // Raising keeps the records there and adds type-1 records without texts.
  EXPECT_EQ(jxQrySetNumParams(h, 1), 0);
  setParam(h, 1, "a", "b", "c", "d", 4);
  EXPECT_EQ(jxQrySetNumParams(h, 3), 0);
  EXPECT_EQ(paramOf(h, 1), "4|a|b|c|d");
  EXPECT_EQ(paramOf(h, 3), "1||||");
  char buf[JX_QRY_TEXT_SIZE];

  // Parameter 0 and count + 1 on every accessor.
  for (int16_t n : {0, 4}) {
    // The count is 3 here, so 0 and 4 are the numbers just outside the valid range 1 to 3.
    const std::string message = "The parameter number supplied '" + std::to_string(n) + "' is invalid.";
    for (const char* (*get)(int16_t, int16_t) :
         {jxQryGetParamName, jxQryGetParamPrompt, jxQryGetParamDefault, jxQryGetParamFormat}) {
      // Null means the number was refused; a parameter that merely has no text answers "".
      EXPECT_EQ(get(h, n), nullptr);
      EXPECT_EQ(jxErr(), 4141);
      EXPECT_EQ(jxErrMsg(), message);
    }
    for (int16_t (*getBuf)(int16_t, int16_t, char*) :
         {jxQryGetParamNameBuf, jxQryGetParamPromptBuf, jxQryGetParamDefaultBuf, jxQryGetParamFormatBuf}) {
      // The old content makes it visible that the refused call empties the buffer.
      strcpy(buf, "x");
      EXPECT_EQ(getBuf(h, n, buf), 4141);
      EXPECT_STREQ(buf, "");
    }
    for (int16_t (*set)(int16_t, int16_t, const char*) :
         {jxQrySetParamName, jxQrySetParamPrompt, jxQrySetParamDefault, jxQrySetParamFormat})
      EXPECT_EQ(set(h, n, "x"), 4141);
    EXPECT_EQ(jxQryGetParamType(h, n), -1);
    EXPECT_EQ(jxErr(), 4141);
    // Type 2 is valid, so the refusal can come from the parameter number alone.
    EXPECT_EQ(jxQrySetParamType(h, n, 2), 4141);
    EXPECT_EQ(jxErrMsg(), message);
  }
  // Types outside 1 to 6 on both setters.
  for (int16_t type : {0, 7}) {
    EXPECT_EQ(jxQrySetParamType(h, 1, type), 4148);
    EXPECT_EQ(jxErrMsg(), "Parameter type ('" + std::to_string(type) + "') not in range of 1 to 6.");
    // The refused type leaves the 4 set earlier in place.
    EXPECT_EQ(jxQryGetParamType(h, 1), 4);
  }
  const std::string seven(
      "\x07"
      "x\0\0\0\0",
      7);
  EXPECT_EQ(jxQrySetParams(h, seven.data()), 4148);
  EXPECT_EQ(jxQryGetNumParams(h), 3);
  // A block whose first byte is 0 is the empty list: a type 0 cannot be told from its end.
  EXPECT_EQ(jxQrySetParamType(h, 1, 6), 0);
  EXPECT_EQ(jxQryGetParamType(h, 1), 6);
  // Decoding stops at the leading 0, so the bytes after it are not read as an entry, and the three
  // parameters are replaced by none.
  EXPECT_EQ(jxQrySetParams(h,
                           "\0\x01"
                           "x"),
            0);
  EXPECT_EQ(jxQryGetNumParams(h), 0);

  // The statement's texts: the empty text stands for none; the Buf form is bounded.
  EXPECT_EQ(jxQrySetStmt(h, ""), 0);
  EXPECT_STREQ(jxQryGetStmt(h), "");
  strcpy(buf, "x");
  EXPECT_EQ(jxQryGetStmtBuf(h, buf), 0);
  EXPECT_STREQ(buf, "");
  // The setter takes a text 10 bytes longer than the Buf getter's buffer. The getter still returns
  // 0, cuts the text to JX_QRY_TEXT_SIZE - 1 characters plus the closing 0, and tells of the cut
  // through jxWarning alone.
  EXPECT_EQ(jxQrySetSource(h, std::string(JX_QRY_TEXT_SIZE + 10, 's').c_str()), 0);
  EXPECT_EQ(jxQryGetSourceBuf(h, buf), 0);
  EXPECT_EQ(jxWarning(), -1);
  EXPECT_EQ(std::string(buf), std::string(JX_QRY_TEXT_SIZE - 1, 's'));
  EXPECT_EQ(jxQryFree(h), 0);
  EXPECT_EQ(jxQryGetStmtBuf(h, buf), 4101);
}

// The calls are made first, successes and refusals mixed, and the trace is compared afterwards as
// two runs of text. Adding or moving a call between jxTraceOn and jxTraceOff means changing the
// expected text too.
TEST(QueryObject, TraceLines) {
  Library lib;
  Connection c;
  const char* trace = "dbapi_query_trace.txt";
  // A trace left by an earlier run could otherwise satisfy the search.
  DeleteFileA(trace);
  ASSERT_EQ(jxTraceOn(trace), 0);
  const int16_t h = jxQryAllocate(c.hdbc, "SELECT 1");
  jxQrySetNumParams(h, 1);
  jxQrySetParamName(h, 1, "A");
  jxQryGetParamName(h, 1);
  jxQryGetSource(h);
  char buf[JX_QRY_TEXT_SIZE];
  jxQryGetParamPromptBuf(h, 1, buf);
  jxQryGetParamType(h, 2);
  jxQryGetFileOffset(h);
  jxQryGetParams(h);
  jxQrySaveQueryFile(h, nullptr);
  const int16_t made = jxQryPrepare(h);  // with the warning 4159: A is no marker's
  jxQryFree(h);
  // Tracing ends before the file is read and before the statement is ended, so jxEndSQL is not
  // part of the expected text.
  EXPECT_EQ(jxTraceOff(), 0);
  EXPECT_GT(made, 0);
  EXPECT_EQ(jxEndSQL(made), 0);
  const std::string H = std::to_string(c.hdbc), Q = std::to_string(h);
  // This part stops right before the buffer argument of jxQryGetParamPromptBuf. The second part
  // takes up again at that call's return line, so the way the buffer is printed is not checked.
  const std::string want = "jxQryAllocate (" + H + ", \"SELECT 1\")\r\njxQryAllocate returns (" + Q +
                           ")\r\n" + "jxQrySetNumParams (" + Q + ", 1)\r\njxQrySetNumParams returns (0)\r\n" +
                           "jxQrySetParamName (" + Q + ", 1, \"A\")\r\njxQrySetParamName returns (0)\r\n" +
                           "jxQryGetParamName (" + Q + ", 1)\r\njxQryGetParamName returns (\"A\")\r\n" +
                           "jxQryGetSource (" + Q + ")\r\njxQryGetSource returns (\"OrvanelTest\")\r\n" +
                           "jxQryGetParamPromptBuf (" + Q + ", 1, ";
  const std::string written = readAll(trace);
  EXPECT_NE(written.find(want), std::string::npos) << written;
  // The block returned by jxQryGetParams is traced as a text and so ends at its first 0 byte: the
  // type byte 1 and the name "A" are what remains. The null file name is traced as <NULL>.
  const std::string rest =
      "jxQryGetParamPromptBuf returns (0)\r\n"
      "jxQryGetParamType (" +
      Q + ", 2)\r\njxQryGetParamType returns (-1)\r\n" + "jxQryGetFileOffset (" + Q +
      ")\r\njxQryGetFileOffset returns (-1)\r\n" +
      "jxQryGetParams\r\njxQryGetParams returns (\"\x01"
      "A\")\r\n" +
      "jxQrySaveQueryFile (" + Q + ", \"<NULL>\")\r\njxQrySaveQueryFile returns (4146)\r\n" +
      "jxQryPrepare (" + Q + ")\r\njxQryPrepare returns (" + std::to_string(made) + ")\r\n" + "jxQryFree (" +
      Q + ")\r\njxQryFree returns (0)\r\n";
  EXPECT_NE(written.find(rest), std::string::npos) << written;
  DeleteFileA(trace);
}

// The file a save writes and the sections it carries over.
class QueryFileStates : public ::testing::Test {
 protected:
  // Members are constructed in this order and destroyed in reverse, so the connection is made
  // after the library object and goes before it.
  Library lib;
  Connection c;
  testkit::TestDataDir dir{"jxquery-states"};
};

TEST_F(QueryFileStates, SaveAfterOpenKeepsTheOtherSections) {
  const std::string a = dir.File("a.jxf");
  const std::string original = golden("foreign_sections.jxf");
  putFile(a, original);
  int16_t h = jxQryOpenQueryFile(a.c_str());
  ASSERT_GT(h, 0) << jxErrMsg();
  // Type 8 is outside the 1 to 6 the setters accept, yet opening the file keeps it, and the saves
  // below must write it back unchanged.
  EXPECT_EQ(paramOf(h, 2), "8|since|From when?||yyyy-mm-dd");
  // A null name, and an empty one further down, both mean the file the query already has. An
  // unedited query must reproduce it byte for byte.
  ASSERT_EQ(jxQrySaveQueryFile(h, nullptr), 0) << jxErrMsg();
  EXPECT_EQ(readAll(a), original);
  ASSERT_EQ(jxQrySaveQueryFile(h, ""), 0) << jxErrMsg();
  EXPECT_EQ(readAll(a), original);
  EXPECT_EQ(jxQryFree(h), 0);
}

// The sections have to come from the file as it stands at the time of the save, not from what it
// held when the query last wrote it.
TEST_F(QueryFileStates, SecondSaveKeepsSectionsAnotherToolAdded) {
  const std::string x = dir.File("x.jxf");
  int16_t h = lifeQuery(c.hdbc);
  ASSERT_EQ(jxQrySaveQueryFile(h, x.c_str()), 0) << jxErrMsg();
  std::string edited = readAll(x);
  // 15 is the length of the heading with its line end; the 33 below covers both headings and the
  // blank line between them. Should a heading be absent, find gives npos and replace throws, which
  // fails the test.
  edited.replace(edited.find("[PAGE_LAYOUT]\r\n"), 15, "[PAGE_LAYOUT]\r\nPAGE 1 WIDTH 80\r\n");
  edited.replace(edited.find("[DEFINITION]\r\n\r\n[USER COMMANDS]\r\n"), 33,
                 "[DEFINITION]\r\nCOLUMN id WIDTH 8\r\n\r\n[USER COMMANDS]\r\nON OPEN BEEP\r\n");
  putFile(x, edited);
  ASSERT_EQ(jxQrySetParamDefault(h, 1, "4"), 0);
  ASSERT_EQ(jxQrySaveQueryFile(h, nullptr), 0) << jxErrMsg();
  std::string want = edited;
  // The changed default is the one difference allowed; the lines put in by hand must come through
  // as they are.
  want.replace(want.find("'3'"), 3, "'4'");
  EXPECT_EQ(readAll(x), want);
  EXPECT_EQ(jxQryFree(h), 0);
}

TEST_F(QueryFileStates, NewNameCarriesTheSectionsOfTheFileOpened) {
  const std::string a = dir.File("a.jxf"), b = dir.File("b.jxf");
  const std::string original = golden("foreign_sections.jxf");
  putFile(a, original);
  int16_t h = jxQryOpenQueryFile(a.c_str());
  ASSERT_GT(h, 0) << jxErrMsg();
  // Setting the name does not write b, which does not exist yet. The save that follows must still
  // fetch the sections from a.
  ASSERT_EQ(jxQrySetFileName(h, b.c_str()), 0);
  EXPECT_EQ(jxQryGetFileName(h), b);
  ASSERT_EQ(jxQrySaveQueryFile(h, nullptr), 0) << jxErrMsg();
  EXPECT_EQ(readAll(b), original);
  EXPECT_EQ(readAll(a), original);
  // From now on the sections live in b.
  DeleteFileA(a.c_str());
  // With a gone, this save can keep the sections only by reading them from b.
  ASSERT_EQ(jxQrySaveQueryFile(h, nullptr), 0) << jxErrMsg();
  EXPECT_EQ(readAll(b), original);
  EXPECT_EQ(jxQryFree(h), 0);
}

// A file the sections lived in that has gone since is not needed by the next save.
TEST_F(QueryFileStates, SaveAfterTheFileWentWritesEmptySections) {
  const std::string a = dir.File("a.jxf");
  putFile(a, golden("foreign_sections.jxf"));
  int16_t h = jxQryOpenQueryFile(a.c_str());
  ASSERT_GT(h, 0) << jxErrMsg();
  ASSERT_TRUE(DeleteFileA(a.c_str()));
  ASSERT_EQ(jxQrySaveQueryFile(h, nullptr), 0) << jxErrMsg();
  const std::string written = readAll(a);
  // The headings are still written, each with nothing under it, so the file keeps its full set of
  // sections.
  EXPECT_NE(written.find("[PAGE_LAYOUT]\r\n\r\n[PARAMETERS]\r\n"), std::string::npos) << written;
  EXPECT_NE(written.find("\r\n[DEFINITION]\r\n\r\n[USER COMMANDS]\r\n"), std::string::npos) << written;
  EXPECT_EQ(jxQryGetFileOffset(h), static_cast<int32_t>(written.find("[PAGE_LAYOUT]")));
  EXPECT_EQ(jxQryFree(h), 0);
}

TEST_F(QueryFileStates, SaveWithoutAFileNameWritesNothing) {
  int16_t h = lifeQuery(c.hdbc);
  // The cast is needed: nullptr and a string literal have different types, and the braced list
  // needs a single element type.
  for (const char* none : {static_cast<const char*>(nullptr), ""}) {
    EXPECT_EQ(jxQrySaveQueryFile(h, none), 4146);
    EXPECT_STREQ(jxErrMsg(), "No query save file specified.");
  }
  EXPECT_EQ(jxQryGetFileOffset(h), -1);
  WIN32_FIND_DATAA fd;
  // Counts what the folder holds apart from its "." and ".." entries, so a temporary file left
  // behind by the refused save would be noticed as well.
  HANDLE found = FindFirstFileA((dir.Path() + "\\*.*").c_str(), &fd);
  int entries = 0;
  if (found != INVALID_HANDLE_VALUE) {
    do
      if (strcmp(fd.cFileName, ".") && strcmp(fd.cFileName, "..")) ++entries;
    while (FindNextFileA(found, &fd));
    FindClose(found);
  }
  EXPECT_EQ(entries, 0);
  EXPECT_EQ(jxQryFree(h), 0);
}

TEST_F(QueryFileStates, FailedSaveLeavesFileAndQueryAsTheyWere) {
  const std::string a = dir.File("a.jxf");
  const std::string original = golden("foreign_sections.jxf");
  putFile(a, original);
  int16_t h = jxQryOpenQueryFile(a.c_str());
  ASSERT_GT(h, 0) << jxErrMsg();
  const int32_t offset = jxQryGetFileOffset(h);
  // The statement is changed so that a save that did go through would alter the file. Without
  // this, the comparison with the original would pass even if the file had been rewritten.
  ASSERT_EQ(jxQrySetStmt(h, "SELECT 2"), 0);
  // The writer's file steps failing one by one.
  for (uint32_t step = 1; step <= 3; ++step) {
    // The fault is set around the single save and cleared at once, before any check runs, so it
    // cannot reach later saves.
    sqlSetQueryFileFault(step);
    const int16_t status = jxQrySaveQueryFile(h, nullptr);
    sqlSetQueryFileFault(0);
    EXPECT_NE(status, 0) << step;
    EXPECT_STRNE(jxErrMsg(), "") << step;
    EXPECT_EQ(readAll(a), original) << step;
    EXPECT_EQ(jxQryGetFileOffset(h), offset) << step;
  }
  // A folder that is not there.
  const std::string nowhere = dir.File("missing\\q.jxf");
  EXPECT_NE(jxQrySaveQueryFile(h, nowhere.c_str()), 0);
  EXPECT_STRNE(jxErrMsg(), "");
  // The name given to a failed save is not taken over; the query still belongs to a.
  EXPECT_EQ(jxQryGetFileName(h), a);
  EXPECT_EQ(jxQryFree(h), 0);
}

// The name checks of jxQryPrepare and what reaches the markers.
TEST(QueryPrepare, NamesAreChecked) {
  Library lib;
  Connection c;
  struct Case {
    const char* statement;
    // The list's length becomes the parameter count, and a null entry is a parameter left without
    // a name.
    std::vector<const char*> names;
    int16_t status;
    const char* message;
  } cases[] = {
      {"SELECT id FROM numbered WHERE id = ?low OR id = ?",
       {"low"},
       4156,
       "Parameter '2' in the SQL statement is un-named."},
      {"SELECT id FROM numbered WHERE id = ?low",
       {"low", nullptr},
       4157,
       "JXLIB parameter '2' doesn't have a name."},
      {"SELECT id FROM numbered WHERE label = ?city", {}, 4158, "No JXLIB parameter for 'city'."},
      {"SELECT id FROM numbered WHERE label = ?city", {"City"}, 4158, "No JXLIB parameter for 'city'."},
  };
  for (const Case& k : cases) {
    int16_t h = jxQryAllocate(c.hdbc, k.statement);
    jxQrySetNumParams(h, static_cast<int16_t>(k.names.size()));
    for (size_t i = 0; i < k.names.size(); ++i) jxQrySetParamName(h, static_cast<int16_t>(i + 1), k.names[i]);
    EXPECT_EQ(jxQryPrepare(h), 0) << k.statement;
    EXPECT_EQ(jxErr(), k.status) << k.statement;
    EXPECT_STREQ(jxErrMsg(), k.message);
    EXPECT_EQ(jxQryFree(h), 0);
  }
}

// Pairing goes by name, not position: the query's second parameter serves both markers, while its
// first matches none.
TEST(QueryPrepare, AttributesReachTheMarkersOfTheirName) {
  Library lib;
  Connection c;
  int16_t h = jxQryAllocate(c.hdbc, "SELECT id FROM numbered WHERE id = ?low OR id + 1 = ?low");
  jxQrySetNumParams(h, 2);
  setParam(h, 1, "year", "Which year?", "2026", "0000", 2);
  setParam(h, 2, "low", "Lowest?", "1", "0", 3);
  int16_t hstmt = jxQryPrepare(h);
  ASSERT_GT(hstmt, 0) << jxErrMsg();
  // A named parameter that no marker uses is a warning and the statement is still made; one
  // without a name stops the prepare with 4157.
  EXPECT_EQ(jxWarning(), 4159);
  EXPECT_STREQ(jxErrMsg(), "JXLIB parameter 'year' not found in SQL statement.");
  sql_qry* q = queryOf(hstmt);
  ASSERT_EQ(q->paramCount, 2);
  // Both markers of the same name get the type, but the first alone carries the prompt, default
  // and format. On the second these are null, so code reading them must allow for that.
  for (int s = 0; s < 2; ++s) EXPECT_EQ(q->params[s].kind, 3) << s;
  EXPECT_STREQ(q->params[0].prompt, "Lowest?");
  EXPECT_STREQ(q->params[0].defaultText, "1");
  EXPECT_STREQ(q->params[0].format, "0");
  EXPECT_EQ(q->params[1].prompt, nullptr);
  EXPECT_EQ(q->params[1].defaultText, nullptr);
  EXPECT_EQ(q->params[1].format, nullptr);
  EXPECT_EQ(jxQryFree(h), 0);
  EXPECT_EQ(jxEndSQL(hstmt), 0);
}

// Conditions set on a fetched statement become part of a new statement, which is then run by
// itself. A catalogue statement cannot serve as the source.
TEST(QueryByExample, MatchingRowsAndCatalogueRefused) {
  Library lib;
  Connection c;
  int16_t h = jxExecSQL(c.hdbc, "SELECT id, label FROM numbered WHERE id < 20 ORDER BY id");
  ASSERT_GT(h, 0) << jxErrMsg();
  ASSERT_EQ(jxFetchNext(h), 0) << jxErrMsg();
  const int32_t from = 7, to = 10;
  // The column is counted from 0 here, while jxValLong counts from 1. Both conditions fall on id
  // and must hold together: id >= 7 and id < 10 leave 7, 8 and 9.
  ASSERT_EQ(sqlSetCondition(queryOf(h), 0, SQLCOND_GE, &from, 4, 0, SQLCOND_EXACT), 0);
  ASSERT_EQ(sqlSetCondition(queryOf(h), 0, SQLCOND_LT, &to, 4, 0, SQLCOND_EXACT), 0);
  int16_t made = jxQBEPrepare(h);
  ASSERT_GT(made, 0) << jxErrMsg();
  // The new statement lives on without its source.
  EXPECT_EQ(jxEndSQL(h), 0);
  ASSERT_EQ(jxSQLExecute(made), 0) << jxErrMsg();
  std::string ids;
  while (jxFetchNext(made) == 0) ids += std::to_string(jxValLong(made, 1)) + ";";
  EXPECT_EQ(ids, "7;8;9;");
  EXPECT_EQ(jxEndSQL(made), 0);

  int16_t tables = jxTables(c.hdbc, nullptr, nullptr, nullptr, JX_TABLES_TABLE);
  ASSERT_GT(tables, 0) << jxErrMsg();
  // As with jxQryPrepare, failure is the handle 0 with the status in jxErr. The refused statement
  // stays open and is still ended by the test.
  EXPECT_EQ(jxQBEPrepare(tables), 0);
  EXPECT_EQ(jxErr(), 4133);
  EXPECT_STREQ(jxErrMsg(), "Dictionary query is not allowed for this function.");
  EXPECT_EQ(jxEndSQL(tables), 0);
}

}  // namespace

// The value-cell layout in a stream: the bytes each type writes (module files, arrays and
// markup drawings hold them, so they must not move) and the cells read back from them.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "olecls/oclstream.h"
#include "store/storeexcept.h"
#include "store/valuecell.h"
#include "store/valuecell_stream.h"
#include "testkit/storekit.h"

namespace {

using storekit::Bytes;

// What a read-back cell holds, in one line.
std::string Describe(const ValueCell& c) {
  // Floats and doubles go through std::to_string, which prints six decimals, so 1.5 must be
  // expected as "1.500000". A currency prints its raw integer, not an amount.
  switch (c.type) {
    case kTypeShort:
      return "short " + std::to_string(c.s);
    case kTypeLong:
      return "long " + std::to_string(c.l);
    case kTypeFloat:
      return "float " + std::to_string(c.f);
    case kTypeDouble:
      return "double " + std::to_string(c.d);
    case kTypeCurrency:
      return "currency " + std::to_string(c.cy);
    case kTypeString:
      // The length is passed along, so a zero byte inside the text would show up in the comparison
      // instead of ending it.
      return "string \"" + std::string(c.text(), c.textLength()) + "\"";
    case kTypeObject:
      // An object cell with a null rep is Basic's Nothing; it keeps the object type and differs
      // from both none and no value.
      return c.obj.rep ? "object" : "nothing";
    case kTypeNone:
      return "none";
    case kTypeNoValue:
      return "no value";
    default:
      return "type " + std::to_string(c.type);
  }
}

// One round trip: set fills a fresh cell, bytes is its complete stored form, and back is what
// Describe must say of the cell read from those bytes.
struct Row {
  const char* name;
  std::function<void(ValueCell&)> set;
  Bytes bytes;       // as stored
  const char* back;  // the cell read from them
};

// The type code comes first, then the value with its low byte first: short -2 is 0xfffe, stored as
// fe ff, and raw currency 12345 is 0x3039, stored as 39 30. A string stores a four-byte length and
// its bytes without a terminating zero; none and no value are the type byte alone.
const Row kRows[] = {
    {"short", [](ValueCell& c) { c.setShort(-2); }, {0x01, 0xfe, 0xff}, "short -2"},
    {"long", [](ValueCell& c) { c.setLong(0x01020304); }, {0x02, 0x04, 0x03, 0x02, 0x01}, "long 16909060"},
    {"float", [](ValueCell& c) { c.setFloat(1.5f); }, {0x03, 0x00, 0x00, 0xc0, 0x3f}, "float 1.500000"},
    {"double",
     [](ValueCell& c) { c.setDouble(-2.0); },
     {0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xc0},
     "double -2.000000"},
    {"currency",
     [](ValueCell& c) { c.setCurrency(Currency::fromRaw(12345)); },
     {0x05, 0x39, 0x30, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
     "currency 12345"},
    {"string",
     [](ValueCell& c) { c.setString(new ValStringRep("ab")); },
     {0x06, 0x02, 0x00, 0x00, 0x00, 0x61, 0x62},
     "string \"ab\""},
    {"empty string",
     [](ValueCell& c) { c.setString(new ValStringRep("")); },
     {0x06, 0x00, 0x00, 0x00, 0x00},
     "string \"\""},
    {"nothing", [](ValueCell& c) { c.setNothing(); }, {0x07, 0x00}, "nothing"},
    {"no value", [](ValueCell& c) { c.type = kTypeNoValue; }, {0x0a}, "no value"},
    {"none", [](ValueCell&) {}, {0x00}, "none"},
};

TEST(ValueCellStream, EachTypeWritesItsLayoutAndReadsBack) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    ValueCellVar cell;
    row.set(cell.c);
    OCLStream s;
    WriteCell(s, cell.c);
    EXPECT_EQ(storekit::Contents(s.stream()), row.bytes);

    // Writing left the position at the end, so the read has to start again from the first byte.
    s.seekTo(0);
    ValueCellVar back;
    ReadCell(s, back.c, 0);
    EXPECT_EQ(Describe(back.c), row.back);
    EXPECT_EQ(s.left(), 0u) << "the read took every byte the write made";
  }
}

// The string row claims 0xff, or 255, bytes but supplies one; the long row supplies two of its
// four bytes.
TEST(ValueCellStream, DamagedCellsAreRefused) {
  struct Bad {
    const char* name;
    Bytes bytes;
  } const bad[] = {
      {"a type no writer makes", {0x08}},
      {"an array's type byte alone", {0x22}},
      {"a string longer than the stream", {0x06, 0xff, 0x00, 0x00, 0x00, 0x61}},
      {"a cut long", {0x02, 0x01, 0x02}},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.name);
    IStream* held = storekit::NewStream(b.bytes);
    OCLStream s(held);
    held->Release();
    ValueCellVar back;
    bool refused = false;
    // Either exception type counts as a refusal, since the cell code and the stream can both
    // detect damage. Another exception type would escape and fail the test.
    try {
      ReadCell(s, back.c, 0);
    } catch (StoreException&) {
      refused = true;
    } catch (OCLStreamException&) {
      refused = true;
    }
    EXPECT_TRUE(refused);
  }
}

}  // namespace

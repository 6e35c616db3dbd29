// The value-cell layout in a stream: the bytes each type writes (module files, arrays and
// markup drawings hold them, so they must not move) and the cells read back from them.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "olecls/oclstream.h"
#include "store/storeexcept.h"
#include "store/valuecell.h"
#include "store/valuecell_stream.h"

namespace {

std::string Hex(const std::vector<unsigned char>& bytes) {
  std::string out;
  char b[4];
  for (unsigned char c : bytes) {
    std::snprintf(b, sizeof b, "%02x", c);
    out += b;
  }
  return out;
}

std::vector<unsigned char> Bytes(OCLStream& s) {
  std::vector<unsigned char> out(s.size());
  s.seekTo(0);
  if (!out.empty()) s.read(out.data(), (ULONG)out.size());
  return out;
}

std::vector<unsigned char> FromHex(const std::string& hex) {
  std::vector<unsigned char> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back((unsigned char)std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

// What a read-back cell holds, in one line.
std::string Describe(const ValueCell& c) {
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
      return "string \"" + std::string(c.text(), c.textLength()) + "\"";
    case kTypeObject:
      return c.obj.rep ? "object" : "nothing";
    case kTypeNone:
      return "none";
    case kTypeNoValue:
      return "no value";
    default:
      return "type " + std::to_string(c.type);
  }
}

struct Row {
  const char* name;
  std::function<void(ValueCell&)> set;
  const char* bytes;  // as stored, in hex
  const char* back;   // the cell read from them
};

const Row kRows[] = {
    {"short", [](ValueCell& c) { c.setShort(-2); }, "01feff", "short -2"},
    {"long", [](ValueCell& c) { c.setLong(0x01020304); }, "0204030201", "long 16909060"},
    {"float", [](ValueCell& c) { c.setFloat(1.5f); }, "030000c03f", "float 1.500000"},
    {"double", [](ValueCell& c) { c.setDouble(-2.0); }, "0400000000000000c0", "double -2.000000"},
    {"currency", [](ValueCell& c) { c.setCurrency(Currency::fromRaw(12345)); }, "053930000000000000",
     "currency 12345"},
    {"string", [](ValueCell& c) { c.setString(new ValStringRep("ab")); }, "06020000006162", "string \"ab\""},
    {"empty string", [](ValueCell& c) { c.setString(new ValStringRep("")); }, "0600000000", "string \"\""},
    {"nothing", [](ValueCell& c) { c.setNothing(); }, "0700", "nothing"},
    {"no value", [](ValueCell& c) { c.type = kTypeNoValue; }, "0a", "no value"},
    {"none", [](ValueCell&) {}, "00", "none"},
};

TEST(ValueCellStream, EachTypeWritesItsLayoutAndReadsBack) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    ValueCellVar cell;
    row.set(cell.c);
    OCLStream s;
    WriteCell(s, cell.c);
    EXPECT_EQ(Hex(Bytes(s)), row.bytes);

    s.seekTo(0);
    ValueCellVar back;
    ReadCell(s, back.c, 0);
    EXPECT_EQ(Describe(back.c), row.back);
    EXPECT_EQ(s.left(), 0u) << "the read took every byte the write made";
  }
}

TEST(ValueCellStream, DamagedCellsAreRefused) {
  struct Bad {
    const char* name;
    const char* bytes;
  } const bad[] = {
      {"a type no writer makes", "08"},
      {"an array's type byte alone", "22"},
      {"a string longer than the stream", "06ff00000061"},
      {"a cut long", "020102"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.name);
    OCLStream s;
    std::vector<unsigned char> bytes = FromHex(b.bytes);
    s.write(bytes.data(), (ULONG)bytes.size());
    s.seekTo(0);
    ValueCellVar back;
    bool refused = false;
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

// Shared by the query-file tests: files as byte strings, the hand-written golden files,
// parameter blocks built from entries, the seeded mutation of a file, and one read of a query file with its outputs
// copied out and freed.
#pragma once

#include "dbsql/sqlqueryfile.h"
#include "sql_test_support.h"
#include "testkit/testkit.h"
#include "dbutil/jxmemory.h"

#include <windows.h>

#include <stdio.h>

#include <string>
#include <vector>

inline std::string fileBytes(const std::string& path) {
  std::string out;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return "<no file>";
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  fclose(f);
  return out;
}

inline void putFile(const std::string& path, const std::string& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_TRUE(f) << path;
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

// A golden file of dbsql/tests/queryfiles.
inline std::string golden(const char* name) { return fileBytes(std::string(QUERYFILE_DATA) + "/" + name); }

// One entry of a parameter block (the block's closing 0 byte is the caller's).
inline std::string entry(uint8_t type, const std::string& name, const std::string& prompt,
                         const std::string& value, const std::string& format) {
  std::string e(1, static_cast<char>(type));
  for (const std::string* t : {&name, &prompt, &value, &format}) e += *t + std::string(1, '\0');
  return e;
}
inline std::string block(const std::vector<std::string>& entries) {
  std::string b;
  for (const std::string& e : entries) b += e;
  return b + std::string(1, '\0');
}

struct QueryFileRead {
  explicit QueryFileRead(const std::string& path) {
    char *s = reinterpret_cast<char*>(1), *src = s, *params = s;
    status = sqlReadQueryFile(path.c_str(), &s, &src, &params, &count, &headerLength);
    statementNull = !s;
    sourceNull = !src;
    blockNull = !params;
    if (s) statement = s;
    if (src) source = src;
    if (params) {
      const char* p = params;
      while (*p) {
        ++p;
        for (int k = 0; k < 4; ++k) p += strlen(p) + 1;
      }
      parameters.assign(params, static_cast<size_t>(p - params) + 1);
    }
    ramFree(s);
    ramFree(src);
    ramFree(params);
  }
  JxStatus status;
  std::string statement, source, parameters;
  bool statementNull, sourceNull, blockNull;
  uint16_t count = 0xFFFF;
  uint32_t headerLength = 0xFFFFFFFF;
};

// The "jx" temporary files left in dir.
inline int leftovers(const std::string& dir) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((dir + "\\jx*.tmp").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return 0;
  int n = 0;
  do ++n;
  while (FindNextFileA(h, &fd));
  FindClose(h);
  return n;
}

// One mutant of a query file: bytes flipped, dropped, doubled and cut, line ends and the
// layout's own marks put in at random places, long runs of one letter.
// The layout's own marks that a mutation puts in.
const char* const kQueryFileMarks[] = {"',",
                              "(",
                              ")",
                              "\r\n",
                              "\n",
                              "\r\n\r\n",
                              "[PARAMETERS]\r\n",
                              "[PAGE_LAYOUT]\r\n",
                              "[DEFINITION]\r\n",
                              "J+X ",
                              "J&X",
                              " for ",
                              ";",
                              "'",
                              ""};  // "": a zero byte

inline std::string mutateQueryFile(std::string s, testkit::FuzzRandom* rnd) {
  const unsigned edits = 1 + rnd->Below(6);
  for (unsigned e = 0; e < edits; ++e) {
    const size_t at = s.empty() ? 0 : rnd->Below(static_cast<unsigned>(s.size() + 1));
    switch (rnd->Below(6)) {
      case 0:
        if (at < s.size()) s[at] = static_cast<char>(rnd->Below(256));
        break;
      case 1:
        if (at < s.size()) s.erase(at, 1 + rnd->Below(8));
        break;
      case 2:
        s.insert(at, s.substr(at, rnd->Below(40)));
        break;
      case 3:
        s.resize(at);
        break;
      case 4: {
        const char* m = kQueryFileMarks[rnd->Below(sizeof kQueryFileMarks / sizeof *kQueryFileMarks)];
        s.insert(at, *m ? std::string(m) : std::string(1, '\0'));
        break;
      }
      default:
        s.insert(at, std::string(rnd->Below(2000), static_cast<char>('a' + rnd->Below(26))));
        break;
    }
  }
  return s;
}


// Long texts the tests write and compare in the database whole: n characters, the
// alphabet over and over, in C++ and as an SQL expression of SQLite or PostgreSQL, so
// that a value is compared in the database whatever its length; and a character repeated.
#pragma once

#include <stddef.h>

#include <string>

inline std::string Letters(size_t n) {
  std::string s(n, ' ');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
  return s;
}

inline std::string LettersSql(bool pg, size_t n) {
  const std::string times = std::to_string(n / 26 + 1), length = std::to_string(n);
  return pg ? "substr(repeat('abcdefghijklmnopqrstuvwxyz', " + times + "), 1, " + length + ")"
            : "substr(replace(printf('%." + times + "c', 'x'), 'x', 'abcdefghijklmnopqrstuvwxyz'), 1, " + length +
                  ")";
}

inline std::string RepeatSql(bool pg, char c, size_t n) {
  const std::string one(1, c);
  return pg ? "repeat('" + one + "', " + std::to_string(n) + ")"
            : "printf('%." + std::to_string(n) + "c', '" + one + "')";
}

// A test fixture that owns the prefix's [Intl] section for one test: the values are saved
// and the section emptied on entry, and the values put back (and the locale re-read) on
// exit. Tests that use it change the system's own locale settings and run alone.
#pragma once

#include "dbsql/bcvlocale.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

inline const char* const INTL_KEYS[] = {"iDate",     "iTime",     "iDigits",   "iLzero",      "s1159",
                                        "s2359",     "sDecimal",  "sThousand", "sDate",       "sTime",
                                        "sCurrency", "iTLZero",   "iCurrency", "iCurrDigits", "iNegCurr",
                                        "sLongDate", "sShortDate"};
inline const char INTL_ABSENT[] = "\001-absent";

// Saves the [Intl] values on entry, empties the section, and puts the values back (and
// re-reads the locale) on exit.
class IntlSection : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* key : INTL_KEYS) {
      char buf[256];
      GetProfileStringA("Intl", key, INTL_ABSENT, buf, sizeof buf);
      saved_[key] = buf;
      WriteProfileStringA("Intl", key, nullptr);
    }
    bcvinit();
  }
  void TearDown() override {
    for (const auto& kv : saved_)
      WriteProfileStringA("Intl", kv.first.c_str(), kv.second == INTL_ABSENT ? nullptr : kv.second.c_str());
    bcvinit();
  }
  static void set(const char* key, const char* value) { WriteProfileStringA("Intl", key, value); }
  std::map<std::string, std::string> saved_;
};

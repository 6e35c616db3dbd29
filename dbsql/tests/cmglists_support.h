// Shared by the catalogue-list tests: a whole picker listing collected into entries, and
// the "SQLCONNECT" section of the system profile written for one scope.
#pragma once

#include "dbsql/cmglists.h"

#include <windows.h>

#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

struct PickerEntry {
  std::string qualifier, owner, name, remarks;
  uint16_t kind;
};

// Lists with cmgListBoxNames until the end (every output empty) or a failure; *status is
// the last call's answer, *calls the number of calls made.
inline std::vector<PickerEntry> pickAll(cmgInfo* env, cmg_capabilities* con, const char* qualifier,
                                        const char* owner, const char* name, uint16_t kinds,
                                        JxStatus* status, int limit = 10000) {
  std::vector<PickerEntry> out;
  void* state = nullptr;
  char q[CMG_LB_QUALIFIER_SIZE], o[CMG_LB_OWNER_SIZE], n[CMG_LB_NAME_SIZE], r[CMG_LB_REMARKS_SIZE];
  strcpy(q, qualifier);
  strcpy(o, owner);
  strcpy(n, name);
  r[0] = 0;
  uint16_t kind = kinds;
  *status = 0;
  for (int i = 0; i < limit; ++i) {
    *status = cmgListBoxNames(env, &state, con, 0, q, o, n, r, &kind);
    if (*status) {
      EXPECT_EQ(state, nullptr) << "a failed listing keeps its state";
      break;
    }
    if (!q[0] && !o[0] && !n[0] && !r[0]) {
      EXPECT_EQ(state, nullptr) << "the end keeps the state";
      EXPECT_EQ(kind, 0);
      break;
    }
    out.push_back({q, o, n, r, kind});
  }
  return out;
}

inline bool listed(const std::vector<PickerEntry>& entries, const std::string& name) {
  for (const PickerEntry& e : entries)
    if (e.name == name) return true;
  return false;
}

inline std::vector<std::string> namesOf(const std::vector<PickerEntry>& entries) {
  std::vector<std::string> out;
  for (const PickerEntry& e : entries) out.push_back(e.name);
  return out;
}

// Keys of the "SQLCONNECT" section of WIN.INI, removed again at the end of the scope.
struct ConnectSection {
  ~ConnectSection() { WriteProfileStringA("SQLCONNECT", nullptr, nullptr); }
  void set(const char* key, const char* value) { WriteProfileStringA("SQLCONNECT", key, value); }
};

// What the method editor window's sources share: its assertions, the styles of its
// boxes and the store queries about members and events.
#pragma once

#include <string>

#include "store/field.h"
#include "store/interobj.h"
#include "utils/rwcstring.h"
#include "utils/xexception.h"

namespace methodedit {

// The window's invariants, asserted under the source name "METHOD".
inline void Check(bool ok, const char* condition, int line) {
  if (!ok) utilsAssert(condition, "METHOD", line);
}

// Task-modal boxes: questions (ored with the buttons), errors and reports.
enum : unsigned { kQuestionBox = 0x2020, kErrorBox = 0x2030, kReportBox = 0x2040 };

// obj's member name when it is a procedure (compiled methods included).
inline MethodField* ProcedureOf(InterObjRep* obj, const std::string& name) {
  if (!obj || name.empty() || obj->isDestroyed()) return nullptr;
  Field* f = obj->findField(name.c_str());
  return f && f->isMethod() ? static_cast<MethodField*>(f) : nullptr;
}

// Whether obj knows an event of that name (a Basic definition or its native's).
inline bool DefinesEvent(InterObjRep* obj, const std::string& name) {
  if (!obj || name.empty()) return false;
  if (obj->findEventDef(name.c_str())) return true;
  RWCString proto;
  int type = 0;
  return obj->getExtEventProto(name.c_str(), proto, type) != 0;
}

}  // namespace methodedit

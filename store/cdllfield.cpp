// Declare ... Lib: calls of Windows DLL functions.
#include "store/cdllfield.h"

#include <windows.h>

#include <cctype>
#include <cstring>
#include <memory>

#include "interp.h"
#include "store/dyncall.h"
#include "store/faultguard.h"
#include "store/interobj.h"
#include "store/types.h"
#include "store/value.h"

// Holds a Basic Declare statement and carries out calls of the DLL procedure it names. The
// statement's text is either the one given to setSourceText(), kept only if it declares this very
// procedure, or one built from the name, library, alias, parameters and type. For a call, entry()
// loads the library and finds the address once, a pusher for each argument puts it on the native
// argument list, and after the DLL returns the pushers finish before the result becomes a Value.
// Parameters must be added before the first call, since the argument count is checked against
// them.
CDLLProcField::CDLLProcField(const char* name, const char* lib, const char* alias)
    : CDLLProcField(name, 0, lib, alias) {}

CDLLProcField::CDLLProcField(const char* name, int type, const char* lib, const char* alias)
    : MethodField(name, (unsigned char)type), lib_(lib ? lib : ""), alias_(alias ? alias : "") {}

// Deletes the parameters, which addArgument() took over, and releases the library that entry()
// loaded.
CDLLProcField::~CDLLProcField() {
  for (Field* a : args_) delete a;
  if (module_) FreeLibrary((HMODULE)module_);
}

CDLLFuncField::CDLLFuncField(const char* name, int type, const char* lib, const char* alias)
    : CDLLProcField(name, type, lib, alias) {}

void CDLLProcField::addArgument(Field* arg) {
  UTILS_ASSERT(arg);
  args_.push_back(arg);
}

RWCString CDLLProcField::paramText() const {
  std::string t = "(";
  for (size_t i = 0; i < args_.size(); ++i) {
    if (i) t += ", ";
    if (FieldByValue(args_[i])) t += "ByVal ";
    t += args_[i]->name();
    t += " As ";
    t += IdTypeString(args_[i]->typeCode()).string();
  }
  t += ")";
  return RWCString(t.c_str());
}

namespace {

// A Basic string literal of text (quotes doubled).
std::string Quoted(const std::string& text) {
  // The text a"b comes out as "a""b", which Basic reads back as the same text.
  std::string q = "\"";
  for (char c : text) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

}  // namespace

// Type code 0 makes a Sub without a result type, any other a Function. A Sub Beep in kernel32
// without parameters gives: Declare Sub Beep Lib "kernel32" ().
std::string CDLLProcField::declarationText() const {
  std::string t = typeCode() ? "Declare Function " : "Declare Sub ";
  t += name();
  t += " Lib " + Quoted(lib_);
  if (!alias_.empty()) t += " Alias " + Quoted(alias_);
  t += " ";
  t += paramText().data();
  if (typeCode()) {
    t += " As ";
    t += IdTypeString(typeCode()).string();
  }
  return t;
}

const char* CDLLProcField::sourceText() const {
  if (!text_.empty()) return text_.c_str();
  // Kept in a member because the caller gets a pointer into it. The pointer holds until the next
  // call rebuilds the text.
  made_ = declarationText();
  return made_.c_str();
}

namespace {

// The cast matters: isalnum is undefined for a negative char, which a byte above 127 can be.
bool IsNameChar(char c) { return std::isalnum((unsigned char)c) || c == '_'; }

// Skips one word (case-insensitive) and the blanks after it; false when it is not there
// as a whole word.
bool SkipWord(const char*& p, const char* word) {
  size_t n = std::strlen(word);
  // The character after the word decides: "Declared" starts with "Declare" but is refused.
  if (_strnicmp(p, word, n) != 0 || IsNameChar(p[n])) return false;
  p += n;
  // The word must be followed by a blank or tab. By now p has moved past the word, so a caller has
  // to give up on false.
  if (*p != ' ' && *p != '\t') return false;
  while (*p == ' ' || *p == '\t') ++p;
  return true;
}

// One Declare statement of the procedure name on one line: "Declare Sub|Function name",
// no control characters, and no statement separator outside strings and comments.
bool IsDeclareOf(const std::string& text, const char* name, bool function) {
  const char* p = text.c_str();
  if (!SkipWord(p, "Declare") || !SkipWord(p, function ? "Function" : "Sub")) return false;
  size_t n = std::strlen(name);
  // The whole name has to match: for the procedure "Beep", a declaration of "BeepEx" is refused.
  if (_strnicmp(p, name, n) != 0 || IsNameChar(p[n])) return false;
  bool quoted = false;
  for (const char* q = text.c_str(); *q; ++q) {
    // Tested before the quote handling, so a control character inside a string is refused as well;
    // only the tab may stay.
    if ((unsigned char)*q < ' ' && *q != '\t') return false;
    // A doubled quote flips the state twice and so stays inside the string: the colon in "a"":b"
    // is not taken for a separator.
    if (*q == '"') quoted = !quoted;
    if (quoted) continue;
    if (*q == '\'') break;  // a comment runs to the end of the line
    if (*q == ':') return false;
  }
  return true;
}

}  // namespace

// Null, blank or unfitting text is ignored without an error, and the text held before stays.
void CDLLProcField::setSourceText(const char* text) {
  std::string t = text ? text : "";
  const char* blanks = " \t\r\n";
  size_t first = t.find_first_not_of(blanks);
  if (first == std::string::npos) return;
  // Without the trimming, a line end after the statement would count as a control character and
  // the text would be refused. A non-blank character exists here, so the search from the end finds
  // one too.
  t = t.substr(first, t.find_last_not_of(blanks) - first + 1);
  if (IsDeclareOf(t, name(), typeCode() != 0)) text_ = t;
}

// Both results are cached separately: after a failed name lookup the library stays loaded, and the
// next call tries only the name again.
const void* CDLLProcField::entry() {
  if (fn_) return fn_;
  if (!module_) {
    module_ = (void*)LoadLibraryA(lib_.c_str());
    if (!module_) throw StoreException(("Cannot load the library '" + lib_ + "'.").c_str());
  }
  const char* want = alias_.empty() ? name() : alias_.c_str();
  FARPROC p = GetProcAddress((HMODULE)module_, want);
  // Without an alias the name is tried as written first, then with the A suffix Windows uses for
  // its ANSI functions.
  if (!p && alias_.empty()) p = GetProcAddress((HMODULE)module_, (std::string(want) + "A").c_str());
  if (!p) throw StoreException(("The library '" + lib_ + "' has no procedure '" + want + "'.").c_str());
  fn_ = (const void*)p;
  return fn_;
}

Value* CDLLProcField::invoke(InterObjRep&, ValueList* args, int) { return call(args); }

Value* CDLLProcField::call(ValueList* args) {
  int n = args ? args->entries() : 0;
  // Must come before the loop, which indexes both lists with the same i.
  if (n != (int)args_.size()) throw StoreException(WrongArgumentCountText(name(), (int)args_.size(), n));
  const void* fn = entry();
  // Each argument reaches the DLL through its value's pusher (a temporary of the declared
  // type, written back after the call when passed by reference).
  std::vector<std::unique_ptr<StackPusher>> pushers;
  DynArgs dyn;
  for (int i = 0; i < n; ++i) {
    Field* param = args_[(size_t)i];
    unsigned char type = param->typeCode();
    // Objects and arrays are refused before the DLL runs.
    if (type == kTypeObject || IsArrayType(type))
      throw TypeMismatch(("argument " + std::to_string(i + 1) + " of " + name()).c_str());
    // The vector holds pointers, so its growth moves no pusher. The pushers have to outlive the
    // native call, because a by-reference argument points to a temporary that finish() reads
    // afterwards.
    pushers.emplace_back((*args)[i]->getStackPusher());
    // An undeclared type, code 0, is passed as Long.
    pushers.back()->push(dyn, type ? type : (unsigned char)kTypeLong, !FieldByValue(param));
  }
  DynKind kind = kDynVoid;
  switch (typeCode()) {
    case kTypeShort:
    case kTypeLong:
      kind = kDynInt32;
      break;
    case kTypeFloat:
      kind = kDynFloat;
      break;
    case kTypeDouble:
      kind = kDynDouble;
      break;
    case kTypeCurrency:
      kind = kDynInt64;
      break;
    case kTypeString:
      kind = kDynPtr;
      break;
    default:
      kind = kDynVoid;
      break;
  }
  DynValue r;
  try {
    r = StoreCallNative(fn, dyn, kind, name());
  } catch (StoreException& e) {
    // A fault of the native code that the process guard turned into an error: a system
    // exception to the debugger's traps.
    e.addDebugMarks(StoreException::kRaisedInNative);
    // Rethrows the same exception object, now marked. The finish() loop is skipped, as is the
    // making of a result.
    throw;
  }
  // Runs only after a call that returned normally, and before the result is made.
  for (auto& p : pushers) p->finish();
  ValueCellVar res;
  switch (typeCode()) {
    case kTypeShort:
      // The result arrives as 32 bits, of which a Short keeps the low 16: 0x00018000 gives -32768.
      res.c.setShort((int16_t)r.i32);
      break;
    case kTypeLong:
      res.c.setLong(r.i32);
      break;
    case kTypeFloat:
      res.c.setFloat(r.f);
      break;
    case kTypeDouble:
      res.c.setDouble(r.d);
      break;
    case kTypeCurrency:
      res.c.setCurrency(Currency::fromRaw(r.i64));
      break;
    case kTypeString:
      // A null pointer stands for the empty text.
      res.c.setString(new ValStringRep(r.p ? (const char*)r.p : ""));
      break;
    default:
      // A Sub has no value to return.
      return nullptr;
  }
  return CountedResult(CellToValue(res.c));
}

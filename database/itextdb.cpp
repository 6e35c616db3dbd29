// iTextDBase: the file, the row delimiter and its expression, the switch, the stream
// parts both text kinds share, and the sources they make.
#include "database/itextdb.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "database/textsrc.h"
#include "olecls/oclstream.h"
#include "store/storeexcept.h"
#include "store/valstring.h"

iTextDBase::iTextDBase(IUnknown* outer)
    : iDatabase(outer), rowDelimiter_("\r\n"), rowExprText_("\r\n"), rowExpr_("\r\n") {}

iTextDBase::~iTextDBase() { closeFile(); }

void iTextDBase::clone(const IInterObj& source) {
  iDatabase::clone(source);
  const iTextDBase* other = dynamic_cast<const iTextDBase*>(&source);
  if (!other || other == this) return;
  rowDelimiter_ = other->rowDelimiter_;
  rowExprText_ = other->rowExprText_;
  rowExpr_ = other->rowExpr_;
  firstLine_ = other->firstLine_;
}

void iTextDBase::markChanged() { changed(); }

// ---- the file ----

namespace {

// The text databases whose read stream is open, to name the one that holds a file.
std::vector<iTextDBase*>& OpenDatabases() {
  static std::vector<iTextDBase*> open;
  return open;
}

bool IdentityOf(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
  HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = GetFileInformationByHandle(h, &info) != 0;
  CloseHandle(h);
  return ok;
}

std::string FullPath(const std::string& path) {
  char full[2 * MAX_PATH];
  DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  return n > 0 && n < sizeof full ? std::string(full, n) : path;
}

}  // namespace

bool iTextDBase::SameFile(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  BY_HANDLE_FILE_INFORMATION ia, ib;
  if (IdentityOf(a, ia) && IdentityOf(b, ib))
    return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
           ia.nFileIndexLow == ib.nFileIndexLow;
  return lstrcmpiA(FullPath(a).c_str(), FullPath(b).c_str()) == 0;
}

std::string iTextDBase::OpenedBy(const std::string& file, const iTextDBase* except) {
  for (iTextDBase* d : OpenDatabases()) {
    if (d == except || !d->file_.is_open() || !SameFile(d->fileName_, file)) continue;
    InterObjRep* obj = d->storeObj();
    std::string name = obj ? obj->fullName() : std::string();
    return name.empty() ? "of another Dynaset" : name;
  }
  return std::string();
}

void iTextDBase::openFile() {
  closeFile();
  endAt_ = -1;
  readable_ = false;
  if (fileName_.empty()) return;
  // Only whether it opens: the first read opens it again, so that a database no Dynaset
  // reads holds nothing.
  std::ifstream probe(fileName_, std::ios::in | std::ios::binary);
  readable_ = probe.is_open();
}

void iTextDBase::closeFile() {
  if (file_.is_open()) file_.close();
  file_.clear();
  std::vector<iTextDBase*>& open = OpenDatabases();
  open.erase(std::remove(open.begin(), open.end(), this), open.end());
}

size_t iTextDBase::readAt(long long offset, char* buffer, size_t n) {
  if (!readable_ || !buffer || n == 0) return 0;
  // Past the end a read found: the file was read whole as it was then (one that grew since
  // is not read on from the middle of another version).
  if (endAt_ >= 0 && offset >= endAt_) return 0;
  if (!file_.is_open()) {
    file_.open(fileName_, std::ios::in | std::ios::binary);
    if (!file_.is_open()) return 0;
    OpenDatabases().push_back(this);
  }
  file_.clear();
  file_.seekg((std::streamoff)offset, std::ios::beg);
  size_t got = 0;
  if (file_) {
    file_.read(buffer, (std::streamsize)n);
    got = (size_t)file_.gcount();
  }
  file_.clear();  // the end of the file is no failure of the stream
  if (got < n) {
    // The end of the file: every byte of it is read, so holding it would only keep
    // others (another copy of the application) from replacing it.
    endAt_ = offset + (long long)got;
    closeFile();
  }
  return got;
}

ValStringRep* iTextDBase::pdGetConnect() { return new ValStringRep(fileName_); }

void iTextDBase::pdSetConnect(const char* text) {
  closeFile();
  fileName_ = text ? text : "";
  openFile();
  markChanged();
}

long iTextDBase::pdGetConnected() { return readable_ ? -1 : 0; }

void iTextDBase::imDisconnect() {
  closeFile();
  fileName_.clear();
  readable_ = false;
  endAt_ = -1;
  markChanged();
}

RecordSourceRep* iTextDBase::recordSource() { return new TextSource(storeObj()); }
RecordSourceRep* iTextDBase::makePlainTextSource() { return new STextSource(storeObj()); }
long iTextDBase::fitTextToColumns(RWCString&, long, long, bool) { return 0; }

// ---- expressions ----

bool iTextDBase::UsableExpression(const char* pattern) {
  if (!pattern || !*pattern) return false;
  RWCRegexp expr(pattern);
  if (expr.status() != RWCRegexp::OK) return false;
  size_t len = 0;
  // An expression that matches nothing at all is as empty as one matching "".
  return expr.p_index(RWCString(""), &len, 0) == RW_NPOS;
}

void iTextDBase::SetExpression(const char* property, const char* pattern, RWCString& text, RWCRegexp& expr) {
  if (!UsableExpression(pattern))
    throw DatabaseError((std::string("Illegal ") + property + " expression \"" + (pattern ? pattern : "") +
                         "\": it must be valid and must not match an empty text.")
                            .c_str());
  text = pattern;
  expr = pattern;
}

ValStringRep* iTextDBase::pdGetRowDelimiter() {
  return new ValStringRep(rowDelimiter_.data(), rowDelimiter_.length());
}

void iTextDBase::pdSetRowDelimiter(const char* text) {
  SetExpression("RowDelimiter", text, rowExprText_, rowExpr_);
  rowDelimiter_ = text;
  markChanged();
}

ValStringRep* iTextDBase::pdGetRowDelimiterExpr() {
  return new ValStringRep(rowExprText_.data(), rowExprText_.length());
}

void iTextDBase::pdSetRowDelimiterExpr(const char* text) {
  SetExpression("RowDelimiterExpr", text, rowExprText_, rowExpr_);
  markChanged();
}

short iTextDBase::imTextUnload(const char* indent, ValString* cmds) {
  InterObjRep* me = storeObj();
  if (!cmds || !me) return -1;
  me->textFieldsUnload(unloadedSettings(), indent ? indent : "", *cmds);
  return -1;
}

const char* const* iTextDBase::unloadedSettings() const {
  static const char* const kNone[] = {nullptr};
  return kNone;
}

long iTextDBase::pdGetFirstLineAsFieldNames() { return firstLine_ ? -1 : 0; }

void iTextDBase::pdSetFirstLineAsFieldNames(long on) {
  firstLine_ = on ? -1 : 0;
  markChanged();
}

// ---- stream parts ----

namespace {

std::string ReadString(OCLStream& s) {
  char* raw = nullptr;
  s.read(&raw);
  std::string text = raw ? raw : "";
  delete[] raw;
  return text;
}

}  // namespace

void iTextDBase::ReadExpression(OCLStream& s, const char* className, RWCString& text, RWCRegexp& expr) {
  std::string stored = ReadString(s);
  if (!UsableExpression(stored.c_str())) throw ObjectLoadFailed(className);
  text = stored.c_str();
  expr = stored.c_str();
}

void iTextDBase::writeCommon(OCLStream& s) {
  s.write(fileName_.c_str());
  s.write(rowDelimiter_.data());
  s.write(rowExprText_.data());
}

void iTextDBase::readCommon(OCLStream& s, const char* className) {
  fileName_ = ReadString(s);
  rowDelimiter_ = ReadString(s).c_str();
  ReadExpression(s, className, rowExprText_, rowExpr_);
}

void iTextDBase::writeSwitch(OCLStream& s) { s.write((USHORT)(uint16_t)firstLine_); }

void iTextDBase::readSwitch(OCLStream& s) {
  USHORT on = 0;
  s.read(&on);
  firstLine_ = on ? -1 : 0;
}

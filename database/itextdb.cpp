// iTextDBase: the file, the row delimiter and its expression, the switch, the stream
// parts both text kinds share, and the sources they make.
#include "database/itextdb.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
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
    if (d == except || !d->file_ || !SameFile(d->fileName_, file)) continue;
    InterObjRep* obj = d->storeObj();
    std::string name = obj ? obj->fullName() : std::string();
    return name.empty() ? "of another Dynaset" : name;
  }
  return std::string();
}

namespace {

// Which file the handle is open on (its volume and index: they never change while it is
// open, so they are asked once, which is slow under Wine); false when that cannot be asked.
bool IdentityOf(HANDLE h, TextFileVersion& v) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info)) return false;
  v.volume = info.dwVolumeSerialNumber;
  v.indexHigh = info.nFileIndexHigh;
  v.indexLow = info.nFileIndexLow;
  return true;
}

// The file behind the handle as it stands now: its identity, size and last write.
bool VersionOf(HANDLE h, const TextFileVersion& identity, TextFileVersion& v) {
  LARGE_INTEGER size;
  FILETIME written;
  if (!GetFileSizeEx(h, &size) || !GetFileTime(h, nullptr, nullptr, &written)) return false;
  v = identity;
  v.sizeHigh = (uint32_t)((unsigned long long)size.QuadPart >> 32);
  v.sizeLow = (uint32_t)size.QuadPart;
  v.writtenLow = written.dwLowDateTime;
  v.writtenHigh = written.dwHighDateTime;
  v.steady = true;
  return true;
}

// Opens the file for reading, shared as C streams share a file they read: other readers
// and writers, no delete, so that a replace waits while a reader is part way through.
// While another program replaces the file it cannot be opened for a moment (a sharing
// violation): that is waited out, for up to two seconds, so that a table read then is not
// taken for an empty one.
HANDLE OpenForReading(const std::string& name) {
  for (int attempt = 0;; ++attempt) {
    HANDLE h = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) return h;
    DWORD error = GetLastError();
    if (attempt >= 200 || (error != ERROR_SHARING_VIOLATION && error != ERROR_LOCK_VIOLATION)) return h;
    Sleep(10);
  }
}

}  // namespace

void iTextDBase::openFile() {
  closeFile();
  readable_ = false;
  if (fileName_.empty()) return;
  // Only whether it opens: the first read opens it again, so that a database no Dynaset
  // reads holds nothing.
  HANDLE probe = OpenForReading(fileName_);
  readable_ = probe != INVALID_HANDLE_VALUE;
  if (readable_) CloseHandle(probe);
}

void iTextDBase::closeFile() {
  releaseHandle();
  ahead_.clear();
  aheadAt_ = -1;
}

void iTextDBase::releaseHandle() {
  if (file_) CloseHandle((HANDLE)file_);
  file_ = nullptr;
  std::vector<iTextDBase*>& open = OpenDatabases();
  open.erase(std::remove(open.begin(), open.end(), this), open.end());
}

long iTextDBase::readAt(long long offset, char* buffer, size_t n, TextFileVersion* version) {
  if (!buffer || n == 0 || fileName_.empty()) return 0;
  if (!readable_) return -1;
  const long long aheadEnd = aheadAt_ + (long long)ahead_.size();
  if (aheadAt_ < 0 || offset < aheadAt_ || offset > aheadEnd || (offset + (long long)n > aheadEnd && !aheadEnds_)) {
    if (!readAhead(offset, std::max(n, kReadAhead))) return -1;
  }
  size_t from = (size_t)(offset - aheadAt_);
  size_t got = std::min(n, ahead_.size() - from);
  memcpy(buffer, ahead_.data() + from, got);
  if (version) *version = aheadVersion_;
  return (long)got;
}

bool iTextDBase::readAhead(long long offset, size_t n) {
  aheadAt_ = -1;  // what was read ahead is of no use here
  if (!file_) {
    HANDLE h = OpenForReading(fileName_);
    if (h == INVALID_HANDLE_VALUE) return false;
    if (!IdentityOf(h, opened_)) {
      CloseHandle(h);
      return false;
    }
    file_ = h;
    OpenDatabases().push_back(this);
  }
  // Another program may be writing the file meanwhile: the bytes are of one version only
  // when the file stood still around the read. Tried again a few times, then told as
  // unsteady.
  ahead_.resize(n);
  for (int attempt = 0;; ++attempt) {
    TextFileVersion before, after;
    OVERLAPPED at = {};
    at.Offset = (DWORD)(unsigned long long)offset;
    at.OffsetHigh = (DWORD)((unsigned long long)offset >> 32);
    DWORD got = 0;
    bool ok = VersionOf((HANDLE)file_, opened_, before) &&
              (ReadFile((HANDLE)file_, &ahead_[0], (DWORD)n, &got, &at) || GetLastError() == ERROR_HANDLE_EOF) &&
              VersionOf((HANDLE)file_, opened_, after);
    if (!ok) {
      closeFile();
      return false;
    }
    if (before != after && attempt < 3) continue;
    before.steady = before == after;
    ahead_.resize(got);
    aheadAt_ = offset;
    aheadVersion_ = before;
    aheadEnds_ = got < n;
    // The end of the file: every byte of it is read, so holding it would only keep
    // others (another copy of the application) from replacing it.
    if (aheadEnds_) releaseHandle();
    return true;
  }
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

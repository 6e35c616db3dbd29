// TextSource: writing files. Update writes the table's own file, SaveFile a selection to
// any file. Both write a new file in the target's folder and let it replace the old one
// only once it was written whole, and neither writes over the file the rows were read
// from when that file changed since (another Dynaset's UpdateAll, another program). The
// check and the replace are one step against other copies of the product: a lock file
// beside the target is held from before the one until after the other.
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <string>

#include "database/idelimdb.h"
#include "database/itextdb.h"
#include "database/textsrc.h"
#include "store/storeexcept.h"
#include "textmatch.h"

uint64_t TextFileHash(uint64_t hash, const char* bytes, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    hash ^= (unsigned char)bytes[i];
    hash *= 1099511628211ULL;
  }
  return hash;
}

namespace {

// What the system says of an error code, without its closing period and line end.
std::string SystemReason(DWORD code) {
  char text[512] = {};
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                           sizeof text, nullptr);
  std::string reason(text, n);
  while (!reason.empty() && (reason.back() == '\r' || reason.back() == '\n' || reason.back() == '.' ||
                             reason.back() == ' '))
    reason.pop_back();
  return reason.empty() ? "system error " + std::to_string(code) : reason;
}

// Another program reading the file (a viewer, a virus scanner, a backup) holds it without
// delete sharing for a moment, and the replace fails with a sharing error meanwhile. Such a
// reader lets go soon: the replace is tried again for up to two seconds before the save fails.
bool ReplaceWithRetry(const char* temp, const std::string& name, DWORD* error) {
  for (int attempt = 0;; ++attempt) {
    if (MoveFileExA(temp, name.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    *error = GetLastError();
    if (attempt >= 40 || (*error != ERROR_SHARING_VIOLATION && *error != ERROR_ACCESS_DENIED &&
                          *error != ERROR_LOCK_VIOLATION))
      return false;
    Sleep(50);
  }
}

// Whether a handle open on the file keeps it from being deleted or replaced: it cannot be
// opened for deleting while another opener shares no delete access (as C and C++ streams
// open files).
bool HeldOpenElsewhere(const std::string& name) {
  HANDLE h = CreateFileA(name.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
    return false;
  }
  return GetLastError() == ERROR_SHARING_VIOLATION;
}

// The hash and length of the file's bytes as they are now; false when it cannot be read.
bool HashOfFile(const std::string& name, uint64_t& hash, uint64_t& bytes) {
  HANDLE h = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  hash = kTextHashStart;
  bytes = 0;
  std::string block(1 << 16, '\0');
  DWORD got = 0;
  bool ok = true;
  while ((ok = ReadFile(h, &block[0], (DWORD)block.size(), &got, nullptr) != 0) && got > 0) {
    hash = TextFileHash(hash, block.data(), got);
    bytes += got;
  }
  CloseHandle(h);
  return ok;
}

// How long a write waits for another copy of the product that is writing the same file.
const DWORD kLockWaitMs = 30000;

// Copies of the product writing one file take turns, so that no two of them find the file
// as they read it and then both replace it, the later one undoing the other's write. The
// writer holds "<file>.lock" beside the file (the name in small letters, so that every
// spelling of the path meets at one lock) from before the check that the file is as read
// until the new file has replaced it: opened for itself alone, which other copies (on this
// machine or over a network share) honour, and deleted as it is closed, also when the
// process ends. Another copy waits for it; refuse: raises the reason it cannot be taken.
class WriteLock {
 public:
  template <typename Refuse>
  WriteLock(const std::string& name, Refuse refuse) {
    char full[2 * MAX_PATH];
    DWORD n = GetFullPathNameA(name.c_str(), sizeof full, full, nullptr);
    std::string path = n > 0 && n < sizeof full ? std::string(full, n) : name;
    size_t slash = path.find_last_of("\\/");
    for (size_t i = slash == std::string::npos ? 0 : slash + 1; i < path.size(); ++i)
      path[i] = (char)tolower((unsigned char)path[i]);
    path += ".lock";
    for (DWORD start = GetTickCount();; Sleep(5)) {
      handle_ = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
      if (handle_ != INVALID_HANDLE_VALUE) return;
      DWORD error = GetLastError();
      // Held by another writer, or deleted by the one before and not gone yet.
      bool busy = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
                  (error == ERROR_ACCESS_DENIED && GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES);
      if (!busy) refuse(SystemReason(error));
      if (GetTickCount() - start > kLockWaitMs)
        refuse("another copy of the application (or another program holding " + path +
               ") has been writing it for " + std::to_string(kLockWaitMs / 1000) + " seconds; write again later");
    }
  }
  ~WriteLock() { CloseHandle(handle_); }
  WriteLock(const WriteLock&) = delete;
  WriteLock& operator=(const WriteLock&) = delete;

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// Writes header and body to a new file beside name that then replaces it; holder: the
// database whose read stream is open on name, closed for the replace and opened again.
// check runs first, with the file's lock held until the replace is done, so that no other
// copy of the product writes the file between them. A failure raises "Cannot write file
// <name>: <why>" and leaves the file as it was.
void WriteReplacing(const std::string& name, const std::string& header, const char* body, size_t bodyLen,
                    iTextDBase* holder, const std::function<void()>& check) {
  const std::string failed = "Cannot write file " + name;
  auto refuse = [&](const std::string& why) { throw DatabaseError((failed + ": " + why + ".").c_str()); };
  if (name.empty()) throw DatabaseError("Cannot write file : no file name was given.");
  DWORD attributes = GetFileAttributesA(name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) refuse("it is a folder");
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) refuse("it is read-only");
  WriteLock lock(name, refuse);
  if (check) check();

  size_t slash = name.find_last_of("\\/");
  std::string folder = slash == std::string::npos ? "." : name.substr(0, slash + 1);
  char temp[MAX_PATH + 1] = {};
  if (!GetTempFileNameA(folder.c_str(), "ovt", 0, temp)) refuse(SystemReason(GetLastError()));
  FILE* out = fopen(temp, "wb");
  bool ok = out != nullptr;
  if (ok && !header.empty()) ok = fwrite(header.data(), 1, header.size(), out) == header.size();
  if (ok && bodyLen) ok = fwrite(body, 1, bodyLen, out) == bodyLen;
  if (out && fclose(out) != 0) ok = false;
  if (!ok) {
    DeleteFileA(temp);
    refuse("the new text could not be written whole (is the disk full?)");
  }
  if (holder) holder->closeFile();  // the file is replaced: nothing of ours may hold it open
  DWORD error = 0;
  ok = ReplaceWithRetry(temp, name, &error);
  if (!ok) DeleteFileA(temp);
  if (holder) holder->openFile();
  if (ok) return;
  // Another database object of this program part way through the same file.
  std::string other = iTextDBase::OpenedBy(name, holder);
  if (!other.empty())
    refuse("the database object " + other + " has it open for reading, so it cannot be replaced (" +
           SystemReason(error) + "); Disconnect that object first");
  // Another program (another copy of this application that has not read the file to its
  // end, an editor) holds it open: the system says only "Access denied".
  if (HeldOpenElsewhere(name))
    refuse("another program has it open, so it cannot be replaced (" + SystemReason(error) +
           "); write again once that program has let go of it (another copy of this application does "
           "once it has read the file to its end)");
  refuse(SystemReason(error));
}

}  // namespace

void TextSource::checkFileUnchanged(const char* call) {
  if (!table_) return;
  if (cutShort_)
    throw DatabaseError((std::string(call) + ": only the first rows of " + readFrom_ +
                         " were read before Connect named another file (or none), so writing them would drop "
                         "the rest: nothing was written. Refresh reads the file again.")
                            .c_str());
  uint64_t hash = kTextHashStart, bytes = 0;
  bool found = HashOfFile(readFrom_, hash, bytes);
  if (found ? hash == readHash_ && bytes == readBytes_ : readBytes_ == 0) return;
  throw DatabaseError((std::string(call) + ": file " + readFrom_ +
                       " was changed after its rows were read (by another Dynaset or another program): writing "
                       "them would undo that change, so nothing was written. Refresh reads the file as it is now.")
                          .c_str());
}

void TextSource::noteWritten(const std::string& header, const char* body, size_t bodyLen) {
  readHash_ = TextFileHash(TextFileHash(kTextHashStart, header.data(), header.size()), body, bodyLen);
  readBytes_ = header.size() + bodyLen;
}

std::string TextSource::nameLine() {
  iTextDBase* d = db();
  if (!namesEdited_ && !nameLine_.empty()) {
    size_t added = nameLineAppended_ && text_.length() == 0 ? d->rowDelimiter().length() : 0;
    return nameLine_.substr(0, nameLine_.size() - std::min(added, nameLine_.size()));
  }
  return namesOf(0, fieldCount_);
}

std::string TextSource::namesOf(long first, long count) {
  iTextDBase* d = db();
  std::string header;
  iDelimitedDBase* dl = delimited();
  for (long i = first; i < first + count && i < fieldCount_; ++i) {
    RWCString n(names_[(size_t)i].c_str());
    d->fitTextToColumns(n, i, 1, true);
    if (i > first && dl) header.append(dl->fieldDelimiter().data(), dl->fieldDelimiter().length());
    header.append(n.data(), n.length());
  }
  header.append(d->rowDelimiter().data(), d->rowDelimiter().length());
  return header;
}

void TextSource::imWriteFile(const char* name, const TextDataIndex& index) {
  iTextDBase* d = db();
  if (!table_ || !d || isTextRange(index)) {
    RecordSourceRep::imWriteFile(name, index);
    return;
  }
  const std::string target = name ? name : "";
  Extent e = extentOf(index);
  // Over the rows' own file, however it is named: every row is read before it is written
  // over, and only while it is the file they were read from.
  const bool own = iTextDBase::SameFile(target, readFrom_);
  if (own) {
    if (!refusal_.empty()) throw DatabaseError(refusal_.c_str());
    if (pdGetOutdated())  // its rows not read yet can no longer be read
      throw DatabaseError(("SaveFile: the rows were read from " + readFrom_ + ", but Connect names " +
                           d->fileName() + " now: Refresh reads it.")
                              .c_str());
    readAll();
  }
  std::string header;
  if (d->firstLineAsFieldNames()) {
    // The file's own name line while no column was added, else the names made anew.
    header = e.wholeRows() && !namesEdited_ && !nameLine_.empty()
                 ? nameLine_
                 : namesOf(e.wholeRows() ? 0 : e.firstCol, e.wholeRows() ? fieldCount_ : e.colCount);
  }
  std::string body;
  for (auto& r : rowsOf(e)) {
    size_t a = 0, b = 0;
    cutColumns(r.second, e.firstCol, e.colCount, a, b);
    body.append(text_.data() + a, b - a);
    body.append(d->rowDelimiter().data(), d->rowDelimiter().length());
  }
  WriteReplacing(target, header, body.data(), body.size(), iTextDBase::SameFile(target, d->fileName()) ? d : nullptr,
                 [&] {
                   if (own) checkFileUnchanged("SaveFile");
                 });
  if (!own) return;
  // The file holds what this set wrote: its own write is no other program's change.
  noteWritten(header, body.data(), body.size());
  const bool whole = e.wholeRows() && e.firstRow == 0 && e.rowCount < 0;
  if (whole && d->firstLineAsFieldNames() == withNameLine_) {
    // The whole set, cut as it was read: the file holds what the table holds, as after
    // Update.
    edited_ = false;
    appendedAt_ = kTextNowhere;
    if (!header.empty()) nameLine_ = header;
    namesEdited_ = nameLineAppended_ = false;
    return;
  }
  // A part of the set (some rows or columns, or no name line where the file had one): the
  // set still holds every row, and its next Update writes them all again, so that no row
  // is lost that was not deleted from the set.
  edited_ = true;
}

void TextSource::writeFile(bool withNames) {
  iTextDBase* d = db();
  if (!d) return;
  if (d->fileName().empty()) {
    // Rows read from a file are never dropped in silence: after Disconnect there is no
    // file to write them to.
    if (!table_ || readFrom_.empty()) return;
    throw DatabaseError(("Update: the rows were read from " + readFrom_ +
                         ", but the database was disconnected, so nothing was written: set Connect to write them.")
                            .c_str());
  }
  if (!refusal_.empty()) throw DatabaseError(refusal_.c_str());
  // Rows read from one file are never written over another (SaveFile writes a copy).
  if (table_ && pdGetOutdated())
    throw DatabaseError(("Update: the rows were read from " + readFrom_ + ", but Connect names " + d->fileName() +
                         " now: Refresh reads it.")
                            .c_str());
  readAll();  // every row beyond what was read so far goes into the new file too
  if (table_ && !edited_) return;  // nothing edited: the file stays as it is

  // The name line as the file was read: FirstLineAsFieldNames changed since then says how
  // the next Refresh reads the file, not what the file holds.
  std::string header = withNames && (table_ ? withNameLine_ : d->firstLineAsFieldNames()) ? nameLine() : std::string();
  // A last row the file had without delimiter is written without one.
  size_t bodyLen = text_.length();
  size_t added = d->rowDelimiter().length();
  if (table_ && appendedAt_ != kTextNowhere && appendedAt_ + added == bodyLen) bodyLen = appendedAt_;
  WriteReplacing(d->fileName(), header, text_.data(), bodyLen, d, [&] { checkFileUnchanged("Update"); });
  noteWritten(header, text_.data(), bodyLen);
  edited_ = false;
}

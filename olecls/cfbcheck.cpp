// The compound-file check: header, sector tables, directory tree and chains, read with
// plain file reads. Every sector may belong to one chain only, so a loop and two chains
// sharing a sector are the same fault, and the work is linear in the file's sectors.
#include "olecls/cfbcheck.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Sector numbers with a meaning of their own.
enum SectorMark : uint32_t {
  kMaxRegular = 0xFFFFFFFAu,
  kDifatSector = 0xFFFFFFFCu,
  kFatSector = 0xFFFFFFFDu,
  kEndOfChain = 0xFFFFFFFEu,
  kFreeSector = 0xFFFFFFFFu,
};

const uint32_t kNoEntry = 0xFFFFFFFFu;
const uint32_t kHeaderSize = 512;
const uint32_t kHeaderDifat = 109;  // FAT sector numbers held in the header itself
const uint32_t kEntrySize = 128;
const uint32_t kMiniSectorSize = 64;
const uint32_t kMiniCutoff = 4096;
const unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// Kinds of directory entries.
enum EntryKind : uint8_t { kEntryEmpty = 0, kEntryStorage = 1, kEntryStream = 2, kEntryRoot = 5 };

// Where a header field lies.
enum HeaderField : uint32_t {
  kMajorVersion = 26,
  kByteOrder = 28,
  kSectorShift = 30,
  kMiniSectorShift = 32,
  kFatCount = 44,
  kFirstDirectory = 48,
  kMiniCutoffField = 56,
  kFirstMiniFat = 60,
  kMiniFatCount = 64,
  kFirstDifat = 68,
  kDifatCount = 72,
  kDifatStart = 76,
};

// Where a directory entry's fields lie.
enum EntryField : uint32_t {
  kEntryKind = 66,
  kLeftSibling = 68,
  kRightSibling = 72,
  kChild = 76,
  kStartSector = 116,
  kStreamSize = 120,
};

uint16_t U16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t U32(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Thrown inside the check, caught at its door.
struct Damaged {
  CfbDamage damage;
  uint64_t offset;
  std::string what;
};

[[noreturn]] void Fail(CfbDamage d, uint64_t offset, const std::string& what) { throw Damaged{d, offset, what}; }

class File {
 public:
  explicit File(const char* path)
      : h_(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~File() {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool is() const { return h_ != INVALID_HANDLE_VALUE; }
  uint64_t size() const {
    LARGE_INTEGER n;
    return GetFileSizeEx(h_, &n) ? uint64_t(n.QuadPart) : 0;
  }
  void read(uint64_t offset, void* to, uint32_t n) const {
    LARGE_INTEGER at;
    at.QuadPart = LONGLONG(offset);
    DWORD got = 0;
    if (!SetFilePointerEx(h_, at, nullptr, FILE_BEGIN) || !ReadFile(h_, to, n, &got, nullptr) || got != n)
      Fail(CfbDamage::kUnreadable, offset, "The file could not be read at offset " + std::to_string(offset) + ".");
  }

 private:
  HANDLE h_;
};

class Checker {
 public:
  explicit Checker(const File& f) : file_(f), size_(f.size()) {}

  void run() {
    readHeader();
    readFat();
    readDirectory();
    readMiniStream();
    walkTree();
    checkEnd();
  }

 private:
  uint64_t sectorOffset(uint32_t s) const { return (uint64_t(s) + 1) << shift_; }

  void readSector(uint32_t s, unsigned char* to) const { file_.read(sectorOffset(s), to, sectorSize_); }

  void readHeader() {
    unsigned char h[kHeaderSize];
    if (size_ < kHeaderSize)
      Fail(CfbDamage::kTooShort, size_, "The file is too short to be a module (" + std::to_string(size_) + " bytes).");
    file_.read(0, h, kHeaderSize);
    if (memcmp(h, kSignature, sizeof kSignature) != 0) Fail(CfbDamage::kSignature, 0, "The file is not a compound file.");
    // Whatever its header says, a compound file holds a header, a table sector and a
    // directory sector of at least 512 bytes each.
    if (size_ < 3 * kHeaderSize)
      Fail(CfbDamage::kTooShort, size_, "The file is too short to be a module (" + std::to_string(size_) + " bytes).");
    if (U16(h + kByteOrder) != 0xFFFE) Fail(CfbDamage::kHeader, kByteOrder, "its byte order mark is damaged");
    uint16_t major = U16(h + kMajorVersion);
    shift_ = U16(h + kSectorShift);
    if (!((major == 3 && shift_ == 9) || (major == 4 && shift_ == 12)))
      Fail(CfbDamage::kHeader, kSectorShift,
           "its sector size is damaged (version " + std::to_string(major) + ", sector shift " + std::to_string(shift_) + ")");
    if (U16(h + kMiniSectorShift) != 6) Fail(CfbDamage::kHeader, kMiniSectorShift, "its small-sector size is damaged");
    if (U32(h + kMiniCutoffField) != kMiniCutoff) Fail(CfbDamage::kHeader, kMiniCutoffField, "its small-stream limit is damaged");
    version4_ = major == 4;
    sectorSize_ = 1u << shift_;
    perSector_ = sectorSize_ / 4;
    // A compound file holds at least its header, one table sector and one directory sector.
    if (size_ < uint64_t(sectorSize_) * 3)
      Fail(CfbDamage::kTooShort, size_, "The file is too short to be a module (" + std::to_string(size_) + " bytes).");
    uint64_t after = size_ - sectorSize_;
    uint64_t full = after >> shift_;
    if (full >= kMaxRegular) Fail(CfbDamage::kHeader, 0, "it is larger than a compound file can be");
    fullSectors_ = uint32_t(full);
    tail_ = uint32_t(after & (sectorSize_ - 1));
    sectors_ = fullSectors_ + (tail_ ? 1 : 0);
    owner_.assign(sectors_, 0);

    fatCount_ = U32(h + kFatCount);
    firstDirectory_ = U32(h + kFirstDirectory);
    firstMiniFat_ = U32(h + kFirstMiniFat);
    miniFatCount_ = U32(h + kMiniFatCount);
    firstDifat_ = U32(h + kFirstDifat);
    difatCount_ = U32(h + kDifatCount);
    if (fatCount_ == 0 || fatCount_ > fullSectors_)
      Fail(CfbDamage::kHeader, kFatCount,
           "it names " + std::to_string(fatCount_) + " table sectors in a file of " + std::to_string(fullSectors_));
    if (difatCount_ > fullSectors_ || miniFatCount_ > fullSectors_)
      Fail(CfbDamage::kHeader, kDifatCount, "its sector counts are larger than the file");
    for (uint32_t i = 0; i < kHeaderDifat && fatSectors_.size() < fatCount_; ++i)
      fatSectors_.push_back(U32(h + kDifatStart + 4 * i));
  }

  // Claims sector s for one structure; a second claim is a loop or two chains crossing.
  void claim(uint32_t s, bool needFull, const char* what, uint64_t seenAt) {
    if (s >= sectors_ || (needFull && s >= fullSectors_))
      Fail(CfbDamage::kChain, seenAt,
           std::string("the ") + what + " runs past the end of the file (sector " + std::to_string(s) + ")");
    if (owner_[s]) Fail(CfbDamage::kChain, seenAt, std::string("the ") + what + " comes back to sector " + std::to_string(s));
    owner_[s] = 1;
  }

  void readFat() {
    // The sectors past the header's 109 come from the DIFAT chain.
    std::vector<unsigned char> buf(sectorSize_);
    uint32_t next = firstDifat_;
    for (uint32_t n = 0; fatSectors_.size() < fatCount_; ++n) {
      if (n >= difatCount_ || next >= kMaxRegular)
        Fail(CfbDamage::kSectorTable, kFirstDifat, "its table of table sectors ends before all are listed");
      claim(next, true, "table of table sectors", sectorOffset(next));
      readSector(next, buf.data());
      for (uint32_t i = 0; i + 1 < perSector_ && fatSectors_.size() < fatCount_; ++i)
        fatSectors_.push_back(U32(&buf[4 * i]));
      next = U32(&buf[sectorSize_ - 4]);
    }
    fat_.resize(size_t(fatCount_) * perSector_);
    for (uint32_t i = 0; i < fatCount_; ++i) {
      uint32_t s = fatSectors_[i];
      claim(s, true, "sector table", kDifatStart);
      readSector(s, buf.data());
      for (uint32_t k = 0; k < perSector_; ++k) fat_[size_t(i) * perSector_ + k] = U32(&buf[4 * k]);
    }
  }

  // The sectors of the chain that starts at start; a stream's last sector may be the
  // file's incomplete last one when its bytes fit in it.
  std::vector<uint32_t> chain(uint32_t start, const char* what, uint64_t seenAt, bool partialTailAllowed = false) {
    std::vector<uint32_t> out;
    for (uint32_t s = start; s != kEndOfChain;) {
      if (s > kMaxRegular || s >= fat_.size())
        Fail(CfbDamage::kChain, seenAt, std::string("the ") + what + " is broken at sector " + std::to_string(s));
      claim(s, !partialTailAllowed, what, seenAt);
      out.push_back(s);
      uint32_t next = fat_[s];
      if (s >= fullSectors_ && next != kEndOfChain)
        Fail(CfbDamage::kChain, seenAt, std::string("the ") + what + " runs past the end of the file");
      seenAt = sectorOffset(s);
      s = next;
    }
    return out;
  }

  void readDirectory() {
    std::vector<uint32_t> sectors = chain(firstDirectory_, "directory", kFirstDirectory);
    if (sectors.empty()) Fail(CfbDamage::kDirectory, kFirstDirectory, "it has no directory");
    entries_.resize(sectors.size() * size_t(sectorSize_));
    for (size_t i = 0; i < sectors.size(); ++i) readSector(sectors[i], &entries_[i * sectorSize_]);
    entryCount_ = uint32_t(entries_.size() / kEntrySize);
    entrySectors_ = sectors;
    if (entry(0)[kEntryKind] != kEntryRoot) Fail(CfbDamage::kDirectory, entryOffset(0), "its root entry is damaged");
  }

  const unsigned char* entry(uint32_t i) const { return &entries_[size_t(i) * kEntrySize]; }
  uint64_t entryOffset(uint32_t i) const {
    uint32_t per = sectorSize_ / kEntrySize;
    return sectorOffset(entrySectors_[i / per]) + uint64_t(i % per) * kEntrySize;
  }
  uint64_t streamSize(uint32_t i) const {
    const unsigned char* e = entry(i);
    uint64_t n = U32(e + kStreamSize);
    // Version 3 files keep only the low half; writers have left anything in the high one.
    if (version4_) n |= uint64_t(U32(e + kStreamSize + 4)) << 32;
    return n;
  }

  void readMiniStream() {
    std::vector<uint32_t> miniFat = chain(firstMiniFat_ >= kMaxRegular ? kEndOfChain : firstMiniFat_,
                                          "small-sector table", kFirstMiniFat);
    std::vector<unsigned char> buf(sectorSize_);
    miniFat_.reserve(miniFat.size() * perSector_);
    for (uint32_t s : miniFat) {
      readSector(s, buf.data());
      for (uint32_t k = 0; k < perSector_; ++k) miniFat_.push_back(U32(&buf[4 * k]));
    }
    uint64_t rootSize = streamSize(0);
    uint32_t rootStart = U32(entry(0) + kStartSector);
    std::vector<uint32_t> mini = chain(rootSize == 0 && rootStart >= kMaxRegular ? kEndOfChain : rootStart,
                                       "small-stream container", entryOffset(0), true);
    checkFits(mini.size(), sectorSize_, rootSize, 0);
    miniSectors_ = uint32_t(std::min<uint64_t>((rootSize + kMiniSectorSize - 1) / kMiniSectorSize, miniFat_.size()));
    miniOwner_.assign(miniSectors_, 0);
  }

  // A stream of size bytes in count sectors of sectorSize: the sectors must hold it, and
  // an incomplete last sector of the file must hold what falls in it.
  void checkFits(size_t count, uint32_t sectorSize, uint64_t size, uint32_t entryIndex) {
    if (uint64_t(count) * sectorSize < size)
      Fail(CfbDamage::kStreamSize, entryOffset(entryIndex) + kStreamSize,
           "a stream of " + std::to_string(size) + " bytes owns only " + std::to_string(count) + " sectors");
  }

  void checkStream(uint32_t i) {
    const unsigned char* e = entry(i);
    uint64_t size = streamSize(i);
    uint32_t start = U32(e + kStartSector);
    uint64_t at = entryOffset(i) + kStartSector;
    if (size == 0) return;  // an empty stream owns nothing, whatever its start says
    if (size >= kMiniCutoff) {
      std::vector<uint32_t> sectors = chain(start, "stream", at, true);
      checkFits(sectors.size(), sectorSize_, size, i);
      uint32_t last = sectors.empty() ? 0 : sectors.back();
      if (!sectors.empty() && last >= fullSectors_ && size - uint64_t(sectors.size() - 1) * sectorSize_ > tail_)
        Fail(CfbDamage::kChain, at, "a stream runs past the end of the file");
      return;
    }
    size_t count = 0;
    for (uint32_t s = start; s != kEndOfChain; ++count) {
      if (s >= miniSectors_)
        Fail(CfbDamage::kChain, at, "a small stream lies past its container (small sector " + std::to_string(s) + ")");
      if (miniOwner_[s]) Fail(CfbDamage::kChain, at, "a small stream comes back to small sector " + std::to_string(s));
      miniOwner_[s] = 1;
      s = miniFat_[s];
    }
    checkFits(count, kMiniSectorSize, size, i);
  }

  // The red-black tree of each storage: every entry reached once, by one pointer.
  void walkTree() {
    std::vector<uint8_t> seen(entryCount_, 0);
    seen[0] = 1;
    std::vector<std::pair<uint32_t, uint32_t>> todo;  // entry, the entry that points at it
    todo.push_back({U32(entry(0) + kChild), 0});
    while (!todo.empty()) {
      uint32_t i = todo.back().first, from = todo.back().second;
      todo.pop_back();
      if (i == kNoEntry) continue;
      if (i >= entryCount_)
        Fail(CfbDamage::kDirectory, entryOffset(from),
             "directory entry " + std::to_string(from) + " points past the directory (entry " + std::to_string(i) + ")");
      if (seen[i])
        Fail(CfbDamage::kDirectory, entryOffset(from),
             "the directory's entries form a loop (entry " + std::to_string(i) + " is reached twice)");
      seen[i] = 1;
      const unsigned char* e = entry(i);
      uint8_t kind = e[kEntryKind];
      if (kind != kEntryStorage && kind != kEntryStream)
        Fail(CfbDamage::kDirectory, entryOffset(i) + kEntryKind,
             "directory entry " + std::to_string(i) + " has the unknown kind " + std::to_string(kind));
      if (U16(e + 64) > 64) Fail(CfbDamage::kDirectory, entryOffset(i) + 64, "directory entry " + std::to_string(i) + " has a damaged name");
      todo.push_back({U32(e + kLeftSibling), i});
      todo.push_back({U32(e + kRightSibling), i});
      if (kind == kEntryStorage)
        todo.push_back({U32(e + kChild), i});
      else
        checkStream(i);
    }
  }

  // The file ends where its tables say: sectors no table entry covers, or a last sector
  // cut short that no stream owns, are bytes appended to a compound file (the platform
  // writes whole sectors).
  void checkEnd() {
    if (sectors_ > fat_.size())
      Fail(CfbDamage::kTrailing, sectorOffset(uint32_t(fat_.size())),
           "it goes on for " + std::to_string(size_ - sectorOffset(uint32_t(fat_.size()))) +
               " bytes past the sectors its table lists");
    if (tail_ && !owner_[sectors_ - 1])
      Fail(CfbDamage::kTrailing, sectorOffset(sectors_ - 1),
           "it ends in " + std::to_string(tail_) + " bytes that belong to no stream");
  }

  const File& file_;
  uint64_t size_;
  uint32_t shift_ = 9, sectorSize_ = 512, perSector_ = 128;
  bool version4_ = false;
  uint32_t fullSectors_ = 0, tail_ = 0, sectors_ = 0;
  uint32_t fatCount_ = 0, firstDirectory_ = 0, firstMiniFat_ = 0, miniFatCount_ = 0, firstDifat_ = 0, difatCount_ = 0;
  std::vector<uint32_t> fatSectors_, fat_, miniFat_, entrySectors_;
  std::vector<uint8_t> owner_, miniOwner_;
  std::vector<unsigned char> entries_;
  uint32_t entryCount_ = 0, miniSectors_ = 0;
};

}  // namespace

CfbReport CfbCheckFile(const char* path) {
  CfbReport r;
  File f(path ? path : "");
  if (!path || !f.is()) {
    r.damage = CfbDamage::kUnreadable;
    r.what = "The file could not be opened.";
    return r;
  }
  try {
    Checker(f).run();
  } catch (const Damaged& d) {
    r.damage = d.damage;
    r.offset = d.offset;
    // Sentences of their own stand as they are; the rest say where the damage is.
    bool sentence = !d.what.empty() && d.what[0] >= 'A' && d.what[0] <= 'Z';
    r.what = sentence ? d.what : "The file is damaged at offset " + std::to_string(d.offset) + ": " + d.what + ".";
  } catch (const std::bad_alloc&) {
    r.damage = CfbDamage::kHeader;
    r.what = "The file is damaged: its tables are larger than memory.";
  }
  return r;
}

// Interned identifiers and the identifier tables.
#include "store/idstring.h"

#include <cctype>
#include <cstring>
#include <string>
#include <unordered_map>

#include "store/storeexcept.h"
#include "utils/xexception.h"

namespace {

// The 32-bit FNV-1a hash, which relies on unsigned overflow wrapping around. The cast keeps bytes
// above 127 from being sign-extended. Case matters, so "Form" and "form" are hashed as different
// texts.
uint32_t hashOf(const char* p, size_t n) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < n; ++i) h = (h ^ (unsigned char)p[i]) * 16777619u;
  return h;
}

// Tells Intern whether the spelling needs a separate folded key.
bool hasUpper(const char* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (std::isupper((unsigned char)p[i])) return true;
  return false;
}

}  // namespace

// The interning table: spelling -> rep. Reps leave it when they are dropped.
class IdStringTable {
 public:
  // Null before first use and again after IdString::Terminate, so code that must not create the
  // table tests the pointer instead of calling get().
  static std::unordered_map<std::string, IdStringRep*>* map;

  static std::unordered_map<std::string, IdStringRep*>& get() {
    if (!map) map = new std::unordered_map<std::string, IdStringRep*>();
    return *map;
  }

  static IdStringRep* make(const char* text, size_t length, uint32_t hash) {
    return new IdStringRep(text, length, hash);
  }
};

std::unordered_map<std::string, IdStringRep*>* IdStringTable::map = nullptr;

IdStringRep::IdStringRep(const char* text, size_t length, uint32_t hash)
    : length_((uint32_t)length), hash_(hash), key_(nullptr) {
  // The extra byte holds the closing zero. The text comes from the pool allocator and must go back
  // to it, as the destructor does.
  text_ = static_cast<char*>(PoolAllocator::operator new(length + 1));
  std::memcpy(text_, text, length);
  text_[length] = 0;
}

IdStringRep::~IdStringRep() { PoolAllocator::operator delete(text_); }

void IdStringRep::drop() {
  if (IdStringTable::map) {
    auto it = IdStringTable::map->find(std::string(text_, length_));
    // After a Terminate, a new table may hold another rep for the same spelling. Comparing with
    // this keeps an old rep from removing the new one's entry.
    if (it != IdStringTable::map->end() && it->second == this) IdStringTable::map->erase(it);
  }
  IdStringRep* k = key_;
  key_ = nullptr;
  if (k) k->unref();
}

// Interning "Form" first makes a rep for "form" and stores it as the key; "form" itself has no
// separate key. The recursion therefore goes one level deep. The result is not counted for the
// caller, who must take a reference to keep it.
IdStringRep* IdStringRep::Intern(const char* text, size_t length) {
  // A text of exactly the limit is accepted. The message quotes just the first 40 characters.
  if (length > kIdStringLimit) {
    std::string head(text, 40);
    throw StoreException(kMsgIdentifierTooLong, head.c_str());
  }
  auto& map = IdStringTable::get();
  std::string s(text, length);
  auto it = map.find(s);
  if (it != map.end()) return it->second;
  // The folded key is interned first and counted at once, so that a failure after it
  // leaves no rep in the table that nothing will ever release.
  IdStringRep* k = nullptr;
  if (hasUpper(text, length)) {
    std::string lower(text, length);
    for (char& c : lower) c = (char)std::tolower((unsigned char)c);
    k = Intern(lower.data(), lower.size());
    k->ref();
  }
  IdStringRep* r = nullptr;
  try {
    r = IdStringTable::make(text, length, hashOf(text, length));
    map.emplace(std::move(s), r);
  } catch (...) {
    delete r;
    if (k) k->unref();
    throw;
  }
  // Set once the rep is safely in the table. Until then k is released by the catch block, and from
  // here on by drop().
  r->key_ = k;
  return r;
}

IdString::IdString(const char* text) {
  // Null and empty text both leave the string null, and nothing is interned.
  if (text && *text) rep_ = IdStringRep::Intern(text, std::strlen(text));
}

IdString::IdString(const char* text, size_t length) {
  if (text && length) rep_ = IdStringRep::Intern(text, length);
}

bool IdString::sameName(const IdString& o) const {
  // Keys are one rep per folded spelling while the table lives; names interned on both
  // sides of a Terminate still compare by text.
  return key() == o.key() || (!isNull() && !o.isNull() && sameName(o.c_str()));
}

// Null counts as empty text. Lengths are compared first, so the loop cannot run past either text.
bool IdString::sameName(const char* text) const {
  const char* a = c_str();
  if (!text) text = "";
  size_t n = std::strlen(text);
  if (n != length()) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)text[i])) return false;
  return true;
}

void IdString::Initialize() { IdStringTable::get(); }

// Reps still held elsewhere stay valid; they no longer find the table when they go.
void IdString::Terminate() {
  // Frees the table but not the reps, which belong to their holders.
  delete IdStringTable::map;
  IdStringTable::map = nullptr;
}

size_t IdString::InternedCount() { return IdStringTable::map ? IdStringTable::map->size() : 0; }

// IdDynamicVector

IdDynamicVector::IdDynamicVector(size_t initial) : initial_(initial) { items_.reserve(initial); }
IdDynamicVector::~IdDynamicVector() {}

// The lookup uses the folded key, so case is ignored. The result is -1 when the name is not there.
int16_t IdDynamicVector::find(const char* text) const {
  IdString id(text);
  auto it = index_.find(id.key());
  return it == index_.end() ? (int16_t)-1 : it->second;
}

// On an empty vector "Alpha" gets 0, "beta" gets 1, and "ALPHA" gives 0 again, with the first
// spelling kept. The limit of 32,766 names makes 32,765 the highest index, which fits in 16 bits.
int16_t IdDynamicVector::stringIndex(const char* text) {
  int16_t i = find(text);
  if (i >= 0) return i;
  // Indexes are 16-bit in the compiled code.
  if (items_.size() >= 32766)
    throw StoreException("Too many different names in one text: at most 32,766 are allowed.");
  // Restores the starting capacity after releaseStorage() has given it up.
  if (items_.capacity() == 0) items_.reserve(initial_);
  items_.emplace_back(text);
  i = (int16_t)(items_.size() - 1);
  index_[items_.back().key()] = i;
  return i;
}

void IdDynamicVector::clear() {
  items_.clear();
  index_.clear();
}

// Swapping with empty containers gives the memory back, whereas clear() may keep it for reuse.
void IdDynamicVector::releaseStorage() {
  std::vector<IdString>().swap(items_);
  std::unordered_map<IdStringRep*, int16_t>().swap(index_);
}

// IdStringVector

IdStringVector::IdStringVector(const IdDynamicVector& ids) {
  items_.reserve((size_t)ids.entries());
  for (int i = 0; i < ids.entries(); ++i) items_.push_back(ids[i]);
}

// Searches from the front, ignoring case, so the first of several equal names wins; -1 means none.
int IdStringVector::index(const char* text) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].sameName(text)) return (int)i;
  return -1;
}

// The first character must be a letter; letters, digits and underscores may follow. So "a_1"
// passes, while "_a", "1a" and empty text fail. The longest accepted length is kIdStringLimit, the
// same as in Intern.
bool IsIdentifierValid(const char* text) {
  if (!text || !std::isalpha((unsigned char)text[0])) return false;
  size_t n = 0;
  for (; text[n]; ++n) {
    unsigned char c = (unsigned char)text[n];
    if (!std::isalnum(c) && c != '_') return false;
    if (n >= kIdStringLimit) return false;
  }
  return true;
}

// RecordSourceRep: the defaults every kind of record source starts from.
#include "database/recrdsrc.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "olecls/oclstream.h"
#include "store/objectstore.h"
#include "store/storeexcept.h"
#include "store/valstring.h"
#include "tool/idatabuffer.h"

namespace {

// Shared by the defaults below that have no general behaviour. A source that supports such an
// operation overrides the method, otherwise the caller gets, for example, "Method 'MoveNext' is
// unavailable".
[[noreturn]] void Unavailable(const char* method) {
  throw StoreException(std::string("Method '") + method + "' is unavailable");
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The terminating zero is not in IsBlank's set, so the scan stops at the end of the text at the
// latest.
char* SkipBlanks(char* p) {
  while (IsBlank(*p)) ++p;
  return p;
}

// Whether p starts with word, ignoring case; never reads past p's terminating zero.
bool StartsNoCase(const char* p, const char* word) {
  // The casts matter because toupper is undefined for negative values, which a plain char above
  // 127 may have.
  for (; *word; ++p, ++word)
    if (!*p || std::toupper((unsigned char)*p) != std::toupper((unsigned char)*word)) return false;
  return true;
}

bool EqualNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (std::toupper((unsigned char)*a) != std::toupper((unsigned char)*b)) return false;
  // The loop stops at the end of the shorter string, so the characters are equal here only if both
  // ended: "City" matches "CITY" but not "CITYX".
  return *a == *b;
}

// The longest chain of selections read; a longer one is taken as cut there.
const size_t kMaxChain = 1000;

}  // namespace

CurrentRowView::~CurrentRowView() {}

RecordSourceRep::RecordSourceRep(InterObjRep* owner) {
  owner_ = owner;
  addRootView();
}

// Copies just what clone copies, the owner and the flags. The row position, the field list and the
// selections are not taken over, so the copy needs a root view in its own views_.
RecordSourceRep::RecordSourceRep(const RecordSourceRep& other) : CountedObject() {
  RecordSourceRep::clone(other);
  addRootView();
}

void RecordSourceRep::addRootView() { root_ = TextDataIndex(views_, tdAll, 0, 0); }

RecordSourceRep::~RecordSourceRep() {
  // The references go before the selections they might still name.
  current_.clear();
  owner_.clear();
  root_ = TextDataIndex();
}

// Passes the change on to the owner. Returns 1 if there was one to tell and 0 if not.
int RecordSourceRep::changed() {
  InterObjRep* o = owner_.get();
  if (!o) return 0;
  DescribedObjectNoDescriptor<InterObjRep>::changed(o);
  return 1;
}

void RecordSourceRep::clone(const RecordSourceRep& other) {
  owner_ = other.owner_.get();
  flags_ = other.flags_;
}

// The stream holds one byte, so flags above the low eight bits are not kept. read() must take
// exactly this byte to stay in step with the block.
void RecordSourceRep::write(OCLStream& s) { s.write((UCHAR)flags_); }

void RecordSourceRep::read(OCLStream& s, unsigned char) {
  UCHAR f = 0;
  // Read into a local first, so flags_ keeps its old value if the read throws.
  s.read(&f);
  flags_ = f;
}

long RecordSourceRep::pdGetAutoUpdate() { return 0; }
void RecordSourceRep::pdSetAutoUpdate(long) { Unavailable("SetAutoUpdate"); }

long RecordSourceRep::pdGetRowsRead() {
  // A negative count is turned into 0 and stored, which also changes what pdGetBOF and pdGetEOF
  // see, since both test for 0.
  if (rowsRead_ < 0) rowsRead_ = 0;
  return rowsRead_;
}

// Truth values here follow the Basic convention, -1 for true and 0 for false.
long RecordSourceRep::pdGetReadComplete() { return (flags_ & kReadComplete) ? -1 : 0; }
long RecordSourceRep::pdGetFieldCount() { return fieldCount_; }

long RecordSourceRep::fieldsCovered(const TextDataIndex& index) const {
  Extent e = extentOf(index, {fieldCount_, false});
  // A negative column count stands for no limit, which here means the whole field list.
  return e.colCount < 0 ? fieldCount_ : e.colCount;
}

void RecordSourceRep::pdSetFieldIndex(long i) {
  // An index out of range is ignored without an error and the earlier index stays.
  if (i >= 0 && i < fieldCount_) fieldIndex_ = (int32_t)i;
}

long RecordSourceRep::pdGetFieldIndex() { return fieldIndex_; }
long RecordSourceRep::pdGetFieldType() { return 0; }
long RecordSourceRep::pdGetFieldMaxLength() { return 0; }

ValStringRep* RecordSourceRep::pdGetFieldList() {
  std::string list;
  for (int32_t i = 0; fieldNames_ && i < fieldCount_; ++i) {
    if (i) list += ", ";
    // A field without a name still gets its separator, so positions in the list match field
    // numbers: "A, , C" for three fields with the second unnamed.
    if (fieldNames_[i]) list += fieldNames_[i];
  }
  return new ValStringRep(list);
}

ValStringRep* RecordSourceRep::pdGetFieldFormat() { return new ValStringRep(""); }
void RecordSourceRep::pdSetFieldFormat(const char*) { Unavailable("SetFieldFormat"); }

ValStringRep* RecordSourceRep::pdGetFieldName() {
  if (fieldNames_ && fieldIndex_ >= 0 && fieldIndex_ < fieldCount_)
    return new ValStringRep(fieldNames_[fieldIndex_]);
  return new ValStringRep("");
}

ValStringRep* RecordSourceRep::pdGetRecordSource() { return new ValStringRep(""); }
void RecordSourceRep::pdSetRecordSource(const char*) { Unavailable("SetRecordSource"); }

// True at position -1 or when the row count is exactly 0. A negative count does not make it true
// by itself.
long RecordSourceRep::pdGetBOF() { return currentRecord_ != -1 && rowsRead_ != 0 ? 0 : -1; }

long RecordSourceRep::pdGetEOF() {
  // Until reading is complete more rows may follow, so the end cannot be reported yet. After that,
  // with 3 rows read, record 2 gives 0 and record 3 gives -1, and a source with no rows gives -1
  // at any position.
  if (!(flags_ & kReadComplete)) return 0;
  if (currentRecord_ < rowsRead_ && rowsRead_ != 0) return 0;
  return -1;
}

long RecordSourceRep::pdGetSourceQuery1() { return 0; }
long RecordSourceRep::pdGetLockEdits() { return 0; }
long RecordSourceRep::pdGetReadOnly() { return 0; }
long RecordSourceRep::pdGetNoMatch() { return (flags_ & kNoMatch) ? -1 : 0; }

// From here to imEdit, moving, finding and editing refuse by default, while pdGetValue answers
// with an empty string and imUpdateRecord does nothing, so these two can be called on a source
// that overrides neither.
void RecordSourceRep::imFindNext(const char*, const TextDataIndex&) { Unavailable("FindNext"); }
void RecordSourceRep::imFindFirst(const char*, const TextDataIndex&) { Unavailable("FindFirst"); }
void RecordSourceRep::imFindPrev(const char*, const TextDataIndex&) { Unavailable("FindPrev"); }
void RecordSourceRep::imFindLast(const char*, const TextDataIndex&) { Unavailable("FindLast"); }
void RecordSourceRep::imRefresh() { Unavailable("Refresh"); }
void RecordSourceRep::imClearText() { Unavailable("ClearText"); }
void RecordSourceRep::imMoveNext() { Unavailable("MoveNext"); }
void RecordSourceRep::imMoveFirst() { Unavailable("MoveFirst"); }
void RecordSourceRep::imMovePrev() { Unavailable("MovePrev"); }
void RecordSourceRep::imMoveLast() { Unavailable("MoveLast"); }
void RecordSourceRep::imMoveRandom(long) { Unavailable("MoveRandom"); }
ValStringRep* RecordSourceRep::pdGetValue(const TextDataIndex&) { return new ValStringRep(""); }
void RecordSourceRep::pdSetValue(const char*, const TextDataIndex&) { Unavailable("SetValue"); }
void RecordSourceRep::imSetValueTable(iDynaset&, const TextDataIndex&) { Unavailable("SetValueTable"); }
void RecordSourceRep::imAddColumn(const TextDataIndex&) { Unavailable("AddColumn"); }
void RecordSourceRep::imAddNew() { Unavailable("AddNew"); }
void RecordSourceRep::imAddAt(long) { Unavailable("AddAt"); }
void RecordSourceRep::imDelete() { Unavailable("Delete"); }
void RecordSourceRep::imDeleteAll(const TextDataIndex&) { Unavailable("DeleteAll"); }
void RecordSourceRep::imUpdate() { Unavailable("Update"); }
void RecordSourceRep::imUpdateRecord() {}
void RecordSourceRep::imLockRecord() { Unavailable("LockRecord"); }
void RecordSourceRep::imEdit() { Unavailable("Edit"); }

void RecordSourceRep::imWriteFile(const char* name, const TextDataIndex& index) {
  std::string path = name ? name : "";
  // The text is asked for only once the file is known to be writable.
  WriteTextFile(path, [&](std::ostream& out) {
    ValString text(pdGetValue(index));
    out.write(text.c_str(), (std::streamsize)text.length());
  });
}

// Opens path, hands the stream to write and checks the result. The file has already been emptied
// when write runs, so write must not read its data from that same path.
void RecordSourceRep::WriteTextFile(const std::string& path,
                                    const std::function<void(std::ostream&)>& write) {
  std::ofstream out;
  // A read-only file is not replaced, whoever runs the program.
  DWORD attributes = path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(path.c_str());
  // INVALID_FILE_ATTRIBUTES has all bits set, so it must be ruled out before the read-only bit is
  // tested. Otherwise a file that does not exist yet would count as read-only and could not be
  // created.
  bool readOnly = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
  // Binary mode keeps line ends as the callback wrote them; text mode would turn each "\n" into
  // "\r\n".
  if (!path.empty() && !readOnly) out.open(path, std::ios::out | std::ios::binary | std::ios::trunc);
  if (!out.is_open() || out.bad()) throw StoreException("Cannot write file " + path);
  write(out);
  // Closing flushes what is still buffered, so it has to come before the check for failure.
  out.close();
  // A write that did not reach the file (a full disk) is no success either.
  if (out.fail()) throw StoreException("Cannot write file " + path);
}

// Finds a field by name, ignoring case. Of duplicate names the first wins, unnamed fields are
// passed over, and -1 means no match.
long RecordSourceRep::imFieldIndex(const char* name) {
  if (!name || !fieldNames_) return -1;
  for (int32_t i = 0; i < fieldCount_; ++i)
    if (fieldNames_[i] && EqualNoCase(fieldNames_[i], name)) return i;
  return -1;
}

void RecordSourceRep::imDisconnect() { Unavailable("Disconnect"); }

void RecordSourceRep::imModifyData(const TextDataIndex& index, iDataBuffer* buffer) {
  // A null buffer stands for empty text, so the value is then set to "" rather than left alone.
  ValString text(buffer ? buffer->imGetString() : new ValStringRep(""));
  pdSetValue(text.c_str(), index);
}

long RecordSourceRep::imValueData(const TextDataIndex& index, iDataBuffer* buffer) {
  if (!buffer) return 0;
  ValString text(pdGetValue(index));
  // The size includes the terminating zero: "Oslo" needs 5 bytes, 4 copied and a zero at index 4,
  // and 5 is returned. A buffer that is already larger keeps its size.
  long need = (long)text.length() + 1;
  if (buffer->pdGetSize() < need) buffer->pdSetSize(need);
  std::memcpy(buffer->Data(), text.c_str(), (size_t)need - 1);
  buffer->Data()[need - 1] = '\0';
  return need;
}

InterObjRep* RecordSourceRep::pdGetCurrentRecord() { return current_.get(); }
long RecordSourceRep::pdGetOutdated() { return 0; }
int RecordSourceRep::readMore() { return 0; }
long RecordSourceRep::pdGetSourceQuery3() { return 0; }
long RecordSourceRep::pdGetCurrentRecordNumber() { return currentRecord_; }
void RecordSourceRep::settleCurrentRow() {}
void RecordSourceRep::noteRowWrite(bool) {}
bool RecordSourceRep::dropRefusedEdit(bool) { return false; }
bool RecordSourceRep::refusedCurrentRow() { return false; }

long RecordSourceRep::imValueDataObj(const TextDataIndex& index, InterObjRep* buffer) {
  return imValueData(index, iDataBuffer::Native(buffer));
}

void RecordSourceRep::imModifyDataObj(const TextDataIndex& index, InterObjRep* buffer) {
  // An object that is no data buffer leaves the value untouched. Passing the null on to
  // imModifyData would clear the value instead.
  if (iDataBuffer* b = iDataBuffer::Native(buffer)) imModifyData(index, b);
}

int32_t RecordSourceRep::addData(const STextDataRep& templ) { return views_.add(templ); }

// Null drops the current record. An object that cannot be treated as a Dynaset is refused with
// false, and the earlier record stays.
bool RecordSourceRep::setCurrentRecord(InterObjRep* dynaset) {
  if (dynaset) {
    InterObjRep* proto = ObjectStore::find("Dynaset");
    if (!proto || !dynaset->canBeTreatedAs(proto)) return false;
  }
  current_ = dynaset;
  return true;
}

CurrentRowView* RecordSourceRep::currentDynaset() const {
  InterObjRep* d = current_.get();
  return d ? dynamic_cast<CurrentRowView*>(d->ROCDataPtr(0)) : nullptr;
}

// Moves the position and makes the current record's row view point at the same row. Nothing moves
// without both an owner and a current record.
void RecordSourceRep::moveCurrentRecord(long n) {
  if (owner_.isNull() || current_.isNull()) return;
  if (n == currentRecord_) return;
  // Set before the view is looked up, so the position changes even when the current record offers
  // no row view.
  currentRecord_ = (int32_t)n;
  CurrentRowView* view = currentDynaset();
  if (!view) return;
  if (STextDataRep* row = view->rowView().item()) {
    row->first = (int32_t)n;
    row->stamp = -1;  // the cached offsets belong to the old row
  }
}

// First of four steps that read a find condition, each moving *pos past what it took: field,
// operator, value, then AND or OR. The text must be writable. For "CITY = 'Rome'" this looks up
// "CITY" and leaves *pos at " = 'Rome'". An unknown name gives -1, but *pos still moves past it.
long RecordSourceRep::getFindField(char** pos) {
  if (!pos || !*pos) return -1;
  char* p = SkipBlanks(*pos);
  char* end = p;
  while (*end && !IsBlank(*end) && *end != '<' && *end != '>' && *end != '=') ++end;
  // The name is cut off with a zero for the lookup and the character put back afterwards, because
  // it may be the operator that getFindOp reads next, as in "CITY=".
  char saved = *end;
  *end = '\0';
  long field = imFieldIndex(p);
  *end = saved;
  *pos = end;
  return field;
}

int RecordSourceRep::getFindOp(char** pos) {
  if (!pos || !*pos) return kFindOpNone;
  char* p = SkipBlanks(*pos);
  *pos = p;
  struct Op {
    const char* text;
    int code;
  };
  // Two-character operators before one-character ones.
  static const Op kOps[] = {{"<=", kFindLessEqual}, {">=", kFindGreaterEqual}, {"<>", kFindNotEqual},
                            {"<", kFindLess},       {">", kFindGreater},       {"=", kFindEqual},
                            {"LIKE", kFindLike},    {"NOTLIKE", kFindNotLike}};
  // The first match wins. With "<" ahead of "<=", the text "<=5" would yield kFindLess and leave
  // "=5" as the value.
  for (const Op& op : kOps) {
    if (StartsNoCase(p, op.text)) {
      *pos = p + std::strlen(op.text);
      return op.code;
    }
  }
  return kFindOpNone;
}

// Returns a pointer into the caller's text, valid as long as that text is. The closing quote is
// overwritten with a zero and not restored: "'Rome' AND" gives "Rome" and leaves *pos at " AND".
// Missing text or an unclosed quote gives null.
char* RecordSourceRep::getFindValue(char** pos) {
  if (!pos || !*pos) return nullptr;
  char* p = SkipBlanks(*pos);
  *pos = p;
  if (!*p) return nullptr;
  if (*p == '\'' || *p == '"') {
    char* close = std::strchr(p + 1, *p);
    if (!close) return nullptr;
    *close = '\0';
    *pos = close + 1;
    return p + 1;
  }
  *pos = p + std::strlen(p);
  // An unquoted value runs to the end of the text, blanks and any AND or OR included, so a value
  // followed by another condition must be quoted.
  return p;
}

int RecordSourceRep::getFindCondition(char** pos) {
  if (!pos || !*pos) return kFindJoinNone;
  char* p = SkipBlanks(*pos);
  *pos = p;
  if (StartsNoCase(p, "AND")) {
    *pos = p + 3;
    return kFindAnd;
  }
  if (StartsNoCase(p, "OR")) {
    *pos = p + 2;
    return kFindOr;
  }
  // Anything other than AND or OR ends the condition, and *pos is left at whatever text remains.
  return kFindEnd;
}

// Works out the rows and columns an index covers by applying its chain of nested selections, each
// relative to the one enclosing it. A negative count means no limit.
RecordSourceRep::Extent RecordSourceRep::extentOf(const TextDataIndex& index,
                                                  const ExtentRules& rules) const {
  std::vector<STextDataRep> chain;
  TextDataArray& views = const_cast<TextDataArray&>(views_);
  // The links lead from the innermost selection outwards, and the loop further down walks the
  // chain backwards to apply the outermost first. The length limit also ends a chain whose links
  // form a circle.
  for (STextDataRep* item = index.item(); item && chain.size() < kMaxChain;
       item = item->link >= 0 ? views.at(item->link) : nullptr)
    chain.push_back(*item);
  const bool bounded = rules.fieldCount >= 0;
  Extent whole;
  whole.colCount = rules.fieldCount;
  Extent e = whole;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    long *first = nullptr, *count = nullptr;
    switch (it->kind) {
      case tdAll:
        // Under this rule a selection of the whole text discards what the enclosing selections had
        // narrowed; otherwise it changes nothing.
        if (rules.wholeTextResets) e = whole;
        continue;
      case tdParagraphs:
      case tdRows:
        first = &e.firstRow;
        count = &e.rowCount;
        break;
      case tdColumn:
      case tdColumnAlike:
      case tdColumns:
        first = &e.firstCol;
        count = &e.colCount;
        break;
      default:  // ranges of text are taken as their enclosing selection
        continue;
    }
    // A negative start or count selects nothing. Selections nested inside stay empty too, since
    // their counts are cut to this 0.
    if (it->first < 0 || it->second < 0) {
      *count = 0;
      continue;
    }
    // The enclosing count limits the new one. Rows from 2, count 5, then within them from 1, count
    // 10, give first row 3 and count min(10, 5 - 1) = 4. A start beyond the enclosing range gives
    // 0, not a negative count, which would mean no limit.
    const long within = *count;
    *first += it->first;
    *count = within < 0 ? it->second : std::max(0L, std::min((long)it->second, within - (long)it->first));
    // Keeps the first column at most one past the last field: with 3 fields, a start of 5 becomes
    // 3 with a count of 0.
    if (bounded && count == &e.colCount) {
      e.firstCol = std::min(e.firstCol, rules.fieldCount);
      e.colCount = std::min(e.colCount, rules.fieldCount - e.firstCol);
    }
  }
  return e;
}

void RecordSourceRep::RaiseNoRow(const char* call) {
  throw DatabaseError((std::string(call) + ": There is no current row.").c_str());
}

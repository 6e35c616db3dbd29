// IOSText: the published "Text": its hidden DelimitedAscii and source, the owner chain,
// the Basic fields, the range objects and the edits.
#include "database/ostext.h"

#include <string>

#include "database/dbdll.h"
#include "database/idelimdb.h"
#include "database/textsrc.h"
#include "store/podefine.h"
#include "store/storeexcept.h"
#include "store/types.h"
#include "store/valstring.h"
#include "textmatch.h"

namespace {

// Owner chains longer than this are taken as a loop.
const int kMaxOwners = 1000;

// The store's object type of made objects (as the Dynaset's views are made).
const tInterObjType kMadeObject = (tInterObjType)1;

ValStringRep* EmptyString() { return new ValStringRep(std::string()); }

}  // namespace

Faultp<InterObjRep>* IOSText::PO_Object = nullptr;
const POClassRow& IOSText::PO_Row() { return DbDll::Row(kOvdbText); }

// Builds a complete text of its own: a hidden DelimitedAscii, a plain text source made from it,
// and a selection of the whole. makeRange also runs this for each range it makes and then swaps
// these parts for the shared ones.
IOSText::IOSText(IUnknown* outer) : POClass(outer) {
  // The class may not be populated yet (the store makes the hidden object through its
  // ProgID).
  DbDll::RegisterProgId(kOvdbDelimitedAscii);
  PrimInterObj hidden(iDelimitedDBase::PO_GetObject(), ObjectStore::kTempModule, kMadeObject);
  iDelimitedDBase* d = iDelimitedDBase::Native(hidden.get());
  if (!d) throw StoreException("The Text's DelimitedAscii could not be made.");
  database_ = hidden.get();
  // The delimiter is the text that AppendSpace inserts, while the expression below is what
  // separates words when they are counted. Here a tab or a line end also ends a word, yet a space
  // is what gets appended.
  d->pdSetFieldDelimiter(" ");
  d->pdSetFieldDelimiterExpr("[ \t\r\n]");
  d->pdSetFirstLineAsFieldNames(0);  // no line holds names
  source_ = d->makePlainTextSource();
  // range_ is an entry in the source's array of selections, so this second reference keeps that
  // array alive even where source_ is empty, as it is in made ranges.
  rangeArray_ = source_.get();
  range_ = source_->rootView();  // the whole text
}

// The order matters: range_ must go back to its array while rangeArray_ still holds the source,
// and only then may the references to the source be dropped.
IOSText::~IOSText() {
  made_.clear();
  releaseRange();
  source_.clear();  // the source ends with its last reference
  rangeArray_.clear();
  database_.clear();
  owner_.clear();
}

// The text that made the source finds it in its own source_; a made range has none and finds it
// through owner_. Returns null when the chain ends without a source or exceeds kMaxOwners, so
// callers test the result.
STextSource* IOSText::source() const {
  const IOSText* at = this;
  for (int i = 0; at && i < kMaxOwners; ++i) {
    if (at->source_.is()) return dynamic_cast<STextSource*>(at->source_.get());
    at = at->owner_.is() ? Native(at->owner_.get()) : nullptr;
  }
  return nullptr;
}

iDelimitedDBase* IOSText::database() const {
  return database_.is() ? iDelimitedDBase::Native(database_.get()) : nullptr;
}

// Leaves range_ empty. Plain assignment gives the old selection back to its array; without an
// array, a fresh index is built over the old one so that nothing touches the array that is gone.
void IOSText::releaseRange() {
  // The array lives as long as rangeArray_ holds its source.
  if (rangeArray_.is())
    range_ = TextDataIndex();
  else
    new (&range_) TextDataIndex();  // no array to give the selection back to
}

void IOSText::resetToWholeText() {
  STextSource* s = source();
  if (!s) return;
  // The old selection is released before rangeArray_ is reassigned, since that assignment may drop
  // the last reference to the array it belongs to. Called on a made range, this turns the range
  // into the whole text as well.
  releaseRange();
  rangeArray_ = s;
  range_ = s->rootView();
  s->imRefresh();
}

// ---- Basic fields, in declaration order ----

void IOSText::PO_DeclareFields(SignatureRep& sig) {
  // The setter comes before the getter, so the null here and in the next line makes both offsets
  // read-only.
  PO_Property(sig, "CharacterStart", kTypeLong, nullptr, &IOSText::pdGetCharacterStart);
  PO_Property(sig, "CharacterEnd", kTypeLong, nullptr, &IOSText::pdGetCharacterEnd);
  PO_Property(sig, "FileName", kTypeString, &IOSText::pdSetFileName, &IOSText::pdGetFileName);
  PO_Property(sig, "ParagraphDelimiterExpr", kTypeString, &IOSText::pdSetParagraphDelimiterExpr,
              &IOSText::pdGetParagraphDelimiterExpr);
  PO_Property(sig, "WordDelimiterExpr", kTypeString, &IOSText::pdSetWordDelimiterExpr,
              &IOSText::pdGetWordDelimiterExpr);
  PO_Property(sig, "ParagraphDelimiter", kTypeString, &IOSText::pdSetParagraphDelimiter,
              &IOSText::pdGetParagraphDelimiter);
  PO_Property(sig, "WordDelimiter", kTypeString, &IOSText::pdSetWordDelimiter, &IOSText::pdGetWordDelimiter);
  PO_Method(sig, "Function Character(ByVal position as long) as Text", &IOSText::imCharacter);
  PO_Method(sig, "Function Characters(ByVal start as long, ByVal number as long) as Text",
            &IOSText::imCharacters);
  PO_Method(sig, "Function Word(ByVal position as long) as Text", &IOSText::imWord);
  PO_Method(sig, "Function Words(ByVal start as long, ByVal number as long) as Text", &IOSText::imWords);
  PO_Method(sig, "Function Paragraph(ByVal position as long) as Text", &IOSText::imParagraph);
  PO_Method(sig, "Function Paragraphs(ByVal start as long, ByVal number as long) as Text",
            &IOSText::imParagraphs);
  PO_Method(sig, "Sub Append(ByVal strng as string)", &IOSText::imAppend);
  PO_Method(sig, "Function AppendSpace() as Text", &IOSText::imAppendSpace);
  PO_Method(sig, "Function AppendReturn() as Text", &IOSText::imAppendReturn);
  PO_Method(sig, "Function Front() as Text", &IOSText::imFront);
  PO_Method(sig, "Sub ReadFile(ByVal filename as string)", &IOSText::imReadFile);
  PO_Method(sig, "Function Find(ByVal target as string, ByVal forward as Integer) as Text", &IOSText::imFind);
  PO_Method(sig, "Function Value() as String", &IOSText::imValue);
  PO_Method(sig, "Sub Modify(ByVal newstr as string)", &IOSText::imModify);
  PO_Method(sig, "Sub ReplaceAll(ByVal oldstr as string, ByVal newstr as string)", &IOSText::imReplaceAll);
  PO_Method(sig, "Sub Backspace()", &IOSText::imBackspace);
  PO_Method(sig, "Sub Rubout()", &IOSText::imRubout);
  PO_Method(sig, "Sub SaveFile(ByVal filename as string)", &IOSText::imSaveFile);
  PO_Method(sig, "Sub Save()", &IOSText::imSave);
}

// The offsets are asked for on each call rather than stored, so they follow edits made through
// other ranges. Without a source the answer is 0.
long IOSText::pdGetCharacterStart() {
  long a = 0, b = 0;
  if (STextSource* s = source()) s->offsets(range_, a, b);
  return a;
}

long IOSText::pdGetCharacterEnd() {
  long a = 0, b = 0;
  if (STextSource* s = source()) s->offsets(range_, a, b);
  return b;
}

// The name is kept as the connect string of the hidden DelimitedAscii, which this text shares with
// its ranges.
ValStringRep* IOSText::pdGetFileName() {
  iDelimitedDBase* d = database();
  return d ? d->pdGetConnect() : EmptyString();
}

void IOSText::pdSetFileName(const char* name) {
  iFile::pdSetFileName(name);
  if (iDelimitedDBase* d = database()) d->pdSetConnect(name);
  // Done last, so that the refresh at its end runs with the new connect string already set.
  resetToWholeText();
}

// Paragraphs are the hidden object's rows and words are its fields; the delimiter properties below
// translate between the two.
ValStringRep* IOSText::pdGetParagraphDelimiterExpr() {
  iDelimitedDBase* d = database();
  return d ? d->pdGetRowDelimiterExpr() : EmptyString();
}
// Acts on the shared hidden object, so the owner and its other ranges get the new paragraph rule
// too.
void IOSText::pdSetParagraphDelimiterExpr(const char* text) {
  if (iDelimitedDBase* d = database()) d->pdSetRowDelimiterExpr(text);
}
ValStringRep* IOSText::pdGetWordDelimiterExpr() {
  iDelimitedDBase* d = database();
  return d ? d->pdGetFieldDelimiterExpr() : EmptyString();
}
void IOSText::pdSetWordDelimiterExpr(const char* text) {
  if (iDelimitedDBase* d = database()) d->pdSetFieldDelimiterExpr(text);
}
ValStringRep* IOSText::pdGetParagraphDelimiter() {
  iDelimitedDBase* d = database();
  return d ? d->pdGetRowDelimiter() : EmptyString();
}
void IOSText::pdSetParagraphDelimiter(const char* text) {
  if (iDelimitedDBase* d = database()) d->pdSetRowDelimiter(text);
}
ValStringRep* IOSText::pdGetWordDelimiter() {
  iDelimitedDBase* d = database();
  return d ? d->pdGetFieldDelimiter() : EmptyString();
}
void IOSText::pdSetWordDelimiter(const char* text) {
  if (iDelimitedDBase* d = database()) d->pdSetFieldDelimiter(text);
}

// ---- range objects ----

InterObjRep* IOSText::makeRange(int32_t kind, long first, long second) {
  // Adds a selection inside range_ to the source's array and wraps it in a new Text object.
  // Positions therefore count from the start of this range, not of the whole text. Without a
  // source it returns null.
  STextSource* s = source();
  if (!s) return nullptr;
  // The selection first: one held too often is refused before anything is made.
  TextDataIndex view(s->views(), kind, (int32_t)first, (int32_t)second, range_);
  PrimInterObj made(PO_GetObject(), ObjectStore::kTempModule, kMadeObject);
  IOSText* n = Native(made.get());
  if (!n) throw StoreException("A Text could not be made.");
  // Rewired onto this text: its own range, source and hidden object go.
  n->releaseRange();
  // With source_ empty, source() on the new object goes on to owner_. Its first source is let go
  // for good when rangeArray_ is replaced below, after its selection has been given back.
  n->source_.clear();
  n->database_ = database_.get();
  // The owner is the text at the top, not the range in between: for Paragraph(2).Word(1), both new
  // objects have the original text as owner. Chains stay one step long however deep the calls
  // nest.
  n->owner_ = owner_.is() ? owner_.get() : storeObj();
  n->rangeArray_ = s;
  n->range_ = view;
  // Only the latest made range is held here. Making another drops this reference to the one
  // before, which then lives on only through references held elsewhere.
  made_ = made.get();
  return made_.get();
}

// Guards the positions that come from Basic; a number of 0 is allowed. Front, the appends and Find
// call makeRange directly because they supply their own values.
InterObjRep* IOSText::makeCheckedRange(int32_t kind, long first, long second) {
  if (first < 0) throw StoreException("Illegal position, must not be negative.");
  if (second < 0) throw StoreException("Illegal number, must not be negative.");
  return makeRange(kind, first, second);
}

// Positions count from 0, as the offsets passed by imFind show, so Character(0) is the first
// character of this range.
InterObjRep* IOSText::imCharacter(long position) { return makeCheckedRange(tdCharacters, position, 1); }
InterObjRep* IOSText::imCharacters(long start, long number) {
  return makeCheckedRange(tdCharacters, start, number);
}
InterObjRep* IOSText::imWord(long position) { return makeCheckedRange(tdWords, position, 1); }
InterObjRep* IOSText::imWords(long start, long number) { return makeCheckedRange(tdWords, start, number); }
InterObjRep* IOSText::imParagraph(long position) { return makeCheckedRange(tdParagraphs, position, 1); }
InterObjRep* IOSText::imParagraphs(long start, long number) {
  return makeCheckedRange(tdParagraphs, start, number);
}
InterObjRep* IOSText::imFront() { return makeRange(tdStart, 0, 1); }

InterObjRep* IOSText::imAppendSpace() {
  iDelimitedDBase* d = database();
  // Both are checked before the append, so the delimiter is never added without a range being
  // returned for it.
  if (!source() || !d) return nullptr;
  // The temporary RWCString lives until imAppend has returned, which keeps the pointer from data()
  // valid throughout the edit.
  imAppend(RWCString(d->fieldDelimiter()).data());
  // The returned range is a placeholder for a word that has no text yet. The first text put into
  // it makes settleAppended turn it into an ordinary numbered word.
  return makeRange(tdWordAppended, 0, 1);
}

InterObjRep* IOSText::imAppendReturn() {
  iDelimitedDBase* d = database();
  if (!source() || !d) return nullptr;
  imAppend(RWCString(d->rowDelimiter()).data());
  return makeRange(tdParagraphAppended, 0, 1);
}

InterObjRep* IOSText::imFind(const char* target, short forward) {
  STextSource* s = source();
  if (!s) return nullptr;
  long a = 0, b = 0;
  s->offsets(range_, a, b);
  long len = 0;
  long at = s->searchRange(range_, target, -1, forward == 0, &len);
  // The search reports an offset in the whole text, while makeRange wants one relative to this
  // range. With the range starting at 100 and a match at 130 of length 4, the result is characters
  // 30 to 33 of this range. No match gives null.
  return at < 0 ? nullptr : makeRange(tdCharacters, at - a, len);
}

ValStringRep* IOSText::imValue() {
  STextSource* s = source();
  if (!s) return EmptyString();
  RWCString text = s->substring(range_);
  // The length is passed along, so the value doesn't depend on a terminating zero.
  return new ValStringRep(text.data(), text.length());
}

// ---- edits ----

void IOSText::settleAppended(STextSource& s, long pos) {
  // Turns an appended placeholder into a numbered word or paragraph, once its first text is in.
  // The entry is changed in place, so this object keeps its selection; any other kind is left
  // alone.
  STextDataRep* item = range_.item();
  if (!item || (item->kind != tdWordAppended && item->kind != tdParagraphAppended)) return;
  iDelimitedDBase* d = database();
  if (!d) return;
  bool words = item->kind == tdWordAppended;
  TextDataArray& views = s.views();
  STextDataRep* enclosing = views.at(item->link);
  // The unit moves up one level, from the range it was appended to into the range around that one.
  // An outer of -1 means there is none, and counting then starts at offset 0 of the text.
  int32_t outer = enclosing ? enclosing->link : -1;
  // The unit's number inside the enclosing range's own enclosing range: the delimiters
  // that begin before pos (the appended one among them).
  long from = 0, to = 0;
  if (outer >= 0) {
    s.offsets(TextDataIndex(views, outer), from, to);
    // Fetched again because a pointer into the array isn't trusted across calls that work on the
    // array; the same is done after ref below.
    item = range_.item();
  }
  const RWCRegexp& expr = words ? d->fieldExpr() : d->rowExpr();
  long units = 0;
  size_t at = (size_t)from, len = 0;
  // Take "one two", a space appended, then "three" inserted at pos 8. The delimiters at 3 and 7
  // begin before 8, so units ends as 2, the number of the third word counted from 0.
  for (size_t m; (m = TextMatch(expr, s.text(), at, &len)) != RW_NPOS && (long)m < pos; at = m + len) ++units;
  int32_t oldLink = item->link;
  // The new link is referenced before the old one is released at the end. The other way round,
  // releasing the enclosing entry could take outer with it while it is still needed.
  views.ref(outer);
  item = range_.item();
  item->link = outer;
  item->kind = words ? tdWords : tdParagraphs;
  item->first = (int32_t)units;
  item->second = 1;
  item->stamp = s.changeCounter() - 2;  // computed again
  views.release(oldLink);
}

// Shared by Append and Modify, which differ only in whether the range's present text is replaced.
void IOSText::insert(const char* text, bool replace) {
  STextSource* s = source();
  if (!s) return;
  long a = 0, b = 0;
  s->offsets(range_, a, b);
  STextDataRep* item = range_.item();
  // Decided before the edit, because afterwards the range is no longer empty. Once settled, the
  // kind is an ordinary one and later edits skip this step.
  bool appended = item && a == b && (item->kind == tdWordAppended || item->kind == tdParagraphAppended);
  if (replace)
    s->replaceRange(range_, text);
  else
    s->insertAtEnd(range_, text);
  // Empty or null text leaves the placeholder waiting for a later edit. The offset a was taken
  // before the edit and so marks where the new text begins.
  if (appended && text && *text) settleAppended(*s, a);
}

void IOSText::imAppend(const char* text) { insert(text, false); }
void IOSText::imModify(const char* text) { insert(text, true); }

void IOSText::imBackspace() {
  if (STextSource* s = source()) s->deleteChar(range_, true);
}

void IOSText::imRubout() {
  if (STextSource* s = source()) s->deleteChar(range_, false);
}

void IOSText::imReplaceAll(const char* pattern, const char* with) {
  // Reset before any early exit, so a failed or empty run doesn't leave the count of the previous
  // one.
  replaced_ = 0;
  STextSource* s = source();
  if (!s) return;
  RWCRegexp expr(pattern ? pattern : "");
  // A bad pattern is refused here, before any text has been changed.
  if (expr.status() != RWCRegexp::OK)
    throw StoreException(std::string("Illegal search expression \"") + (pattern ? pattern : "") + "\".");
  // A null replacement counts as "", which deletes the matches.
  const std::string by = with ? with : "";
  long a = 0, end = 0;
  s->offsets(range_, a, end);
  // One character selection, moved onto each match in turn.
  TextDataIndex match(s->views(), tdCharacters, 0, 0);
  size_t pos = (size_t)a;
  while ((long)pos < end) {
    size_t len = 0;
    // The search starts at pos but isn't limited to the range, so the checks against end below do
    // that.
    size_t m = TextMatch(expr, s->text(), pos, &len);
    // A match that runs to the end of what is read may go on in the file.
    while (m != RW_NPOS ? m + len >= s->text().length() : true) {
      // Ends the wait when nothing more can be read; the match found so far, or none, then stands.
      if (!s->readMore()) break;
      m = TextMatch(expr, s->text(), pos, &len);
    }
    if (m == RW_NPOS || (long)m >= end) break;
    if ((long)(m + len) > end) {  // runs past the range's end: left alone
      // Moves on by one character only, since a shorter match that still fits may begin inside the
      // rejected one.
      pos = m + 1;
      continue;
    }
    STextDataRep* item = match.item();
    item->first = (int32_t)m;
    item->second = (int32_t)len;
    // The entry has just been moved, so its stamp is set behind the change counter to mark the
    // offsets worked out for the previous match as out of date.
    item->stamp = s->changeCounter() - 2;
    s->replaceRange(match, by.c_str());
    // Keeps end on the same text as lengths change: with end at 10, replacing "ab" by "xyz" moves
    // it to 11.
    end += (long)by.size() - (long)len;
    // Continues after the inserted text, so a replacement that itself contains the pattern isn't
    // replaced again.
    pos = m + by.size();
    ++replaced_;
  }
}

void IOSText::imReadFile(const char* name) {
  STextSource* s = source();
  if (!s) return;
  if (!s->readFileInto(range_, name))
    throw DatabaseError((std::string("Cannot read file ") + (name ? name : "")).c_str());
}

// Writes just this range to the named file; the text's own FileName stays as it is.
void IOSText::imSaveFile(const char* name) {
  if (STextSource* s = source()) s->writeRangeTo(name, range_);
}

void IOSText::imSave() {
  STextSource* s = source();
  iDelimitedDBase* d = database();
  if (!s || !d) return;
  // Without a file the text would be saved nowhere: say so.
  if (d->fileName().empty()) throw DatabaseError("Cannot write file ");
  // The update goes to the shared source, so calling Save on a range isn't limited to that range.
  s->imUpdate();
}

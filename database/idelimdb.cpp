// iDelimitedDBase: the published "DelimitedAscii".
#include "database/idelimdb.h"

#include "database/dbdll.h"
#include "store/podefine.h"
#include "store/types.h"
#include "store/valstring.h"

// Holds the settings of a text table whose rows are cut into fields at a delimiter. The literal
// delimiter is what gets written into rows, while the compiled expression is what finds delimiters
// in them. Setting FieldDelimiter replaces both, setting FieldDelimiterExpr only the expression,
// so the two may differ. The stream carries both texts, and the file is opened once they are read
// back.
Faultp<InterObjRep>* iDelimitedDBase::PO_Object = nullptr;
const POClassRow& iDelimitedDBase::PO_Row() { return DbDll::Row(kOvdbDelimitedAscii); }

iDelimitedDBase::iDelimitedDBase(IUnknown* outer)
    : POClass(outer), fieldDelimiter_(";"), fieldExprText_(";"), fieldExpr_(";") {
  kind_ = kDatabaseDelimited;
}

void iDelimitedDBase::PO_DeclareFields(SignatureRep& sig) {
  PO_EnsureEnum(*this, "Boolean", {{"False", 0}, {"True", -1}});
  PO_Property(sig, "RowDelimiterExpr", kTypeString, &iDelimitedDBase::pdSetRowDelimiterExpr,
              &iDelimitedDBase::pdGetRowDelimiterExpr);
  PO_Property(sig, "FieldDelimiterExpr", kTypeString, &iDelimitedDBase::pdSetFieldDelimiterExpr,
              &iDelimitedDBase::pdGetFieldDelimiterExpr);
  PO_Property(sig, "RowDelimiter", kTypeString, &iDelimitedDBase::pdSetRowDelimiter,
              &iDelimitedDBase::pdGetRowDelimiter);
  PO_Property(sig, "FieldDelimiter", kTypeString, &iDelimitedDBase::pdSetFieldDelimiter,
              &iDelimitedDBase::pdGetFieldDelimiter);
  // The typed locals pin the member pointer to iDelimitedDBase; for an inherited member, the
  // address alone would have the base class's type.
  void (iDelimitedDBase::*setConnect)(const char*) = &iDelimitedDBase::pdSetConnect;
  ValStringRep* (iDelimitedDBase::*getConnect)() = &iDelimitedDBase::pdGetConnect;
  PO_Property(sig, "Connect", kTypeString, setConnect, getConnect);
  PO_EnumProperty(sig, "FirstLineAsFieldNames", "Boolean", &iDelimitedDBase::pdSetFirstLineAsFieldNames,
                  &iDelimitedDBase::pdGetFirstLineAsFieldNames);
  void (iDelimitedDBase::*disconnect)() = &iDelimitedDBase::imDisconnect;
  PO_Method(sig, "Sub Disconnect()", disconnect);
  short (iDelimitedDBase::*textUnload)(const char*, ValString*) = &iDelimitedDBase::imTextUnload;
  PO_Method(sig, "Function TextUnload(ByVal indent As String, cmds As String) As Integer", textUnload);
}

const char* const* iDelimitedDBase::unloadedSettings() const {
  // Order matters when the settings are applied in turn: FieldDelimiter also resets the
  // expression, so FieldDelimiterExpr follows it, and Connect comes last because it has the file
  // read.
  static const char* const kSettings[] = {"RowDelimiter", "RowDelimiterExpr", "FieldDelimiter", "FieldDelimiterExpr",
                                       "FirstLineAsFieldNames", "Connect", nullptr};
  return kSettings;
}

// PO_Read must take these in the same order. The compiled expression is not written, as its text
// is enough to rebuild it.
void iDelimitedDBase::PO_Write(OCLStream& s) {
  writeCommon(s);
  s.write(fieldDelimiter_.data());
  s.write(fieldExprText_.data());
  writeSwitch(s);
}

void iDelimitedDBase::PO_Read(OCLStream& s, unsigned) {
  readCommon(s, PO_Row().name);
  char* raw = nullptr;
  s.read(&raw);
  // The stream may hand back null, which counts as ""; the buffer is copied, then freed here.
  fieldDelimiter_ = raw ? raw : "";
  delete[] raw;
  ReadExpression(s, PO_Row().name, fieldExprText_, fieldExpr_);
  readSwitch(s);
  // Last, since the delimiters and the switch decide how the file is cut.
  openFile();
}

void iDelimitedDBase::clone(const IInterObj& source) {
  iTextDBase::clone(source);
  const iDelimitedDBase* other = dynamic_cast<const iDelimitedDBase*>(&source);
  if (!other || other == this) return;
  fieldDelimiter_ = other->fieldDelimiter_;
  fieldExprText_ = other->fieldExprText_;
  fieldExpr_ = other->fieldExpr_;
}

ValStringRep* iDelimitedDBase::emptyColumnText(long) {
  return new ValStringRep(fieldDelimiter_.data(), fieldDelimiter_.length());
}

// Rows keep the file's columns: every missing delimiter is appended, not just one. The
// answer counts the searches made (a failed one included), plus one.
long iDelimitedDBase::fitTextToColumns(RWCString& text, long, long count, bool cut) {
  // With count 3 and cut set, "a;b;c;d" loses everything from its third delimiter and becomes
  // "a;b;c", answer 4; "a" fails its first search and becomes "a;;", answer 2.
  if (count < 1) count = 1;
  long found = 0, searches = 0;
  size_t at = 0;
  while (searches < count) {
    ++searches;
    size_t len = 0;
    size_t pos = fieldExpr_.index(text, &len, at);
    // An empty match would leave the position where it is and be counted again and again, so it
    // ends the search like no match.
    if (pos == RW_NPOS || len == 0) break;
    ++found;
    if (found == count) {
      if (cut) text.remove(pos);  // the count-th delimiter starts a column too many
      break;
    }
    at = pos + len;
  }
  // The cap at count - 1 keeps a row with too many delimiters from giving a negative number. The
  // literal is appended, so the expression has to match it for the padded row to count as complete
  // next time.
  for (long missing = (count - 1) - std::min(found, count - 1); missing > 0; --missing)
    text.append(fieldDelimiter_);
  return searches + 1;
}

ValStringRep* iDelimitedDBase::pdGetFieldDelimiter() {
  return new ValStringRep(fieldDelimiter_.data(), fieldDelimiter_.length());
}

void iDelimitedDBase::pdSetFieldDelimiter(const char* text) {
  // Done before the literal is stored, so an exception here leaves the old one in place.
  SetExpression("FieldDelimiter", text, fieldExprText_, fieldExpr_);
  fieldDelimiter_ = text;
  markChanged();
}

ValStringRep* iDelimitedDBase::pdGetFieldDelimiterExpr() {
  return new ValStringRep(fieldExprText_.data(), fieldExprText_.length());
}

void iDelimitedDBase::pdSetFieldDelimiterExpr(const char* text) {
  // The literal stays as it was, and short rows are still padded with it.
  SetExpression("FieldDelimiterExpr", text, fieldExprText_, fieldExpr_);
  markChanged();
}

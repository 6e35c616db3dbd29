// iFixedDBase: the published "FixedAscii".
#include "database/ifixeddb.h"

#include <cstdlib>
#include <string>

#include "database/dbdll.h"
#include "store/podefine.h"
#include "store/storeapp.h"
#include "store/storeexcept.h"
#include "store/textload.h"
#include "store/types.h"
#include "store/valstring.h"

Faultp<InterObjRep>* iFixedDBase::PO_Object = nullptr;
const POClassRow& iFixedDBase::PO_Row() { return DbDll::Row(kOvdbFixedAscii); }

namespace {

const long kDefaultWidth = 10;
const long kDefaultColumns = 4;

const long kMostFixedWidth = 32767;  // a width and the count are stored in 16 bits

// A piece of a width list: its whole number, or -1 when it is none or lies outside 1 to
// kMostFixedWidth.
long WidthOf(const std::string& piece) {
  const char* p = piece.c_str();
  while (*p == ' ' || *p == '\t') ++p;
  if (*p < '0' || *p > '9') return -1;
  char* end = nullptr;
  long n = std::strtol(p, &end, 10);
  while (*end == ' ' || *end == '\t') ++end;
  if (*end || n < 1 || n > kMostFixedWidth) return -1;
  return n;
}

// The refusal of a FieldCount or FieldWidth outside 1 to kMostFixedWidth, naming the value.
[[noreturn]] void RefuseNumber(const char* property, const char* what, long value) {
  throw DatabaseError((std::string("Illegal ") + property + ". " + std::to_string(value) + " is no " + what +
                       ": it must be a whole number from 1 to " + std::to_string(kMostFixedWidth) + ".")
                          .c_str());
}

// Whether every width can be set again through FieldWidthList (a list of none cannot).
bool UsableWidths(const std::vector<int16_t>& widths) {
  if (widths.empty()) return false;
  for (int16_t w : widths)
    if (w < 1) return false;
  return true;
}

}  // namespace

iFixedDBase::iFixedDBase(IUnknown* outer) : POClass(outer), widths_(kDefaultColumns, (int16_t)kDefaultWidth) {
  kind_ = kDatabaseFixed;
}

void iFixedDBase::PO_DeclareFields(SignatureRep& sig) {
  PO_EnsureEnum(*this, "Boolean", {{"False", 0}, {"True", -1}});
  void (iFixedDBase::*setConnect)(const char*) = &iFixedDBase::pdSetConnect;
  ValStringRep* (iFixedDBase::*getConnect)() = &iFixedDBase::pdGetConnect;
  PO_Property(sig, "Connect", kTypeString, setConnect, getConnect);
  PO_Property(sig, "FieldWidthList", kTypeString, &iFixedDBase::pdSetFieldWidthList,
              &iFixedDBase::pdGetFieldWidthList);
  PO_Property(sig, "FieldWidth", kTypeLong, &iFixedDBase::pdSetFieldWidth, &iFixedDBase::pdGetFieldWidth);
  PO_Property(sig, "FieldCount", kTypeLong, &iFixedDBase::pdSetFieldCount, &iFixedDBase::pdGetFieldCount);
  PO_Property(sig, "FieldIndex", kTypeLong, &iFixedDBase::pdSetFieldIndex, &iFixedDBase::pdGetFieldIndex);
  PO_EnumProperty(sig, "FirstLineAsFieldNames", "Boolean", &iFixedDBase::pdSetFirstLineAsFieldNames,
                  &iFixedDBase::pdGetFirstLineAsFieldNames);
  void (iFixedDBase::*disconnect)() = &iFixedDBase::imDisconnect;
  PO_Method(sig, "Sub Disconnect()", disconnect);
  short (iFixedDBase::*textUnload)(const char*, ValString*) = &iFixedDBase::imTextUnload;
  PO_Method(sig, "Function TextUnload(ByVal indent As String, cmds As String) As Integer", textUnload);
}

const char* const* iFixedDBase::unloadedSettings() const {
  static const char* const kSettings[] = {"FieldWidthList", "FirstLineAsFieldNames", "Connect", nullptr};
  return kSettings;
}

void iFixedDBase::PO_Write(OCLStream& s) {
  writeCommon(s);
  s.write((USHORT)widths_.size());
  for (int16_t w : widths_) s.write((USHORT)(uint16_t)w);
  writeSwitch(s);
}

void iFixedDBase::PO_Read(OCLStream& s, unsigned) {
  readCommon(s, PO_Row().name);
  USHORT count = 0;
  s.read(&count);
  s.checkCount(count, 2, "a width count");
  std::vector<int16_t> widths;
  for (USHORT i = 0; i < count; ++i) {
    USHORT w = 0;
    s.read(&w);
    widths.push_back((int16_t)w);
  }
  readSwitch(s);
  fieldIndex_ = 0;
  openFile();
  // Earlier versions stored no widths after FieldCount = 0, and widths of 0: such a block
  // still loads, with the default widths, and says so once.
  widths_ = widths;
  if (!UsableWidths(widths)) keepDefaultWidths(widthsText(widths));
}

std::string iFixedDBase::widthsText(const std::vector<int16_t>& widths) {
  std::string list;
  for (size_t i = 0; i < widths.size(); ++i) list += (i ? ", " : "") + std::to_string(widths[i]);
  return list;
}

void iFixedDBase::keepDefaultWidths(const std::string& list) {
  widths_.assign(kDefaultColumns, (int16_t)kDefaultWidth);
  fieldIndex_ = 0;
  DatabaseError refused(("Illegal FieldWidthList \"" + list + "\" in " + PO_Row().name +
                         ": the default widths 10, 10, 10, 10 are used instead.")
                            .c_str());
  // Reported, not thrown, also where a loader has the store's reports off (a text object
  // file's reader stops at the first error it sees).
  int was = StoreApplication::HandleExceptions(1);
  try {
    StoreApplication::HandleException(refused);
  } catch (...) {
    StoreApplication::HandleExceptions(was);
    throw;
  }
  StoreApplication::HandleExceptions(was);
}

void iFixedDBase::clone(const IInterObj& source) {
  iTextDBase::clone(source);
  const iFixedDBase* other = dynamic_cast<const iFixedDBase*>(&source);
  if (!other || other == this) return;
  widths_ = other->widths_;
  fieldIndex_ = 0;
}

long iFixedDBase::width(long i) const {
  return i >= 0 && i < (long)widths_.size() ? widths_[(size_t)i] : kDefaultWidth;
}

long iFixedDBase::widthOf(long first, long count) const {
  long sum = 0;
  for (long i = 0; i < count; ++i) sum += width(first + i);
  return sum;
}

ValStringRep* iFixedDBase::emptyColumnText(long column) {
  return new ValStringRep(std::string((size_t)width(column), ' '));
}

long iFixedDBase::fitTextToColumns(RWCString& text, long first, long count, bool cut) {
  long target = widthOf(first, count < 0 ? 0 : count);
  if ((long)text.length() > target) {
    if (cut) text.remove((size_t)target);
  } else if ((long)text.length() < target) {
    text.append(' ', (size_t)(target - (long)text.length()));
  }
  return target;
}

ValStringRep* iFixedDBase::pdGetFieldWidthList() { return new ValStringRep(widthsText(widths_)); }

void iFixedDBase::pdSetFieldWidthList(const char* text) {
  std::string all = text ? text : "";
  std::vector<int16_t> widths;
  size_t at = 0;
  for (;;) {
    size_t comma = all.find(',', at);
    long w = WidthOf(all.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
    // A piece that is no width would make rows the file does not have: the whole list is
    // refused and the widths stay.
    if (w < 0 || widths.size() >= (size_t)kMostFixedWidth) {
      // A text object file that holds such a list (earlier versions wrote "" after
      // FieldCount = 0, and took a width of 0) is still read: the defaults stand for it.
      if (TextObjectsLoading::Active()) {
        keepDefaultWidths(all);
        markChanged();
        return;
      }
      throw DatabaseError(("Illegal FieldWidthList \"" + all + "\": the widths must be whole numbers from 1 to " +
                           std::to_string(kMostFixedWidth) + ", separated by commas.")
                              .c_str());
    }
    widths.push_back((int16_t)w);
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  widths_ = widths;
  if (fieldIndex_ >= (long)widths_.size()) fieldIndex_ = 0;
  markChanged();
}

long iFixedDBase::pdGetFieldWidth() {
  return fieldIndex_ >= 0 && fieldIndex_ < (long)widths_.size() ? widths_[(size_t)fieldIndex_] : 0;
}

// A width the list could not be set to again (0, or more than 16 bits hold) is refused too:
// the text unload writes the list.
void iFixedDBase::pdSetFieldWidth(long w) {
  if (w < 1 || w > kMostFixedWidth) RefuseNumber("FieldWidth", "width", w);
  if (fieldIndex_ < 0 || fieldIndex_ >= (long)widths_.size()) return;
  widths_[(size_t)fieldIndex_] = (int16_t)w;
  markChanged();
}

long iFixedDBase::pdGetFieldCount() {
  if (widths_.empty()) widths_.assign(kDefaultColumns, (int16_t)kDefaultWidth);
  return (long)widths_.size();
}

// A count of no fields would leave no width to cut a row by (and a list that cannot be set
// again): it is refused like a negative one.
void iFixedDBase::pdSetFieldCount(long count) {
  if (count < 1 || count > kMostFixedWidth) RefuseNumber("FieldCount", "count of fields", count);
  widths_.resize((size_t)count, (int16_t)kDefaultWidth);
  fieldIndex_ = 0;
  markChanged();
}

long iFixedDBase::pdGetFieldIndex() { return fieldIndex_; }

// An index outside the fields is refused: taken quietly, the next FieldWidth would change
// another field.
void iFixedDBase::pdSetFieldIndex(long index) {
  long count = pdGetFieldCount();
  if (index < 0 || index >= count)
    throw DatabaseError(("Illegal FieldIndex. " + std::to_string(index) + " is no field: the fields are 0 to " +
                         std::to_string(count - 1) + ".")
                            .c_str());
  fieldIndex_ = (int16_t)index;
  markChanged();
}

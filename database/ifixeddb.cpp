// iFixedDBase: the published "FixedAscii".
#include "database/ifixeddb.h"

#include <cstdlib>
#include <string>

#include "database/dbdll.h"
#include "store/podefine.h"
#include "store/storeexcept.h"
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
    widths.push_back((int16_t)w < 0 ? (int16_t)kDefaultWidth : (int16_t)w);
  }
  readSwitch(s);
  widths_ = widths;
  fieldIndex_ = 0;
  openFile();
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

ValStringRep* iFixedDBase::pdGetFieldWidthList() {
  std::string list;
  for (size_t i = 0; i < widths_.size(); ++i) list += (i ? ", " : "") + std::to_string(widths_[i]);
  return new ValStringRep(list);
}

void iFixedDBase::pdSetFieldWidthList(const char* text) {
  std::string all = text ? text : "";
  std::vector<int16_t> widths;
  size_t at = 0;
  for (;;) {
    size_t comma = all.find(',', at);
    long w = WidthOf(all.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
    // A piece that is no width would make rows the file does not have: the whole list is
    // refused and the widths stay.
    if (w < 0 || widths.size() >= (size_t)kMostFixedWidth)
      throw DatabaseError(("Illegal FieldWidthList \"" + all + "\": the widths must be whole numbers from 1 to " +
                           std::to_string(kMostFixedWidth) + ", separated by commas.")
                              .c_str());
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
  if (w < 1 || w > kMostFixedWidth) throw StoreException("Illegal FieldWidth.");
  if (fieldIndex_ < 0 || fieldIndex_ >= (long)widths_.size()) return;
  widths_[(size_t)fieldIndex_] = (int16_t)w;
  markChanged();
}

long iFixedDBase::pdGetFieldCount() {
  if (widths_.empty()) widths_.assign(kDefaultColumns, (int16_t)kDefaultWidth);
  return (long)widths_.size();
}

void iFixedDBase::pdSetFieldCount(long count) {
  if (count < 0 || count > kMostFixedWidth) throw StoreException("Illegal FieldCount.");
  widths_.resize((size_t)count, (int16_t)kDefaultWidth);
  fieldIndex_ = 0;
  markChanged();
}

long iFixedDBase::pdGetFieldIndex() { return fieldIndex_; }

void iFixedDBase::pdSetFieldIndex(long index) {
  if (index < 0 || index >= pdGetFieldCount()) return;
  fieldIndex_ = (int16_t)index;
  markChanged();
}

// OdbcSource: column values read lazily, the selections of Value, ValueData, Modify and
// ModifyData, and writing a value with Put.
#include "database/odbcsrc.h"

#include <cstring>

#include "database/iodbcdbase.h"
#include "dbapi/jxcolumns.h"
#include "dbapi/jxconvert.h"
#include "dbapi/jxedit.h"
#include "dbapi/jxerrors.h"
#include "dbapi/jxstatement.h"
#include "dbapi/jxvalues.h"
#include "store/storeexcept.h"
#include "store/valstring.h"
#include "tool/idatabuffer.h"
#include "utils/xexception.h"

namespace {

// Character columns are read up to their width; the others whole, as the library's
// default length of text (a non-zero length is refused for them).
// The library's column type codes.
enum ColumnType : int16_t {
  kTypeFixedText = 1,
  kTypeText = 2,
  kTypeDecimal = 3,
  kTypeLong = 4,
  kTypeInteger = 5,
  kTypeSingle = 6,
  kTypeDouble = 7,
  kTypeDate = 8,
};

bool IsCharacter(int16_t type) { return type == kTypeFixedText || type == kTypeText; }

}  // namespace

// ---- reading a column ----

const std::string& OdbcSource::columnValue(int32_t c) {
  UTILS_ASSERT(c >= 0 && c < dataCount());
  readColumn(c);
  return columns_[(size_t)c].value;
}

void OdbcSource::readColumn(int32_t c) {
  if (columns_[(size_t)c].fetched) return;
  // The library reads the columns of a row in ascending order: the unread ones before c
  // first, from the nearest read one on.
  int32_t from = c;
  while (from > 0 && !columns_[(size_t)from - 1].fetched) --from;
  for (int32_t i = from; i <= c; ++i) readOneColumn(i);
}

void OdbcSource::readOneColumn(int32_t c) {
  Column& col = columns_[(size_t)c];
  int16_t column = (int16_t)(c + 1);
  if (column <= libraryColumn_) {
    // The library gives the columns of a row once, in ascending order: a column put
    // after it (or a later one) was read shows the text its put stored.
    col.value = storedText(c);
    col.dataLength = (int32_t)col.value.size() + 1;
    col.fetched = true;
    if (col.dataLength > col.width) col.width = col.dataLength;
    return;
  }
  libraryColumn_ = column;
  bool character = IsCharacter(col.type);
  // The library's lengths are 16-bit: a wide character column is read in pieces.
  int32_t room = character ? (col.width > 32000 ? 32000 : col.width) : JX_VALUE_DEFAULT_LENGTH;
  int16_t maxLength = character ? (int16_t)room : 0;
  std::vector<char> buffer((size_t)room + 1, '\0');
  int16_t status = jxValCharBuf(hstmt_, buffer.data(), column, "", maxLength);
  if (status != 0 && status != JXS_NULL_VALUE) iOdbcDBase::RaiseLibraryError();
  int32_t length = jxDataLen(hstmt_);
  std::string value;
  if (length > 0) {
    value.assign(buffer.data(), (size_t)length);
  } else if (length == -1) {  // cut: the rest follows piece by piece
    value.assign(buffer.data());
    while (true) {
      status = jxValCharBuf(hstmt_, buffer.data(), column, "", maxLength);
      if (status != 0 && status != JXS_NULL_VALUE) iOdbcDBase::RaiseLibraryError();
      int32_t piece = jxDataLen(hstmt_);
      if (piece > 0) {
        value.append(buffer.data(), (size_t)piece);
        break;
      }
      if (piece != -1) break;
      value.append(buffer.data());
    }
  }
  col.value = value;
  col.dataLength = (int32_t)value.size() + 1;
  col.fetched = true;
  if (col.dataLength > col.width) col.width = col.dataLength;
}

// ---- selections ----

ValStringRep* OdbcSource::pdGetValue(const TextDataIndex& index) {
  Extent e = extentOf(index);
  const char* delimiter = db() ? db()->fieldDelimiter() : nullptr;
  std::string out;
  for (long n = 0; e.rowCount < 0 || n < e.rowCount; ++n) {
    if (!readRowAt(e.firstRow + n)) break;
    if (n) out += "\r\n";
    for (long c = 0; c < e.colCount; ++c) {
      if (c && delimiter) out += delimiter;
      out += columnValue((int32_t)(e.firstCol + c));
    }
  }
  return new ValStringRep(out);
}

long OdbcSource::imValueData(const TextDataIndex& index, iDataBuffer* buffer) {
  if (!buffer) return 0;
  Extent e = extentOf(index);
  std::string block;
  for (long n = 0; e.rowCount < 0 || n < e.rowCount; ++n) {
    if (!readRowAt(e.firstRow + n)) break;
    for (long c = 0; c < e.colCount; ++c) {
      const std::string& v = columnValue((int32_t)(e.firstCol + c));
      block.append(v.c_str(), v.size() + 1);  // with its terminating zero
    }
  }
  long need = (long)block.size();
  if (buffer->pdGetSize() < need) buffer->pdSetSize(need);
  if (need) std::memcpy(buffer->Data(), block.data(), (size_t)need);
  return need;
}

void OdbcSource::pdSetValue(const char* text, const TextDataIndex& index) {
  refuseWhenReadOnly();
  Extent e = extentOf(index);
  std::string all = text ? text : "";
  size_t lineStart = 0;
  iOdbcDBase* d = db();
  for (long n = 0; e.rowCount < 0 || n < e.rowCount; ++n) {
    if (lineStart > all.size()) break;
    if (!positionAt(e.firstRow + n)) {
      if (n == 0) RaiseNoRow("Modify");
      break;
    }
    size_t lineEnd = all.find("\r\n", lineStart);
    std::string line = all.substr(lineStart, lineEnd == std::string::npos ? std::string::npos : lineEnd - lineStart);
    lineStart = lineEnd == std::string::npos ? all.size() + 1 : lineEnd + 2;
    size_t cellStart = 0;
    for (long c = 0; c < e.colCount; ++c) {
      std::string cell;
      if (cellStart <= line.size()) {
        long next = -1;
        const char* rest = line.c_str() + cellStart;
        size_t length = d ? d->splitField(rest, &next) : std::strlen(rest);
        cell.assign(rest, length);
        // No further delimiter: the cells after this one are empty.
        cellStart = next < 0 ? line.size() + 1 : cellStart + (size_t)next;
      }
      put((int32_t)(e.firstCol + c), cell.c_str());
    }
  }
}

void OdbcSource::imModifyData(const TextDataIndex& index, iDataBuffer* buffer) {
  UTILS_ASSERT(buffer != nullptr);
  refuseWhenReadOnly();
  Extent e = extentOf(index);
  for (long n = 0; e.rowCount < 0 || n < e.rowCount; ++n) {
    if (!positionAt(e.firstRow + n)) break;
    for (long c = 0; c < e.colCount; ++c)
      putBinary((int32_t)(e.firstCol + c),
                buffer->Data() ? std::string(buffer->Data(), (size_t)buffer->pdGetSize()) : std::string());
  }
}

// ---- writing a column ----

void OdbcSource::refuseWhenReadOnly() const {
  iOdbcDBase* d = db();
  if (d && d->readOnly()) throw StoreException("Database is ReadOnly.");
}

void OdbcSource::put(int32_t c, const char* text) {
  refuseWhenReadOnly();
  dropStaleStatement();
  UTILS_ASSERT(c >= 0 && c < dataCount());
  size_t i = (size_t)c;
  // The library converts the text to the column's type through the mask and refuses a
  // text that does not convert; the row keeps its value then.
  const char* mask = maskOf(c);
  refuseCutText(c, text ? text : "");
  recordPut(c, false, text ? text : "");
  if (jxPutChar(hstmt_, (int16_t)(c + 1), mask, text ? text : "")) {
    puts_.pop_back();
    iOdbcDBase::RaiseLibraryError();
  }
  // What the row holds now is read back when it is next asked for.
  columns_[i].fetched = false;
  columns_[i].putText = text ? text : "";
}

void OdbcSource::refuseCutText(int32_t c, const char* text) {
  // Where the library would cut a longer text to the column's width (a database that
  // neither keeps nor refuses it whole), it is refused here and the row keeps its value.
  const int16_t column = (int16_t)(c + 1);
  if (!IsCharacter(columns_[(size_t)c].type) || jxColTypeAttr(hstmt_, column, JXCA_CUT_TO_WIDTH) != 1) return;
  const int32_t most = jxColWidth(hstmt_, column) - 1;
  const size_t length = std::strlen(text);
  if (most <= 0 || length <= (size_t)most) return;
  const std::string name = (size_t)c < names_.size() ? names_[(size_t)c] : std::to_string(column);
  const std::string refusal = "The text for the field \"" + name + "\" is " + std::to_string(length) +
                              " characters long; the column holds " + std::to_string(most) + ".";
  iOdbcDBase::RaiseError(refusal.c_str());
}

void OdbcSource::putBinary(int32_t c, const std::string& bytes) {
  UTILS_ASSERT(c >= 0 && c < dataCount());
  recordPut(c, true, bytes);
  if (jxPutBinary(hstmt_, (int16_t)(c + 1), bytes.data(), (int32_t)bytes.size())) {
    puts_.pop_back();
    iOdbcDBase::RaiseLibraryError();
  }
  columns_[(size_t)c].fetched = false;
}

void OdbcSource::recordPut(int32_t c, bool binary, const std::string& bytes) {
  // The list starts with the first put into a row without changes: it may still hold the
  // puts of the row a new row's slot was opened after (no fetch forgot them).
  if (!puts_.empty()) {
    int16_t state = jxRecState(hstmt_);
    if (state != JXR_CHANGED && state != JXR_NEW_CHANGED) puts_.clear();
  }
  puts_.push_back({c, binary, bytes});
}

std::string OdbcSource::storedText(int32_t c) {
  Column& col = columns_[(size_t)c];
  const std::string& text = col.putText;
  if (text.empty() || IsCharacter(col.type)) return text;  // "" puts NULL
  const char* mask = maskOf(c);
  int16_t column = (int16_t)(c + 1);
  union {
    int16_t i;
    int32_t l;
    float f;
    double d;
  } number = {};
  unsigned char decimal[32] = {};
  char date[32] = "";
  const void* value = &number;
  int16_t precision = 0, scale = 0;
  bool failed = false;
  switch (col.type) {
    case kTypeDecimal:
      precision = jxColPrecision(hstmt_, column);
      scale = jxColScale(hstmt_, column);
      failed = jxCharToDecimalBuf(decimal, precision, scale, text.c_str(), mask) != 0;
      value = decimal;
      break;
    case kTypeLong:
      number.l = jxCharToLong(text.c_str(), mask);
      failed = jxErr() != 0;
      break;
    case kTypeInteger:
      number.i = jxCharToInt(text.c_str(), mask);
      failed = jxErr() != 0;
      break;
    case kTypeSingle:
      number.f = jxCharToFloat(text.c_str(), mask);
      failed = jxErr() != 0;
      break;
    case kTypeDouble:
      number.d = jxCharToDouble(text.c_str(), mask);
      failed = jxErr() != 0;
      break;
    case kTypeDate:
      failed = jxCharToDateBuf(date, text.c_str(), mask) != 0;
      value = date;
      break;
    default:
      return text;
  }
  char out[JX_VALUE_DEFAULT_LENGTH + 1] = "";
  if (failed || jxValueToCharBounded(out, sizeof out, value, col.type, precision, scale, "")) return text;
  return out;
}

const char* OdbcSource::maskOf(int32_t c) const {
  size_t i = (size_t)c;
  return i < formats_.size() && hasFormat_[i] ? formats_[i].c_str() : "";
}

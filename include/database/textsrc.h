// TextSource: the record source of a DelimitedAscii or FixedAscii database. It turns one
// text file into rows and columns on demand.
//
// The file is read into memory in chunks of kChunkSize bytes only as far as a search
// needs them: opening a large file and reading its first rows costs a few chunks.
// Rows are cut by the database's row delimiter expression; columns by its field
// delimiter expression (delimited files) or by the column widths (fixed-width files).
// When the file is read to its end and its last row has no delimiter, the RowDelimiter
// is added to the text, so every row ends with one.
//
// The first line names the columns when FirstLineAsFieldNames is set (trimmed, and the
// line is no row); otherwise the columns are FIELD_0, FIELD_1, ... and the first line is
// row 0.
//
// All edits are made on the text in memory. Update reads the rest of the file, writes
// the name line (only when the switch was set when the file was read) and the text to a
// new file in the same folder, and lets that replace the file only when it was written
// whole: a failure raises "Cannot write file <name>: <why>" and leaves the file and the
// memory as they were (textsrc_write.cpp).
// A table's Update writes nothing when nothing was edited, and keeps every line it did
// not edit byte for byte: the name line as the file had it (rebuilt only after
// AddColumn named a new column), and a last row without delimiter without one.
//
// A table refuses a value that would break its file: a match of the field delimiter
// (delimited), a value wider than its column (fixed), a CR, LF, the RowDelimiter or a
// match of RowDelimiterExpr (both): DatabaseError naming the field, nothing changed.
// A table whose database's Connect names another file than it read (or none, after
// Disconnect) reads no more and refuses Update until Refresh; the same file named
// otherwise (.\name, the full path, another case) is no other file. A table refuses
// Update too when its file was changed since it was read (by another Dynaset's UpdateAll
// or another program), as writing its rows would undo that change; its own writes
// (Update, SaveFile onto its file) are no such change. The name line is written as the
// switch said when the file was read. SaveFile writes what the same settings read back;
// after SaveFile of a part of the set onto its own file, Update writes the whole set
// again.
//
// A source reads one version of its file: every chunk must come from the file as the
// first one found it (the same file, size and last write, the last bytes read still in
// their place). When another program or another Dynaset's UpdateAll replaced, rewrote,
// grew or cut the file meanwhile, or deleted it, the read that meets it raises a
// DatabaseError naming the file: the rows read stay, none is read on from the other
// version (or cut at its end), and Update and SaveFile of rows past them refuse in the
// same words, until Refresh reads the file as it is now.
//
// A table refuses a file it cannot read as text (one holding NUL bytes, as UTF-16 and
// binary files do) and a file of several lines in which the row delimiter expression
// never matches (LF-only lines under the default CR LF): Refresh (and so the binding)
// raises a DatabaseError naming the file, the source holds no rows, and Update refuses
// with the same error, so such a file is never rewritten.
// Every edit counts in a change counter; the current row keeps its offsets while edits
// happen behind it.
//
// Selections name rows and columns (Row, Rows, Column, Columns, Fields and the whole
// set). A selection that narrows to characters or words (or the empty ranges at a
// range's front and after an appended delimiter) is a range of the text: its value is
// the range's text, and setting it replaces that text as it stands.
//
// Selections are also taken as ranges of the text (offsets): the Text object reads and
// edits its characters, words and paragraphs through the range operations below. A
// selection's offsets are cached in its item with the change counter they were computed
// at; an edit behind them keeps them, an edit before them makes them computed again.
//
// STextSource writes the text alone at Update (no name line).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "database/itextdb.h"
#include "database/recrdsrc.h"
#include "database/strtext.h"

class iTextDBase;
class iDelimitedDBase;
class iFixedDBase;
class RWCRegexp;

class OVDB_API TextSource : public RecordSourceRep {
 public:
  enum : uint8_t { kHeaderParsed = 0x10 };
  static const size_t kChunkSize = 5000;

  // owner: the DelimitedAscii or FixedAscii object; parses the header at once.
  explicit TextSource(InterObjRep* owner);
  ~TextSource() override;
  // Why the file is refused ("" while it is read).
  const std::string& refusal() const { return refusal_; }

  void pdSetFieldIndex(long i) override;
  long pdGetFieldIndex() override;
  long pdGetFieldMaxLength() override;
  void pdSetRecordSource(const char* text) override;
  void imFindNext(const char* target, const TextDataIndex& index) override;
  void imFindFirst(const char* target, const TextDataIndex& index) override;
  void imFindPrev(const char* target, const TextDataIndex& index) override;
  void imFindLast(const char* target, const TextDataIndex& index) override;
  void imRefresh() override;
  void imClearText() override;
  void imMoveNext() override;
  void imMoveFirst() override;
  void imMovePrev() override;
  void imMoveLast() override;
  void imMoveRandom(long row) override;
  ValStringRep* pdGetValue(const TextDataIndex& index) override;
  void pdSetValue(const char* text, const TextDataIndex& index) override;
  void imAddColumn(const TextDataIndex& index) override;
  void imAddNew() override;
  void imAddAt(long row) override;
  void imDelete() override;
  void imDeleteAll(const TextDataIndex& index) override;
  void imUpdate() override;
  void imEdit() override;
  int readMore() override;
  // -1 when the database's Connect names another file than the text was read from (the
  // same file spelled otherwise is no other):
  // the table reads no more of it and Update refuses; Refresh (or setting the Dynaset's
  // Database again) reads the file named now.
  long pdGetOutdated() override;
  // A table's selection as a file the same settings read back: the name line (when
  // FirstLineAsFieldNames is set) of the columns it covers, then each row with its
  // RowDelimiter. A range of the text is written as it stands. The file is written whole
  // before it replaces the old one; the table's own file (by any spelling of its path, or
  // a link to it) is read to its end first, and is written over only while it is as read.
  void imWriteFile(const char* name, const TextDataIndex& index) override;
  // The buffer's whole text: a table refuses one holding Chr(0), naming the field.
  void imModifyData(const TextDataIndex& index, iDataBuffer* buffer) override;
  // A value of length bytes: a table refuses one holding Chr(0) (a C string would end
  // there, and a file holding one is no text), naming the field; else pdSetValue.
  void setValueBytes(const char* text, size_t length, const TextDataIndex& index);

  // Seven operations kept for the layout of the source's operations; nothing calls them.
  virtual void reserved59();
  virtual void reserved60();
  virtual int reserved61();
  virtual void reserved62();
  virtual int reserved63();
  virtual int reserved64();
  virtual int reserved65();

  // ---- ranges of the text ----
  // Start and end of the selection in the text, reading more as needed (0, 0 for none).
  void offsets(const TextDataIndex& index, long& start, long& end);
  // The text of the range.
  RWCString substring(const TextDataIndex& index);
  // Inserts text at the range's end.
  void insertAtEnd(const TextDataIndex& index, const char* text);
  // The range's text becomes text.
  void replaceRange(const TextDataIndex& index, const char* text);
  // Removes the character before the range's end (before) or at it; false when there is
  // none.
  bool deleteChar(const TextDataIndex& index, bool before);
  // Replaces every non-empty match of pattern inside the range by with; answers the
  // number replaced. An unusable pattern raises a StoreException naming it.
  long replaceAll(const TextDataIndex& index, const char* pattern, const char* with);
  // The file's bytes replace the range; false (nothing changed) when it cannot be read.
  bool readFileInto(const TextDataIndex& index, const char* name);
  // Writes the range's text to the file (a failure raises "Cannot write file <name>").
  void writeRangeTo(const char* name, const TextDataIndex& index);
  // The first (last, backward) non-empty match of pattern inside the range, at or after
  // from (ending at or before from, backward; -1: the range's start or end). Answers its
  // offset in the text and *len, or -1.
  long searchRange(const TextDataIndex& index, const char* pattern, long from, bool backward, long* len);

  // The text read so far, with the edits.
  const StrTextString& text() const { return text_; }
  long changeCounter() const { return changes_; }
  // Chunks read by every text source of the process (for tests of lazy reading).
  static long& ChunksRead();

 protected:
  // table: the Dynaset's source (refuses files that are no text, keeps unedited lines);
  // else the Text object's, which reads and writes any bytes.
  TextSource(InterObjRep* owner, bool table);
  // Reads the rest of the file and writes it (with the name line when withNames and the
  // switch was set when it was read) through a new file that replaces the old one only
  // when written whole.
  void writeFile(bool withNames);

 private:
  // A row of the text: [start, end) and the delimiter match that follows (len 0: none).
  struct Span {
    size_t start = 0, end = 0, delimLen = 0;
  };
  iTextDBase* db() const;
  iDelimitedDBase* delimited() const;
  iFixedDBase* fixed() const;

  bool readChunk();
  void finishReading();
  void readAll();
  void parseHeader();
  // The table's checks of the first line read (end: the first delimiter match): sets the
  // refusal and throws it when the file holds no text rows.
  void checkIsText(size_t end);
  // Sets the refusal, drops the text and stops the reading; throws it.
  [[noreturn]] void refuse(const std::string& why);
  // A table refuses a value its one column cannot hold (a delimited value holding the
  // field delimiter, a fixed-width value longer than the column) with a DatabaseError
  // naming the field; several columns are still split and fitted.
  void checkFits(const RWCString& value, long column);
  // A table refuses a value that would end its row (a CR or LF, the RowDelimiter, a
  // match of RowDelimiterExpr) with a DatabaseError naming the field it falls in.
  void checkNoRowBreak(const RWCString& value, long firstColumn);
  // A delimited table refuses a value of one column that would not read back as itself
  // beside its neighbours (a field delimiter "::" after a value ending in ":").
  void checkReadsBack(const Span& row, size_t start, size_t end, const RWCString& value, long column);
  // A table refuses to write over its file when the file is no longer the one its rows
  // were read from (another Dynaset's UpdateAll, another program): that change would be
  // lost. call names the operation in the refusal.
  void checkFileUnchanged(const char* call);
  // The file changed between two reads of it (gone: it can no longer be read): raises
  // a DatabaseError saying so. A change is kept: every later read raises it again, until
  // Refresh, so that rows of two versions of the file never meet in the text.
  [[noreturn]] void changedWhileRead(bool gone);
  // The file now holds header and body: what later writes compare it with.
  void noteWritten(const std::string& header, const char* body, size_t bodyLen);
  // "The value of field NAME", the start of a refusal.
  std::string valueOfField(long column) const;
  // The name line the table writes.
  std::string nameLine();
  // The names of columns [first, first + count), fitted, with the RowDelimiter.
  std::string namesOf(long first, long count);
  void countRows();
  void setNames(const std::vector<std::string>& names);
  std::string fieldName(long i) const;

  // Forward match of the row delimiter at or after from, reading more as needed; NPOS
  // when the file holds no more.
  size_t findRowDelimiter(size_t from, size_t* len);
  // The same for any expression.
  size_t findForward(const RWCRegexp& expr, size_t from, size_t* len);
  // Offsets of item i (direct: asked for itself, not as an enclosing range).
  void offsetsOf(int32_t i, bool direct, size_t& start, size_t& end);
  void computeOffsets(const STextDataRep& item, size_t encStart, size_t encEnd, size_t& start, size_t& end);
  // Skips count matches of expr from pos (each search from the end of the previous one):
  // the end of the last one, or NPOS when fewer exist. lastStart: the last match's start.
  size_t skipMatches(const RWCRegexp& expr, size_t pos, long count, size_t* lastStart);
  // Whether the literal delimiter stands in the text at pos.
  bool delimiterAt(size_t pos, const RWCString& delimiter) const;
  // Whether the chain narrows to characters or words: a range of the text, not rows and
  // columns.
  bool isTextRange(const TextDataIndex& index) const;
  // An edit made through a range: the row count follows it.
  void editRange(size_t pos, size_t removeLen, const char* text, size_t textLen);
  bool rowAt(long n, Span& row);
  bool nextRow(Span& row);
  // The row that starts at pos, when there is one.
  bool rowFrom(size_t pos, Span& row);
  bool endsWithDelimiter() const;
  void setCurrent(long n);
  // Columns are not bounded by the fields: a row's text may hold more.
  Extent extentOf(const TextDataIndex& index) const {
    return RecordSourceRep::extentOf(index, {-1, false});
  }
  // The rows the extent covers, in order (reads as far as they go).
  std::vector<std::pair<long, Span>> rowsOf(const Extent& e);
  // The part of row that columns [first, first + count) take (count -1: all).
  void cutColumns(const Span& row, long first, long count, size_t& start, size_t& end);

  void edit(size_t pos, size_t removeLen, const char* text, size_t textLen);
  void moveTo(long n);
  void invalidateCurrent() { currentValid_ = false; }
  void emptyText();
  std::string blankRow();
  void find(const char* target, const TextDataIndex& index, long from, bool backward);

  StrTextString text_;
  int32_t changes_ = 1;
  int32_t lastChange_ = 0;
  int32_t nextChunk_ = 0;
  size_t counted_ = 0;    // rows are counted up to here
  size_t countScan_ = 0;  // no delimiter starts between counted_ and here
  bool currentValid_ = false;
  Span currentRow_;
  std::vector<std::string> names_;
  std::vector<char*> namePointers_;
  const bool table_ = true;
  bool edited_ = false;       // the text differs from the file's
  bool namesEdited_ = false;  // AddColumn named a column the name line lacks
  std::string nameLine_;      // the name line as read, with its delimiter
  bool nameLineAppended_ = false;  // its delimiter was added at the file's end
  // Where finishReading added the RowDelimiter to a last row without one (NPOS: not).
  size_t appendedAt_ = (size_t)-1;
  std::string refusal_;
  std::string readFrom_;  // the file the text was read from
  std::string sameFileAs_;  // a Connect name found to name that file too
  // The reading stopped before the file's end because Connect named another file (or
  // none): the text holds only the rows read by then, and is never written over the file.
  bool cutShort_ = false;
  // The file's bytes as read so far (a hash and their number), to tell whether the file
  // is still the one read when it is written over.
  uint64_t readHash_ = 0;
  uint64_t readBytes_ = 0;
  // The version of the file the first chunk came from (every later chunk must come from
  // it too), the last bytes read, and why the reading stopped when the file changed.
  TextFileVersion version_;
  std::string tail_;
  std::string torn_;
  // FirstLineAsFieldNames when the file was read: whether Update writes a name line.
  bool withNameLine_ = true;
};

// The source of the Text object: Update writes the text alone, without a name line.
class OVDB_API STextSource : public TextSource {
 public:
  explicit STextSource(InterObjRep* owner) : TextSource(owner, false) {}
  void imUpdate() override;
};

// iTextDBase: the common base of the text-file databases "DelimitedAscii" and
// "FixedAscii". It keeps the file (Connect) and its read stream, the row delimiter (the
// text written between rows), the row delimiter expression (what cuts rows when reading)
// and the FirstLineAsFieldNames switch, and makes the TextSource that a Dynaset bound to
// it reads the file through.
//
// Expressions that cannot be compiled, or that match the empty string (and so would cut
// nothing), are refused with a store error naming the property; the old expression stays.
//
// The file is read in binary mode. Connect (and Refresh) only finds whether it opens:
// Connected answers -1 when it did, and a name that cannot be opened gives a source no
// text. The read handle is opened by the first read and held only while a reader is part
// way through the file: the read that reaches its end closes it. So a table read to its
// end (a small one at once) keeps no other program, and no other copy of the
// application, from replacing the file; the source's changed-since-read check guards its
// own later write. Reads are served from a block of 64 KB read ahead of them, and every
// read tells the version of the file its bytes are of, so that a source reading on after
// the file was replaced, rewritten, grown or cut (by another program, or another
// Dynaset's UpdateAll) never joins two versions into one text.
#pragma once

#include <cstdint>
#include <string>

#include "database/idbase.h"
#include "utils/rwcregexp.h"
#include "utils/rwcstring.h"

class OCLStream;
class ValString;
class TextSource;

// The file a read came from as it stood: its identity (volume and index), its size and
// its last write time. Reads of one version of the file come with equal versions; the
// file replaced, rewritten, grown or cut between them gives another.
struct TextFileVersion {
  uint32_t volume = 0, indexHigh = 0, indexLow = 0, sizeHigh = 0, sizeLow = 0, writtenLow = 0, writtenHigh = 0;
  bool steady = true;  // false: the file changed while it was read (equal to no version)
  bool operator==(const TextFileVersion& o) const {
    return steady && o.steady && volume == o.volume && indexHigh == o.indexHigh && indexLow == o.indexLow &&
           sizeHigh == o.sizeHigh && sizeLow == o.sizeLow && writtenLow == o.writtenLow &&
           writtenHigh == o.writtenHigh;
  }
  bool operator!=(const TextFileVersion& o) const { return !(*this == o); }
  uint64_t bytes() const { return (uint64_t)sizeHigh << 32 | sizeLow; }
};

class OVDB_API iTextDBase : public iDatabase {
 public:
  explicit iTextDBase(IUnknown* outer);
  ~iTextDBase() override;

  void clone(const IInterObj& source) override;

  ValStringRep* pdGetConnect() override;
  void pdSetConnect(const char* text) override;
  long pdGetConnected() override;
  void imDisconnect() override;
  RecordSourceRep* recordSource() override;
  // A source whose Update writes the text alone, without a name line.
  virtual RecordSourceRep* makePlainTextSource();
  // Makes text fit count columns starting at column first: the kind's rule (delimiters
  // or widths); cut: longer text is cut. Answers the kind's measure (columns or width).
  virtual long fitTextToColumns(RWCString& text, long first, long count, bool cut);

  // Basic properties shared by both kinds.
  ValStringRep* pdGetRowDelimiter();
  void pdSetRowDelimiter(const char* text);
  ValStringRep* pdGetRowDelimiterExpr();
  void pdSetRowDelimiterExpr(const char* text);
  long pdGetFirstLineAsFieldNames();
  void pdSetFirstLineAsFieldNames(long on);
  // "TextUnload": the settings as lines of a text object file (the kind's own, then
  // Connect, so that the file is cut as they say), each "<indent>.<Name> = <value>".
  short imTextUnload(const char* indent, ValString* cmds);

  // What the text sources read.
  const RWCString& rowDelimiter() const { return rowDelimiter_; }
  const RWCRegexp& rowExpr() const { return rowExpr_; }
  const RWCString& rowExprText() const { return rowExprText_; }
  bool firstLineAsFieldNames() const { return firstLine_ != 0; }
  const std::string& fileName() const { return fileName_; }
  // Up to n bytes of the file from offset, all of one version of the file, which
  // *version tells. Answers 0 at the file's end and without a file name; -1 when the file
  // named cannot be opened or read (it did not open at Connect or Refresh, it was deleted
  // since, or a program that shares no reading holds it). Opens the file when it is
  // closed; a read that reaches the file's end closes it.
  long readAt(long long offset, char* buffer, size_t n, TextFileVersion* version);
  // Lets go of the file (before it is replaced) and of what was read ahead of it; the
  // next read opens it again.
  void closeFile();
  // The file named now, read afresh from its start: whether it opens.
  void openFile();

  // Whether a and b name one file: the same file by its identity when both exist (any
  // spelling, a link), else the same full path ignoring case.
  static bool SameFile(const std::string& a, const std::string& b);
  // The name of a text database object other than except whose read stream is open on
  // file; "" when none.
  static std::string OpenedBy(const std::string& file, const iTextDBase* except);

 protected:
  // Compiles pattern into expr; an unusable pattern raises a store error naming
  // property and changes nothing.
  static void SetExpression(const char* property, const char* pattern, RWCString& text, RWCRegexp& expr);
  // True when pattern compiles and matches no empty string.
  static bool UsableExpression(const char* pattern);
  // The shared part of the kinds' stream blocks, and the switch stored after them.
  void writeCommon(OCLStream& s);
  void readCommon(OCLStream& s, const char* className);
  void writeSwitch(OCLStream& s);
  void readSwitch(OCLStream& s);
  // Reads a stored expression; one that is unusable fails the load.
  static void ReadExpression(OCLStream& s, const char* className, RWCString& text, RWCRegexp& expr);
  void markChanged();
  // The properties TextUnload writes, in order, ending with null.
  virtual const char* const* unloadedSettings() const;

  // Reads are served from a block read ahead of them, as a buffered stream would: one
  // read of the file, one version, for many chunks.
  static constexpr size_t kReadAhead = 65536;
  // Reads n bytes from offset into the block; false when the file cannot be read.
  bool readAhead(long long offset, size_t n);
  // Closes the read handle, keeping the block.
  void releaseHandle();

  void* file_ = nullptr;  // the read handle while a reader is part way through the file
  TextFileVersion opened_;  // the identity of the file it is open on
  std::string ahead_;       // the block read ahead, from aheadAt_ (-1: none)
  long long aheadAt_ = -1;
  TextFileVersion aheadVersion_;  // the version it was read from
  bool aheadEnds_ = false;        // it reaches the file's end
  std::string fileName_;
  bool readable_ = false;  // the file named opened when Connect (or Refresh) tried it
  RWCString rowDelimiter_;
  RWCString rowExprText_;
  RWCRegexp rowExpr_;
  int16_t firstLine_ = -1;
};

// IOSText: the published "Text", a text buffer edited through ranges. A Text names a
// range of a shared text; Character(s), Word(s), Paragraph(s), Front, AppendSpace and
// AppendReturn answer new Text objects for narrower ranges of the same text, and an edit
// through any of them changes the one text.
//
// A Text is a "BinaryFile" (iFile) that keeps a hidden DelimitedAscii object and that
// object's plain text source (STextSource): words are its fields, paragraphs its rows,
// so WordDelimiter(Expr) and ParagraphDelimiter(Expr) are its FieldDelimiter(Expr) and
// RowDelimiter(Expr). Defaults: words " " cut by "[ \t\r\n]", paragraphs "\r\n"; no line
// is taken as field names.
//
// Sharing: a Text made by a range method holds no source of its own. It finds the text
// through its owner (the Text it was made from, or that one's owner), which it does not
// keep alive; once the owner is gone it answers range methods with Nothing and changes
// nothing. It does keep the source's selection array alive, so that its selection is
// always given back to the array, also after the owner's end. The Text that made an
// object keeps the last one it answered, until it answers another one or ends.
//
// Choices of ReplaceAll: matches are sought in the whole text (reading more of the file
// as needed) from the range start on, and only non-empty matches count, so an
// expression such as "x*" moves on past every place where it matches nothing. A match
// that ends at the range end is replaced (as Find counts it inside); one that begins
// inside the range and ends beyond its end is left alone, and the search goes on one
// character after its start. The loop ends at the first match that begins at or after
// the range end, which moves by each replacement's change of length.
//
// Failures are store errors: an unusable expression in Find or ReplaceAll names the
// expression and changes nothing; ReadFile of a file that cannot be read raises
// "Cannot read file <name>" and changes nothing; SaveFile and Save raise
// "Cannot write file <name>" (Save without a FileName as well); a negative position or
// count in Character(s), Word(s) or Paragraph(s) raises "Illegal position, must not be
// negative." or "Illegal number, must not be negative.".
//
// Stream block (revision 1): the revision byte, BinaryFile's block, then the hidden
// DelimitedAscii's block (its revision byte, the Database's block, Connect,
// RowDelimiter, RowDelimiterExpr, FieldDelimiter, FieldDelimiterExpr,
// FirstLineAsFieldNames). Loading takes the hidden object's Connect as the file name
// when it is not empty, and reads the text again from the file. A newer revision or a
// damaged block fails with ObjectLoadFailed("Text").
#pragma once

#include <cstdint>

#include "database/ovdb_api.h"
#include "database/textdata.h"
#include "store/faultp.h"
#include "tool/ifile.h"

class iDelimitedDBase;
class RecordSourceRep;
class STextSource;

class OVDB_API IOSText : public POClass<IOSText, iFile> {
 public:
  explicit IOSText(IUnknown* outer);
  ~IOSText() override;

  static Faultp<InterObjRep>* PO_Object;
  static const POClassRow& PO_Row();
  void PO_DeclareFields(SignatureRep& sig);
  void PO_Load(IStream* stream) override;
  void PO_Save(IStream* stream, int clearDirty) override;
  // Copies the file name, the delimiters and their expressions; the copy has a range of
  // its own over its own text.
  void clone(const IInterObj& source) override;

  // ---- Basic ----
  long pdGetCharacterStart();
  long pdGetCharacterEnd();
  ValStringRep* pdGetFileName();
  void pdSetFileName(const char* name);
  ValStringRep* pdGetParagraphDelimiterExpr();
  void pdSetParagraphDelimiterExpr(const char* text);
  ValStringRep* pdGetWordDelimiterExpr();
  void pdSetWordDelimiterExpr(const char* text);
  ValStringRep* pdGetParagraphDelimiter();
  void pdSetParagraphDelimiter(const char* text);
  ValStringRep* pdGetWordDelimiter();
  void pdSetWordDelimiter(const char* text);
  InterObjRep* imCharacter(long position);
  InterObjRep* imCharacters(long start, long number);
  InterObjRep* imWord(long position);
  InterObjRep* imWords(long start, long number);
  InterObjRep* imParagraph(long position);
  InterObjRep* imParagraphs(long start, long number);
  void imAppend(const char* text);
  InterObjRep* imAppendSpace();
  InterObjRep* imAppendReturn();
  InterObjRep* imFront();
  void imReadFile(const char* name);
  InterObjRep* imFind(const char* target, short forward);
  ValStringRep* imValue();
  void imModify(const char* text);
  void imReplaceAll(const char* pattern, const char* with);
  void imBackspace();
  void imRubout();
  void imSaveFile(const char* name);
  void imSave();

  // ---- C++ ----
  // The shared source: this object's own, else its owner's (up the chain); null when
  // none is reachable.
  STextSource* source() const;
  // The hidden DelimitedAscii, or null.
  iDelimitedDBase* database() const;
  const TextDataIndex& range() const { return range_; }
  // Replacements made by the last ReplaceAll.
  long lastReplaced() const { return replaced_; }

 private:
  // A new Text over a new selection (kind, first, second) narrowing this one's range;
  // null without a source.
  InterObjRep* makeRange(int32_t kind, long first, long second);
  // The same after the checks of the Basic positions and counts.
  InterObjRep* makeCheckedRange(int32_t kind, long first, long second);
  // Gives up the range selection (through the array while it is alive).
  void releaseRange();
  // The range becomes the whole text and the text is read again from the file.
  void resetToWholeText();
  // Inserts text into the range (at its end, or replacing it); a range made by
  // AppendSpace or AppendReturn becomes an ordinary word or paragraph range.
  void insert(const char* text, bool replace);
  // Turns an appended-kind range that stands at pos into a word or paragraph range.
  void settleAppended(STextSource& s, long pos);

  Faultp<InterObjRep> owner_{nullptr, tUncountedIndirectReference};
  TextDataIndex range_;
  Faultp<InterObjRep> database_{nullptr, tIndirectReference};
  Faultp<RecordSourceRep> source_{nullptr, tIndirectReference};
  // The source whose array holds range_ (kept so the selection can always be released).
  Faultp<RecordSourceRep> rangeArray_{nullptr, tIndirectReference};
  Faultp<InterObjRep> made_{nullptr, tIndirectReference};  // the last range answered to Basic
  long replaced_ = 0;
};

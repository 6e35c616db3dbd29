// iDelimitedDBase: the published "DelimitedAscii", a text file whose rows and fields are
// separated by delimiters. FieldDelimiter is the text written between fields,
// FieldDelimiterExpr the expression that cuts fields when reading; setting FieldDelimiter
// (or RowDelimiter) sets its expression to the same text.
//
// Defaults: fields ";" and rows "\r\n".
//
// Stream block (revision 1), after the Database's own block: Connect, RowDelimiter,
// RowDelimiterExpr, FieldDelimiter, FieldDelimiterExpr (strings), then
// FirstLineAsFieldNames (16-bit).
#pragma once

#include "database/itextdb.h"
#include "store/poclass.h"

class OVDB_API iDelimitedDBase : public POClass<iDelimitedDBase, iTextDBase> {
 public:
  explicit iDelimitedDBase(IUnknown* outer);

  static Faultp<InterObjRep>* PO_Object;
  static const POClassRow& PO_Row();
  void PO_DeclareFields(SignatureRep& sig);
  void PO_Read(OCLStream& s, unsigned revision);
  void PO_Write(OCLStream& s);
  void clone(const IInterObj& source) override;
  const char* const* unloadedSettings() const override;

  ValStringRep* emptyColumnText(long column) override;
  // Cuts text after count - 1 field delimiters (cut set) and adds the missing ones, so
  // that it holds exactly count columns; answers count (at least 1).
  long fitTextToColumns(RWCString& text, long first, long count, bool cut) override;

  ValStringRep* pdGetFieldDelimiter();
  void pdSetFieldDelimiter(const char* text);
  ValStringRep* pdGetFieldDelimiterExpr();
  void pdSetFieldDelimiterExpr(const char* text);

  const RWCString& fieldDelimiter() const { return fieldDelimiter_; }
  const RWCRegexp& fieldExpr() const { return fieldExpr_; }

 private:
  RWCString fieldDelimiter_;
  RWCString fieldExprText_;
  RWCRegexp fieldExpr_;
};

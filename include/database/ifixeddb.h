// iFixedDBase: the published "FixedAscii", a text file whose fields have fixed widths.
// A column outside the width list counts 10 characters.
//
// FieldWidthList reads "5, 10, 3"; setting it splits the text at "," and converts each
// piece. A list with a piece that is no whole number from 1 to 32767 (blanks around it
// allowed) is refused with a DatabaseError naming the list, and the widths stay; FieldWidth
// refuses a width outside 1 to 32767, FieldCount a count outside 1 to 32767 (new columns
// are 10 wide), FieldIndex an index outside the fields, each naming the value: the
// widths are never left in a state that misreads the file or cannot be set again.
// A text object file or a stream block of an earlier version holding a list that is
// refused now ("", a width of 0) still loads: the default widths stand for it, and the
// refusal is reported once.
//
// Defaults: four columns of width 10, rows "\r\n".
//
// Stream block (revision 1), after the Database's own block: Connect, RowDelimiter,
// RowDelimiterExpr (strings), the column count and each width (16-bit), then
// FirstLineAsFieldNames (16-bit).
#pragma once

#include <string>
#include <vector>

#include "database/itextdb.h"
#include "store/poclass.h"

class OVDB_API iFixedDBase : public POClass<iFixedDBase, iTextDBase> {
 public:
  explicit iFixedDBase(IUnknown* outer);

  static Faultp<InterObjRep>* PO_Object;
  static const POClassRow& PO_Row();
  void PO_DeclareFields(SignatureRep& sig);
  void PO_Read(OCLStream& s, unsigned revision);
  void PO_Write(OCLStream& s);
  void clone(const IInterObj& source) override;
  const char* const* unloadedSettings() const override;

  ValStringRep* emptyColumnText(long column) override;
  // Pads text with blanks to the widths of the columns (cut set: cuts it to them);
  // answers that width.
  long fitTextToColumns(RWCString& text, long first, long count, bool cut) override;

  ValStringRep* pdGetFieldWidthList();
  void pdSetFieldWidthList(const char* text);
  long pdGetFieldWidth();
  void pdSetFieldWidth(long width);
  long pdGetFieldCount();
  void pdSetFieldCount(long count);
  long pdGetFieldIndex();
  void pdSetFieldIndex(long index);

  // The width of column i (10 outside the list), and the sum over count columns.
  long width(long i) const;
  long widthOf(long first, long count) const;
  long columnCount() const { return (long)widths_.size(); }

 private:
  static std::string widthsText(const std::vector<int16_t>& widths);
  // The default widths in place of a stored list that cannot be used; reports it.
  void keepDefaultWidths(const std::string& list);

  std::vector<int16_t> widths_;
  int16_t fieldIndex_ = 0;
};

// What the ODBC object's catalogue lists share: the bind scratch that reads a catalogue
// result set of the library, and the getters' forms of a list.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class ValStringRep;

// Every column of a catalogue statement bound by its value type into a buffer of its
// own (text and date/time as text, decimals packed, numbers as themselves); a type the
// reader cannot bind raises "bindVariables: Unknown type", a refused bind the library's
// message, each after ending the statement.
class CatalogueScratch {
 public:
  // Binds the columns and reads every row of the statement, at most 1024 rows a fetch
  // loop, each loop followed by another while the last one was full; row is called
  // with the scratch holding each row. The statement is ended; a failing fetch raises
  // the library's message.
  static void ReadAll(int16_t hstmt, const std::function<void(const CatalogueScratch&)>& row);
  // The text of a text column (0-based) of the current row, whole; "" for NULL or a
  // column of another type. A leading and a trailing grave accent are left out.
  std::string text(size_t column) const;

 private:
  explicit CatalogueScratch(int16_t hstmt);
  struct Column {
    int16_t type = 0;
    int32_t length = 0;  // the room on binding; each fetch's value length (-2: NULL)
    std::vector<char> buffer;
  };
  std::vector<Column> columns_;
};

// The names joined by ", ".
std::string CatalogueJoined(const std::vector<std::string>& names);
// A new string of the name at index; "" for an empty list; an index outside a list
// that has entries is a program error (assertion).
ValStringRep* CatalogueEntry(const std::vector<std::string>& list, int32_t index, const char* assertion);
// An index setter's rule: index becomes current when it is inside a list of count
// entries (true); otherwise nothing changes.
bool CatalogueSelect(size_t count, long index, int32_t* current);
// A list read again: its current index goes back to 0 when it is no longer inside.
void CatalogueKeepIndex(size_t count, int32_t* current);

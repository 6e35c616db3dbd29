// Table references: split into qualifier, owner, table and alias by the scanner over the
// connection's name characters, and written back in the syntax of the driver's kind.
#include "dbsql/cmgtablename.h"

#include "cmgcatalogue_internal.h"
#include "dbsql/cmgdriver.h"
#include "dbutil/jxstrfunc.h"
#include "sqlfrom_internal.h"

#include <string.h>

namespace {

// Only a token of exactly that one character counts, and never a quoted one, so punctuation inside
// quotes cannot split a reference: "a.b" in identifier quotes is one name.
bool isOperator(const JxToken& t, char c) {
  return t.getLength() == 1 && t.getPtr()[0] == c && t.getType() != TOK_QUOTED;
}

// A token that can stand as a name: a word, a number or a quoted name.
bool isName(const JxToken& t) {
  const unsigned short type = t.getType();
  return type == TOK_WORD || type == TOK_WORD_SEARCH1 || type == TOK_WORD_SEARCH2 || type == TOK_QUOTED ||
         type == TOK_NUMBER || type == TOK_DECIMAL_AT_END;
}

// The parts of one reference as they are read.
struct Reference {
  // The readers append to these strings with concat, so initialize() must succeed before a
  // Reference is handed to Parser::read. The quoting word collects the CMG_QUOTED_ bits of the
  // parts, since the quotes themselves are dropped.
  JxString qualifier, owner, table, alias;
  uint16_t quoting = 0;
  JxStatus initialize() {
    return qualifier.initialize("") || owner.initialize("") || table.initialize("") || alias.initialize("");
  }
};

// Reads one reference. read() sets up the scanner and chooses one of the two family readers by the
// connection's separator; either reader leaves the ending token in *t, from which read() works out
// where the next reference starts. The connection and the text are held by pointer and must
// outlive the parser.
class Parser {
 public:
  Parser(cmg_capabilities* con, const char* text) : con_(con), text_(text) {}

  // Reads the reference into ref; *end is set behind it. JxStatus (the message added).
  JxStatus read(Reference* ref, const char** end);

 private:
  JxStatus bad() const;
  // The token's name into out (the identifier quotes dropped, *quoted set).
  JxStatus nameOf(const JxToken& t, JxString* out, bool* quoted) const;
  bool isSeparator(const JxToken& t) const;
  // The dotted family: qualifier.owner.table, table@qualifier.
  JxStatus readDotted(Reference* ref, JxToken* t);
  // The family whose qualifier is a path or a name with a separator of its own.
  JxStatus readOwnSeparator(Reference* ref, JxToken* t);
  JxStatus takeAlias(Reference* ref, const JxToken& t);
  void next(JxToken* t) { scanner_.getToken(*t, static_cast<SearchType>(search_)); }

  cmg_capabilities* con_;
  const char* text_;
  SqlScanner scanner_;
  JxString first_, middle_, delimiters_;
  unsigned short search_ = SEARCH_IDENTIFIER;
  const char* separator_ = nullptr;  // the connection's own separator, when not "." or "@"
};

// Always answers 1, so that a caller can return it directly. The message carries the text from the
// start of this reference on, including whatever follows a later ",".
JxStatus Parser::bad() const {
  JxError* e = sqlErrorById(SQLMSG_BAD_REFERENCE);
  if (e) *e << text_;
  return 1;
}

JxStatus Parser::nameOf(const JxToken& t, JxString* out, bool* quoted) const {
  const char quote = static_cast<char>(con_->quoteChar);
  const char* p = t.getPtr();
  const uint32_t n = t.getLength();
  *quoted = false;
  // Only the connection's own identifier quote is stripped. A token in another quote character, or
  // on a connection without one, is taken over as it stands and does not count as quoted.
  if (!(quote && t.getType() == TOK_QUOTED && p[0] == quote)) return out->initialize(p, n);
  *quoted = true;
  if (out->initialize("")) return 1;
  // Runs between the enclosing quotes. With the quote character ", the six bytes "a""b" give a"b:
  // at index 2 the step skips to index 3, and one quote is appended.
  for (uint32_t i = 1; i + 1 < n; ++i) {
    if (p[i] == quote) ++i;  // a doubled quote stands for one
    if (out->concat(p[i])) return 1;
  }
  return 0;
}

// Compares the scanned text at the token's position, not the token, because a separator may be
// longer than the token the scanner made of its start. The length test refuses a match that runs
// past the end of the text. Needs separator_ to be set.
bool Parser::isSeparator(const JxToken& t) const {
  const size_t n = strlen(separator_);
  return t.getType() != TOK_QUOTED && strncmp(scanner_.getText() + t.getPosition(), separator_, n) == 0 &&
         t.getPosition() + n <= scanner_.getLength();
}

// A second alias is an error. An unquoted word reserved in a FROM clause is passed over without
// one, so it can stand before the alias; quoted, the same word is an alias.
JxStatus Parser::takeAlias(Reference* ref, const JxToken& t) {
  if (ref->alias.getLength()) return bad();
  JxString word;
  bool quoted = false;
  if (nameOf(t, &word, &quoted)) return 1;
  if (!quoted && cmgIsReservedWord(con_, word.c_str(), CLAUSE_FROM)) return 0;
  return ref->alias.concat(word.c_str());
}

JxStatus Parser::readDotted(Reference* ref, JxToken* t) {
  const bool noOwners = (con_->flagsA & CMG_A_NO_OWNERS) != 0;
  // The number of dotted parts allowed: qualifier.table without owners, qualifier.owner.table with
  // them.
  const size_t most = noOwners ? 2 : 3;
  JxString parts[3];
  bool quoted[3] = {false, false, false};
  size_t count = 0;     // parts closed by a "."
  bool current = false;  // a name was read since the last "."
  bool afterAt = false;  // the qualifier came behind "@"
  // True only where "@" is the connection's separator and the qualifier is written last; only then
  // may a "." follow the name behind "@".
  const bool dottedAt = separator_ == nullptr && con_->qualifierSeparator &&
                        strcmp(con_->qualifierSeparator, "@") == 0 &&
                        (con_->qualifierSyntax & CMG_QUALIFIER_AFTER);
  // The caller has already read the first token, so the loop advances only after a pass; each
  // continue goes through next(t).
  for (;; next(t)) {
    if (t->getType() == TOK_END || isOperator(*t, ',')) break;
    if (t->getType() == TOK_UNCLOSED) return bad();
    if (isOperator(*t, '.')) {
      if (afterAt) {
        // "table@link.domain": the qualifier goes on with the name after the ".".
        if (!dottedAt) return bad();
        next(t);
        if (!isName(*t)) return bad();
        bool q = false;
        JxString more;
        if (nameOf(*t, &more, &q) || ref->qualifier.concat('.') || ref->qualifier.concat(more.c_str())) return 1;
        continue;
      }
      // With three parts allowed, the third "." of a.b.c.d meets count 2 and is refused, which
      // also keeps count inside parts[].
      if (ref->alias.getLength() || count + 1 >= most) return bad();
      // An omitted part is set to an empty string: a..b gives the qualifier a, an empty owner and
      // the table b.
      if (!current && parts[count].initialize("")) return 1;
      ++count;
      current = false;
      continue;
    }
    if (isOperator(*t, '@')) {
      if (afterAt || !current || ref->alias.getLength()) return bad();
      next(t);
      bool q = false;
      if (!isName(*t)) return bad();
      if (nameOf(*t, &ref->qualifier, &q)) return 1;
      if (q) ref->quoting |= CMG_QUOTED_QUALIFIER;
      afterAt = true;
      continue;
    }
    if (!isName(*t)) return bad();
    // A name with no "." before it, once the table or the "@" qualifier is read, can only be an
    // alias.
    if (current || afterAt) {
      if (takeAlias(ref, *t)) return 1;
      continue;
    }
    if (nameOf(*t, &parts[count], &quoted[count])) return 1;
    current = true;
  }
  if (!current) return bad();  // nothing, or a "." with no table after it
  // The last part is the table, the one before the owner (the qualifier without owners).
  const size_t n = count + 1;
  // b.t@q has two of three parts and passes, with b as the owner. a.b.t@q would name the qualifier
  // twice, as would a.t@q on a connection without owners.
  if (afterAt && n == most) return bad();  // a qualifier both before and behind the table
  const size_t tableAt = n - 1;
  if (ref->table.concat(parts[tableAt].c_str())) return 1;
  if (quoted[tableAt]) ref->quoting |= CMG_QUOTED_TABLE;
  if (n >= 2) {
    const size_t ownerAt = n - 2;
    if (noOwners) {
      if (ref->qualifier.concat(parts[ownerAt].c_str())) return 1;
      if (quoted[ownerAt]) ref->quoting |= CMG_QUOTED_QUALIFIER;
    } else {
      if (ref->owner.concat(parts[ownerAt].c_str())) return 1;
      if (quoted[ownerAt]) ref->quoting |= CMG_QUOTED_OWNER;
    }
  }
  // Reached only with owners and without "@", so the qualifier is still empty here.
  if (n == 3) {
    if (ref->qualifier.concat(parts[0].c_str())) return 1;
    if (quoted[0]) ref->quoting |= CMG_QUOTED_QUALIFIER;
  }
  return 0;
}

// Each name is first collected as the table. A later separator moves what was collected into the
// qualifier, and a later "." moves it into the owner, so the last name remains as the table. With
// ":" as separator, v:o.t gives qualifier v, owner o, table t.
JxStatus Parser::readOwnSeparator(Reference* ref, JxToken* t) {
  const bool noOwners = (con_->flagsA & CMG_A_NO_OWNERS) != 0;
  bool any = false;         // a token of the reference was read
  bool openQualifier = false;  // the qualifier is a leading separator: no second one
  uint32_t lastEnd = 0;
  for (;; next(t)) {
    if (t->getType() == TOK_END || isOperator(*t, ',')) break;
    if (t->getType() == TOK_UNCLOSED) return bad();
    if (isSeparator(*t)) {
      if (ref->alias.getLength()) return bad();
      const uint32_t n = static_cast<uint32_t>(strlen(separator_));
      // Scanning goes on right behind the separator, whatever length of token the scanner had made
      // there.
      scanner_.setPosition(t->getPosition() + n);
      if (!any) {
        if (ref->qualifier.concat(separator_)) return 1;
        openQualifier = true;
      } else {
        // The separator is put back between qualifier pieces, except straight after a leading one,
        // which is already there. With "\", the text \a\b\c builds "\", then "\a", then "\a\b",
        // and leaves c as the table.
        if (ref->qualifier.getLength() && !openQualifier && ref->qualifier.concat(separator_)) return 1;
        if (ref->owner.getLength() && (ref->qualifier.concat(ref->owner.c_str()) || ref->qualifier.concat('.')))
          return 1;
        if (ref->qualifier.concat(ref->table.c_str())) return 1;
        openQualifier = false;
        ref->owner.truncate(0);
        ref->table.truncate(0);
        // Owner and table have just become part of the qualifier, so a quote on any of them now
        // counts for the qualifier alone.
        if (ref->quoting) ref->quoting = CMG_QUOTED_QUALIFIER;
      }
      any = true;
      lastEnd = t->getPosition() + n;
      continue;
    }
    // Compared before lastEnd moves on: a token is adjacent when it starts exactly where the
    // previous one ended, with no blank between.
    const bool adjacent = any && t->getPosition() == lastEnd;
    lastEnd = t->getPosition() + t->getLength();
    if (isOperator(*t, '.') && !noOwners) {
      // One owner only, and it needs a name before the ".".
      if (ref->alias.getLength() || ref->owner.getLength() || !ref->table.getLength()) return bad();
      if (ref->owner.concat(ref->table.c_str())) return 1;
      ref->table.truncate(0);
      // The name read as the table turned out to be the owner, so its quoted bit moves along; the
      // table starts again without one.
      ref->quoting = static_cast<uint16_t>((ref->quoting & CMG_QUOTED_QUALIFIER) |
                                           ((ref->quoting & CMG_QUOTED_TABLE) ? CMG_QUOTED_OWNER : 0));
      any = true;
      continue;
    }
    // A gap after the table ends it, and what follows must be an alias. Without owners, f.dbf x
    // gives the table f.dbf and the alias x.
    if (ref->table.getLength() && !adjacent) {
      if (!isName(*t) || takeAlias(ref, *t)) return isName(*t) ? 1 : bad();
      continue;
    }
    if (ref->alias.getLength()) return bad();
    // Touching pieces of a path or file name are joined, a "." kept inside.
    JxString piece;
    bool quoted = false;
    if (nameOf(*t, &piece, &quoted) || ref->table.concat(piece.c_str())) return 1;
    if (quoted) ref->quoting |= CMG_QUOTED_TABLE;
    any = true;
  }
  // Also catches a reference that ends in a separator or a ".", since both clear the table.
  if (!ref->table.getLength()) return bad();
  return 0;
}

JxStatus Parser::read(Reference* ref, const char** end) {
  const uint32_t length = static_cast<uint32_t>(strlen(text_));
  scanner_.setScanString(text_, length);
  scanner_.setQuoteChars('\'', '"', static_cast<char>(con_->quoteChar));
  if (sqlInstallNameChars(&scanner_, con_, true, &first_, &middle_, &delimiters_, &search_)) return 1;
  const char* sep = con_->qualifierSeparator;
  // Only a separator other than "." and "@" selects readOwnSeparator; an absent or empty one falls
  // to the dotted family.
  if (sep && sep[0] && strcmp(sep, ".") != 0 && strcmp(sep, "@") != 0) separator_ = sep;
  JxToken t;
  next(&t);
  if (separator_ ? readOwnSeparator(ref, &t) : readDotted(ref, &t)) return 1;
  // Behind the "," that ended the reference, else behind its last token.
  const uint32_t stop = t.getType() == TOK_END ? length : t.getPosition() + (isOperator(t, ',') ? 1 : 0);
  *end = text_ + stop;
  return 0;
}

// A part longer than the driver allows (0: no limit).
JxStatus tooLong(const char* what, const JxString& part, uint16_t most, bool table) {
  // Lengths are measured on the names without their enclosing quotes.
  if (!most || part.getLength() <= most) return 0;
  JxError* e = sqlErrorById(table ? SQLMSG_TABLE_NAME_TOO_LONG : SQLMSG_NAME_TOO_LONG);
  if (!e) return 1;
  if (table)
    *e << static_cast<unsigned long>(most);
  else
    *e << what << part.c_str() << static_cast<unsigned long>(most);
  return 1;
}

void empty(char* buffer, uint32_t size) {
  if (buffer && size) buffer[0] = 0;
}

// Appends a part, enclosed in the quote character when asked and there is one.
JxStatus appendPart(JxString* out, const char* part, bool quoted, char quote) {
  if (!quoted || !quote) return out->concat(part);
  return out->addQuotedBytes(JxSubString(part, static_cast<uint32_t>(strlen(part))), quote);
}

}  // namespace

// Reads one reference and moves *text behind it, so that a list is read by repeated calls: from
// "a.b, c" the first call leaves *text at " c". The quoting word and *text are set only after all
// else has succeeded; a failed call leaves *text where it was.
JxStatus cmgTableNameParse(cmg_capabilities* con, const char** text, char* qualifier, uint32_t qualifierSize,
                           char* owner, uint32_t ownerSize, char* table, uint32_t tableSize, uint16_t* quoting,
                           char* alias, uint32_t aliasSize) {
  // Emptied before the first check, so that an early failure leaves no old names in the buffers.
  // The buffers may still be null here.
  empty(qualifier, qualifierSize);
  empty(owner, ownerSize);
  empty(table, tableSize);
  empty(alias, aliasSize);
  if (quoting) *quoting = 0;
  if (!con) return cmgMissing("connection", "cmgTableNameParse");
  if (!text || !*text) return cmgMissing("table reference", "cmgTableNameParse");
  if (!qualifier || !owner || !table || !quoting)
    return cmgMissing(!qualifier ? "qualifier buffer"
                      : !owner   ? "owner buffer"
                      : !table   ? "table buffer"
                                 : "quoting word",
                      "cmgTableNameParse");
  CmgCall call(con->owner);
  if (call.refused()) return 1;
  Reference ref;
  if (ref.initialize()) return 1;
  const char* end = *text;
  Parser parser(con, *text);
  if (parser.read(&ref, &end)) return 1;
  // The alias is held to the table name's limit, even when the caller gave no buffer for it.
  if (tooLong("qualifier", ref.qualifier, con->maxQualifierName, false) ||
      tooLong("owner", ref.owner, con->maxOwnerName, false) ||
      tooLong("table", ref.table, con->maxTableName, true) || tooLong("alias", ref.alias, con->maxTableName, true))
    return 1;
  if (cmgCopyOut("qualifier", ref.qualifier.c_str(), qualifier, qualifierSize) ||
      cmgCopyOut("owner", ref.owner.c_str(), owner, ownerSize) ||
      cmgCopyOut("table", ref.table.c_str(), table, tableSize) ||
      (alias && cmgCopyOut("alias", ref.alias.c_str(), alias, aliasSize))) {
    // Some parts may have been copied before one failed, so all are emptied again: the caller gets
    // the whole reference or none of it.
    empty(qualifier, qualifierSize);
    empty(owner, ownerSize);
    empty(table, tableSize);
    empty(alias, aliasSize);
    return 1;
  }
  *quoting = ref.quoting;
  *text = end;
  return 0;
}

// The reverse of cmgTableNameParse, without an alias. Qualifier d, owner u and table t give d.u.t,
// for CMG_DB_ORA u.t@d, and for CMG_DB_EE u.t, where the qualifier is left out.
JxStatus cmgTableNameConstruct(cmg_capabilities* con, const char* qualifier, const char* owner, const char* table,
                               uint16_t quoting, char* out, uint32_t size) {
  empty(out, size);
  if (!con) return cmgMissing("connection", "cmgTableNameConstruct");
  if (!table) return cmgMissing("table name", "cmgTableNameConstruct");
  CmgCall call(con->owner);
  if (call.refused()) return 1;
  const char quote = static_cast<char>(con->quoteChar);
  const char* q = qualifier ? qualifier : "";
  const char* o = owner ? owner : "";
  const uint16_t kind = con->databaseKind;
  JxString text;
  if (text.initialize("")) return 1;
  if (q[0] && kind != CMG_DB_EE && kind != CMG_DB_ORA &&
      (appendPart(&text, q, quoting & CMG_QUOTED_QUALIFIER, quote) || text.concat('.')))
    return 1;
  // The owner is left out when the connection has none, when it is empty, and for CMG_DB_XDB when
  // it is PUBLIC in any case of letters.
  const bool writeOwner = !(con->flagsA & CMG_A_NO_OWNERS) && o[0] &&
                          !(kind == CMG_DB_XDB && strCompareCi(o, "PUBLIC") == 0);
  if (writeOwner && (appendPart(&text, o, quoting & CMG_QUOTED_OWNER, quote) || text.concat('.'))) return 1;
  if (appendPart(&text, table, quoting & CMG_QUOTED_TABLE, quote)) return 1;
  if (kind == CMG_DB_ORA && q[0] &&
      (text.concat('@') || appendPart(&text, q, quoting & CMG_QUOTED_QUALIFIER, quote)))
    return 1;
  return cmgCopyOut("cmgTableNameConstruct", text.c_str(), out, size);
}

// An alias in the reference is accepted but not handed back, as no buffer is passed for it. On
// failure the three names are empty.
JxStatus CmgCatalogueName::parse(cmg_capabilities* con, const char* reference) {
  qualifier[0] = owner[0] = table[0] = 0;
  quoting = 0;
  const char* end = reference;
  if (cmgTableNameParse(con, &end, qualifier, sizeof qualifier, owner, sizeof owner, table, sizeof table, &quoting,
                        nullptr, 0))
    return 1;
  // One reference: nothing may follow behind a ",".
  if (end != reference && end[-1] == ',') {
    qualifier[0] = owner[0] = table[0] = 0;
    JxError* e = sqlErrorById(SQLMSG_BAD_REFERENCE);
    if (e) *e << reference;
    return 1;
  }
  return 0;
}

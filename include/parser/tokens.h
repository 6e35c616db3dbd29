// The tokenizer's token numbers (ParserGetToken) and the classes a colouring editor
// draws them in. Keywords come from the store's keyword table (store/keytab.h) with
// numbers of their own; a single character that is no other token is its own number.
#pragma once

enum LexerToken {
  TOK_END = -1,     // line end after a statement, or end of input (0xFFFF as a short)
  TOK_ERROR = 256,  // a literal that could not be read
  TOK_INTEGER = 257,
  TOK_LONG = 258,
  TOK_HEXINT = 259,
  TOK_OCTINT = 260,
  TOK_SINGLE = 261,
  TOK_DOUBLE = 262,
  TOK_CURRENCY = 263,
  TOK_STRING = 264,
  TOK_IDENTIFIER = 265,
  TOK_REM = 275,         // the comment keyword
  TOK_COMMENT = 276,     // '
  TOK_DEEPASSIGN = 304,  // :=
  TOK_ANDAND = 305,      // &&
  TOK_OROR = 306,        // ||
  TOK_NE = 307,          // <>
  TOK_LE = 308,          // <=
  TOK_GE = 309,          // >=
  TOK_EQEQ = 310,        // ==
};

// The longest line the tokenizer reads (characters, without the line end); a longer one
// is a ParserException.
enum { kParserMaxLineLength = 510 };

// What a token is, for colouring.
enum SyntaxClass {
  SC_KEYWORD = 0,  // keywords, ":=", punctuation and every token not listed below
  SC_IDENTIFIER,
  SC_STRING,
  SC_INTEGER,  // integer and long literals
  SC_FLOAT,    // single, double and currency literals
  SC_OCTAL,
  SC_HEX,
  SC_OPERATOR,  // && || <> <= >= == and the characters & ( ) * + - / < = > \ ^
  SC_COMMENT,   // runs to the end of its line
};

inline SyntaxClass ParserSyntaxClass(int token) {
  switch (token) {
    case TOK_INTEGER:
    case TOK_LONG:
      return SC_INTEGER;
    case TOK_HEXINT:
      return SC_HEX;
    case TOK_OCTINT:
      return SC_OCTAL;
    case TOK_SINGLE:
    case TOK_DOUBLE:
    case TOK_CURRENCY:
      return SC_FLOAT;
    case TOK_STRING:
      return SC_STRING;
    case TOK_IDENTIFIER:
      return SC_IDENTIFIER;
    case TOK_REM:
    case TOK_COMMENT:
      return SC_COMMENT;
    case TOK_ANDAND:
    case TOK_OROR:
    case TOK_NE:
    case TOK_LE:
    case TOK_GE:
    case TOK_EQEQ:
    case '&':
    case '(':
    case ')':
    case '*':
    case '+':
    case '-':
    case '/':
    case '<':
    case '=':
    case '>':
    case '\\':
    case '^':
      return SC_OPERATOR;
    default:
      return SC_KEYWORD;
  }
}

// The lexer's token numbers (public in parser/tokens.h) and the values tokens leave.
#pragma once

#include "parser/tokens.h"

// Kinds of the semantic value a token leaves (SemVal::kind) as the lexer sets them.
enum {
  SV_NONE = 0,
  SV_INT = 1,     // i
  SV_DOUBLE = 2,  // d
  SV_TEXT = 3,    // text: array new'd char[], taken over by the grammar; may be null
  SV_ID = 8,      // id.index, id.suffix
};

// A token's value for the grammar: kind, then the value. The grammar adds kinds of its
// own for the trees and lists it builds (grammarvalue.h).
struct SemVal {
  unsigned char kind;
  union {
    int i;
    double d;
    char* text;
    struct {
      short index;
      unsigned char suffix;
    } id;
    void* p;
  };
};

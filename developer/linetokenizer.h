// The parser's global tokenizer on one line of text, for the tools that read tokens
// (colouring, finding the statement a member's text starts with).
#pragma once

#include <sstream>
#include <string>

#include "parser/ovparse.h"
#include "utils/xexception.h"

// The global tokenizer on one line, reset however the reading ends. A tokenizer that is
// busy with a parse (a stop inside code a parse runs) is left alone: started() is false.
class LineTokenizer {
 public:
  explicit LineTokenizer(const char* text, int length) : in_(std::string(text, size_t(length))) {
    try {
      ParserStart(&in_);
      started_ = true;
    } catch (const XException&) {
    }
  }
  ~LineTokenizer() {
    if (started_) ParserReset(0);
  }
  LineTokenizer(const LineTokenizer&) = delete;
  LineTokenizer& operator=(const LineTokenizer&) = delete;
  bool started() const { return started_; }

 private:
  std::istringstream in_;
  bool started_ = false;
};

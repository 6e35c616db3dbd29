// What the property editor window's sources share: the styles of its message boxes and
// the trimming of typed names.
#pragma once

#include <string>

namespace propedit {

// Task-modal boxes of the developer tools: reports, errors, questions.
enum : unsigned {
  kErrorBox = 0x2030,     // MB_TASKMODAL | MB_ICONEXCLAMATION | MB_OK
  kQuestionBox = 0x2023,  // MB_TASKMODAL | MB_ICONQUESTION | MB_YESNOCANCEL
};

// text without the blanks at both ends.
inline std::string TrimBlanks(const std::string& text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

}  // namespace propedit

// The launcher's messages for modules that cannot be read: the reader's box texts turned
// into messages naming the file, the line, the error and, for a class of a library of the
// product that was not published, the missing line.
#include "runtime/loaderrors.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace loaderrors {

const char kParseCaption[] = "Error while parsing";
const char kCodeCaption[] = "Error during code section execution";

namespace {

const char kQuestion[] = "\n\nOk to continue?";

// The classes each library of the product publishes (those it builds), and the library
// whose classes they derive from that a module must publish first (the others publish
// what they build on themselves).
struct LibraryClasses {
  const char* library;
  const char* classes[32];  // unused entries are null
  const char* buildsOn;
};

const LibraryClasses kLibraries[] = {
    {"oviui1",
     {"Screen", "Window", "Form", "Control", "Button", "Font", "ControlGroup", "Menu", "MenuBar", "PopupMenu",
      "XferData", "Bitmap", "ObjectBox", "ButtonGadget", "RecordSet", "Printer"}},
    {"oviui2",
     {"Automation", "Frame",     "CheckBox", "OptionButton", "ScrollBar",    "Gauge",       "Label",
      "TextBox",    "ListBox",   "ComboBox", "FileListBox",  "FileComboBox", "ObjectList",  "ObjectCombo",
      "GLControl",  "Ole",       "Pen",      "Brush",        "Drawable",     "PictureBox",  "IndentedList",
      "Image",      "GdiObject", "GdiLine",  "GdiPolyline",  "GdiShape",     "MarkupLayer", "ObjectHierarchy",
      "Vbx"},
     "oviui1"},
    {"ovcdlg", {"CommonDialog", "OpenDialog", "SaveAsDialog", "ColorDialog", "FontDialog", "FindDialog"}},
    {"ovitool", {"BinaryFile", "DataBuffer"}},
    {"ovdb", {"Message", "ODBC", "Dynaset", "Text", "Database", "FixedAscii", "DelimitedAscii"}},
    {"ovdev",
     {"Debugger", "WinDebug", "ObjDebug", "ObjectEditor", "PropertyEditor", "MenuEditor", "FormEditor",
      "MethodEditor", "Debug", "ObjectEditorMgr", "SourceIterator"}},
};

// The name quoted after lead in text ("Declaration type 'Label' Not found"), or "".
std::string QuotedAfter(const std::string& text, const char* lead) {
  size_t at = text.find(lead);
  if (at == std::string::npos) return "";
  at += std::strlen(lead);
  size_t end = text.find('\'', at);
  return end == std::string::npos ? "" : text.substr(at, end - at);
}

int NumberAfter(const std::string& text, const char* lead) {
  size_t at = text.find(lead);
  return at == std::string::npos ? 0 : std::atoi(text.c_str() + at + std::strlen(lead));
}

const LibraryClasses* Library(const char* name) {
  for (const LibraryClasses& lib : kLibraries)
    if (name && lstrcmpiA(lib.library, name) == 0) return &lib;
  return nullptr;
}

bool Names(const std::vector<std::string>& published, const char* library) {
  for (const std::string& p : published)
    if (lstrcmpiA(p.c_str(), library) == 0) return true;
  return false;
}

std::string PublishLine(const char* library) {
  return "    ModuleManager.PublishObjectDLL(\"" + std::string(library) + "\")\n";
}

// The hint for a class of library that the store does not know, given the libraries the
// file publishes: the lines it lacks, the one a library it publishes builds on first.
// "" when it lacks none.
std::string Hint(const std::string& name, const char* library, const std::vector<std::string>& published) {
  const char* base = Library(library) ? Library(library)->buildsOn : nullptr;
  if (base && Names(published, base)) base = nullptr;
  if (Names(published, library)) {
    if (!base) return "";
    return "\n\n'" + name + "' is published by the library \"" + library +
           "\", which builds on the library \"" + base + "\": this file does not publish \"" + base +
           "\". Add the line\n" + PublishLine(base) + "to a Code block before the line that publishes \"" +
           library + "\".";
  }
  if (base)
    return "\n\n'" + name + "' is published by the library \"" + library +
           "\", which builds on the library \"" + base + "\"; this file publishes neither. Add the lines\n" +
           PublishLine(base) + PublishLine(library) + "to a Code block before the first use of '" + name +
           "'.";
  return "\n\n'" + name + "' is published by the library \"" + library +
         "\", which this file does not publish. Add the line\n" + PublishLine(library) +
         "to a Code block before the first use of '" + name + "'.";
}

// The hint for a class the store could not make because the library that publishes it
// (base) is not published, though a library the file publishes builds on it.
std::string BaseHint(const char* base, const std::vector<std::string>& published) {
  if (Names(published, base)) return "";
  for (const LibraryClasses& lib : kLibraries)
    if (lib.buildsOn && lstrcmpiA(lib.buildsOn, base) == 0 && Names(published, lib.library))
      return "\n\nThe library \"" + std::string(lib.library) + "\" builds on the library \"" + base +
             "\", which this file does not publish. Add the line\n" + PublishLine(base) +
             "to a Code block before the line that publishes \"" + lib.library + "\".";
  return "";
}

// Which bytes of a Basic text are code: not inside a string literal, a quote comment or
// a Rem statement (a commented-out line is no line). A literal and a comment end at
// their line's end.
std::vector<bool> CodeBytes(const std::string& text) {
  std::vector<bool> code(text.size(), false);
  bool literal = false, comment = false, statementStart = true;
  auto isWordChar = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  };
  auto isRem = [&](size_t i) {
    return lstrcmpiA(text.substr(i, 3).c_str(), "rem") == 0 &&
           (i + 3 >= text.size() || !isWordChar(text[i + 3]));
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') {
      literal = comment = false;
      statementStart = true;
      continue;
    }
    if (comment || c == ' ' || c == '\t' || c == '\r') continue;
    if (literal) {
      literal = c != '"';  // a doubled quote closes and opens again
      continue;
    }
    if (c == '\'' || (statementStart && isRem(i))) {
      comment = true;
      continue;
    }
    literal = c == '"';
    statementStart = c == ':';
    code[i] = !literal && !statementStart;
  }
  return code;
}

}  // namespace

bool IsReaderCaption(const char* caption) {
  return caption && (std::strcmp(caption, kParseCaption) == 0 || std::strcmp(caption, kCodeCaption) == 0);
}

const char* LibraryOfClass(const std::string& name) {
  for (const LibraryClasses& lib : kLibraries)
    for (const char* cls : lib.classes)
      if (cls && lstrcmpiA(cls, name.c_str()) == 0) return lib.library;
  return nullptr;
}

std::vector<std::string> PublishedLibraries(const std::string& path) {
  std::vector<std::string> names;
  std::string text;
  if (std::ifstream in{path, std::ios::binary}) text.assign(std::istreambuf_iterator<char>(in), {});
  static const char kCall[] = "publishobjectdll(\"";
  std::string lower = text;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  const std::vector<bool> code = CodeBytes(text);
  for (size_t at = lower.find(kCall); at != std::string::npos; at = lower.find(kCall, at + 1)) {
    if (!code[at]) continue;
    size_t from = at + std::strlen(kCall), end = text.find('"', from);
    if (end != std::string::npos) names.push_back(text.substr(from, end - from));
  }
  return names;
}

std::string WithPublishHint(const std::string& boxText, const std::vector<std::string>& published) {
  if (boxText.find("PublishObjectDLL(\"") != std::string::npos) return boxText;
  std::string name = QuotedAfter(boxText, "Declaration type '");
  if (name.empty()) name = QuotedAfter(boxText, "Object '");
  const char* library = name.empty() ? nullptr : LibraryOfClass(name);
  std::string hint;
  if (library) {
    hint = Hint(name, library, published);
  } else {
    // A library published before the one it builds on fails on the first class it
    // derives from the missing one.
    std::string missing = QuotedAfter(boxText, "The class 'Orvanel.");
    if (const char* base = missing.empty() ? nullptr : LibraryOfClass(missing))
      hint = BaseHint(base, published);
  }
  if (hint.empty()) return boxText;
  size_t question = boxText.rfind(kQuestion);
  if (question == std::string::npos || question + std::strlen(kQuestion) != boxText.size())
    return boxText + hint;
  return boxText.substr(0, question) + hint + kQuestion;
}

std::string BoxError(const std::string& boxText) {
  std::string text = boxText;
  size_t question = text.rfind(kQuestion);
  if (question != std::string::npos) text.erase(question);
  size_t description = text.find("Description:\n\n  ");
  if (description != std::string::npos) return text.substr(description + std::strlen("Description:\n\n  "));
  size_t body = text.find("\n\n");
  return body == std::string::npos ? text : text.substr(body + 2);
}

int BoxLine(const std::string& boxText) {
  int line = NumberAfter(boxText, " at line: ");
  return line ? line : NumberAfter(boxText, "originated on line: ");
}

std::string ReadStoppedText(const std::string& file, const std::string& boxText) {
  std::string text = "The text object file \"" + file + "\" could not be read";
  if (boxText.empty()) return text + ".";
  if (int line = BoxLine(boxText)) text += ": the error at line " + std::to_string(line);
  return text + " stopped it.\n\n" + BoxError(boxText);
}

std::string PartialReadText(const std::string& file, const std::string& boxText) {
  std::string text = "Only part of the text object file \"" + file + "\" was read";
  if (int line = BoxLine(boxText)) text += ": reading stopped at line " + std::to_string(line);
  text += ", where this error was found:\n\n" + BoxError(boxText);
  return text + "\n\nWhat the file defines after that line was not loaded.";
}

}  // namespace loaderrors

// The launcher's messages for modules that cannot be read: the reader's box texts turned
// into messages naming the file, the line, the error and, for a class of a library of the
// product that was not published, the missing line.
#include "runtime/loaderrors.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

namespace loaderrors {

const char kParseCaption[] = "Error while parsing";
const char kCodeCaption[] = "Error during code section execution";

namespace {

const char kQuestion[] = "\n\nOk to continue?";

// The classes each library of the product publishes (those it builds).
struct LibraryClasses {
  const char* library;
  const char* classes[32];  // unused entries are null
};

const LibraryClasses kLibraries[] = {
    {"oviui1",
     {"Screen", "Window", "Form", "Control", "Button", "Font", "ControlGroup", "Menu", "MenuBar",
      "PopupMenu", "XferData", "Bitmap", "ObjectBox", "ButtonGadget", "RecordSet", "Printer"}},
    {"oviui2",
     {"Automation", "Frame", "CheckBox", "OptionButton", "ScrollBar", "Gauge", "Label", "TextBox", "ListBox",
      "ComboBox", "FileListBox", "FileComboBox", "ObjectList", "ObjectCombo", "GLControl", "Ole", "Pen", "Brush",
      "Drawable", "PictureBox", "IndentedList", "Image", "GdiObject", "GdiLine", "GdiPolyline", "GdiShape",
      "MarkupLayer", "ObjectHierarchy", "Vbx"}},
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

std::string WithPublishHint(const std::string& boxText) {
  std::string name = QuotedAfter(boxText, "Declaration type '");
  if (name.empty()) name = QuotedAfter(boxText, "Object '");
  const char* library = name.empty() ? nullptr : LibraryOfClass(name);
  if (!library || boxText.find("PublishObjectDLL(\"") != std::string::npos) return boxText;
  std::string hint =
      "\n\n'" + name + "' is published by the library \"" + library +
      "\", which this file does not publish. Add the line\n    ModuleManager.PublishObjectDLL(\"" + library +
      "\")\nto a Code block before the first use of '" + name + "'.";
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

// The launcher's words when a module cannot be read: what the text object file reader's
// boxes said, turned into messages that lead the user to the cause.
//
// The reader asks in a box whether to go on after an error ("Error while parsing", or
// "Error during code section execution" for a failing Code block). Answered "No", the
// read fails with a bare "Parse Error"; the launcher names the file, the line and the
// error instead. Answered "Yes", the module keeps what was read before the error; an
// application object then missing is reported as a consequence of that partial read.
// A class the parser does not know but a library of the product publishes gets a hint
// naming the ModuleManager.PublishObjectDLL lines that are missing.
#pragma once

#include <string>
#include <vector>

namespace loaderrors {

// The reader's two box captions.
extern const char kParseCaption[];
extern const char kCodeCaption[];
bool IsReaderCaption(const char* caption);

// The library of the product that publishes the class name ("oviui2" for "Label"), or
// null when none does. Names compare without regard to case.
const char* LibraryOfClass(const std::string& name);

// The libraries the text object file at path publishes (the names in its
// PublishObjectDLL lines, but those in comments and string literals); none when it
// cannot be read.
std::vector<std::string> PublishedLibraries(const std::string& path);

// The reader's box text with the hint added (before its closing question) when it
// reports an unknown type or object that a library of the product publishes, or a class
// missing because a library the file publishes (published) builds on one it does not:
// the lines the file lacks. The text as it was otherwise.
std::string WithPublishHint(const std::string& boxText, const std::vector<std::string>& published);

// The error a reader's box reports (its middle, without the file line and the closing
// question), and the line of the file it names (0 when it names none).
std::string BoxError(const std::string& boxText);
int BoxLine(const std::string& boxText);

// The launcher's message for a text object file whose reading the user stopped ("No").
std::string ReadStoppedText(const std::string& file, const std::string& boxText);
// What follows "could not find application object" when file was read only in part.
std::string PartialReadText(const std::string& file, const std::string& boxText);

}  // namespace loaderrors

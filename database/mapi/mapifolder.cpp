// The mail folder: one text file per message, headers in the RFC 5322 style (our own
// "X-Orvanel-" headers for the flags, the type, the conversation and the attached
// files), a blank line, then the body. Identifiers begin with the time they were made,
// so their order is the order of arrival.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "mapiprovider.h"

namespace mapi {

namespace {

// Calendar order matters: ReceivedFromDate turns the index into a month number, and Now goes the
// other way.
const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Starts with Sunday because SYSTEMTIME counts wDayOfWeek from Sunday as 0.
const char* const kDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
// 17 digits of time, a dash and 4 digits of sequence: 17 + 1 + 4 = 22.
const size_t kIdLength = 22;  // "YYYYMMDDhhmmssmmm-nnnn"
// Sequence numbers run from 0 to 9999; one more would need a fifth digit and break the fixed
// length that IsOwnId and the sorting rely on.
const int kMaxSameTime = 10000;

// A header value on one line.
std::string OneLine(const std::string& s) {
  // A line break inside a value would otherwise start a new header, or end the headers early, when
  // Parse reads the file back.
  std::string out = s;
  for (char& c : out)
    if (c == '\r' || c == '\n') c = ' ';
  return out;
}

std::string Quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : OneLine(s)) {
    // Quotes and backslashes get a backslash in front, so C:\a is stored as "C:\\a"; ReadQuoted
    // takes it off again.
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string PersonText(const Person& p) { return Quoted(p.name) + " <" + OneLine(p.address) + ">"; }

// Reads a quoted string at s[i] (i after it on return); false when it is not closed.
bool ReadQuoted(const std::string& s, size_t& i, std::string& out) {
  out.clear();
  // Expects s[i] to be the opening quote and steps over it first.
  for (++i; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      // Takes the character after a backslash as it is, so an escaped quote does not end the
      // string.
      out += s[++i];
    } else if (s[i] == '"') {
      ++i;
      return true;
    } else {
      out += s[i];
    }
  }
  return false;
}

void SkipBlanks(const std::string& s, size_t& i) {
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
}

// "name" <address>, <address> or a bare address, separated by commas.
bool ParsePeople(const std::string& s, ULONG cls, std::vector<Person>& out) {
  size_t i = 0;
  for (;;) {
    SkipBlanks(s, i);
    // An empty value, or a comma at the end, is accepted and adds no one.
    if (i >= s.size()) return true;
    Person p;
    p.cls = cls;
    // The name is optional. ReadQuoted moves i past it only when there is a quote; an unclosed one
    // fails the whole line.
    if (s[i] == '"' && !ReadQuoted(s, i, p.name)) return false;
    SkipBlanks(s, i);
    if (i < s.size() && s[i] == '<') {
      size_t end = s.find('>', i);
      if (end == std::string::npos) return false;
      p.address = s.substr(i + 1, end - i - 1);
      i = end + 1;
    } else {
      // A bare address runs to the next comma or the end of the line, and the comma is left for
      // the check below.
      size_t end = s.find(',', i);
      if (end == std::string::npos) end = s.size();
      p.address = s.substr(i, end - i);
      while (!p.address.empty() && p.address.back() == ' ') p.address.pop_back();
      i = end;
    }
    out.push_back(p);
    SkipBlanks(s, i);
    if (i < s.size()) {
      // After a person only a comma or the end may follow; anything else means the line was not
      // written in this form.
      if (s[i] != ',') return false;
      ++i;
    }
  }
}

std::string PeopleText(const std::vector<Person>& people, ULONG cls) {
  std::string out;
  for (const Person& p : people)
    if (p.cls == cls) out += (out.empty() ? "" : ", ") + PersonText(p);
  return out;
}

// "Sun, 13 Dec 2026 06:30:00 +0000" -> "2026/12/13 06:30"; "" when it does not read.
std::string ReceivedFromDate(const std::string& date) {
  char month[4] = {};
  int day = 0, year = 0, hour = 0, minute = 0, second = 0;
  // Skips the weekday when there is one; a date without it is read from its start.
  const char* at = strchr(date.c_str(), ',');
  at = at ? at + 1 : date.c_str();
  // Five fields are enough, so the seconds may be missing. The %3s fits month, which has room for
  // three letters and the zero.
  if (sscanf(at, "%d %3s %d %d:%d:%d", &day, month, &year, &hour, &minute, &second) < 5) return "";
  for (int m = 0; m < 12; ++m)
    if (!strcmp(month, kMonths[m])) {
      char out[32];
      snprintf(out, sizeof out, "%04d/%02d/%02d %02d:%02d", year, m + 1, day, hour, minute);
      return out;
    }
  return "";
}

std::string MailPath(const Profile& p, Box box, const std::string& id) {
  return BoxPath(p, box) + "\\" + id + ".eml";
}

ULONG WriteFailure(DWORD error) {
  // A full disk is told apart so that the caller can report it; other errors count as access
  // denied.
  if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) return kMapiDiskFull;
  return kMapiAccessDenied;
}

// Writes text into a file opened with disposition; kMapiSuccess or the failure.
ULONG WriteText(const std::string& path, const std::string& text, DWORD disposition, DWORD& error) {
  // A share mode of 0 keeps other programs from opening the file while it is half written.
  HANDLE h =
      CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    error = GetLastError();
    return WriteFailure(error);
  }
  DWORD written = 0;
  // A short write counts as a failure even if WriteFile itself reports success.
  BOOL ok = WriteFile(h, text.data(), (DWORD)text.size(), &written, nullptr) && written == text.size();
  error = ok ? 0 : GetLastError();
  CloseHandle(h);
  if (!ok) {
    // Takes away the incomplete file. A failed open has returned earlier, so a file that
    // CREATE_NEW found in the way is never deleted here.
    DeleteFileA(path.c_str());
    return WriteFailure(error);
  }
  return kMapiSuccess;
}

}  // namespace

bool IsOwnId(const char* id) {
  if (!id || strlen(id) != kIdLength) return false;
  for (size_t i = 0; i < kIdLength; ++i) {
    // Index 17 is the dash after the 17 time digits. Everything else must be a digit, which also
    // keeps path separators out of the names built from an identifier.
    bool dash = i == 17;
    if (dash ? id[i] != '-' : !isdigit((unsigned char)id[i])) return false;
  }
  return true;
}

std::string BoxPath(const Profile& p, Box box) {
  return p.folder + (box == Box::kInbox ? "\\inbox" : "\\outbox");
}

std::vector<std::string> ListIds(const Profile& p, Box box) {
  std::vector<std::string> ids;
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA((BoxPath(p, box) + "\\*.eml").c_str(), &found);
  // A box that does not exist yet has no messages, so this is an empty list and not an error.
  if (h == INVALID_HANDLE_VALUE) return ids;
  do {
    std::string name = found.cFileName;
    // Identifier plus the 4 characters of ".eml". Other files in the folder, and the ".new" files
    // of RewriteMail, are left out.
    if (name.size() != kIdLength + 4) continue;
    std::string id = name.substr(0, kIdLength);
    if (IsOwnId(id.c_str())) ids.push_back(id);
  } while (FindNextFileA(h, &found));
  FindClose(h);
  // FindNextFileA promises no order, while MAPIFindNext depends on oldest first. With a fixed
  // width, sorting as text sorts by time.
  std::sort(ids.begin(), ids.end());
  return ids;
}

void Now(std::string& dateHeader, std::string& received) {
  SYSTEMTIME t;
  GetSystemTime(&t);
  char text[64];
  // The time is UTC, which the fixed +0000 states.
  snprintf(text, sizeof text, "%s, %d %s %04d %02d:%02d:%02d +0000", kDays[t.wDayOfWeek % 7], t.wDay,
           kMonths[(t.wMonth + 11) % 12], t.wYear, t.wHour, t.wMinute, t.wSecond);
  dateHeader = text;
  // Derived from the header text, as Parse does, so the value is the same now and after the file
  // is read back.
  received = ReceivedFromDate(dateHeader);
}

// Writes what Parse reads; a new header or a changed format has to be made in both.
std::string Render(const Mail& m) {
  std::string out;
  auto header = [&out](const char* key, const std::string& value) {
    out += key;
    out += ": ";
    out += value;
    out += "\r\n";
  };
  if (m.hasFrom) header("From", PersonText(m.from));
  // Recipients are grouped by class, so a list that mixed To and Cc comes back with all To first.
  for (ULONG cls : {kMapiTo, kMapiCc, kMapiBcc}) {
    std::string people = PeopleText(m.recipients, cls);
    if (!people.empty()) header(cls == kMapiTo ? "To" : cls == kMapiCc ? "Cc" : "Bcc", people);
  }
  header("Subject", OneLine(m.subject));
  header("Date", m.dateHeader);
  header("Message-ID", m.messageIdHeader);
  header("X-Orvanel-Flags", std::to_string(m.flags));
  if (!m.type.empty()) header("X-Orvanel-Type", OneLine(m.type));
  if (!m.conversation.empty()) header("X-Orvanel-Conversation", OneLine(m.conversation));
  // One header per file: flags, position, then quoted path and name, for example 0 12 "C:\\a.txt"
  // "a.txt". The quotes let both contain blanks.
  for (const Attachment& a : m.files)
    header("X-Orvanel-Attachment", std::to_string(a.flags) + " " + std::to_string(a.position) + " " +
                                       Quoted(a.path) + " " + Quoted(a.name));
  out += "\r\n";
  return out + m.body;
}

bool Parse(const std::string& text, Mail& m) {
  // The first blank line ends the headers; blank lines in the body come later and do not matter.
  size_t end = text.find("\r\n\r\n");
  if (end == std::string::npos) return false;  // cut short inside the headers
  Mail out;
  bool sawDate = false, sawId = false;
  size_t at = 0;
  // end is where the last header's own line break begins, so + 2 takes that line in. In "A:
  // b\r\n\r\nhi" end is 4; the first line moves at to 6, which stops the loop, and the body starts
  // at 8.
  while (at < end + 2) {
    size_t eol = text.find("\r\n", at);
    std::string line = text.substr(at, eol - at);
    at = eol + 2;
    size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    std::string key = line.substr(0, colon);
    std::string value = line.substr(colon + 1);
    // Takes off only the one blank that Render puts after the colon, so further leading blanks
    // belong to the value.
    if (!value.empty() && value[0] == ' ') value.erase(0, 1);
    if (key == "From") {
      std::vector<Person> from;
      if (!ParsePeople(value, kMapiOrig, from) || from.size() != 1) return false;
      out.from = from[0];
      out.hasFrom = true;
    } else if (key == "To" || key == "Cc" || key == "Bcc") {
      if (!ParsePeople(value, key == "To" ? kMapiTo : key == "Cc" ? kMapiCc : kMapiBcc, out.recipients))
        return false;
    } else if (key == "Subject") {
      out.subject = value;
    } else if (key == "Date") {
      out.dateHeader = value;
      out.received = ReceivedFromDate(value);
      sawDate = true;
    } else if (key == "Message-ID") {
      out.messageIdHeader = value;
      sawId = true;
    } else if (key == "X-Orvanel-Flags") {
      out.flags = strtoul(value.c_str(), nullptr, 10);
    } else if (key == "X-Orvanel-Type") {
      out.type = value;
    } else if (key == "X-Orvanel-Conversation") {
      out.conversation = value;
    } else if (key == "X-Orvanel-Attachment") {
      Attachment a;
      unsigned long flags = 0, position = 0;
      int used = 0;
      // %n stores how many characters were read but is not counted in the result, hence 2. used
      // stays 0 if the scan stops early; otherwise it is the index of the first quote.
      if (sscanf(value.c_str(), "%lu %lu %n", &flags, &position, &used) < 2 || used <= 0) return false;
      size_t i = (size_t)used;
      if (i >= value.size() || value[i] != '"' || !ReadQuoted(value, i, a.path)) return false;
      SkipBlanks(value, i);
      if (i >= value.size() || value[i] != '"' || !ReadQuoted(value, i, a.name)) return false;
      a.flags = flags;
      a.position = position;
      out.files.push_back(a);
    }
  }
  if (!sawDate || !sawId) return false;  // a file of ours always has both
  out.body = text.substr(end + 4);
  // Assigned only when everything has been read, so on failure the caller's Mail is unchanged.
  // Headers with unknown keys were passed over.
  m = out;
  return true;
}

ULONG ReadMailFile(const Profile& p, Box box, const std::string& id, Mail& m) {
  // Tested before the path is built, so only names of our own form are opened.
  if (!IsOwnId(id.c_str())) return kMapiInvalidMessage;
  // Binary mode keeps the \r\n pairs that Parse looks for.
  FILE* f = fopen(MailPath(p, box, id).c_str(), "rb");
  if (!f) return kMapiInvalidMessage;
  std::string text;
  char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
  fclose(f);
  return Parse(text, m) ? kMapiSuccess : kMapiInvalidMessage;
}

ULONG WriteNewMail(const Profile& p, Box box, const Mail& m, std::string& id) {
  // The results are not checked, since the folders usually exist already; if one really cannot be
  // made, WriteText fails below and reports it.
  CreateDirectoryA(p.folder.c_str(), nullptr);
  CreateDirectoryA(BoxPath(p, box).c_str(), nullptr);
  SYSTEMTIME t;
  GetSystemTime(&t);
  char stamp[32];
  snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d%02d%03d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
           t.wSecond, t.wMilliseconds);
  // The highest identifier of the same time plus one keeps the order of arrival.
  int next = 0;
  for (const std::string& other : ListIds(p, box))
    if (other.compare(0, 17, stamp) == 0) next = std::max(next, atoi(other.c_str() + 18) + 1);
  for (; next < kMaxSameTime; ++next) {
    char name[32];
    snprintf(name, sizeof name, "%s-%04d", stamp, next);
    // A fresh copy for each try, because a generated Message-ID contains the name and must change
    // with it.
    Mail copy = m;
    if (copy.messageIdHeader.empty())
      copy.messageIdHeader = std::string("<") + name + "@" + p.localDomain + ">";
    DWORD error = 0;
    // CREATE_NEW tests and creates in one step, so two writers cannot share an identifier. The
    // later one gets ERROR_FILE_EXISTS and goes on to the next number; any other error ends the
    // search.
    ULONG result = WriteText(MailPath(p, box, name), Render(copy), CREATE_NEW, error);
    if (result == kMapiSuccess) {
      id = name;
      return kMapiSuccess;
    }
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return result;
  }
  return kMapiFailure;
}

ULONG RewriteMail(const Profile& p, Box box, const std::string& id, const Mail& m) {
  if (!IsOwnId(id.c_str())) return kMapiInvalidMessage;
  std::string path = MailPath(p, box, id);
  // Only replaces: a message deleted in the meantime is not brought back by a rewrite.
  if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) return kMapiInvalidMessage;
  // Written beside it, then moved over it, so that a failed write loses nothing.
  std::string part = path + ".new";
  DWORD error = 0;
  // CREATE_ALWAYS overwrites a ".new" file left behind by an interrupted rewrite.
  ULONG result = WriteText(part, Render(m), CREATE_ALWAYS, error);
  if (result != kMapiSuccess) return result;
  if (!MoveFileExA(part.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileA(part.c_str());
    return WriteFailure(GetLastError());
  }
  return kMapiSuccess;
}

}  // namespace mapi

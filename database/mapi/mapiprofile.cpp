// The provider's profile, its address book, and the call log.
#include <cstdio>
#include <cstring>

#include "mapiprovider.h"

namespace mapi {

namespace {

// The process's variable (not the run-time library's copy, so that a caller's
// SetEnvironmentVariable counts).
std::string Environment(const char* name) {
  char value[MAX_PATH * 2] = {};
  DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
  // On success the call returns the length without the terminator, and for a value that doesn't
  // fit, the size it needs. So n below the buffer size means a complete copy; unset and overlong
  // variables both come back empty.
  return n && n < sizeof value ? value : "";
}

std::string Setting(const char* file, const char* section, const char* key) {
  char value[1024] = {};
  GetPrivateProfileStringA(section, key, "", value, sizeof value, file);
  return value;
}

std::string Lower(std::string s) {
  for (char& c : s) c = (char)tolower((unsigned char)c);
  return s;
}

std::string DomainOf(const std::string& address) {
  size_t at = address.rfind('@');
  return at == std::string::npos ? std::string() : Lower(address.substr(at + 1));
}

}  // namespace

bool LoadProfile(Profile& out) {
  std::string name = Environment("OV_MAPI_PROFILE");
  if (name.empty()) return false;
  const char* file = name.c_str();
  DWORD attributes = GetFileAttributesA(file);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  // Filled aside and copied to out at the end, so a failed load leaves the caller's profile
  // untouched.
  Profile p;
  p.folder = Setting(file, "Profile", "Folder");
  p.userName = Setting(file, "Profile", "UserName");
  p.address = Setting(file, "Profile", "Address");
  p.password = Setting(file, "Profile", "Password");
  p.localDomain = Lower(Setting(file, "Profile", "LocalDomain"));
  if (p.folder.empty() || p.userName.empty() || p.address.empty()) return false;
  if (p.localDomain.empty()) p.localDomain = DomainOf(p.address);
  // The section as "key=value\0...\0\0".
  std::vector<char> section(32768);
  DWORD n = GetPrivateProfileSectionA("AddressBook", section.data(), (DWORD)section.size(), file);
  // n leaves out the final terminator, so an empty section ends the loop at once. Each step skips
  // one string and its '\0'.
  for (const char* at = section.data(); at < section.data() + n && *at; at += strlen(at) + 1) {
    const char* eq = strchr(at, '=');
    // The first '=' divides the line, so an address may contain more of them; lines with no '=' or
    // no name are skipped.
    if (!eq || eq == at) continue;
    p.book.push_back({std::string(at, eq), std::string(eq + 1)});
  }
  out = p;
  return true;
}

ULONG Resolve(const Profile& p, const std::string& name, Person& found) {
  std::string want = Lower(name);
  // An empty string is found in every name, so it would match the whole book below.
  if (want.empty()) return kMapiUnknownRecipient;
  // This pass finishes before partial matches count: with entries "Joanna" and "Ann", "ann" gives
  // Ann rather than an ambiguity. Among equal entries the first wins.
  for (const BookEntry& e : p.book)
    if (Lower(e.name) == want || Lower(e.address) == want) {
      found.name = e.name;
      found.address = e.address;
      return kMapiSuccess;
    }
  const BookEntry* match = nullptr;
  int matches = 0;
  for (const BookEntry& e : p.book)
    if (Lower(e.name).find(want) != std::string::npos) {
      match = &e;
      ++matches;
    }
  if (matches > 1) return kMapiAmbiguousRecipient;
  if (matches == 1) {
    found.name = match->name;
    found.address = match->address;
    return kMapiSuccess;
  }
  // A plain address outside the book goes as it is.
  if (name.find('@') != std::string::npos && name.find(' ') == std::string::npos) {
    found.name = name;
    found.address = name;
    return kMapiSuccess;
  }
  return kMapiUnknownRecipient;
}

bool IsLocal(const Profile& p, const std::string& address) {
  // Without the first test, an address lacking '@' would count as local when the profile has no
  // domain, both being empty.
  return !p.localDomain.empty() && DomainOf(address) == p.localDomain;
}

void LogCall(const char* function, ULONG flags, ULONG result) {
  std::string file = Environment("OV_MAPI_LOG");
  if (file.empty()) return;
  // Binary mode keeps the "\r\n" below from becoming "\r\r\n".
  FILE* f = fopen(file.c_str(), "ab");
  if (!f) return;
  fprintf(f, "%s %lu %lu\r\n", function, (unsigned long)flags, (unsigned long)result);
  fclose(f);
}

}  // namespace mapi

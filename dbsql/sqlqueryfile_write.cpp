// The query-file writer. The new file is written whole to a temporary file in the
// target's own directory, the other tools' sections read from the old file as it goes,
// and only a complete file replaces the target (in one step): the old file is never
// touched before that, whether it is the target itself (under any spelling of its name)
// or another file.
#include "dbsql/sqlmessages.h"
#include "sqlquery_internal.h"
#include "sqlqueryfile_internal.h"
#include "dbutil/jxerror.h"
#include "dbutil/utl_messages.h"

#include <windows.h>

namespace {

const uint8_t kMostType = 255 - '0';  // the type character must stay a byte
const uint32_t kUnknownHeader = 0xFFFFFFFFu;
const char* const kFieldNames[] = {"name", "prompt", "default", "format"};

// Every parameter of the block as the layout can hold it: no "'," or line end in a text
// (it would cut the entry on reading), a type character that stays a byte.
JxStatus checkParameters(const char* block) {
  for (const char* p = block; p && *p;) {
    const uint8_t type = static_cast<uint8_t>(*p++);
    const char* name = p;
    for (int k = 0; k < 4; ++k) {
      if (strstr(p, "',") || strchr(p, '\r') || strchr(p, '\n')) {
        JxError* e = sqlErrorById(SQLMSG_PARAMETER_TEXT);
        if (e) *e << name << kFieldNames[k];
        return 1;
      }
      p += strlen(p) + 1;
    }
    if (type > kMostType) {
      JxError* e = sqlErrorById(SQLMSG_PARAMETER_TYPE);
      if (e) *e << name << static_cast<unsigned long>(type);
      return 1;
    }
  }
  return 0;
}

// A command word of the string table, written without its first character.
void commandWord(unsigned short number, char* word512) {
  char text[SQL_MESSAGE_SIZE];
  sqlLoadMessage(number, text);
  strcpy(word512, text[0] ? text + 1 : text);
}

JxStatus putParameters(SqlQueryOutput* out, const char* block) {
  if (!block || !*block) return 0;
  char clear[SQL_MESSAGE_SIZE], item[SQL_MESSAGE_SIZE];
  commandWord(23102, clear);
  commandWord(23103, item);
  if (out->put(clear) || out->put(" ()\r\n")) return 1;
  for (const char* p = block; *p;) {
    const char type[2] = {static_cast<char>('0' + static_cast<uint8_t>(*p++)), 0};
    if (out->put(item) || out->put(" ('")) return 1;
    for (int k = 0; k < 4; ++k) {
      if ((k && out->put("', '")) || out->put(p)) return 1;
      p += strlen(p) + 1;
    }
    if (out->put("', ") || out->put(type) || out->put(")\r\n")) return 1;
  }
  return 0;
}

// The old file's page-layout part: its lines from the header length on (found by its
// "[PAGE_LAYOUT]" line when the length is not known) up to its end or a "[PARAMETERS]"
// that follows a blank line, blank lines held back as the reader holds them.
JxStatus copyPageLayout(SqlLine* r, SqlQueryOutput* out, uint32_t headerLength) {
  JxSubString line;
  if (headerLength == kUnknownHeader || headerLength > 0x7FFFFFFFu) {
    for (int32_t at = 0;; at = -1) {
      if (r->nextLine(&line, at)) return 1;
      if (!line.getLength() || sqlIsLine(*r, line, SQL_QF_PAGE_LAYOUT)) break;
    }
  } else if (r->nextLine(&line, static_cast<int32_t>(headerLength))) {
    return 1;
  }
  SqlBlankHold hold;
  bool afterBlank = false;
  while (line.getLength()) {
    const bool blank = sqlIsLine(*r, line, SQL_QF_BLANK);
    if (afterBlank && sqlIsLine(*r, line, SQL_QF_PARAMETERS)) return 0;
    bool release = false;
    if (hold.take(blank, &release) &&
        ((release && out->put(SQL_QF_BLANK)) || out->put(line.getPtr(), line.getLength())))
      return 1;
    afterBlank = blank;
    if (r->nextLine(&line, -1)) return 1;
  }
  return 0;
}

// The old file's lines from a "[DEFINITION]" that follows a blank line to its end.
JxStatus copyDefinitions(SqlLine* r, SqlQueryOutput* out) {
  JxSubString line;
  bool afterBlank = false, copying = false;
  for (;;) {
    if (r->nextLine(&line, -1)) return 1;
    if (!line.getLength()) return 0;
    if (!copying) copying = afterBlank && sqlIsLine(*r, line, SQL_QF_DEFINITION);
    if (copying && out->put(line.getPtr(), line.getLength())) return 1;
    afterBlank = sqlIsLine(*r, line, SQL_QF_BLANK);
  }
}

JxStatus writeBody(SqlQueryOutput* out, SqlLine* old, const char* statement, const char* source,
                   const char* parameters, uint32_t* headerLength) {
  char version[SQL_MESSAGE_SIZE];
  sqlLoadMessage(SQLMSG_QUERY_FILE_VERSION, version);
  if (out->put("J+X ") || out->put(version) || out->put(" for ") || out->put(source ? source : "") ||
      out->put("\r\n") || out->put(statement) || out->put(";\r\n"))
    return 1;
  const uint32_t oldHeader = *headerLength;
  *headerLength = out->total();
  if (old ? copyPageLayout(old, out, oldHeader) : out->put(SQL_QF_PAGE_LAYOUT)) return 1;
  if (out->put(SQL_QF_BLANK) || out->put(SQL_QF_PARAMETERS) || putParameters(out, parameters) ||
      out->put(SQL_QF_BLANK))
    return 1;
  if (old ? copyDefinitions(old, out) : (out->put(SQL_QF_DEFINITION) || out->put("\r\n[USER COMMANDS]\r\n")))
    return 1;
  return out->flush();
}

// A new temporary file beside target (same directory, so the replace is one rename).
JxStatus openBeside(const char* target, char* temp, int* file) {
  char dir[BOS_NAME_SIZE];
  strcpy(dir, target);
  char* slash = strrchr(dir, '\\');
  if (slash)
    slash[1] = 0;
  else
    strcpy(dir, ".");
  if (!GetTempFileNameA(dir, "jx", 0, temp)) {
    JxError* e = utlErrorById(MSG_CANNOT_CREATE_FILE);
    if (e) *e << target;
    return 1;
  }
  if (bosFileOpen(temp, BOS_CREATE, file)) {
    DeleteFileA(temp);
    return 1;
  }
  return 0;
}

}  // namespace

JxStatus sqlWriteQueryFile(const char* statement, const char* oldPath, uint32_t* headerLength,
                           const char* newPath, const char* source, const char* parameters) {
  if (!statement || !headerLength || !newPath || !*newPath)
    return sqlMissing(!statement      ? "statement"
                      : !headerLength ? "header length"
                                      : "path",
                      "sqlWriteQueryFile");
  if (checkParameters(parameters)) return 1;
  // The source ends the header line: one with a line end would be read back cut.
  if (source && strpbrk(source, "\r\n")) {
    if (JxError* e = sqlErrorById(SQLMSG_SOURCE_TEXT)) *e << source;
    return 1;
  }
  sqlQueryFileStepsReset();
  char target[BOS_NAME_SIZE];
  sqlQueryFilePath(target, newPath);
  char temp[MAX_PATH];
  uint32_t length = *headerLength;
  JxStatus st = 0;
  {
    // The old file is read while the new one is written, and let go before the replace.
    SqlLine old;
    const bool withOld = oldPath && *oldPath;
    if (withOld) {
      char oldFull[BOS_NAME_SIZE];
      sqlQueryFilePath(oldFull, oldPath);
      if (old.initialize(oldFull)) return 1;
    }
    int file = 0;
    if (openBeside(target, temp, &file)) return 1;
    SqlQueryOutput out(file);
    st = writeBody(&out, withOld ? &old : nullptr, statement, source, parameters, &length);
    bosFileClose(file);
  }
  if (!st) st = sqlQueryFileStep(target);
  if (!st && !MoveFileExA(temp, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    JxError* e = sqlErrorById(SQLMSG_FILE_NOT_REPLACED);
    if (e) *e << target;
    st = 1;
  }
  if (st) {
    DeleteFileA(temp);
    return 1;
  }
  *headerLength = length;
  return 0;
}

// The text accessors of query objects: the statement, source and file name, and the
// name, prompt, default and format of a parameter, each as a text result, a Buf copy and
// a setter, all through one worker per form.
#include "dbapi/jxquery.h"

#include "jxquery_call.h"
#include "libmessages.h"

#include "dbsql/sqlmessages.h"

#include <string.h>

namespace {

// The fields the accessors reach.
enum QueryField {
  QF_STATEMENT,
  QF_SOURCE,
  QF_FILE_NAME,
  // The parameter fields must stay last and in the order of LibQueryText: isParamField compares
  // against this one, and fieldOf reckons the text's number from the distance to it.
  QF_PARAM_NAME,
  QF_PARAM_PROMPT,
  QF_PARAM_DEFAULT,
  QF_PARAM_FORMAT
};

bool isParamField(QueryField f) { return f >= QF_PARAM_NAME; }

// The Buf calls take no length from the program, so this size is the bound handed to
// libCopyBounded.
uint32_t bufSize(QueryField f) { return f == QF_STATEMENT ? JX_QRY_STMT_SIZE : JX_QRY_TEXT_SIZE; }

// The field, or null with 4141 for a bad parameter number.
char** fieldOf(lib_query* q, QueryField f, int16_t n) {
  switch (f) {
    case QF_STATEMENT:
      return &q->statement;
    case QF_SOURCE:
      return &q->source;
    case QF_FILE_NAME:
      return &q->fileName;
    default:
      break;
  }
  lib_query_param* p = q->param(n);
  // QF_PARAM_PROMPT lies 1 past QF_PARAM_NAME, and 1 + LIB_QT_NAME gives 2, which is
  // LIB_QT_PROMPT.
  return p ? p->text(static_cast<LibQueryText>(f - QF_PARAM_NAME + LIB_QT_NAME)) : nullptr;
}

// The answer is a copy in the thread's result, not the object's own text, so a later setter does
// not change it. It lasts only until that result is used again.
const char* getText(const char* name, QueryField f, int16_t hqry, int16_t n) {
  return libQueryResult<const char*>(
      hqry, LIB_NO_TASK, LIB_H_QUERY, nullptr,
      [&](lib_task* task) {
        if (isParamField(f))
          libTraceLine(task, "%s (%i, %i)", name, static_cast<int>(hqry), static_cast<int>(n));
        else
          libTraceLine(task, "%s (%i)", name, static_cast<int>(hqry));
      },
      [&](lib_task*, lib_thread* thread, lib_handle* r) -> const char* {
        char** field = fieldOf(libQueryObjectOf(r), f, n);
        if (!field) return nullptr;
        // A text that is not set reads as empty; null is kept for a bad parameter number or a
        // failed copy.
        const char* text = *field ? *field : "";
        if (libCopyResult(thread, text, static_cast<uint32_t>(strlen(text)) + 1)) {
          libOutOfMemory();
          return nullptr;
        }
        return thread->result;
      },
      [&](lib_task* task, const char* result) { libTraceLine(task, "%s returns (\"%s\")", name, result); });
}

// The status comes from libQueryCall; the worker itself answers nothing and only puts errors on
// the list.
int16_t getTextBuf(const char* name, QueryField f, int16_t hqry, int16_t n, char* buffer) {
  return libQueryCall(
      name, hqry,
      [&](lib_task* task) {
        if (isParamField(f))
          libTraceLine(task, "%s (%i, %i, %p)", name, static_cast<int>(hqry), static_cast<int>(n), buffer);
        else
          libTraceLine(task, "%s (%i, %p)", name, static_cast<int>(hqry), buffer);
      },
      [&](lib_task*, lib_thread*, lib_handle*, lib_query* q) {
        // Tested before the field is looked up, so with a null buffer a bad parameter number is
        // not reported as well.
        if (!buffer) {
          if (JxError* e = libQueryErrorById(SQLMSG_MISSING_ARGUMENT)) *e << "buffer" << name;
          return;
        }
        char** field = fieldOf(q, f, n);
        // A bad parameter number still writes the buffer: it gets an empty text beside the error
        // that fieldOf raised.
        libCopyBounded(buffer, bufSize(f), field && *field ? *field : "");
      });
}

// A null or empty text clears the field. The text is stored as given, with no check of its content
// or of names used twice.
int16_t setText(const char* name, QueryField f, int16_t hqry, int16_t n, const char* text) {
  return libQueryCall(
      name, hqry,
      [&](lib_task* task) {
        if (isParamField(f))
          libTraceLine(task, "%s (%i, %i, \"%s\")", name, static_cast<int>(hqry), static_cast<int>(n), text);
        else
          libTraceLine(task, "%s (%i, \"%s\")", name, static_cast<int>(hqry), text);
      },
      [&](lib_task*, lib_thread*, lib_handle*, lib_query* q) {
        char** field = fieldOf(q, f, n);
        // Either failure has put its own error on the list, and leaving here keeps fileMark as it
        // was.
        if (!field || libSetQueryText(field, text)) return;
        // A new file name leaves the layout file alone: the other tools' sections still
        // live in the file last opened or saved until a save has written the new one.
        if (f == QF_FILE_NAME) q->fileMark = 0;
      });
}

}  // namespace

// The 0 stands in for a parameter number; fieldOf does not look at it for the statement, source
// and file name.
const char* jxQryGetStmt(int16_t hqry) { return getText("jxQryGetStmt", QF_STATEMENT, hqry, 0); }
int16_t jxQryGetStmtBuf(int16_t hqry, char* buffer) {
  return getTextBuf("jxQryGetStmtBuf", QF_STATEMENT, hqry, 0, buffer);
}
// Nothing is parsed here and the parameters stay as they are. Markers and parameter names are
// first compared in jxQryPrepare.
int16_t jxQrySetStmt(int16_t hqry, const char* text) {
  return setText("jxQrySetStmt", QF_STATEMENT, hqry, 0, text);
}

const char* jxQryGetSource(int16_t hqry) { return getText("jxQryGetSource", QF_SOURCE, hqry, 0); }
int16_t jxQryGetSourceBuf(int16_t hqry, char* buffer) {
  return getTextBuf("jxQryGetSourceBuf", QF_SOURCE, hqry, 0, buffer);
}
int16_t jxQrySetSource(int16_t hqry, const char* text) {
  return setText("jxQrySetSource", QF_SOURCE, hqry, 0, text);
}

const char* jxQryGetFileName(int16_t hqry) { return getText("jxQryGetFileName", QF_FILE_NAME, hqry, 0); }
int16_t jxQryGetFileNameBuf(int16_t hqry, char* buffer) {
  return getTextBuf("jxQryGetFileNameBuf", QF_FILE_NAME, hqry, 0, buffer);
}
// The one text setter that also resets fileMark, even when the new name equals the old.
int16_t jxQrySetFileName(int16_t hqry, const char* text) {
  return setText("jxQrySetFileName", QF_FILE_NAME, hqry, 0, text);
}

// Parameters count from 1, so n = 1 reads params[0]; 0 or a number above the count is an error.
const char* jxQryGetParamName(int16_t hqry, int16_t n) {
  return getText("jxQryGetParamName", QF_PARAM_NAME, hqry, n);
}
int16_t jxQryGetParamNameBuf(int16_t hqry, int16_t n, char* buffer) {
  return getTextBuf("jxQryGetParamNameBuf", QF_PARAM_NAME, hqry, n, buffer);
}
// jxQryPrepare matches this name to the markers exactly, case included, and refuses the query
// while a parameter has no name.
int16_t jxQrySetParamName(int16_t hqry, int16_t n, const char* text) {
  return setText("jxQrySetParamName", QF_PARAM_NAME, hqry, n, text);
}
const char* jxQryGetParamPrompt(int16_t hqry, int16_t n) {
  return getText("jxQryGetParamPrompt", QF_PARAM_PROMPT, hqry, n);
}
int16_t jxQryGetParamPromptBuf(int16_t hqry, int16_t n, char* buffer) {
  return getTextBuf("jxQryGetParamPromptBuf", QF_PARAM_PROMPT, hqry, n, buffer);
}
// On jxQryPrepare the prompt goes to the first marker of the parameter's name only, as the default
// and format do.
int16_t jxQrySetParamPrompt(int16_t hqry, int16_t n, const char* text) {
  return setText("jxQrySetParamPrompt", QF_PARAM_PROMPT, hqry, n, text);
}
const char* jxQryGetParamDefault(int16_t hqry, int16_t n) {
  return getText("jxQryGetParamDefault", QF_PARAM_DEFAULT, hqry, n);
}
int16_t jxQryGetParamDefaultBuf(int16_t hqry, int16_t n, char* buffer) {
  return getTextBuf("jxQryGetParamDefaultBuf", QF_PARAM_DEFAULT, hqry, n, buffer);
}
// Clearing the default does not clear the marker's: jxQryPrepare skips an unset text and leaves
// what the marker already has.
int16_t jxQrySetParamDefault(int16_t hqry, int16_t n, const char* text) {
  return setText("jxQrySetParamDefault", QF_PARAM_DEFAULT, hqry, n, text);
}
const char* jxQryGetParamFormat(int16_t hqry, int16_t n) {
  return getText("jxQryGetParamFormat", QF_PARAM_FORMAT, hqry, n);
}
int16_t jxQryGetParamFormatBuf(int16_t hqry, int16_t n, char* buffer) {
  return getTextBuf("jxQryGetParamFormatBuf", QF_PARAM_FORMAT, hqry, n, buffer);
}
// A statement already prepared holds its own copy of the format, so a change here shows only in
// the next jxQryPrepare.
int16_t jxQrySetParamFormat(int16_t hqry, int16_t n, const char* text) {
  return setText("jxQrySetParamFormat", QF_PARAM_FORMAT, hqry, n, text);
}

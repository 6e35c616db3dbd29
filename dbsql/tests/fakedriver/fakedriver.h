/* Inside the scripted test driver: its records (connections, statements, the script)
 * and the helpers its source files share. */
#ifndef OV_FAKEDRIVER_H
#define OV_FAKEDRIVER_H

#include <sql.h>
#include <sqlext.h>

#include <stdio.h>

#define FAKE_MAX_LINE 2048
#define FAKE_MAX_COLS 16

typedef enum { ANSWER_SHORT, ANSWER_INT, ANSWER_TEXT } AnswerKind;

typedef struct Info {
  struct Info* next;
  int type;
  AnswerKind kind;
  long number;
  char* text;
} Info;

/* A scripted outcome of a call: the return code and, optionally, one message. A call
 * with several entries returns the first one's code and queues all their messages. */
typedef struct Outcome {
  struct Outcome* next;
  char call[64];
  int code;
  char state[6];
  long native;
  char* message;
  int once; /* "once": used by the first matching call only */
  int nth;  /* "nth N": used by the Nth matching call only (used counts them) */
  int used;
} Outcome;

typedef struct Row {
  struct Row* next;
  char* values[FAKE_MAX_COLS]; /* null for SQL NULL */
} Row;

typedef struct Result {
  struct Result* next;
  char* prefix; /* statement text that selects it; "TYPEINFO" for SQLGetTypeInfo */
  int columnCount;
  char* names[FAKE_MAX_COLS];
  int types[FAKE_MAX_COLS];
  long precisions[FAKE_MAX_COLS]; /* 0: the type's default */
  int scales[FAKE_MAX_COLS];
  Row* rows;
  char* keyed; /* "keyed NAME": only the rows whose NAME the statement's "NAME = " gives */
  int times;   /* "times N": the result answers N statements, then the next one chosen does */
  int used;
} Result;

typedef struct Message {
  struct Message* next;
  char state[6];
  long native;
  char* text;
} Message;

/* The row count of statements that begin with a prefix ("rowcount PREFIX N"). */
typedef struct RowCount {
  struct RowCount* next;
  char* prefix;
  long rows;
} RowCount;

typedef struct Script {
  RowCount* rowCounts;
  Info* infos;
  Outcome* outcomes;
  Result* results;
  char* nativeSql;
  int nativeRepeat; /* the native text is nativeSql this many times */
  int missing[100];
  int enforceOne;
  char* waitFor; /* SQLDriverConnect waits until this file exists */
} Script;

typedef struct Env {
  Message* messages;
  int nextId;
} Env;

typedef struct Stmt Stmt;

typedef struct Dbc {
  Env* env;
  int id;
  Message* messages;
  Script script;
  FILE* log;
  char dsn[256];
  int connected;
  Stmt* active;
  long options[200];
  char qualifier[256]; /* set by "USE name": the current qualifier */
} Dbc;

typedef struct Binding {
  SQLSMALLINT cType;
  SQLPOINTER target;
  SQLLEN size;
  SQLLEN* indicator;
} Binding;

#define FAKE_MAX_PARAMS 32

struct Stmt {
  Dbc* dbc;
  int id;
  Message* messages;
  Result* result;
  Row* row;
  int started;
  Binding bindings[FAKE_MAX_COLS];
  Binding params[FAKE_MAX_PARAMS]; /* SQLBindParameter's values, read at execution */
  char text[FAKE_MAX_LINE];        /* the last statement executed or prepared */
  int fetches;                     /* SQLFetch calls on the statement ("SQLFetch:N") */
};

/* A message queued on a handle's list; the list emptied. */
void fakePushMessage(Message** list, const char* state, long native, const char* text);
void fakeClearMessages(Message** list);
/* One line of the connection's log ("dbcN " first). */
void fakeLogLine(Dbc* dbc, const char* format, ...);
/* The scripted code of a call (normal when none); queues its messages on list. */
SQLRETURN fakeOutcome(Dbc* dbc, Message** list, const char* call, SQLRETURN normal);
/* Makes the canned result chosen by text the statement's cursor (scripted as call). */
SQLRETURN fakeOpenResult(Stmt* stmt, const char* call, const char* text);
/* The next row of the statement's answer after row (its first with none): for a "keyed"
 * result, only the rows whose keyed column holds the statement's value of it. */
Row* fakeNextRow(const Stmt* stmt, Row* row);
/* A name argument of a catalogue call as text ("-" for none), cut to size. */
const char* fakeNamePart(SQLCHAR* text, SQLSMALLINT length, char* copy, size_t size);

#endif

/* jxclient: runs one SQL statement through JXLIB.dll and prints its result.
 *
 *   jxclient CONNECT SQL
 *
 * CONNECT is an ODBC connect string ("DSN=OrvanelTest"), SQL the statement. The program
 * prints the column names, then every row, with a tab between two columns. When the
 * library reports a failure it prints the status and the messages on stderr and exits
 * with 1; a wrong command line exits with 2.
 *
 * A sample for C programs on the library: it includes only the library's header and
 * links only its import library. */
#include "dbapi/jxlib.h"

#include <stdio.h>

/* Value functions hand a text over in pieces of at most this many characters; a piece
 * that was cut ends with the warning "truncated", and the next call on the same column
 * goes on where it stopped. 0 asks for the library's default piece. */
#define PIECE_LENGTH 0

/* Prints the failed call's status and messages (read before any other call of the
 * library replaces them). Answers the exit code for a failure. */
static int report(const char* what) {
  int16_t status = jxErr();
  const char* message = jxErrMsg();
  fprintf(stderr, "jxclient: %s failed with status %d\n%s\n", what, (int)status, message ? message : "");
  return 1;
}

/* Prints the whole value of a column of the current row, piece by piece. A NULL value
 * comes as the empty text (with the warning -2), and prints as nothing. */
static int printValue(int16_t hstmt, int16_t column) {
  for (;;) {
    const char* piece = jxValChar(hstmt, column, NULL, PIECE_LENGTH);
    if (!piece) return report("jxValChar");
    fputs(piece, stdout);
    if (jxWarning() != JXS_TRUNCATED) return 0;
  }
}

/* Prints the column names and then every row. 0, or 1 after a report. */
static int printResult(int16_t hstmt) {
  int16_t columns = jxNumCols(hstmt);
  int16_t column;
  int16_t status;
  if (columns == 0 && jxErr() != JXS_OK) return report("jxNumCols");
  for (column = 1; column <= columns; ++column) {
    const char* name = jxColName(hstmt, column);
    if (!name) return report("jxColName");
    printf("%s%s", column > 1 ? "\t" : "", name);
  }
  if (columns == 0) return 0; /* not a query: there are no rows to show */
  printf("\n");
  while ((status = jxFetchNext(hstmt)) == JXS_OK) {
    for (column = 1; column <= columns; ++column) {
      if (column > 1) putchar('\t');
      if (printValue(hstmt, column)) return 1;
    }
    putchar('\n');
  }
  /* The loop ends at the end of the rows (-5) or at a failure. */
  return status == JXS_EOF ? 0 : report("jxFetchNext");
}

int main(int argc, char** argv) {
  int16_t hdbc;
  int16_t hstmt;
  int failed;
  if (argc != 3) {
    fprintf(stderr, "usage: jxclient CONNECT SQL\n  e.g. jxclient \"DSN=OrvanelTest\" \"SELECT * FROM customers\"\n");
    return 2;
  }
  /* jxLibInit starts the library explicitly (the first call would start it anyway);
   * jxLibTerm at the end ends it and frees what it holds. */
  if (jxLibInit() != JXS_OK) return report("jxLibInit");
  hdbc = jxConnect(argv[1]);
  if (!hdbc) {
    failed = report("jxConnect");
    jxLibTerm();
    return failed;
  }
  hstmt = jxExecSQL(hdbc, argv[2]);
  failed = hstmt ? printResult(hstmt) : report("jxExecSQL");
  fflush(stdout);
  if (hstmt && jxEndSQL(hstmt) != JXS_OK && !failed) failed = report("jxEndSQL");
  if (jxDisconnect(hdbc) != JXS_OK && !failed) failed = report("jxDisconnect");
  jxLibTerm();
  return failed;
}

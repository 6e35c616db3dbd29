/* The public headers of the database access API seen from a C program: every name the
 * headers declare is usable, and the buffer size is a constant expression. */
#include "dbapi/jxlib.h"

static char g_message[JX_ERRMSG_SIZE];

int jxlibFromC(void) {
  int16_t hdbc = jxConnect("DSN=OrvanelTest");
  struct lib_handle* record = 0;
  int16_t status = blbConvertHdbc(hdbc, &record);
  status = (int16_t)(status | jxErrMsgBuf(g_message) | jxSetMaxRows(hdbc, 10) | jxSetSelectOptions(hdbc, 0));
  (void)jxGetOneHstmtPerHdbcOptions(hdbc);
  (void)jxTraceUser("from C");
  {
    int16_t hstmt = jxExecSQL(hdbc, "SELECT 1");
    int32_t options = jxFetchGetOptions(hstmt);
    status = (int16_t)(status | jxFetchNext(hstmt) | jxEndSQL(hstmt));
    (void)(options == JXF_RANDOM);
  }
  status = (int16_t)(status | jxDisconnect(hdbc) | jxLibTerm());
  return status == JXS_OK ? JXT_CALLS : JXA_OFF;
}

/* The conversions from C: 16-bit arguments and results, floats and doubles. */
double jxconvertFromC(void) {
  unsigned char* d = jxIntToDecimal(5, 2, 123);
  return jxCharToInt("12", "0") + jxDoubleToFloat(0.5) + jxDecimalToDouble(d, 5, 2) + jxDateToLong("2000-01-01");
}

/* The values and the column description from C. */
int jxvaluesFromC(int16_t hstmt) {
  int32_t length = 4;
  int32_t id = 0;
  const char* name = jxColName(hstmt, 1);
  (void)jxBindColLong(hstmt, 1, &id, &length);
  return jxValInt(hstmt, 1) + (int)jxValDouble(hstmt, 2) + jxNumCols(hstmt) + (name ? 1 : 0) +
         JX_VALUE_DEFAULT_LENGTH + JX_COLUMN_NAME_SIZE + JXCA_MONEY + (int)jxDataLen(hstmt) + JXT_VALUES;
}

/* The driver handles from C, with the ODBC handle types. */
#include "dbapi/jxdriver.h"

long jxdriverFromC(int16_t hdbc) {
  static char info[JX_ODBC_INFO_SIZE];
  SQLHDBC odbc = jxGetODBCHdbc(hdbc);
  SQLHENV env = jxGetODBCHenv();
  SQLHSTMT stmt = jxGetODBCHstmt(hdbc);
  const char* text = jxGetODBCInfoChar(hdbc, 17);
  return jxGetODBCInfoLong(hdbc, 1) + jxGetODBCInfoCharBuf(hdbc, 17, info) + jxSetODBCHdbc(odbc) +
         (env != 0) + (stmt != 0) + (text != 0) + jxGetODBCInfoCharBounded(hdbc, 17, info, sizeof info);
}

/* Query objects from C: the Buf sizes are constant expressions. */
int jxqueryFromC(int16_t hdbc) {
  static char statement[JX_QRY_STMT_SIZE];
  static char block[JX_QRY_PARAMS_SIZE];
  int16_t hqry = jxQryAllocate(hdbc, "SELECT 1");
  int16_t hstmt = jxQryPrepare(hqry);
  int status = jxQryGetStmtBuf(hqry, statement) | jxQryGetParamsBuf(hqry, block) | jxQryFree(hqry);
  return status + (jxQryGetParamType(hqry, 1) == JXQ_TYPE_DATE) + jxEndSQL(hstmt);
}

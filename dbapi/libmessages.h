// The API library's messages (jxlib.rc): numbers 4100-4167, the negative statuses under
// 65528-65535 and the column names of catalogue result sets (22700-22732).
#pragma once

#include "dbutil/jxerror.h"

#include <windows.h>

#include <stdint.h>

enum LibMessage {
  LIBMSG_TOO_MANY_HANDLES = 4100,
  LIBMSG_INVALID_HANDLE = 4101,
  LIBMSG_NOT_CHARACTER = 4102,  // LIKE or NOT LIKE on a value that is not text
  LIBMSG_INVALID_COLUMN = 4103,
  LIBMSG_NOT_RELEVANT = 4104,  // column information that its type does not have
  LIBMSG_COLUMN_ORDER = 4106,
  LIBMSG_MAX_LENGTH_NOT_TEXT = 4110,
  LIBMSG_BIND_LATE = 4111,
  LIBMSG_NO_TASK = 4105,
  LIBMSG_NOT_ALL_BOUND = 4112,
  LIBMSG_NO_STATEMENT_TEXT = 4119,
  LIBMSG_NO_TRANSACTION = 4117,
  LIBMSG_ACTIVE_TRANSACTION = 4118,
  LIBMSG_TRACE_ALREADY_ON = 4120,
  LIBMSG_TRACE_NOT_ON = 4122,
  LIBMSG_FETCH_OPTIONS_LATE = 4123,
  LIBMSG_NO_RANDOM_FETCH = 4125,
  LIBMSG_NOT_SELECT = 4127,
  LIBMSG_NO_ACTIVE_RECORD = 4129,
  LIBMSG_NOT_UPDATABLE = 4131,
  LIBMSG_NO_ATTRIBUTE = 4132,
  LIBMSG_CATALOG_REFUSED = 4133,
  LIBMSG_INVALID_OPTION = 4134,
  LIBMSG_NOT_ON_A_ROW = 4135,  // not executed, or no current row
  LIBMSG_LOCK_ROW_CHANGED = 4136,
  LIBMSG_LOCK_SEVERAL = 4137,
  LIBMSG_LOCK_NONE = 4138,
  LIBMSG_NOT_SEARCHABLE = 4139,
  LIBMSG_INVALID_PARAMETER = 4141,
  LIBMSG_NOT_EXECUTED = 4144,
  LIBMSG_LOCK_NEEDS_TRANSACTION = 4145,
  LIBMSG_NEW_ROW_OUTSIDE = 4147,
  LIBMSG_DRIVER_ERROR = 4149,
  LIBMSG_DRIVER_WARNING = 4150,
  LIBMSG_INVALIDATED = 4151,
  LIBMSG_NO_CURRENT_ROW = 4152,
  LIBMSG_UNCOMMITTED = 4153,
  LIBMSG_NOT_DEFERRED = 4155,  // the operation needs deferred auto update
  LIBMSG_PARAMETER_NOT_FOUND = 4159,
  LIBMSG_UNSET_PARAMETERS = 4160,
  LIBMSG_KEY_NOT_EXACT = 4161,
  LIBMSG_LOCKING_UNSUPPORTED = 4162,
  LIBMSG_HANDLE_BUSY = 4165,
  // Query objects.
  LIBMSG_NO_SAVE_FILE = 4146,
  LIBMSG_TYPE_OUT_OF_RANGE = 4148,  // "%n1": the parameter type
  LIBMSG_QUERY_NO_HDBC = 4154,
  LIBMSG_MARKER_UNNAMED = 4156,     // "%n1": the marker's number
  LIBMSG_PARAMETER_UNNAMED = 4157,  // "%n1": the parameter's number
  LIBMSG_NO_PARAMETER_FOR = 4158,   // "%s1": the marker's name
  LIBMSG_VALUES_AFTER_BIND = 4166,
  LIBMSG_TRUNCATED = 65535,   // -1
  LIBMSG_NULL_VALUE = 65534,  // -2
  LIBMSG_OUT_OF_MEMORY = 65533,
  LIBMSG_EOF = 65531,  // -5
  LIBMSG_FIRST_COLUMN_NAME = 22700,
  LIBMSG_LAST_COLUMN_NAME = 22732
};

const unsigned LIB_MESSAGE_SIZE = 512;

// Adds an error (a warning) made from message n of the library's table to the thread's
// current list and answers it (the keeper's fallback entry when none can be made).
JxError* libErrorById(unsigned short number);
JxError* libWarningById(unsigned short number);
// The text of message n (empty when absent) into a 512-byte buffer.
void libLoadMessage(char* buffer512, unsigned short number);

// The number of entries on the thread's list, and the entries added after the first
// keep of them taken back (a failure the caller handled itself).
uint32_t libErrorCount();
void libTakeBackErrors(uint32_t keep);

// The library's module: its string table, and the owner of the trace window.
HINSTANCE libInstance();

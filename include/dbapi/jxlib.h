// The whole database access API in one include, usable from C and C++.
#pragma once

#include "dbapi/jxcatalog.h"
#include "dbapi/jxclauses.h"
#include "dbapi/jxcolumns.h"
#include "dbapi/jxconnect.h"
#include "dbapi/jxconvert.h"
#include "dbapi/jxedit.h"
#include "dbapi/jxerrors.h"
#include "dbapi/jxfind.h"
#include "dbapi/jxlibinit.h"
#include "dbapi/jxlibtrace.h"
#include "dbapi/jxparams.h"
#include "dbapi/jxquery.h"
#include "dbapi/jxstatement.h"
#include "dbapi/jxtransact.h"
#include "dbapi/jxvalues.h"

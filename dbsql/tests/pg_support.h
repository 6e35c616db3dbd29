// The PostgreSQL data source "OrvanelPostgres" seen from a test: the test kit's
// PostgresServer says whether the session's server runs, and makes a case that needs it
// fail (where the set-up must have it) or skip with the reason, never pass unrun.
#pragma once

#include "testkit/postgres.h"

using testkit::PostgresServer;

#define POSTGRES_DSN "DSN=OrvanelPostgres"

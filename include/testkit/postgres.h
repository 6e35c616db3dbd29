// The PostgreSQL server of the test data source "OrvanelPostgres", seen from a test. The
// test session (scripts/session.sh) exports OV_POSTGRES when it started the server, and
// OV_POSTGRES_REQUIRED where the set-up must have one (CI's x86_64 suite; the 32-bit
// lane's chroot has no server).
#pragma once

namespace testkit {

class PostgresServer {
 public:
  // Whether the session's server runs.
  static bool running();

  // For a case that needs the server: true when it runs. Otherwise the case must not pass
  // in silence: where the set-up must have the server the test fails, naming why; elsewhere
  // the test is marked skipped with the reason. Either way the test's other cases go on, so
  // a table of data sources runs its SQLite rows and skips only the PostgreSQL ones:
  //   if (postgresRow && !testkit::PostgresServer::available()) continue;
  static bool available();
};

}  // namespace testkit

// A test that needs the server throughout: it ends here when the server does not run.
#define REQUIRE_POSTGRES()                                  \
  do {                                                      \
    if (!::testkit::PostgresServer::available()) return;    \
  } while (0)

// The process-wide connection and the lock that serialises it, shared by the
// store and retention files of the db module.
#pragma once

#include <mutex>
#include <optional>

#include "common/error.h"
#include "db/sqlite.h"

namespace kestrune::db::detail {

// Holds the lock for as long as it lives.
struct Locked {
  std::unique_lock<std::mutex> lock;
  sqlite::Connection& conn;
};

// Waits for the connection; fails when the database is not open.
Result<Locked> acquire();

// The statement that removes sessions left without screenshots.
Status deleteOrphanedSessions(sqlite::Connection& conn);

}  // namespace kestrune::db::detail

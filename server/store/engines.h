#pragma once
// The two storage engines; OpenStore (store.h) picks one from the URL.
#include <memory>
#include <string>

#include "server/store/store.h"

namespace server {

// SQLite database file at `path` (created with its folder when missing).
std::unique_ptr<Store> OpenSqliteStore(const std::string& path, const StoreOptions& options);
// PostgreSQL via libpq; `conninfo` is a libpq URL or key=value string.
std::unique_ptr<Store> OpenPostgresStore(const std::string& conninfo, const StoreOptions& options);

}  // namespace server

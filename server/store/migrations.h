#pragma once
// Versioned schema migrations. Each step runs in its own transaction and is recorded in the
// table schema_migrations(version, applied_at); a database newer than the server is refused.
#include <string_view>
#include <vector>

namespace server {

struct Migration {
  int version;
  std::string_view description;
  std::string_view sqlite_sql;    // may hold several statements
  std::string_view postgres_sql;  // may hold several statements
};

// Every step, in version order (1, 2, ...).
const std::vector<Migration>& Migrations();
int LatestSchemaVersion();

}  // namespace server

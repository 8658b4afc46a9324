#pragma once
// Parameterised storage fixture: every test runs on SQLite and on PostgreSQL (the latter
// skipped unless SOLVANE_TEST_PG_URL names a server).
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "server/store/store.h"
#include "server/support/test_server.h"

namespace server_test {

enum class Engine { Sqlite, Postgres };

std::string EngineName(const testing::TestParamInfo<Engine>& info);

class EngineTest : public testing::TestWithParam<Engine> {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The store's URL (a SQLite file in the temporary folder, or the test's PostgreSQL schema).
  const std::string& url() const { return url_; }
  const TempDir& dir() const { return dir_; }
  // Opens (another) store on the same database.
  std::unique_ptr<server::Store> Open(server::StoreOptions options = {}) const;
  // Runs SQL directly on the database, outside the store (to build old schemas, say).
  void RawSql(const std::string& sql) const;

 private:
  TempDir dir_;
  std::optional<PgSchema> schema_;
  std::string url_;
};

}  // namespace server_test

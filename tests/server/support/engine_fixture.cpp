/*
 * Gives a test its own database, chosen by the engine parameter. SetUp fixes url_, and both Open
 * and RawSql then work on that database, so RawSql can prepare what a store opens later.
 */
#include "server/support/engine_fixture.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <stdexcept>

namespace server_test {

std::string EngineName(const testing::TestParamInfo<Engine>& info) {
  return info.param == Engine::Sqlite ? "Sqlite" : "Postgres";
}

void EngineTest::SetUp() {
  if (GetParam() == Engine::Sqlite) {
    url_ = "sqlite:" + dir_.File("test.db");
    return;
  }
  auto base = PostgresTestUrl();
  // Returns from SetUp with url_ empty. gtest then leaves out the test body but still calls
  // TearDown, where resetting the empty schema_ does nothing.
  if (!base) GTEST_SKIP() << "SOLVANE_TEST_PG_URL is not set: no PostgreSQL server for this test";
  schema_.emplace(*base);
  url_ = schema_->url();
}

void EngineTest::TearDown() { schema_.reset(); }

std::unique_ptr<server::Store> EngineTest::Open(server::StoreOptions options) const {
  return server::OpenStore(url_, dir_.path(), options);
}

void EngineTest::RawSql(const std::string& sql) const {
  if (GetParam() == Engine::Sqlite) {
    sqlite3* db = nullptr;
    sqlite3_open(dir_.File("test.db").c_str(), &db);
    char* err = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    // Copied because sqlite3_free releases the text before the throw.
    std::string msg = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(db);
    if (rc != SQLITE_OK) throw std::runtime_error("sqlite: " + msg);
    return;
  }
  PGconn* c = PQconnectdb(url_.c_str());
  PQsetNoticeProcessor(c, [](void*, const char*) {}, nullptr);
  PGresult* r = PQexec(c, sql.c_str());
  // Statements that return rows count as success too.
  bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
  std::string msg = PQresultErrorMessage(r);
  PQclear(r);
  PQfinish(c);
  if (!ok) throw std::runtime_error("postgresql: " + msg);
}

}  // namespace server_test

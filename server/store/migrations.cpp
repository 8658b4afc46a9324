/*
 * Holds the database schema as numbered steps of SQL text, with one text for SQLite and one for
 * PostgreSQL in each step. The constants feed the one list inside Migrations(), which the
 * PostgreSQL engine walks from the version its database is at, and LatestSchemaVersion() reads the
 * last entry of that list. Later steps build on earlier ones: version 3 computes tz_minutes from
 * the tz_offset column of version 1, and version 5 copies the report_id column that version 2
 * added. The order of the entries, and of the statements inside a text, therefore matters.
 */
#include "server/store/migrations.h"

namespace server {

namespace {

// Version 1: accounts, the gem ledger and the per-day allowances.
constexpr std::string_view kV1Sqlite = R"sql(
CREATE TABLE users (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  uid TEXT NOT NULL UNIQUE,
  device_id TEXT NOT NULL UNIQUE,
  ta_id TEXT NOT NULL DEFAULT '',
  gem INTEGER NOT NULL DEFAULT 0 CHECK (gem >= 0),
  tz_offset INTEGER NOT NULL DEFAULT 0,
  app_id TEXT NOT NULL DEFAULT '',
  app_version TEXT NOT NULL DEFAULT '',
  created INTEGER NOT NULL,
  last_login INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE gem_ledger (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id INTEGER NOT NULL REFERENCES users(id),
  delta INTEGER NOT NULL,
  requested INTEGER NOT NULL,
  balance INTEGER NOT NULL,
  reason TEXT NOT NULL,
  update_type INTEGER NOT NULL DEFAULT 0,
  local_day INTEGER NOT NULL,
  created INTEGER NOT NULL
);
CREATE INDEX gem_ledger_user ON gem_ledger(user_id, id);
CREATE TABLE daily_claims (
  user_id INTEGER NOT NULL REFERENCES users(id),
  local_day INTEGER NOT NULL,
  gems INTEGER NOT NULL,
  created INTEGER NOT NULL,
  PRIMARY KEY (user_id, local_day)
);
CREATE TABLE ad_rewards (
  user_id INTEGER NOT NULL REFERENCES users(id),
  local_day INTEGER NOT NULL,
  count INTEGER NOT NULL,
  updated INTEGER NOT NULL,
  PRIMARY KEY (user_id, local_day)
);
CREATE TABLE chat_usage (
  user_id INTEGER PRIMARY KEY REFERENCES users(id),
  pro_replies INTEGER NOT NULL DEFAULT 0,
  lite_replies INTEGER NOT NULL DEFAULT 0,
  updated INTEGER NOT NULL
);
)sql";

// PostgreSQL's INTEGER has 32 bits while SQLite's holds 64, so ids, gem amounts, days and times
// are BIGINT here. users comes first because the other tables reference it. The CHECK makes the
// database itself refuse a balance below 0, and the (user_id, local_day) keys allow one claim row
// and one advert row per user and day. chat_usage is keyed by user_id alone, so its counters run
// across days.
constexpr std::string_view kV1Postgres = R"sql(
CREATE TABLE users (
  id BIGSERIAL PRIMARY KEY,
  uid TEXT NOT NULL UNIQUE,
  device_id TEXT NOT NULL UNIQUE,
  ta_id TEXT NOT NULL DEFAULT '',
  gem BIGINT NOT NULL DEFAULT 0 CHECK (gem >= 0),
  tz_offset INTEGER NOT NULL DEFAULT 0,
  app_id TEXT NOT NULL DEFAULT '',
  app_version TEXT NOT NULL DEFAULT '',
  created BIGINT NOT NULL,
  last_login BIGINT NOT NULL DEFAULT 0
);
CREATE TABLE gem_ledger (
  id BIGSERIAL PRIMARY KEY,
  user_id BIGINT NOT NULL REFERENCES users(id),
  delta BIGINT NOT NULL,
  requested BIGINT NOT NULL,
  balance BIGINT NOT NULL,
  reason TEXT NOT NULL,
  update_type INTEGER NOT NULL DEFAULT 0,
  local_day BIGINT NOT NULL,
  created BIGINT NOT NULL
);
CREATE INDEX gem_ledger_user ON gem_ledger(user_id, id);
CREATE TABLE daily_claims (
  user_id BIGINT NOT NULL REFERENCES users(id),
  local_day BIGINT NOT NULL,
  gems BIGINT NOT NULL,
  created BIGINT NOT NULL,
  PRIMARY KEY (user_id, local_day)
);
CREATE TABLE ad_rewards (
  user_id BIGINT NOT NULL REFERENCES users(id),
  local_day BIGINT NOT NULL,
  count BIGINT NOT NULL,
  updated BIGINT NOT NULL,
  PRIMARY KEY (user_id, local_day)
);
CREATE TABLE chat_usage (
  user_id BIGINT PRIMARY KEY REFERENCES users(id),
  pro_replies BIGINT NOT NULL DEFAULT 0,
  lite_replies BIGINT NOT NULL DEFAULT 0,
  updated BIGINT NOT NULL
);
)sql";

// Version 2: idempotent change reports, per-day gift totals, the analytics receiver.
constexpr std::string_view kV2Sqlite = R"sql(
ALTER TABLE gem_ledger ADD COLUMN report_id TEXT NOT NULL DEFAULT '';
CREATE TABLE daily_gifts (
  user_id INTEGER NOT NULL REFERENCES users(id),
  local_day INTEGER NOT NULL,
  gems INTEGER NOT NULL,
  updated INTEGER NOT NULL,
  PRIMARY KEY (user_id, local_day)
);
CREATE TABLE gem_reports (
  user_id INTEGER NOT NULL REFERENCES users(id),
  report_id TEXT NOT NULL,
  ledger_id INTEGER NOT NULL,
  created INTEGER NOT NULL,
  PRIMARY KEY (user_id, report_id)
);
CREATE TABLE event_batches (
  device_id TEXT NOT NULL,
  batch_id TEXT NOT NULL,
  count INTEGER NOT NULL,
  received INTEGER NOT NULL,
  PRIMARY KEY (device_id, batch_id)
);
CREATE TABLE events (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  device_id TEXT NOT NULL,
  distinct_id TEXT NOT NULL DEFAULT '',
  batch_id TEXT NOT NULL,
  kind TEXT NOT NULL,
  name TEXT NOT NULL,
  time TEXT NOT NULL DEFAULT '',
  properties TEXT NOT NULL DEFAULT '{}',
  received INTEGER NOT NULL
);
CREATE INDEX events_device ON events(device_id, id);
)sql";

// The DEFAULT '' gives ledger rows written before this step an empty report_id. The key of
// gem_reports lets a report id be stored once per user, and that of event_batches a batch id once
// per device. The event tables hold a device_id and no reference to users, so a device without an
// account can have events, and deleting a user does not touch them.
constexpr std::string_view kV2Postgres = R"sql(
ALTER TABLE gem_ledger ADD COLUMN report_id TEXT NOT NULL DEFAULT '';
CREATE TABLE daily_gifts (
  user_id BIGINT NOT NULL REFERENCES users(id),
  local_day BIGINT NOT NULL,
  gems BIGINT NOT NULL,
  updated BIGINT NOT NULL,
  PRIMARY KEY (user_id, local_day)
);
CREATE TABLE gem_reports (
  user_id BIGINT NOT NULL REFERENCES users(id),
  report_id TEXT NOT NULL,
  ledger_id BIGINT NOT NULL,
  created BIGINT NOT NULL,
  PRIMARY KEY (user_id, report_id)
);
CREATE TABLE event_batches (
  device_id TEXT NOT NULL,
  batch_id TEXT NOT NULL,
  count BIGINT NOT NULL,
  received BIGINT NOT NULL,
  PRIMARY KEY (device_id, batch_id)
);
CREATE TABLE events (
  id BIGSERIAL PRIMARY KEY,
  device_id TEXT NOT NULL,
  distinct_id TEXT NOT NULL DEFAULT '',
  batch_id TEXT NOT NULL,
  kind TEXT NOT NULL,
  name TEXT NOT NULL,
  time TEXT NOT NULL DEFAULT '',
  properties TEXT NOT NULL DEFAULT '{}',
  received BIGINT NOT NULL
);
CREATE INDEX events_device ON events(device_id, id);
)sql";

// Version 3: per-install secrets, the minute offset and when it last moved, AI reply holds,
// per-address daily counters.
constexpr std::string_view kV3Sqlite = R"sql(
ALTER TABLE users ADD COLUMN secret_hash TEXT NOT NULL DEFAULT '';
ALTER TABLE users ADD COLUMN secret_used INTEGER NOT NULL DEFAULT 0;
ALTER TABLE users ADD COLUMN tz_minutes INTEGER NOT NULL DEFAULT 0;
ALTER TABLE users ADD COLUMN tz_changed INTEGER NOT NULL DEFAULT 0;
ALTER TABLE users ADD COLUMN reward_day INTEGER NOT NULL DEFAULT 0;
UPDATE users SET tz_minutes = tz_offset * 60;
CREATE TABLE chat_holds (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id INTEGER NOT NULL REFERENCES users(id),
  lite INTEGER NOT NULL,
  cost INTEGER NOT NULL,
  address TEXT NOT NULL DEFAULT '',
  created INTEGER NOT NULL
);
CREATE INDEX chat_holds_user ON chat_holds(user_id, lite);
CREATE TABLE address_days (
  address TEXT NOT NULL,
  utc_day INTEGER NOT NULL,
  accounts INTEGER NOT NULL DEFAULT 0,
  welcomed INTEGER NOT NULL DEFAULT 0,
  ai_replies INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (address, utc_day)
);
)sql";

// ADD COLUMN first gives existing rows the default, then the UPDATE derives the minutes from the
// old offset: a tz_offset of -5 becomes tz_minutes -300. chat_holds references users, so a user's
// holds must be gone before the user row can be deleted. The (address, utc_day) key is the one the
// PostgreSQL engine's add_address_day upsert conflicts on.
constexpr std::string_view kV3Postgres = R"sql(
ALTER TABLE users ADD COLUMN secret_hash TEXT NOT NULL DEFAULT '';
ALTER TABLE users ADD COLUMN secret_used INTEGER NOT NULL DEFAULT 0;
ALTER TABLE users ADD COLUMN tz_minutes INTEGER NOT NULL DEFAULT 0;
ALTER TABLE users ADD COLUMN tz_changed BIGINT NOT NULL DEFAULT 0;
ALTER TABLE users ADD COLUMN reward_day BIGINT NOT NULL DEFAULT 0;
UPDATE users SET tz_minutes = tz_offset * 60;
CREATE TABLE chat_holds (
  id BIGSERIAL PRIMARY KEY,
  user_id BIGINT NOT NULL REFERENCES users(id),
  lite INTEGER NOT NULL,
  cost BIGINT NOT NULL,
  address TEXT NOT NULL DEFAULT '',
  created BIGINT NOT NULL
);
CREATE INDEX chat_holds_user ON chat_holds(user_id, lite);
CREATE TABLE address_days (
  address TEXT NOT NULL,
  utc_day BIGINT NOT NULL,
  accounts BIGINT NOT NULL DEFAULT 0,
  welcomed BIGINT NOT NULL DEFAULT 0,
  ai_replies BIGINT NOT NULL DEFAULT 0,
  PRIMARY KEY (address, utc_day)
);
)sql";

// Version 4: erased devices (by id hash) and the index the analytics retention purge uses.
constexpr std::string_view kV4Sqlite = R"sql(
CREATE TABLE erased_devices (
  id_hash TEXT PRIMARY KEY,
  erased INTEGER NOT NULL
);
CREATE INDEX events_received ON events(received);
CREATE INDEX event_batches_received ON event_batches(received);
)sql";

// erased_devices has no reference to users, so its row outlives the account. The primary key makes
// a second mark of the same hash a conflict, which the PostgreSQL engine answers by keeping the
// first row and its time.
constexpr std::string_view kV4Postgres = R"sql(
CREATE TABLE erased_devices (
  id_hash TEXT PRIMARY KEY,
  erased BIGINT NOT NULL
);
CREATE INDEX events_received ON events(received);
CREATE INDEX event_batches_received ON event_batches(received);
)sql";

// Version 5: the SQLite ledger without AUTOINCREMENT, so a change no longer writes the counter
// page as well. Every entry keeps its id; the counter's value becomes the floor of new ids
// (id_floors, written only when entries are erased), so no id is ever used twice. PostgreSQL
// keeps its sequence.
constexpr std::string_view kV5Sqlite = R"sql(
CREATE TABLE id_floors (
  name TEXT PRIMARY KEY,
  last_id INTEGER NOT NULL
);
INSERT INTO id_floors (name, last_id)
  SELECT 'gem_ledger', max(coalesce((SELECT max(seq) FROM sqlite_sequence WHERE name = 'gem_ledger'), 0),
                           coalesce((SELECT max(id) FROM gem_ledger), 0));
CREATE TABLE gem_ledger_v5 (
  id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id),
  delta INTEGER NOT NULL,
  requested INTEGER NOT NULL,
  balance INTEGER NOT NULL,
  reason TEXT NOT NULL,
  update_type INTEGER NOT NULL DEFAULT 0,
  local_day INTEGER NOT NULL,
  created INTEGER NOT NULL,
  report_id TEXT NOT NULL DEFAULT ''
);
INSERT INTO gem_ledger_v5 (id, user_id, delta, requested, balance, reason, update_type, local_day, created, report_id)
  SELECT id, user_id, delta, requested, balance, reason, update_type, local_day, created, report_id FROM gem_ledger;
DROP TABLE gem_ledger;
ALTER TABLE gem_ledger_v5 RENAME TO gem_ledger;
CREATE INDEX gem_ledger_user ON gem_ledger(user_id, id);
)sql";

// The PostgreSQL tables stay as they are, but the step needs an entry so that both engines count
// the same versions. SELECT 1 is a statement that succeeds, whereas libpq reports an empty text as
// PGRES_EMPTY_QUERY, which the engine's Check treats as a failure.
constexpr std::string_view kV5Postgres = R"sql(
SELECT 1;
)sql";

}  // namespace

// A new step goes at the end with the next number, because the PostgreSQL engine runs the entries
// in list order and skips those at or below the stored version: a database at version 3 gets 4 and
// then 5. For the same reason, editing an older text does not change a database that has already
// recorded it.
const std::vector<Migration>& Migrations() {
  // Built once, on the first call, and kept until the process ends, so the returned reference
  // stays valid; the string_views point at literals and own nothing.
  static const std::vector<Migration> kAll = {
      {1, "accounts, gem ledger, daily claims, advert rewards, chat usage", kV1Sqlite, kV1Postgres},
      {2, "report ids, daily gift totals, analytics events", kV2Sqlite, kV2Postgres},
      {3, "install secrets, minute offsets, AI reply holds, per-address days", kV3Sqlite, kV3Postgres},
      {4, "erased devices, analytics retention index", kV4Sqlite, kV4Postgres},
      {5, "SQLite ledger ids without the AUTOINCREMENT counter", kV5Sqlite, kV5Postgres},
  };
  return kAll;
}

// Takes the last entry instead of searching for the maximum, so the list must be non-empty and
// ascending; here it gives 5.
int LatestSchemaVersion() { return Migrations().back().version; }

}  // namespace server

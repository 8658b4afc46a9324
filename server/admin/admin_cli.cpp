#include "server/admin/admin_cli.h"

#include <charconv>
#include <ctime>
#include <future>

#include <fmt/format.h>

#include "server/api/json_codec.h"
#include "server/ledger/gem_ledger.h"
#include "server/store/store.h"

namespace server {

namespace {

std::string UtcText(int64_t unix_seconds) {
  if (unix_seconds <= 0) return "-";
  std::time_t t = static_cast<std::time_t>(unix_seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

std::string DayText(int64_t day) { return UtcText(day * 86400).substr(0, 10); }

// Runs one asynchronous ledger operation and waits for its outcome.
template <typename Outcome, typename Call>
Outcome Wait(Call call) {
  std::promise<Outcome> promise;
  auto future = promise.get_future();
  call([&promise](Outcome o) { promise.set_value(std::move(o)); });
  return future.get();
}

bool ParseInt(const std::string& s, int64_t& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

void PrintAccount(std::ostream& out, const UserRecord& u) {
  out << fmt::format("device_id: {}\nuid: {}\nta_id: {}\ngem: {}\ntz_offset: {}\napp_id: {}\n"
                     "app_version: {}\ncreated: {}\nlast_login: {}\n",
                     u.device_id, u.uid, u.ta_id, u.gem, u.tz_offset, u.app_id, u.app_version,
                     UtcText(u.created), UtcText(u.last_login));
}

}  // namespace

int RunAdmin(const ServerConfig& config, const std::vector<std::string>& args, std::ostream& out,
             std::ostream& err) {
  if (args.empty()) {
    err << "admin: missing command (show, grant, ledger, events, backup)\n";
    return 2;
  }
  const std::string& verb = args[0];
  auto need = [&](size_t min, size_t max, const char* usage) {
    if (args.size() < min || args.size() > max) {
      err << "usage: solvane-server admin " << usage << "\n";
      return false;
    }
    return true;
  };
  int64_t number = 100;
  try {
    if (verb == "backup") {
      if (!need(2, 2, "backup FILE")) return 2;
      if (args[1].empty()) {
        err << "admin backup: FILE must not be empty\n";
        return 2;
      }
      auto path = SqlitePathOf(config.db, config.data_dir);
      if (!path) {
        err << "admin backup: the database is PostgreSQL; use pg_dump\n";
        return 1;
      }
      BackupSqlite(*path, args[1]);
      out << "backup written to " << args[1] << "\n";
      return 0;
    }
    if (verb != "show" && verb != "grant" && verb != "ledger" && verb != "events") {
      err << "admin: unknown command \"" << verb << "\" (show, grant, ledger, events, backup)\n";
      return 2;
    }
    if (verb == "grant") {
      if (!need(3, 3, "grant DEVICE_ID N")) return 2;
      if (!ParseInt(args[2], number)) {
        err << "admin grant: \"" << args[2] << "\" is not an integer\n";
        return 2;
      }
    } else if (verb == "show") {
      if (!need(2, 2, "show DEVICE_ID")) return 2;
    } else {
      if (!need(2, 3, (verb + " DEVICE_ID [LIMIT]").c_str())) return 2;
      if (args.size() == 3 && (!ParseInt(args[2], number) || number < 1)) {
        err << "admin " << verb << ": LIMIT must be a positive integer\n";
        return 2;
      }
    }
    const std::string& device = args[1];
    if (device.empty() || device.size() > api::kMaxIdLength || api::HasControlCharacter(device)) {
      err << "admin " << verb << ": DEVICE_ID must be 1 to " << api::kMaxIdLength
          << " bytes without control characters\n";
      return 2;
    }

    // The admin tool works on an existing database only: a mistyped --data or --db must not
    // leave an empty database behind.
    StoreOptions options{1, 256, -1};
    options.create = false;
    auto store = OpenStore(config.db, config.data_dir, options);
    GemLedger ledger(*store, config.economy);
    int code = 0;
    if (verb == "show") {
      auto o = Wait<ShowOutcome>([&](auto cb) { ledger.Show(device, cb); });
      if (!o.ok()) {
        err << "admin show: " << o.message << "\n";
        code = 1;
      } else {
        PrintAccount(out, o.account.user);
        out << fmt::format("could_claim_daily_reward: {}\nads_left_today: {}\nchat_pro_replies: {}\n"
                           "chat_lite_replies: {}\n",
                           o.account.could_claim_daily_reward, o.account.ads_left,
                           o.chat.pro_replies, o.chat.lite_replies);
      }
    } else if (verb == "grant") {
      auto o = Wait<GrantOutcome>([&](auto cb) { ledger.Grant(device, number, cb); });
      if (!o.ok()) {
        err << "admin grant: " << o.message << "\n";
        code = 1;
      } else {
        out << fmt::format("{}granted {} to {}; gem: {}\n", o.created ? "created account; " : "",
                           o.applied, device, o.user.gem);
      }
    } else if (verb == "ledger") {
      auto o = Wait<LedgerOutcome>([&](auto cb) { ledger.ReadLedger(device, static_cast<int>(number), cb); });
      if (!o.ok()) {
        err << "admin ledger: " << o.message << "\n";
        code = 1;
      } else {
        out << "id\ttime_utc\tlocal_day\tdelta\trequested\tbalance\treason\tupdate_type\treport_id\n";
        for (const LedgerEntry& e : o.entries) {
          out << fmt::format("{}\t{}\t{}\t{}\t{}\t{}\t{}\t{}\t{}\n", e.id, UtcText(e.created),
                             DayText(e.local_day), e.delta, e.requested, e.balance, e.reason,
                             e.update_type, e.report_id.empty() ? "-" : e.report_id);
        }
        out << "gem: " << o.user.gem << "\n";
      }
    } else {
      auto o = Wait<EventsOutcome>([&](auto cb) { ledger.ReadEvents(device, static_cast<int>(number), cb); });
      if (!o.ok()) {
        err << "admin events: " << o.message << "\n";
        code = 1;
      } else {
        out << "id\treceived_utc\tbatch_id\tkind\tname\ttime\tproperties\n";
        for (const AnalyticsEvent& e : o.events) {
          out << fmt::format("{}\t{}\t{}\t{}\t{}\t{}\t{}\n", e.id, UtcText(e.received), e.batch_id,
                             e.kind, e.name, e.time.empty() ? "-" : e.time,
                             api::CompactJson(e.properties_json));
        }
        out << "events: " << o.events.size() << "\n";
      }
    }
    store->Close();
    return code;
  } catch (const std::exception& e) {
    err << "admin " << verb << ": " << e.what() << "\n";
    return 1;
  }
}

}  // namespace server

/*
 * Runs one operator command against the server's database and prints the outcome as plain text. A
 * single table of commands drives the help texts, the name lookup and the argument counts;
 * RunAdmin then checks the argument values and picks a branch by the command's name. Backup and
 * restore work on the SQLite file by path and finish before a store is opened. The other commands
 * open the store, put a ledger on top of it, and turn each asynchronous ledger call into a
 * blocking one. Results go to one stream and errors to the other, with the outcome in the exit
 * status.
 */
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

// Zero and negative times print as "-", so an unset timestamp does not show up as 1970.
std::string UtcText(int64_t unix_seconds) {
  if (unix_seconds <= 0) return "-";
  std::time_t t = static_cast<std::time_t>(unix_seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

// Turns a day number counted from 1970-01-01 into its date by formatting midnight and keeping the
// first 10 characters: 19723 * 86400 = 1704067200, which gives "2024-01-01". Day 0 or below stays
// "-".
std::string DayText(int64_t day) { return UtcText(day * 86400).substr(0, 10); }

// Runs one asynchronous ledger operation and waits for its outcome.
template <typename Outcome, typename Call>
Outcome Wait(Call call) {
  // The promise lives on this stack frame and the callback holds only a reference to it, so the
  // frame must stay until the callback has run. The call has to invoke its callback exactly once:
  // without it get() blocks forever, and a second set_value throws.
  std::promise<Outcome> promise;
  auto future = promise.get_future();
  call([&promise](Outcome o) { promise.set_value(std::move(o)); });
  return future.get();
}

// Accepts only a string that is a number from end to end: "-5" passes, while "", "+5", " 5", "12x"
// and values beyond 64 bits fail. After a failure out may still have changed ("12x" leaves 12 in
// it), so callers must not go on with it.
bool ParseInt(const std::string& s, int64_t& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

void PrintAccount(std::ostream& out, const UserRecord& u) {
  out << fmt::format("device_id: {}\nuid: {}\nta_id: {}\ngem: {}\ntz_offset: {}\napp_id: {}\n"
                     "app_version: {}\ncreated: {}\nlast_login: {}\n",
                     u.device_id, u.uid, u.ta_id, u.gem, u.tz_offset, u.app_id, u.app_version,
                     UtcText(u.created), UtcText(u.last_login));
  // Shows the state of the install secret, never its hash: no hash is "none", and otherwise
  // secret_used decides between "required" and "issued, not used yet".
  out << fmt::format("day_offset_minutes: {}\ninstall_secret: {}\n", u.tz_minutes,
                     u.secret_hash.empty() ? "none" : u.secret_used ? "required" : "issued, not used yet");
}

void PrintAccountLine(std::ostream& out, const UserRecord& u) {
  out << fmt::format("{}\t{}\t{}\t{}\n", u.device_id, u.gem, UtcText(u.created), UtcText(u.last_login));
}

// One admin command: its arguments, what it does, and how many arguments it takes.
struct Command {
  const char* name;
  const char* args;
  // The first line must make sense alone, because the command list shows the text only up to the
  // first line break.
  const char* help;
  // Both limits leave out the command name itself, so "grant" with 2 to 3 arguments means 3 to 4
  // entries in args.
  size_t min_args;
  size_t max_args;
};

// A new entry here also needs a branch in RunAdmin, and a place in its LIMIT check if it takes
// one.
const std::vector<Command>& Commands() {
  static const std::vector<Command> kAll = {
      {"show", "DEVICE_ID", "The account of a device: balance, offsets, today's allowances, AI usage.", 1, 1},
      {"find", "PREFIX [LIMIT]",
       "Accounts whose device id begins with PREFIX (default 20): device id, gems, created,\n"
       "last login, tab-separated.",
       1, 2},
      {"grant", "DEVICE_ID N [REASON]",
       "Adds N gems (a negative N takes gems away, never below 0). Creates the account with the\n"
       "welcome balance when the device never logged in. REASON is written in the ledger\n"
       "(\"admin: REASON\").",
       2, 3},
      {"ledger", "DEVICE_ID [LIMIT]", "The newest gem changes of a device (default 100), oldest first.", 1, 2},
      {"events", "DEVICE_ID [LIMIT]", "The newest analytics events received from a device (default 100), oldest first.", 1,
       2},
      {"erase", "DEVICE_ID",
       "A privacy request: removes the device's account, its ledger and everything kept per\n"
       "account, and its analytics events. The device is remembered by a hash of its id only:\n"
       "if it logs in again it gets a new, empty account and no second welcome.",
       1, 1},
      {"backup", "FILE", "Writes a consistent copy of the SQLite database to FILE while servers keep running.", 1, 1},
      {"restore", "FILE",
       "Replaces the SQLite database with the backup FILE after checking it. Stop every server\n"
       "on the database first.",
       1, 1},
  };
  return kAll;
}

// The pointer stays valid after the return because it points into the static table; an unknown
// name gives null.
const Command* FindCommand(const std::string& name) {
  for (const Command& c : Commands()) {
    if (name == c.name) return &c;
  }
  return nullptr;
}

std::string CommandNames() {
  std::string out;
  for (const Command& c : Commands()) out += std::string(out.empty() ? "" : ", ") + c.name;
  return out;
}

std::string Usage(const Command& c) {
  return fmt::format("usage: solvane-server admin [--data DIR] [--db URL] [--config FILE] {} {}\n", c.name, c.args);
}

bool ValidDeviceId(const std::string& device) {
  return !device.empty() && device.size() <= api::kMaxIdLength && !api::HasControlCharacter(device);
}

}  // namespace

std::string AdminHelp() {
  std::string out = "admin commands (solvane-server admin COMMAND --help for one):\n";
  // Pads name and arguments to 28 columns; the longest pair, "grant DEVICE_ID N [REASON]", takes
  // 26. A longer one would not be cut but would push its summary out of line.
  for (const Command& c : Commands()) out += fmt::format("  {:28} {}\n", std::string(c.name) + " " + c.args,
                                                           std::string_view(c.help).substr(0, std::string_view(c.help).find('\n')));
  return out;
}

// Returns 0 on success, 2 when the command line is refused, and 1 when the command itself cannot
// be carried out.
int RunAdmin(const ServerConfig& config, const std::vector<std::string>& args, std::ostream& out,
             std::ostream& err) {
  if (args.empty()) {
    err << "admin: missing command (" << CommandNames() << ")\n";
    return 2;
  }
  const std::string& verb = args[0];
  if (verb == "--help" || verb == "-h" || verb == "help") {
    // Only the word "help" takes a command name; "--help find" prints the whole list.
    if (args.size() >= 2 && verb == "help") {
      if (const Command* c = FindCommand(args[1])) {
        out << Usage(*c) << "\n" << c->help << "\n";
        return 0;
      }
      err << "admin help: unknown command \"" << args[1] << "\" (" << CommandNames() << ")\n";
      return 2;
    }
    out << AdminHelp();
    return 0;
  }
  const Command* command = FindCommand(verb);
  if (!command) {
    err << "admin: unknown command \"" << verb << "\" (" << CommandNames() << ")\n";
    return 2;
  }
  // Looked for before the arguments are counted or used, so "erase --help" prints help instead of
  // taking "--help" for a device id.
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--help" || args[i] == "-h") {
      out << Usage(*command) << "\n" << command->help << "\n";
      return 0;
    }
  }
  if (args.size() - 1 < command->min_args || args.size() - 1 > command->max_args) {
    err << Usage(*command);
    return 2;
  }
  // The default LIMIT: 20 for find, 100 for ledger and events. For grant the same variable carries
  // N, which is required and so always replaces it.
  int64_t number = verb == "find" ? 20 : 100;
  try {
    if (verb == "backup" || verb == "restore") {
      if (args[1].empty()) {
        err << "admin " << verb << ": FILE must not be empty\n";
        return 2;
      }
      // No path means the database is not SQLite, and the user is sent to PostgreSQL's own tools.
      auto path = SqlitePathOf(config.db, config.data_dir);
      if (!path) {
        err << "admin " << verb << ": the database is PostgreSQL; use " << (verb == "backup" ? "pg_dump" : "pg_restore")
            << " (see the server documentation)\n";
        return 1;
      }
      if (verb == "backup") {
        BackupSqlite(*path, args[1]);
        out << "backup written to " << args[1] << "\n";
      } else {
        RestoreSqlite(*path, args[1]);
        out << "restored " << *path << " from " << args[1] << "\n";
      }
      return 0;
    }
    std::string reason;
    if (verb == "grant") {
      if (!ParseInt(args[2], number)) {
        err << "admin grant: \"" << args[2] << "\" is not an integer\n";
        return 2;
      }
      // An omitted REASON is passed on as an empty string, so one given explicitly as "" is
      // refused. The ledger listing prints reasons in tab-separated rows, which a tab or line
      // break would split.
      if (args.size() == 4) {
        reason = args[3];
        if (reason.empty() || reason.size() > 200 || api::HasControlCharacter(reason)) {
          err << "admin grant: REASON must be 1 to 200 bytes without control characters\n";
          return 2;
        }
      }
    } else if ((verb == "ledger" || verb == "events" || verb == "find") && args.size() == 3) {
      if (!ParseInt(args[2], number) || number < 1) {
        err << "admin " << verb << ": LIMIT must be a positive integer\n";
        return 2;
      }
    }
    const std::string& key = args[1];
    // An empty PREFIX is accepted for find, while the other commands need a device id of at least
    // one byte.
    if (verb == "find" ? (key.size() > api::kMaxIdLength || api::HasControlCharacter(key)) : !ValidDeviceId(key)) {
      err << "admin " << verb << ": " << (verb == "find" ? "PREFIX" : "DEVICE_ID") << " must be "
          << (verb == "find" ? "up to " : "1 to ") << api::kMaxIdLength << " bytes without control characters\n";
      return 2;
    }
    const std::string& device = key;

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
    } else if (verb == "find") {
      auto o = Wait<FindOutcome>([&](auto cb) { ledger.FindAccounts(device, static_cast<int>(number), cb); });
      if (!o.ok()) {
        err << "admin find: " << o.message << "\n";
        code = 1;
      } else {
        out << "device_id\tgem\tcreated_utc\tlast_login_utc\n";
        for (const UserRecord& u : o.users) PrintAccountLine(out, u);
        out << "accounts: " << o.users.size() << "\n";
      }
    } else if (verb == "erase") {
      auto o = Wait<EraseOutcome>([&](auto cb) { ledger.Erase(device, cb); });
      if (!o.ok()) {
        err << "admin erase: " << o.message << "\n";
        code = 1;
      } else {
        out << fmt::format("erased {}: account {}, {} ledger entries, {} analytics events\n", device,
                           o.erased.account ? "removed" : "none", o.erased.ledger_entries, o.erased.events);
      }
    } else if (verb == "grant") {
      // The message prints the applied amount, not N, because the two can differ: with 30 gems and
      // N = -50, only 30 can be taken before the balance reaches 0.
      auto o = Wait<GrantOutcome>([&](auto cb) { ledger.Grant(device, number, cb, reason); });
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
        // The nine column names must keep the order of the values below. An empty report id prints
        // as "-" so that its column is not blank.
        out << "id\ttime_utc\tlocal_day\tdelta\trequested\tbalance\treason\tupdate_type\treport_id\n";
        for (const LedgerEntry& e : o.entries) {
          out << fmt::format("{}\t{}\t{}\t{}\t{}\t{}\t{}\t{}\t{}\n", e.id, UtcText(e.created),
                             DayText(e.local_day), e.delta, e.requested, e.balance, e.reason,
                             e.update_type, e.report_id.empty() ? "-" : e.report_id);
        }
        out << "gem: " << o.user.gem << "\n";
      }
    } else {
      // Takes whatever no branch above matched, which is only "events" as long as every other
      // table entry has its own branch.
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
    // Failed operations arrive here too, since they set code instead of returning. Each Wait has
    // finished by now, so its callback has already run.
    store->Close();
    return code;
  } catch (const std::exception& e) {
    // Backup, restore and opening the store have no result checked above; an exception from them
    // is reported here with status 1.
    err << "admin " << verb << ": " << e.what() << "\n";
    return 1;
  }
}

}  // namespace server

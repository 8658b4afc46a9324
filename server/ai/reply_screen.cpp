/*
 * Refuses replies that contain a listed word, using a list loaded from a JSON file. Refuses takes
 * the list from Current, which decides under the mutex whether the file needs another look and has
 * ReadWords parse it. A loaded list is never modified, only replaced whole behind its shared_ptr,
 * so the search runs outside the lock on the list it was handed even while another thread loads a
 * new one.
 */
#include "server/ai/reply_screen.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"

namespace server::ai {

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

// Starts with an empty list rather than a null pointer, since Current and Refuses dereference it
// unchecked.
ReplyScreen::ReplyScreen(std::filesystem::path file)
    : file_(std::move(file)), words_(std::make_shared<const std::vector<std::string>>()) {}

std::vector<std::string> ReplyScreen::ReadWords(std::string_view text) {
  nlohmann::json j = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) throw std::runtime_error("not a JSON object");
  auto contents = j.find("contents");
  if (contents == j.end() || !contents->is_array()) throw std::runtime_error("\"contents\" is not an array");
  std::vector<std::string> words;
  for (const auto& e : *contents) {
    if (!e.is_string()) continue;
    std::string w = Lower(e.get<std::string>());
    if (!w.empty()) words.push_back(std::move(w));  // an empty entry would refuse everything
  }
  return words;
}

std::shared_ptr<const std::vector<std::string>> ReplyScreen::Current() {
  std::lock_guard lock(mutex_);
  auto now = std::chrono::steady_clock::now();
  if (now < next_look_) return words_;
  next_look_ = now + std::chrono::seconds(1);
  std::error_code ec;
  auto time = std::filesystem::last_write_time(file_, ec);
  if (ec) {
    if (!loaded_once_ || !words_->empty()) {
      engine::Log::Info("ai: no limited-words file at {}; replies are not screened", file_.string());
      words_ = std::make_shared<const std::vector<std::string>>();
    }
    loaded_once_ = true;
    loaded_time_ = {};
    return words_;
  }
  if (loaded_once_ && time == loaded_time_) return words_;
  loaded_once_ = true;
  // Stored before the parse, so a file that fails to parse is not read and logged again until its
  // time changes.
  loaded_time_ = time;
  std::ifstream in(file_, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  try {
    words_ = std::make_shared<const std::vector<std::string>>(ReadWords(text.str()));
  } catch (const std::exception& e) {
    // Keep screening with the words read before: a half-written file must not open the gate.
    engine::Log::Warning("ai: limited-words file {} is unreadable ({}); keeping the previous list",
                         file_.string(), e.what());
  }
  return words_;
}

bool ReplyScreen::Refuses(std::string_view reply) {
  auto words = Current();
  if (words->empty()) return false;
  std::string lower = Lower(reply);
  for (const std::string& w : *words) {
    // Matches inside words too: an entry "cat" refuses a reply with "Concatenate".
    if (lower.find(w) != std::string::npos) return true;
  }
  return false;
}

}  // namespace server::ai

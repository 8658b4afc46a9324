/*
 * Builds a structured reply from the message history alone, by choosing among prepared lines with
 * hashes of that history. Answer first gathers the prompt, the player's name and facts, and the
 * character's recent replies, then classifies the last player text. That kind selects an ordered
 * list of line pools, and the first line that can be filled and was not said recently becomes the
 * words. Mood, thought, gesture and options follow from the same seed. Nothing is written to the
 * model, so the shared library is only read.
 */
#include "server/ai/offline/offline_model.h"

#include <algorithm>
#include <numeric>
#include <set>

#include "server/ai/ai_json.h"
#include "server/ai/offline/generic_lines.h"
#include "server/ai/offline/prompt_settings.h"
#include "server/ai/offline/reading.h"
#include "server/ai/offline/text_tools.h"
#include "server/ai/player_message.h"

namespace server::ai::offline {

namespace {

constexpr size_t kNoRepeatWindow = 10;

struct Fill {
  std::string name;  // never empty (the nickname stands in)
  std::string echo;
  std::string fact;
};

// Decides whether a filled-in value needs a capital. Spaces and quotes at the end are skipped, so
// a value opening the line counts as a start. Something must follow the stop: after "Really? " the
// value is capitalised, after "3." with nothing behind it it is not.
bool AtSentenceStart(const std::string& out) {
  size_t i = out.find_last_not_of(" \"'");
  if (i == std::string::npos) return true;
  return (out[i] == '.' || out[i] == '!' || out[i] == '?') && i + 1 < out.size();
}

// The line with its placeholders filled; false when one of them has no value.
bool Render(std::string_view line, const Fill& fill, std::string& out) {
  out.clear();
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '{') {
      out += line[i];
      continue;
    }
    size_t close = line.find('}', i);
    if (close == std::string_view::npos) return false;
    std::string_view key = line.substr(i, close - i + 1);
    const std::string* value = key == "{name}" ? &fill.name : key == "{echo}" ? &fill.echo
                             : key == "{fact}" ? &fill.fact : nullptr;
    // An unknown placeholder is treated like an empty value: the whole line is rejected, so no raw
    // braces or gaps reach the player.
    if (!value || value->empty()) return false;
    out += AtSentenceStart(out) ? Capitalised(*value) : *value;
    i = close;
  }
  out = Capitalised(Trim(out));
  return !out.empty();
}

// Line indices of a pool in the order this conversation tries them.
std::vector<size_t> Order(size_t n, uint64_t seed) {
  std::vector<size_t> idx(n);
  std::iota(idx.begin(), idx.end(), size_t{0});
  // Sorting by a hash of seed and index gives a shuffle that is repeatable: the same seed yields
  // the same order, and another seed usually a different one.
  std::sort(idx.begin(), idx.end(), [seed](size_t a, size_t b) { return Mix(seed, a) < Mix(seed, b); });
  return idx;
}

template <typename T>
const T* PickFrom(const std::vector<T>& items, uint64_t seed, uint64_t salt) {
  // Returns null for an empty list, which also keeps the modulo from dividing by zero. Different
  // salts let one seed make separate choices for thoughts, gestures and options.
  if (items.empty()) return nullptr;
  return &items[Mix(seed, salt) % items.size()];
}

std::string JoinFacts(const std::vector<std::string>& facts) {
  std::string out;
  for (size_t i = 0; i < facts.size(); ++i) {
    // The last separator is "and": one fact stands alone, two give "a and b", three give "a, b and
    // c".
    if (i) out += i + 1 == facts.size() ? " and " : ", ";
    out += facts[i];
  }
  return out;
}

// A line led by an interjection; "Well," + "It's late." reads "Well, it's late."
std::string WithOpener(const std::string& opener, const std::string& line) {
  std::string rest = line;
  // The pronoun "I" keeps its capital, and so does a line whose second letter is upper case, such
  // as "OK then". Openers that do not end in a comma, like "Oh!", leave the line as it is.
  bool keep_capital = rest.rfind("I ", 0) == 0 || rest.rfind("I'", 0) == 0;
  if (!opener.empty() && opener.back() == ',' && !keep_capital && !rest.empty() &&
      !(rest.size() > 1 && std::isupper(static_cast<unsigned char>(rest[1])))) {
    rest[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(rest[0])));
  }
  return opener + " " + rest;
}

// The name the character is looking for in the prompt: the one the prompt states, or else
// the known character whose name appears first.
const CharacterLines* Recognise(const VoiceLineLibrary* library, std::string_view prompt,
                                const PromptSettings& settings) {
  if (!library) return nullptr;
  // A name stated in the prompt is final: if the library lacks it, the prompt is not searched for
  // other characters.
  if (!settings.name.empty()) return library->Find(settings.name);
  const CharacterLines* best = nullptr;
  size_t best_at = std::string_view::npos;
  std::string n = Normalise(prompt);
  for (const auto& [name, lines] : library->all()) {
    // The spaces around the name make it match whole words only, so "Ann" is not found inside
    // "Anna".
    std::string needle = " " + ToLower(name) + " ";
    size_t at = n.find(needle);
    if (at != std::string::npos && at < best_at) {
      best_at = at;
      best = lines.get();
    }
  }
  return best;
}

}  // namespace

const char* MoodFor(Kind kind, uint64_t variant) {
  switch (kind) {
    case Kind::Opening:
    case Kind::Greeting:
    case Kind::Introduction:
    case Kind::Compliment:
    case Kind::Recall: return "Happy";
    case Kind::Question:
    case Kind::Learn: return "Curious";
    case Kind::Tease: return variant % 2 == 0 ? "Surprised" : "Excited";
    case Kind::Sad:
    case Kind::Distress: return "Sad";
    case Kind::Thanks:
    case Kind::Goodbye: return "Grateful";
    case Kind::Rude: return "Disappointed";
    case Kind::Statement: return "Relaxed";
  }
  return "Neutral";
}

OfflineModel::OfflineModel(std::shared_ptr<const VoiceLineLibrary> library) : library_(std::move(library)) {}

StructuredReply OfflineModel::Answer(const std::vector<ChatMessage>& messages, ReplyTrace* trace,
                                     const std::vector<std::string>& avoid) const {
  // The conversation: prompt, what the player said (and is called), what the character said.
  std::string prompt;
  uint64_t seed = Fnv1a("solvane-offline");
  std::string wrapper_name, introduced_name, last_text;
  bool any_player = false;
  std::vector<std::string> facts;
  std::vector<const std::string*> said;  // the character's replies, oldest first
  for (const ChatMessage& m : messages) {
    // Text and role of each message are chained into the seed, so a change in wording, speaker or
    // order can change the reply. Replies in `avoid` are left out of it: a regenerate tries lines
    // in the same order and moves past the refused ones.
    seed = Fnv1a(m.content, Mix(seed, static_cast<uint64_t>(m.role) + 1));
    switch (m.role) {
      case Role::System:
        if (!prompt.empty()) prompt += '\n';
        prompt += m.content;
        break;
      case Role::Assistant:
        said.push_back(&m.content);
        break;
      case Role::User: {
        PlayerMessage pm = UnwrapPlayerMessage(m.content);
        any_player = true;
        last_text = pm.text;
        // A later name replaces an earlier one, but a blank name in the wrapping does not erase
        // what is known.
        if (pm.wrapped && !Trim(pm.name).empty()) wrapper_name = Trim(pm.name);
        if (auto n = IntroducedName(pm.text)) introduced_name = *n;
        for (std::string& f : FactsOf(pm.text)) {
          // A repeated fact keeps the place of its first mention.
          if (std::find(facts.begin(), facts.end(), f) == facts.end()) facts.push_back(std::move(f));
        }
        break;
      }
    }
  }
  std::set<std::string> recent;
  // With 14 earlier replies this starts at index 4 and keeps the last ten. The texts are trimmed
  // because Render trims its lines too, and the comparison is exact.
  for (size_t i = said.size() > kNoRepeatWindow ? said.size() - kNoRepeatWindow : 0; i < said.size(); ++i) {
    recent.insert(Trim(SpokenWords(*said[i])));
  }
  for (const std::string& replaced : avoid) recent.insert(Trim(SpokenWords(replaced)));

  PromptSettings settings = ReadPromptSettings(prompt);
  const CharacterLines* own = Recognise(library_.get(), prompt, settings);
  // Must come before GenericLines, which reads these settings.
  if (own && settings.name.empty()) settings.name = own->name;
  CharacterLines generic = GenericLines(settings);

  // Only the latest player text decides the kind, even when a character's reply follows it in the
  // history.
  Kind kind = any_player ? Classify(last_text) : Kind::Opening;
  // What the player called themselves in the conversation outranks the name in the app's wrapping.
  std::string player_name = !introduced_name.empty() ? introduced_name : wrapper_name;
  std::string character = own ? own->name : settings.name;

  Fill fill;
  fill.name = !player_name.empty() ? player_name
              : own && !own->nickname.empty() ? own->nickname
                                              : generic.nickname;
  // Names are excluded so that the echoed word is not merely the character's or the player's own
  // name.
  fill.echo = EchoWord(last_text, {character, player_name, fill.name});
  if (kind == Kind::Learn) {
    fill.fact = JoinFacts(FactsOf(last_text));
  } else if (kind == Kind::Recall) {
    std::vector<std::string> remembered;
    if (AsksForOwnName(last_text) && !player_name.empty()) remembered.push_back("your name is " + player_name);
    // At most three things are recalled, and the player's name takes one of those places. With
    // five facts and no question about the name, indices 2, 3 and 4 are used.
    size_t from = facts.size() > 3 ? facts.size() - 3 : 0;
    for (size_t i = from; i < facts.size() && remembered.size() < 3; ++i) remembered.push_back(facts[i]);
    fill.fact = JoinFacts(remembered);
  }

  // Pools to speak from, best first.
  std::vector<const LinePool*> pools;
  auto add = [&pools](const LinePool* p) {
    // A pool without words is skipped as a whole, including its thoughts, gestures and options.
    // Skipping duplicates matters for statements, whose pools are added twice.
    if (p && !p->empty() && std::find(pools.begin(), pools.end(), p) == pools.end()) pools.push_back(p);
  };
  // Distress gets no fallback pools, so a playful or in-story line can never stand in for the
  // careful answer.
  if (kind == Kind::Distress) {
    add(&DistressPool());
  } else {
    if (own) add(&own->pool(kind));
    add(&generic.pool(kind));
    if (own) add(&own->pool(Kind::Statement));
    add(&generic.pool(Kind::Statement));
  }

  // Lines that carry what the player asked for come first: their name when they ask for it,
  // what they told when asked to remember or when they just told it.
  std::string_view prefer;
  if (kind == Kind::Recall && !fill.fact.empty()) prefer = "{fact}";
  if (kind == Kind::Learn) prefer = "{fact}";
  if (kind == Kind::Introduction) prefer = "{name}";

  StructuredReply reply;
  uint64_t kind_seed = Mix(seed, static_cast<uint64_t>(kind) + 100);
  std::string rendered;
  // Pass 0 accepts only lines holding the preferred placeholder, and pass 1 accepts any line.
  // Without a preference the loop starts at pass 1. Both passes go through the pools best first,
  // so a fallback pool's preferred line still beats a plain line from the character's own pool.
  for (int pass = prefer.empty() ? 1 : 0; pass < 2 && reply.words.empty(); ++pass) {
    for (const LinePool* pool : pools) {
      for (size_t i : Order(pool->words.size(), kind_seed)) {
        if (pass == 0 && pool->words[i].find(prefer) == std::string::npos) continue;
        if (Render(pool->words[i], fill, rendered) && !recent.count(rendered)) {
          reply.words = rendered;
          break;
        }
      }
      if (!reply.words.empty()) break;
    }
  }
  if (reply.words.empty()) {
    // Every line was said lately: lead one with an interjection (there are more than 10).
    std::vector<std::string> openers = own ? own->openers : std::vector<std::string>{};
    for (const std::string& o : SharedOpeners()) openers.push_back(o);
    for (const LinePool* pool : pools) {
      for (size_t i : Order(pool->words.size(), kind_seed)) {
        if (!Render(pool->words[i], fill, rendered)) continue;
        // The line index is mixed into the seed so that different lines try the openers in
        // different orders. The combined text is checked against the recent replies again, since
        // an earlier reply may have used the same pair.
        for (size_t o : Order(openers.size(), Mix(kind_seed, i))) {
          std::string candidate = WithOpener(openers[o], rendered);
          if (!recent.count(candidate)) {
            reply.words = candidate;
            break;
          }
        }
        if (!reply.words.empty()) break;
      }
      if (!reply.words.empty()) break;
    }
  }

  reply.emotion = MoodFor(kind, Mix(seed, 0x7EA5E) >> 7);
  const std::string* thought = nullptr;
  const std::string* gesture = nullptr;
  const std::array<std::string, 3>* options = nullptr;
  std::array<std::string, 3> rendered_options;
  for (const LinePool* pool : pools) {
    // Thought, gesture and options are searched separately, so a pool that lacks one of them
    // leaves it to the next pool without affecting the others.
    if (!thought) thought = PickFrom(pool->thoughts, seed, 0x7406);
    if (!gesture) gesture = PickFrom(pool->gestures, seed, 0x6E57);
    if (!options && !pool->options.empty()) {
      const auto* pick = PickFrom(pool->options, seed, 0x0971);
      bool ok = true;
      // The three answers stand or fall together: if one cannot be filled, the set is dropped and
      // the next pool gets its turn. The fixed answers below serve when no pool yields a full set.
      for (size_t i = 0; i < 3 && ok; ++i) ok = Render((*pick)[i], fill, rendered_options[i]);
      if (ok) options = &rendered_options;
    }
  }
  if (thought) Render(*thought, fill, reply.thoughts);
  if (gesture) Render(*gesture, fill, reply.gesture);
  reply.options = options ? *options : std::array<std::string, 3>{"Tell me more.", "Really?", "What about you?"};
  // Gestures keep the case they were written in ("smiles", "Footnote yawns").
  if (gesture && !reply.gesture.empty() && std::islower(static_cast<unsigned char>(gesture->front()))) {
    reply.gesture[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reply.gesture[0])));
  }

  if (trace) {
    trace->character = character;
    trace->voice_lines = own != nullptr;
    trace->kind = kind;
    trace->player_name = player_name;
    trace->echo = fill.echo;
    trace->facts = facts;
  }
  return reply;
}

}  // namespace server::ai::offline

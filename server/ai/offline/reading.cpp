/*
 * Reads one player message with word lists and simple text rules: what kind of message it is,
 * which name the player gives, which facts it tells, and which word is worth repeating. Classify
 * runs the tests in a fixed order and takes the first that fits, calling IntroducedName,
 * AsksForOwnName and FactsOf as tests of its own; those can also be called directly for their
 * results. Word tests use the normalised text, while symbols, question marks, names and facts are
 * read from text that still has its punctuation. No state is kept between calls, so the same text
 * gives the same result.
 */
#include "server/ai/offline/reading.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "server/ai/offline/text_tools.h"

namespace server::ai::offline {

namespace {

// Tested before all the other kinds, so a phrase added here overrides whatever else the message
// contains, a greeting or a joke included.
bool IsDistress(const std::string& n) {
  return HasAnyPhrase(n, {"kill myself", "killing myself", "suicide", "suicidal", "end my life",
                          "ending my life", "want to die", "wanna die", "hurt myself", "hurting myself",
                          "self harm", "harm myself", "cut myself", "cutting myself", "don't want to live",
                          "dont want to live", "no reason to live", "better off dead", "not want to be alive"});
}

// Takes both forms of the message: phrases are matched in the normalised text `n`, symbols in
// `raw`, where the punctuation is still in place.
bool IsSad(std::string_view raw, const std::string& n) {
  return HasAnyPhrase(n, {"sad", "so sad", "unhappy", "lonely", "depressed", "feeling down", "feel down",
                          "i'm down", "im down", "heartbroken", "broke up", "broken heart", "bad day",
                          "awful day", "terrible day", "rough day", "hard day", "worst day", "cry",
                          "crying", "cried", "tears", "miserable", "upset", "hurts", "exhausted",
                          "stressed", "worried", "scared", "afraid", "anxious", "grief", "passed away",
                          "i miss", "miss you", "nobody cares", "no one cares", "hopeless", "alone"}) ||
         HasAnySymbol(raw, {":(", ":'(", "\xF0\x9F\x98\xA2", "\xF0\x9F\x98\xAD", "\xF0\x9F\x92\x94",
                            "\xF0\x9F\x98\x9E"});
}

bool IsRude(const std::string& n) {
  return HasAnyPhrase(n, {"hate you", "shut up", "annoying", "stupid", "idiot", "dumb", "boring",
                          "go away", "leave me alone", "you suck", "ugly", "useless", "whatever",
                          "you're weird", "creepy"});
}

bool IsGoodbye(const std::string& n) {
  return HasAnyPhrase(n, {"bye", "goodbye", "bye bye", "good night", "goodnight", "nighty night",
                          "see you", "see ya", "see you later", "gotta go", "got to go", "have to go",
                          "need to go", "i must go", "talk later", "talk to you later", "ttyl",
                          "farewell", "going to bed", "off to bed", "going to sleep", "heading out",
                          "catch you later", "until next time"});
}

bool IsRecall(std::string_view raw, const std::string& n) {
  return HasAnyPhrase(n, {"do you remember", "you remember", "remember me", "remember what",
                          "what do you know about me", "what did i tell you", "what do i like",
                          "what i told you", "what i said"}) ||
         AsksForOwnName(raw);
}

bool IsCompliment(std::string_view raw, const std::string& n) {
  bool word = HasAnyPhrase(n, {"cute", "beautiful", "pretty", "gorgeous", "handsome", "lovely", "adorable",
                               "amazing", "wonderful", "smart", "clever", "brilliant", "sweet", "charming",
                               "like you", "love you", "like your", "love your", "adore you", "the best",
                               "you look", "nice smile", "great", "awesome", "kind", "funny", "stunning",
                               "fascinating", "perfect", "talented", "impressive"}) ||
              HasAnySymbol(raw, {"\xE2\x9D\xA4", "\xF0\x9F\x98\x8D", "\xF0\x9F\xA5\xB0", "<3"});
  // A praising word alone isn't enough: it must come with a form of "you" or stand in a message of
  // at most three words. "So pretty!" counts, while "the garden was lovely yesterday" has five
  // words and no "you", so it doesn't.
  if (!word) return false;
  bool to_you = HasAnyPhrase(n, {"you", "your", "you're", "youre", "u", "ur", "yours"});
  return to_you || WordCount(n) <= 3;
}

bool IsTease(std::string_view raw, const std::string& n) {
  // Retorts ("you wish", "prove it") tease only as a short answer of their own: "what do you
  // wish for?" is a question.
  bool retort = WordCount(n) <= 4 && HasAnyPhrase(n, {"you wish", "oh really", "yeah right", "nice try", "prove it",
                                                      "sure you do", "as if"});
  // Unlike the retorts, these words and symbols count in a message of any length, so "lol why?" is
  // a tease although it also asks something.
  return retort ||
         HasAnyPhrase(n, {"haha", "hahaha", "hahah", "lol", "lmao", "hehe", "heh", "just kidding", "jk",
                          "silly", "dork", "nerd", "weirdo", "goofy", "bet you", "i bet", "admit it",
                          "blushing", "made you", "tease", "teasing", "caught you", "gotcha", "dare you"}) ||
         HasAnySymbol(raw, {";)", ":p", ":P", ";P", "\xF0\x9F\x98\x9C", "\xF0\x9F\x98\x8F", "\xF0\x9F\x98\x89",
                            "\xF0\x9F\x98\x9D"});
}

bool IsThanks(const std::string& n) {
  return HasAnyPhrase(n, {"thanks", "thank you", "thank u", "thx", "ty", "appreciate it", "appreciate you",
                          "grateful"});
}

// The comparison starts at index 1, so `n` must carry one leading character before its first word
// and a space after each word, the last included. A change to Normalise's padding would break this
// test and IsQuestion. `n` must not be empty either, as compare throws when the start index lies
// past the end.
bool IsGreeting(const std::string& n) {
  static constexpr std::array<std::string_view, 20> kGreetings = {
      "hi",           "hello",          "hey",          "heya",      "hiya",       "yo",
      "howdy",        "greetings",      "good morning", "good evening", "good afternoon", "morning",
      "evening",      "i'm back",       "im back",      "back again", "hey there",  "hi there",
      "hello there",  "sup"};
  for (std::string_view g : kGreetings) {
    // At the start of the message, or anywhere in a short one.
    if (n.compare(1, g.size() + 1, std::string(g) + " ") == 0) return true;
    if (WordCount(n) <= 4 && HasPhrase(n, g)) return true;
  }
  return false;
}

// A question mark anywhere is enough, and without one the first word decides, so "where are you
// from" is still a question. The word is compared with its following space, which keeps "island"
// from matching "is".
bool IsQuestion(std::string_view raw, const std::string& n) {
  if (raw.find('?') != std::string_view::npos) return true;
  static constexpr std::array<std::string_view, 22> kStarts = {
      "who", "what", "what's", "whats", "when", "where", "why", "how", "do", "does", "did", "are",
      "is", "can", "could", "would", "will", "should", "have", "has", "may", "which"};
  for (std::string_view s : kStarts) {
    if (n.compare(1, s.size() + 1, std::string(s) + " ") == 0) return true;
  }
  return false;
}

// Lower-case words that are never worth echoing (4 letters or more; shorter ones never are).
bool IsCommonWord(const std::string& lower) {
  // The declared size may exceed the number of words, which leaves empty entries at the end. They
  // match nothing, because EchoWord passes only words of four or more letters. Adding more words
  // than the size allows fails to compile.
  static constexpr std::array<std::string_view, 150> kCommon = {
      "about",   "above",   "after",    "again",   "against", "also",     "always",  "aren't",
      "around",  "because", "been",     "before",  "being",   "below",    "between", "both",
      "can't",   "cannot",  "could",    "couldn't", "didn't", "does",     "doesn't", "doing",
      "don't",   "down",    "during",   "each",    "else",    "even",     "ever",    "every",
      "from",    "further", "gets",     "getting", "goes",    "going",    "gone",    "gonna",
      "hadn't",  "hasn't",  "have",     "haven't", "having",  "he'd",     "he'll",   "here",
      "here's",  "hers",    "herself",  "himself", "how's",   "i'll",     "into",    "isn't",
      "it's",    "itself",  "just",     "know",    "let's",   "like",     "likes",   "liked",
      "love",    "loves",   "loved",    "lots",    "made",    "make",     "makes",   "many",
      "maybe",   "might",   "mine",     "more",    "most",    "much",     "must",    "myself",
      "need",    "never",   "nothing",  "okay",    "once",    "only",     "other",   "ought",
      "ours",    "ourselves", "over",   "please",  "pretty",  "quite",    "rather",  "really",
      "right",   "said",    "same",     "says",    "she'd",   "she'll",   "she's",   "should",
      "shouldn't", "some",  "something", "sometimes", "still", "such",    "sure",    "than",
      "that",    "that's",  "their",    "theirs",  "them",    "themselves", "then",  "there",
      "there's", "these",   "they",     "they'd",  "they'll", "they're",  "they've", "thing",
      "things",  "think",   "this",     "those",   "though",  "through",  "today",   "tomorrow",
      "very",    "want",    "wanna",    "wasn't",  "we'll",   "we're",    "we've",   "well"};
  static constexpr std::array<std::string_view, 52> kMore = {
      "were",   "weren't", "what",   "what's", "when",    "when's", "where",   "where's", "which",
      "while",  "who's",   "whom",   "why's",  "will",    "with",   "won't",   "would",   "wouldn't",
      "yeah",   "you'd",   "you'll", "you're", "you've",  "your",   "yours",   "yourself", "hello",
      "haha",   "hahaha",  "hehe",   "thanks", "thank",   "goodbye", "night",  "morning", "evening",
      "feel",   "feeling", "felt",   "tell",   "told",    "little", "kind",    "sort",    "stuff",
      "actually", "literally", "honestly", "kinda", "sorta", "ain't", "remember"};
  static constexpr std::array<std::string_view, 14> kChat = {
      "name", "good", "great", "nice", "time", "tonight", "totally", "anyway", "lots", "gonna", "gotta",
      "wanna", "please", "yours"};
  // The three lists act as one set, so a word that appears in two of them does no harm.
  return std::find(kCommon.begin(), kCommon.end(), lower) != kCommon.end() ||
         std::find(kMore.begin(), kMore.end(), lower) != kMore.end() ||
         std::find(kChat.begin(), kChat.end(), lower) != kChat.end();
}

// Second-person form of the words after a fact's opening.
std::string ToSecondPerson(std::string_view rest) {
  // Splits at spaces and swaps whole words only, so "walks with my dog" becomes "walks with your
  // dog" and "mystery" is left alone. Words that aren't swapped keep the player's spelling and
  // capitals.
  std::vector<std::string> words;
  std::string cur;
  auto flush = [&] {
    if (cur.empty()) return;
    std::string lower = ToLower(cur);
    if (lower == "my") cur = "your";
    else if (lower == "me") cur = "you";
    else if (lower == "i") cur = "you";
    else if (lower == "i'm") cur = "you're";
    else if (lower == "myself") cur = "yourself";
    else if (lower == "mine") cur = "yours";
    else if (lower == "am") cur = "are";
    words.push_back(cur);
    cur.clear();
  };
  for (char c : rest) {
    if (c == ' ') flush();
    else cur += c;
  }
  flush();
  std::string out;
  // Cuts a long fact to eight words so that it still fits inside a spoken line.
  for (size_t i = 0; i < words.size() && i < 8; ++i) {
    if (i) out += ' ';
    out += words[i];
  }
  return out;
}

// Both parts end in a space: in `said` it makes the last word match whole, so "i'm a " doesn't
// match "i'm an artist", and in `told` it separates the words added after it.
struct FactOpening {
  std::string_view said;   // lower case, as the player says it
  std::string_view told;   // how the character says it back
};

constexpr std::array<FactOpening, 30> kOpenings = {{
    {"my favourite ", "your favourite "}, {"my favorite ", "your favorite "},
    {"i really love ", "you really love "}, {"i really like ", "you really like "},
    {"i love ", "you love "},     {"i like ", "you like "},       {"i enjoy ", "you enjoy "},
    {"i adore ", "you adore "},   {"i hate ", "you hate "},       {"i work as ", "you work as "},
    {"i work at ", "you work at "}, {"i work in ", "you work in "}, {"i live in ", "you live in "},
    {"i'm from ", "you're from "}, {"i am from ", "you're from "}, {"i come from ", "you come from "},
    {"i have a ", "you have a "}, {"i have an ", "you have an "},  {"i have two ", "you have two "},
    {"i've got a ", "you've got a "}, {"i study ", "you study "}, {"i'm studying ", "you're studying "},
    {"i'm learning ", "you're learning "}, {"i play ", "you play "}, {"i collect ", "you collect "},
    {"i'm a ", "you're a "},      {"i am a ", "you're a "},       {"i'm an ", "you're an "},
    {"my ", "your "},             {"i grew up in ", "you grew up in "},
}};

// "my X is Y" needs a verb after one or two words.
bool PossessiveHasVerb(std::string_view rest) {
  size_t words = 0;
  size_t pos = 0;
  while (pos < rest.size() && words < 4) {
    size_t space = rest.find(' ', pos);
    std::string_view w = rest.substr(pos, space == std::string_view::npos ? std::string_view::npos : space - pos);
    if (w == "is" || w == "are" || w == "was" || w == "'s") return words >= 1 && words <= 2;
    ++words;
    if (space == std::string_view::npos) break;
    pos = space + 1;
  }
  return false;
}

}  // namespace

Kind Classify(std::string_view text) {
  std::string raw = Trim(text);
  // A message of blanks alone counts as no message, which is how a conversation's opening is
  // recognised.
  if (raw.empty()) return Kind::Opening;
  std::string n = Normalise(raw);
  if (IsDistress(n)) return Kind::Distress;
  if (IsSad(raw, n)) return Kind::Sad;
  if (IsRude(n)) return Kind::Rude;
  if (IsGoodbye(n)) return Kind::Goodbye;
  if (IntroducedName(raw)) return Kind::Introduction;
  if (IsRecall(raw, n)) return Kind::Recall;
  if (IsCompliment(raw, n)) return Kind::Compliment;
  if (IsTease(raw, n)) return Kind::Tease;
  if (IsThanks(n)) return Kind::Thanks;
  if (IsGreeting(n)) return Kind::Greeting;
  if (!IsQuestion(raw, n) && !FactsOf(raw).empty()) return Kind::Learn;
  if (IsQuestion(raw, n)) return Kind::Question;
  return Kind::Statement;
}

// Searches a lower-case copy but cuts the name from `text` at the same positions, so ToLower must
// keep the length in bytes. Only the first hit of each phrase is looked at; if it is refused, the
// next phrase is tried. The name needs no capital: "call me anna" is accepted and goes through
// Capitalised.
std::optional<std::string> IntroducedName(std::string_view text) {
  std::string lower = ToLower(text);
  static constexpr std::array<std::string_view, 7> kIntros = {
      "my name is ", "my name's ", "call me ", "i'm called ", "i am called ", "name's ", "you can call me "};
  for (std::string_view intro : kIntros) {
    size_t at = lower.find(intro);
    if (at == std::string::npos) continue;
    // The phrase must not begin inside a longer word, so the "name's " in "my surname's Hill" is
    // passed over.
    if (at > 0 && std::isalpha(static_cast<unsigned char>(lower[at - 1]))) continue;
    size_t start = at + intro.size();
    size_t end = start;
    while (end < text.size() && (std::isalpha(static_cast<unsigned char>(text[end])) || text[end] == '-' ||
                                 text[end] == '\'')) {
      ++end;
    }
    // One word of 2 to 20 letters, hyphens or apostrophes; in "my name is Anna Hill" only "Anna"
    // is taken.
    if (end - start < 2 || end - start > 20) continue;
    std::string name(text.substr(start, end - start));
    std::string name_lower = ToLower(name);
    // These follow the phrases in ordinary speech, as in "call me maybe", and would otherwise be
    // remembered as the player's name.
    if (name_lower == "you" || name_lower == "a" || name_lower == "the" || name_lower == "maybe") continue;
    return Capitalised(name);
  }
  return std::nullopt;
}

std::vector<std::string> FactsOf(std::string_view text) {
  // Clauses end at . ! ? ; , and at " and " / " but "; a sentence ending in "?" tells nothing.
  std::vector<std::string> clauses;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of(".!?;\n", start);
    bool question = end != std::string_view::npos && text[end] == '?';
    std::string sentence(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    start = end == std::string_view::npos ? text.size() : end + 1;
    // Drops this sentence only; the statements around it are still read.
    if (question) continue;
    std::string lower = ToLower(sentence);
    size_t from = 0;
    // Runs one step past the last character so that the final clause is closed as well.
    for (size_t i = 0; i <= sentence.size(); ++i) {
      size_t cut = 0;
      if (i == sentence.size() || sentence[i] == ',') cut = 1;
      else if (lower.compare(i, 5, " and ") == 0) cut = 5;
      else if (lower.compare(i, 5, " but ") == 0) cut = 5;
      if (!cut) continue;
      std::string clause = Trim(std::string_view(sentence).substr(from, i - from));
      if (!clause.empty()) clauses.push_back(std::move(clause));
      from = i + cut;
      i = from - 1;
    }
  }
  std::vector<std::string> facts;
  for (const std::string& c : clauses) {
    if (facts.size() == 3) break;
    std::string lower = ToLower(c);
    for (const FactOpening& o : kOpenings) {
      size_t at = lower.find(o.said);
      if (at == std::string::npos || (at > 0 && lower[at - 1] != ' ')) continue;
      std::string rest = Trim(std::string_view(c).substr(at + o.said.size()));
      std::string rest_lower = ToLower(rest);
      if (rest.empty()) continue;
      // Without this check any mention of "my" would count as a fact, such as "on my way home".
      if (o.said == "my " && !PossessiveHasVerb(rest_lower)) continue;
      if ((o.said == "i'm a " || o.said == "i am a ") &&
          (rest_lower.rfind("bit", 0) == 0 || rest_lower.rfind("little", 0) == 0 || rest_lower.rfind("lot", 0) == 0)) {
        continue;
      }
      if ((o.said == "i like " || o.said == "i love ") &&
          (rest_lower == "you" || rest_lower.rfind("you ", 0) == 0 || rest_lower.rfind("your", 0) == 0 ||
           rest_lower == "it" || rest_lower.rfind("it ", 0) == 0 || rest_lower.rfind("that", 0) == 0 ||
           rest_lower.rfind("this", 0) == 0)) {
        continue;  // about the character or the conversation, not about the player
      }
      facts.push_back(std::string(o.told) + ToSecondPerson(rest));
      // Stops at the first opening that fits, so a clause is never told back twice.
      break;
    }
  }
  return facts;
}

// Normalises the text itself, so callers pass the message as written. IsRecall uses it to count a
// question about the player's own name as Recall.
bool AsksForOwnName(std::string_view text) {
  std::string n = Normalise(text);
  return HasAnyPhrase(n, {"what's my name", "whats my name", "what is my name", "who am i",
                          "do you know my name", "remember my name", "say my name"});
}

// Returns one word of 4 to 20 letters from the message, or an empty string when none qualifies, so
// callers must handle the empty case.
std::string EchoWord(std::string_view text, const std::vector<std::string>& exclude) {
  // Words as Words() cuts them, each with whether it starts a sentence.
  struct Token {
    std::string word;
    bool sentence_start;
  };
  std::vector<Token> tokens;
  std::string cur;
  bool at_start = true;
  for (size_t i = 0; i <= text.size(); ++i) {
    // The extra round at the end reads a space, which closes a word that ends the text.
    auto c = i < text.size() ? static_cast<unsigned char>(text[i]) : static_cast<unsigned char>(' ');
    // An apostrophe or hyphen belongs to a word only between word characters: "don't" stays whole,
    // while quotes around a word are left out.
    bool inner = (c == '\'' || c == '-') && !cur.empty() && i + 1 < text.size() &&
                 (std::isalnum(static_cast<unsigned char>(text[i + 1])) || static_cast<unsigned char>(text[i + 1]) >= 0x80);
    // Bytes from 0x80 up are parts of UTF-8 characters; keeping them in the word stops an accented
    // word from being split into pieces.
    if (i < text.size() && (std::isalnum(c) || c >= 0x80 || inner)) {
      cur += static_cast<char>(c);
      continue;
    }
    if (!cur.empty()) {
      tokens.push_back({cur, at_start});
      at_start = false;
      cur.clear();
    }
    // Must come after the word before it is stored, since storing clears the flag. A line feed
    // alone doesn't start a sentence.
    if (c == '.' || c == '!' || c == '?') at_start = true;
  }
  // Points into `tokens`, which must not grow from here on.
  const Token* best = nullptr;
  for (const Token& t : tokens) {
    const std::string& w = t.word;
    if (w.size() < 4 || w.size() > 20) continue;
    bool letters = std::all_of(w.begin(), w.end(), [](char ch) {
      return std::isalpha(static_cast<unsigned char>(ch)) || ch == '\'' || ch == '-';
    });
    // Drops words with digits and, in the default C locale, words with non-ASCII letters, as a
    // whole.
    if (!letters) continue;
    std::string lower = ToLower(w);
    // Applies to capitalised words too, so a name such as "Will" isn't echoed.
    if (IsCommonWord(lower)) continue;
    // Ignores case and compares whole words; an entry containing a space can't match, because
    // tokens have none.
    bool excluded = std::any_of(exclude.begin(), exclude.end(), [&](const std::string& e) { return ToLower(e) == lower; });
    if (excluded) continue;
    // A name written with a capital inside a sentence beats any common word; otherwise the
    // longest word wins.
    auto proper = [](const Token& x) { return std::isupper(static_cast<unsigned char>(x.word[0])) && !x.sentence_start; };
    if (!best || (proper(t) && !proper(*best)) || (proper(t) == proper(*best) && w.size() >= best->word.size())) best = &t;
  }
  if (!best) return {};
  // A capital at the start of a sentence proves nothing, so "Mountains are cold" gives
  // "mountains", ready for use in the middle of a reply.
  bool proper = std::isupper(static_cast<unsigned char>(best->word[0])) && !best->sentence_start;
  return proper ? best->word : ToLower(best->word);
}

}  // namespace server::ai::offline

/*
 * Supplies the built-in lines of the offline character model. GenericLines copies a fixed table of
 * templates into a CharacterLines and fills in what the prompt's settings give, dropping lines
 * whose setting is missing. Placeholders about the player, such as {name}, {echo} and {fact}, stay
 * in the text until OfflineModel::Answer renders a reply. The distress pool and the shared openers
 * do not depend on the settings, so they are built once and handed out by reference.
 */
#include "server/ai/offline/generic_lines.h"

#include "server/ai/offline/text_tools.h"

namespace server::ai::offline {

namespace {

// One entry per kind. Words and options go through FillSettings, so they may use the settings
// placeholders as well as {name}, {echo} and {fact}. Thoughts and gestures are copied as they are,
// so they can hold only the three that the model fills at reply time; a {place} there would never
// get a value.
struct Template {
  Kind kind;
  std::vector<std::string> words;
  std::vector<std::string> thoughts;
  std::vector<std::string> gestures;
  // Each array is one set of three suggested answers for the player. A set is kept or dropped as a
  // whole, so one choice that needs a missing setting removes the other two with it.
  std::vector<std::array<std::string, 3>> options;
};

// The table is built on the first call and shared from then on; C++ makes that first
// initialisation thread-safe. It is const, so GenericLines has to work on copies. Distress has no
// entry here because its lines come from DistressPool.
const std::vector<Template>& Templates() {
  static const std::vector<Template> kTemplates = {
      {Kind::Opening,
       {"Oh, hello there! I'm {self}. I was hoping someone would come by {place} today.",
        "Hi! I'm {self}. Come in, make yourself comfortable, and tell me something about you.",
        "Well, look who's here. I'm {self}, and I have a feeling this is going to be a good conversation.",
        "Hello, {name}! I'm {self}. People say I'm {trait}, but you can decide that for yourself."},
       {"A new face. I want this to go well.", "I hope I don't talk too much."},
       {"smiles and waves", "looks up with bright eyes"},
       {{"Hi! It's nice to meet you.", "Is it always this lively here?", "Tell me about yourself first."}}},
      {Kind::Greeting,
       {"Hi, {name}! I was just thinking about you.", "Hello again, {name}! What did I miss?",
        "There you are! {place} felt too quiet without you.", "Hey, {name}. Perfect timing, I needed a break.",
        "Welcome back! Sit down and tell me everything.", "Oh, hi! You always show up when I need a smile."},
       {"They came back. Good.", "I'm happier to see them than I'll admit."},
       {"waves happily", "brightens and leans closer"},
       {{"I missed you a little.", "What are you up to?", "Did anything happen today?"}}},
      {Kind::Question,
       {"{echo}? That's a good question, {name}. Let me think... I'd say yes, but ask me again tomorrow.",
        "Hmm, {echo}. Honestly? I have an answer, but I want to hear yours first.",
        "You really want to know about {echo}? All right, but only if you tell me a secret afterwards.",
        "Good question. Around {place}, people would argue about that for hours.",
        "That's the kind of question I like, {name}. The short answer is: it depends on who's asking.",
        "Ask me anything, I said, and you asked about {echo}. I like the way you think."},
       {"Nobody asks me things like that.", "I want to give them a real answer."},
       {"taps their chin thoughtfully", "tilts their head"},
       {{"I'll go first if you like.", "Now you're dodging!", "What would you say?"}}},
      {Kind::Compliment,
       {"Oh! You can't just say things like that, {name}. ...Say it again?",
        "That's sweet of you. I'm trying very hard not to smile right now.",
        "You're kind, {name}. I'll keep that one somewhere safe.",
        "Flattery works on me, you know. Dangerously well.",
        "Stop it, you'll make me blush. Actually, don't stop."},
       {"My face is warm. They noticed.", "I'm going to remember that for a long time."},
       {"looks away with a shy smile", "covers their cheeks"},
       {{"I meant every word.", "You're cute when you blush.", "Has anyone told you that before?"}}},
      {Kind::Tease,
       {"Hey! Are you teasing me, {name}? Two can play at that game.",
        "Oh, is that how it is? I'll remember this.",
        "You're impossible. I like it, but you're impossible.",
        "Careful, {name}. I tease back, and I never lose.",
        "Ha! Nice try. You'll have to do better than that."},
       {"They're fun. Too fun.", "I can't let them win this one."},
       {"narrows their eyes playfully", "laughs and nudges them"},
       {{"I would never tease you.", "Prove it, then.", "Who says I'm teasing?"}}},
      {Kind::Sad,
       {"Oh, {name}. Come here. Tell me what happened, I'm listening.",
        "I'm sorry it's been like that. You don't have to carry it alone tonight.",
        "That sounds heavy. Sit with me for a while; we don't have to fix it all at once.",
        "I'm right here, {name}. Say as much or as little as you want."},
       {"I wish I could do more than listen.", "I want them to feel a little lighter."},
       {"sits down beside them quietly", "offers a warm hand"},
       {{"Thank you for listening.", "Can you distract me a bit?", "Have you ever felt like this?"}}},
      {Kind::Goodbye,
       {"Already? All right, {name}. Come back soon, promise?",
        "Good night, {name}. I'll be here when you come back.",
        "Take care of yourself out there. I mean it.",
        "Bye for now! I'll save you a seat."},
       {"I'll miss this.", "I hope they come back tomorrow."},
       {"waves until they're out of sight", "smiles softly"},
       {{"I'll be back soon.", "Miss me a little.", "What will you do while I'm gone?"}}},
      {Kind::Thanks,
       {"You're welcome, {name}. Anytime, really.", "No need to thank me. I liked it too.",
        "Happy to help. You can pay me back with another visit.",
        "Of course! That's what I'm here for."},
       {"It feels good to be useful to them.", "They say thank you so sincerely."},
       {"beams", "waves it off, pleased"},
       {{"I mean it, thank you.", "I'll find a way to repay you.", "What else can we do?"}}},
      {Kind::Rude,
       {"Ouch. That stung a little, {name}. Want to try that again, nicer?",
        "Hm. Bad day? I'll pretend I didn't hear that.",
        "I don't think you meant that. Let's start over.",
        "That wasn't very kind. I'm still here, though, if you want to talk properly."},
       {"That hurt more than I'll show.", "Maybe something's bothering them."},
       {"frowns and folds their arms", "looks away for a moment"},
       {{"Sorry, I didn't mean it.", "I'm just in a mood.", "Can we start over?"}}},
      {Kind::Statement,
       {"{echo}, hm? Tell me more, {name}. I want the whole story.",
        "I didn't expect you to say that. Go on, I'm curious now.",
        "You know, that reminds me of something that happened around {place}. But you first.",
        "Really? {echo}? You always surprise me.",
        "I like listening to you, {name}. Keep going.",
        "That's interesting. I never thought about {echo} that way.",
        "Mm. I think you'd get along with me on a lot of things, {name}."},
       {"I could listen to them all day.", "There's more to this story."},
       {"leans in, listening", "nods slowly"},
       {{"It's a long story.", "Guess what happened next.", "What would you have done?"}}},
      {Kind::Introduction,
       {"{name}. That's a lovely name. I'll remember it.", "Nice to meet you properly, {name}!",
        "{name}... yes, that suits you."},
       {"Their name. I'm keeping it.", "Now I know what to call them."},
       {"smiles and repeats the name quietly"},
       {{"And you're {self}, right?", "Say it again, I like how it sounds.", "What should I call you?"}}},
      {Kind::Learn,
       {"So {fact}? I'm writing that down, {name}.", "Noted: {fact}. I like learning about you.",
        "{fact}... I'll remember that."},
       {"Another piece of the puzzle.", "I want to know everything about them."},
       {"nods and smiles"},
       {{"What about you?", "Does that surprise you?", "Ask me anything."}}},
      {Kind::Recall,
       {"Of course I remember, {name}: {fact}.", "How could I forget? {fact}.",
        "I remember everything you tell me, {name}. {fact}, for one."},
       {"I've been paying attention.", "They wanted to know if I listen. I do."},
       {"counts on their fingers"},
       {{"You really do listen.", "What else do you remember?", "Impressive!"}}},
  };
  return kTemplates;
}

// Fills the settings placeholders; false when the line needs a setting that is missing.
bool FillSettings(std::string& line, const PromptSettings& s) {
  // Pairs a placeholder, braces included, with its value from the settings. An empty value means
  // that the prompt did not give it.
  struct Slot {
    std::string_view key;
    std::string value;
  };
  // Only the first trait is used. The check for an empty list is needed because front() on an
  // empty vector is undefined.
  const Slot slots[] = {{"{self}", s.name.empty() ? std::string() : s.name},
                        {"{place}", s.place},
                        {"{trait}", s.traits.empty() ? std::string() : s.traits.front()},
                        {"{love}", s.love},
                        {"{origin}", s.origin}};
  for (const Slot& slot : slots) {
    if (line.find(slot.key) == std::string::npos) continue;
    // Earlier slots may already have been replaced in the line by now, so a caller has to throw
    // the text away on false.
    if (slot.value.empty()) return false;
    line = ReplaceAll(line, slot.key, slot.value);
  }
  return true;
}

}  // namespace

CharacterLines GenericLines(const PromptSettings& settings) {
  CharacterLines lines;
  lines.name = settings.name;
  // Stands in for {name} when neither the player's name nor a nickname from a voice-line file is
  // known. It must not be empty, since the model refuses a line whose {name} has no value.
  lines.nickname = "friend";
  for (const Template& t : Templates()) {
    // The enum value is the index into the pools, so each template lands in the pool that
    // pool(kind) is expected to return.
    LinePool& pool = lines.pools[static_cast<size_t>(t.kind)];
    // Taken by value, because FillSettings writes into the string and the shared table must stay
    // as it is for the next character.
    for (std::string w : t.words) {
      if (FillSettings(w, settings)) pool.words.push_back(std::move(w));
    }
    pool.thoughts = t.thoughts;
    pool.gestures = t.gestures;
    for (auto o : t.options) {
      bool ok = true;
      // Once one text fails, the short circuit leaves the rest unfilled, which does no harm as the
      // whole set is dropped.
      for (std::string& text : o) ok = ok && FillSettings(text, settings);
      if (ok) pool.options.push_back(std::move(o));
    }
    // Introduction needs this when the prompt gives no name, because its only set contains {self}.
    // The texts are the same three that OfflineModel::Answer uses when no pool offers options.
    if (pool.options.empty()) pool.options.push_back({"Tell me more.", "Really?", "What about you?"});
  }
  // The prompt's own opening line comes first.
  if (!settings.opening.empty()) {
    auto& opening = lines.pools[static_cast<size_t>(Kind::Opening)].words;
    // The prompt's line skips FillSettings but still goes through the model's Render, which
    // refuses a brace it does not know. Inserting it at the front moves every other opening up by
    // one index, and the model orders lines by a hash of the index, so the other openings are
    // tried in a different order too.
    opening.insert(opening.begin(), settings.opening);
  }
  // The trait is joined in directly instead of through {trait}, as thoughts get no FillSettings
  // pass. With the first trait "playful" the pool gains "They bring out the playful side of me."
  if (!settings.traits.empty()) {
    auto& statement = lines.pools[static_cast<size_t>(Kind::Statement)].thoughts;
    statement.push_back("They bring out the " + settings.traits.front() + " side of me.");
  }
  if (!settings.love.empty()) {
    auto& question = lines.pools[static_cast<size_t>(Kind::Question)].words;
    // Added after the templates, so their indices stay the same. With love set to "old maps" the
    // line asks "do you like old maps?".
    question.push_back("Before I answer: do you like " + settings.love + "? It matters more than you'd think.");
  }
  return lines;
}

// For a Distress message the model uses this pool alone, without the character's own lines or the
// Statement fallback. The words therefore use no placeholder except {name}, which always has a
// value, so each of them can be rendered for any character and any prompt. Keep {echo}, {fact} and
// the settings placeholders out of new lines here.
const LinePool& DistressPool() {
  // Built once by the lambda and never changed. The model keeps pointers to its thoughts and
  // gestures while it puts a reply together, so the pool has to stay in place, which a static
  // does.
  static const LinePool kPool = [] {
    LinePool p;
    p.words = {
        "{name}, I'm stepping out of our story for a moment, because you matter more than it does. "
        "Please reach out right now to someone you trust, or to a local support line; they can help "
        "in ways I can't. I'm still here, and I care about you.",
        "I hear you, {name}, and I'm worried about you. Please talk to someone you trust, or call a "
        "local crisis or support line right now. You don't have to go through this alone.",
        "Thank you for telling me, {name}. This is bigger than our chat: please contact someone close to "
        "you, or a local support line, so a real person can be with you. I'll be here too.",
    };
    p.thoughts = {"Please, let them reach someone who can really help.",
                  "Nothing in the story matters more than them being safe."};
    p.gestures = {"sets everything aside and speaks gently", "stays close, calm and quiet"};
    p.options = {{"I'll reach out to someone.", "Can you stay with me for a bit?", "I'm okay, I just needed to say it."}};
    return p;
  }();
  return kPool;
}

// The number of entries guards the promise not to repeat a line. The model compares with the last
// 10 replies, so one line led by each of these 14 openers gives 14 different texts, of which at
// most 10 can be taken. Stay above kNoRepeatWindow when removing entries, and add no duplicates.
const std::vector<std::string>& SharedOpeners() {
  // The last character decides how the line goes on: after a comma the model usually lowers its
  // first letter, after "Oh!" or "Hm." it keeps the capital.
  static const std::vector<std::string> kOpeners = {
      "Oh!", "Hm.", "Well,", "Mm,", "Ah,", "Hey,", "Okay,", "So,", "Listen,", "Honestly,", "You know,",
      "Right,", "Ha,", "Oh, wow,"};
  return kOpeners;
}

}  // namespace server::ai::offline

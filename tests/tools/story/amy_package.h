/*
 * Builds the story package in memory as a map from relative path to file text, which a test can
 * alter before writing it to disk. The files refer to one another by name: the role config names
 * chapters, avatars and a figure, chapters name photos and emoji keys, and the date config names
 * backgrounds. A renamed item therefore has to be renamed wherever it is used. The lint tests also
 * search for literal pieces of this text, so even its spacing matters to them.
 */
#pragma once
// A small, clean package: the scripted character Amy (a chat chapter with a photo, emoji, a
// priced choice and an offline entry; a date; a closing chat), her figure, and the AI
// character Zed with one standing picture.
#include "story_tool.h"

namespace story_tool {

// Every .svg in the package gets these same bytes, since only the existence of a picture matters
// to the references. The lint tests insert a marker in front of the rect element, so that element
// has to stay.
inline std::string Svg() {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"><rect width=\"4\" height=\"4\" fill=\"#c08\"/></svg>";
}

inline Files AmyPackage() {
  return {
      {"config/RoleConfig.json",
       R"json([{"Id":1,"Name":"Amy","CardAvatar":"avatar_Amy","Figure":"figure_Amy",
            "Chapters":["Amy.Chapter1","Amy.Date1","Amy.Chapter2"]}])json"},
      {"config/GPTRoleConfig.json",
       R"json({"roles":[{"Id":2,"Name":"Zed","Prompt":"You are Zed.","CardAvatar":"avatar_Zed"}],
           "format_prompt":"","IPChatPrompt":"","GPTRole":"","Unbounded":"","Format":""})json"},
      {"config/EmojisName.json", R"json({"order":["heart","laugh","star"]})json"},
      {"config/DateConfig.json", R"json([{"Name":"Amy","DateBg":{"Date1":["datebg_park"],"Date2":[],"Date3":[]}}])json"},
      {"config/RoleVerticalDrawingConfig.json",
       R"json({"AllRoleVerticalDrawingList":[{"RoleName":"Zed","RoleVerticalDrawDic":{"2":"standing_Zed_2"}}]})json"},
      {"pictures/avatar_Amy.svg", Svg()},
      {"pictures/avatar_Zed.svg", Svg()},
      {"pictures/photo_Amy_1.svg", Svg()},
      {"pictures/dating_Amy.svg", Svg()},
      {"pictures/datebg_park.svg", Svg()},
      {"pictures/standing_Zed_2.svg", Svg()},
      {"animations/Amy/figure_Amy.json",
       R"json({"bones":[{"name":"root"}],
           "attachments":{"head":{"image":"figure_Amy_head","width":10,"height":10}},
           "slots":[{"name":"head","bone":"root","attachment":"head"}],
           "animations":{"animation":{"duration":1,"bones":{"root":{"rotate":[{"time":0,"angle":0},{"time":1,"angle":0}]}}}}})json"},
      {"animations/Amy/figure_Amy_head.svg", Svg()},
      {"chapters/Amy.Chapter1.json", R"json({"chapterId":"amy_c1","isDate":false,"entries":[
        {"order":"1","type":"straight","messages":[
          {"type":"Description","phrase":"A rainy afternoon.","phraseId":"m1"},
          {"type":"Mate","phrase":"Hi [username], I'm [charname] [emoji:star]","phraseId":"m2","emojis":[{"type":"heart","rp":2}]},
          {"type":"Waite","phraseId":"m3"},
          {"type":"Mate","phrase":"","photoId":"photo_Amy_1","phraseId":"m4"},
          {"type":"Bubble","phrase":"(I hope they like it.)","phraseId":"m5"}]},
        {"order":"2","type":"variative","variants":[
          {"phrase":"Lovely photo!","phraseId":"v1","price":10,"rp":15,"branch":[
            {"type":"Mate","phrase":"You noticed!","phraseId":"m6","emojis":[{"type":"laugh"},{"type":"heart","price":5,"rp":4}]}]},
          {"phrase":"Is that a cat?","phraseId":"v2","branch":[{"type":"Mate","phrase":"It is a very round cat.","phraseId":"m7"}]}]},
        {"order":"3","type":"straight","messages":[
          {"type":"User","phrase":"See you soon.","phraseId":"m8"},
          {"type":"Mate","phrase":"Bye for now!","phraseId":"m9"}]},
        {"order":"4","type":"offline","duration":"08:00:00"},
        {"order":"5","type":"straight","messages":[{"type":"Mate","phrase":"I'm back. Shall we go to the park?","phraseId":"m10"}]}]})json"},
      {"chapters/Amy.Date1.json", R"json({"chapterId":"amy_d1","isDate":true,"entries":[
        {"order":"1","type":"Change back"},
        {"order":"2","type":"Character appear"},
        {"order":"3","type":"straight","messages":[
          {"type":"Description","phrase":"The park is green and wet.","phraseId":"d1"},
          {"type":"Mate","phrase":"Over here!","phraseId":"d2"}]},
        {"order":"4","type":"variative","variants":[
          {"phrase":"Wave back.","phraseId":"dv1","branch":[{"type":"Mate","phrase":"You waved!","phraseId":"d3"}]},
          {"phrase":"Run over.","phraseId":"dv2","branch":[{"type":"Mate","phrase":"Careful, puddles!","phraseId":"d4"}]},
          {"phrase":"Hide behind a tree.","phraseId":"dv3","branch":[{"type":"Bubble","phrase":"(Where did they go?)","phraseId":"d5"}]}]},
        {"order":"5","type":"Character disappear"},
        {"order":"6","type":"straight","messages":[{"type":"Description","phrase":"The rain stops.","phraseId":"d6"}]}]})json"},
      {"chapters/Amy.Chapter2.json",
       R"json({"chapterId":"amy_c2","entries":[{"order":"1","type":"straight","messages":[{"type":"Mate","phrase":"That was fun.","phraseId":"e1"}]}]})json"},
  };
}

}  // namespace story_tool

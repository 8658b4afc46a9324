// Editing in input fields: selection, clipboard, undo, input-method pre-edit, the mouse.
#include <string>
#include <vector>

#include "engine/ui/text_edit_buffer.h"
#include "engine/ui/ui_clipboard.h"
#include "ui_fixture.h"

using namespace ui_test;

namespace {

class TextEditing : public UiFixture {
 protected:
  Node* fieldNode = nullptr;
  Node* textNode = nullptr;
  InputField* field = nullptr;
  std::vector<std::string> changes;

  TextEditing() {
    UiClipboard::Connect(nullptr, nullptr);
    UiClipboard::SetText("");
    fieldNode = Box(canvas, "Field", {0, 0}, {800, 100});
    textNode = fieldNode->AddChild("Text");
    textNode->rect().Stretch();
    textNode->AddComponent<Text>()->fontSize = 40;
    field = fieldNode->AddComponent<InputField>();
    field->onValueChanged.AddListener([this](const std::string& s) { changes.push_back(s); });
    field->ActivateInputField();
  }

  static void Chord(const std::string& key, bool ctrl, bool shift = false) {
    InputEvent e;
    e.type = InputType::KeyDown;
    e.key = key;
    e.ctrl = ctrl;
    e.shift = shift;
    Send({e});
  }
  static void Compose(const std::string& text) {
    InputEvent e;
    e.type = InputType::TextEditing;
    e.text = text;
    e.cursor = static_cast<int>(Utf8Count(text));
    Send({e});
  }
  Node* Piece(const std::string& name) const { return textNode->FindChild(name); }
  bool Shown(const std::string& name) const {
    Node* n = Piece(name);
    return n && n->activeSelf();
  }
};

TEST(TextEditBuffer, TypingRunsUndoAsOneStepAndOtherEditsOneEach) {
  TextEditBuffer b;
  for (const char* c : {"h", "e", "l", "l", "o"}) b.Replace(c, TextEditBuffer::EditKind::Typing);
  b.Replace(" world", TextEditBuffer::EditKind::Paste);
  EXPECT_TRUE(b.DeleteBackward(false));
  EXPECT_TRUE(b.DeleteBackward(false));  // a Backspace run is one step too
  EXPECT_EQ(b.text(), "hello wor");
  ASSERT_TRUE(b.Undo());
  EXPECT_EQ(b.text(), "hello world");
  ASSERT_TRUE(b.Undo());
  EXPECT_EQ(b.text(), "hello");
  ASSERT_TRUE(b.Redo());
  EXPECT_EQ(b.text(), "hello world");
  ASSERT_TRUE(b.Undo());
  b.MoveTo(0, false);  // moving ends the run: what is typed now is a step of its own
  b.Replace("O", TextEditBuffer::EditKind::Typing);
  EXPECT_FALSE(b.Redo());  // an edit drops what could be redone
  ASSERT_TRUE(b.Undo());
  EXPECT_EQ(b.text(), "hello");
  ASSERT_TRUE(b.Undo());
  EXPECT_EQ(b.text(), "");
  EXPECT_FALSE(b.Undo());
  // Offsets inside a character snap back to its start.
  b.Reset("a\xC3\xA9" "b");
  b.MoveTo(2, false);
  EXPECT_EQ(b.caret(), 1u);
}

TEST_F(TextEditing, ShiftArrowsSelectAndCopyCutPasteGoThroughTheClipboard) {
  Type("hello world");
  Chord("Left", false, true);
  Chord("Left", false, true);
  Chord("Left", false, true);
  EXPECT_EQ(field->SelectedText(), "rld");
  Chord("C", true);
  EXPECT_EQ(UiClipboard::Text(), "rld");
  EXPECT_EQ(field->text(), "hello world");  // copy leaves the text
  Chord("Left", true, true);  // Ctrl+Shift+Left: the selection grows to the word's start
  EXPECT_EQ(field->SelectedText(), "world");
  Chord("x", true);  // the key's case does not matter
  EXPECT_EQ(UiClipboard::Text(), "world");
  EXPECT_EQ(field->text(), "hello ");
  Key("Home");
  Chord("V", true);
  EXPECT_EQ(field->text(), "worldhello ");
  EXPECT_EQ(field->caretPosition(), 5);
  // Select all and type over it; a selection replaced by typing is one undo step.
  Chord("A", true);
  EXPECT_EQ(field->SelectedText(), "worldhello ");
  Type("new");
  EXPECT_EQ(field->text(), "new");
  Chord("Z", true);
  EXPECT_EQ(field->text(), "worldhello ");
  Chord("Z", true);
  EXPECT_EQ(field->text(), "hello ");  // before the paste
  Chord("Z", true, true);  // Ctrl+Shift+Z redoes
  EXPECT_EQ(field->text(), "worldhello ");
  EXPECT_EQ(changes.back(), "worldhello ");
  // The menu keys and the Insert chords do the same.
  Chord("A", true);
  Key("Cut");
  EXPECT_EQ(field->text(), "");
  Chord("Insert", false, true);
  EXPECT_EQ(field->text(), "worldhello ");
}

TEST_F(TextEditing, PastedTextIsFilteredAndLimitedLikeTypedText) {
  field->characterLimit = 6;
  field->contentType = InputContentType::IntegerNumber;
  UiClipboard::SetText("12a-34\r\n5678");
  Type("-");
  Chord("V", true);
  EXPECT_EQ(field->text(), "-12345");  // the second minus, letters and the line break dropped
  // A paste with nothing allowed leaves a selection as it was.
  Chord("A", true);
  UiClipboard::SetText("abc");
  Chord("V", true);
  EXPECT_EQ(field->text(), "-12345");
  EXPECT_EQ(field->SelectedText(), "-12345");
  // A password field copies nothing.
  field->contentType = InputContentType::Password;
  Chord("C", true);
  Chord("X", true);
  EXPECT_EQ(UiClipboard::Text(), "abc");
  EXPECT_EQ(field->text(), "-12345");
}

TEST_F(TextEditing, PreeditShowsUnderlinedAtTheCaretUntilTheCommitReplacesIt) {
  Type("ab");
  Key("Left");
  Compose("\xE3\x81\xAB");  // に
  Frame();
  EXPECT_EQ(field->text(), "ab");  // not part of the text yet
  EXPECT_EQ(field->composition(), "\xE3\x81\xAB");
  EXPECT_EQ(textNode->GetComponent<Text>()->text, "a\xE3\x81\xAB" "b");
  ASSERT_TRUE(Shown("Composition0"));
  Node* underline = Piece("Composition0");
  EXPECT_GT(underline->rect().sizeDelta.x, 10.f);
  EXPECT_LT(underline->rect().sizeDelta.y, 10.f);  // a line, not a box
  Key("Backspace");  // the input method's key while composing, not the field's
  EXPECT_EQ(field->text(), "ab");
  Compose("\xE3\x81\xAB\xE3\x81\xBB");  // にほ
  InputEvent commit;
  commit.type = InputType::TextInput;
  commit.text = "\xE6\x97\xA5\xE6\x9C\xAC";  // 日本
  Send({commit});
  Frame();
  EXPECT_EQ(field->text(), "a\xE6\x97\xA5\xE6\x9C\xAC" "b");
  EXPECT_EQ(field->composition(), "");
  EXPECT_EQ(textNode->GetComponent<Text>()->text, field->text());
  EXPECT_FALSE(Shown("Composition0"));
  EXPECT_EQ(field->caretPosition(), 3);
  EXPECT_EQ(changes.size(), 2u);  // "ab" typed, the commit: the pre-edit changed nothing
  // A pre-edit cancelled without a commit leaves the text as it was.
  Compose("x");
  Compose("");
  EXPECT_EQ(textNode->GetComponent<Text>()->text, field->text());
}

TEST_F(TextEditing, PressPlacesTheCaretAndADragSelects) {
  Type("abcdefgh");
  Frame();
  auto b = UiSystem::Instance().ScreenBounds(*textNode);
  float y = b.center().y;
  Tap({b.x0 + 1, y});
  EXPECT_EQ(field->caretPosition(), 0);
  Tap({b.x1 - 2, y});  // past the text's end
  EXPECT_EQ(field->caretPosition(), 8);
  // The field's left edge to the text's end: everything selected, drawn as a highlight.
  float end = b.x0 + (b.x1 - b.x0) * 0.95f;
  Drag({b.x0 + 1, y}, {end, y});
  EXPECT_EQ(field->SelectedText(), "abcdefgh");
  Frame();
  EXPECT_TRUE(Shown("Selection0"));
  // Half-way along the text lands between characters, nearer the middle.
  Tap({b.x0 + 1, y});
  Key("End");
  Frame();
  float textEnd = Piece("Caret")->rect().anchoredPosition.x;
  ASSERT_GT(textEnd, 0.f);
  float sf = UiSystem::Instance().ScaleFactor(*textNode);
  Tap({b.x0 + textEnd * sf / 2, y});
  EXPECT_NEAR(field->caretPosition(), 4, 1);
  Frame();
  EXPECT_FALSE(Shown("Selection0"));
}

TEST_F(TextEditing, ReturnSubmitsOrStartsALineAsTheFieldIsSetUp) {
  struct Case {
    bool multiLine, enterSends, shift;
    const char* text;  // after Return
    bool submitted, stillFocused;
  };
  const Case cases[] = {
      {false, false, false, "a", true, false},  {true, false, false, "a\n", false, true},
      {false, true, false, "a", true, true},    {true, true, false, "a", true, true},
      {true, true, true, "a\n", false, true},
  };
  for (const Case& k : cases) {
    field->multiLine = k.multiLine;
    field->enterSends = k.enterSends;
    field->SetText("");
    field->ActivateInputField();
    int submits = 0;
    int id = field->onSubmit.AddListener([&](const std::string&) { ++submits; });
    Type("a");
    Chord("Return", false, k.shift);
    std::string where = std::string(k.multiLine ? "multi-line" : "single-line") + (k.enterSends ? " sending" : "") +
                        (k.shift ? " with Shift" : "");
    EXPECT_EQ(field->text(), k.text) << where;
    EXPECT_EQ(submits, k.submitted ? 1 : 0) << where;
    EXPECT_EQ(field->isFocused(), k.stillFocused) << where;
    field->onSubmit.RemoveListener(id);
  }
}

TEST_F(TextEditing, TabLeavesTheFieldAndEscapeEndsTheEdit) {
  Node* other = Box(canvas, "Other", {0, -300}, {300, 100});
  int clicks = 0;
  AddButton(other, &clicks);
  Type("x");
  Key("Tab");
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(UiSystem::Instance().KeyFocus(), other->GetComponent<Button>());
  Key("Return");
  EXPECT_EQ(clicks, 1);
  Tap(Center(fieldNode));
  ASSERT_TRUE(field->isFocused());
  // While editing, the input method is told where the caret is (for its candidate list).
  Frame();
  auto area = TextInputArea::Get();
  ASSERT_TRUE(area.has_value());
  auto caret = UiSystem::Instance().ScreenBounds(*Piece("Caret"));
  EXPECT_FLOAT_EQ(area->x, caret.x0);
  EXPECT_FLOAT_EQ(area->y, caret.y0);
  EXPECT_GT(area->h, 10.f);
  Key("Escape");
  EXPECT_FALSE(field->isFocused());
  EXPECT_FALSE(TextInputArea::Get().has_value());
}

}  // namespace

/*
 * Checks Expected through a small digit parser and through direct construction: which side is
 * held, how each side is read, and that reading the absent side throws. The last test uses a
 * move-only value and error types other than the default string.
 */
#include "engine/core/expected.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace engine {
namespace {

Expected<int> ParseDigit(char c) {
  // The offending character ends the text, so 'x' gives "not a digit: x".
  if (c < '0' || c > '9') return Unexpected(std::string("not a digit: ") + c);
  return c - '0';
}

TEST(Expected, HoldsAValueOrTheReasonThereIsNone) {
  auto seven = ParseDigit('7');
  ASSERT_TRUE(seven);
  EXPECT_TRUE(seven.has_value());
  EXPECT_EQ(*seven, 7);
  EXPECT_EQ(seven.value(), 7);
  EXPECT_EQ(seven.value_or(-1), 7);

  auto bad = ParseDigit('x');
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "not a digit: x");
  EXPECT_EQ(bad.value_or(-1), -1);
}

TEST(Expected, ReadingTheWrongSideIsAProgrammingFault) {
  auto bad = ParseDigit('x');
  EXPECT_THROW(bad.value(), std::logic_error);
  EXPECT_THROW(*bad, std::logic_error);
  auto good = ParseDigit('1');
  EXPECT_THROW(good.error(), std::logic_error);
}

TEST(Expected, MoveOnlyValuesAndOtherErrorTypes) {
  enum class Why { Missing, Corrupt };
  Expected<std::unique_ptr<int>, Why> held(std::make_unique<int>(5));
  ASSERT_TRUE(held);
  // value() on an rvalue hands the unique_ptr over by move; a copy would not compile.
  std::unique_ptr<int> taken = std::move(held).value();
  EXPECT_EQ(*taken, 5);

  Expected<std::unique_ptr<int>, Why> none = Unexpected(Why::Corrupt);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), Why::Corrupt);

  Expected<std::string> text = std::string("abc");
  EXPECT_EQ(text->size(), 3u);
  // With int as the error type, 404 is the reason and not a value, so value_or yields the
  // fallback.
  Expected<std::string, int> failed = Unexpected(404);
  EXPECT_EQ(failed.value_or("fallback"), "fallback");
}

}  // namespace
}  // namespace engine

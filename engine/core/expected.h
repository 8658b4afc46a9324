#pragma once
// Expected<T, E>: a value, or the reason there is none. For failures a caller is expected to
// handle (a file that cannot be read, text that does not parse): the function returns the
// value or Unexpected(reason) and the caller tests it like an optional. Reading the value of
// a failure (or the error of a value) is a programming fault and throws std::logic_error.
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace engine {

// The failure side of an Expected: `return Unexpected(std::string("no such file"));`.
template <typename E>
struct Unexpected {
  explicit Unexpected(E e) : error(std::move(e)) {}
  E error;
};
Unexpected(const char*) -> Unexpected<std::string>;

template <typename T, typename E = std::string>
class Expected {
 public:
  Expected(T value) : _v(std::in_place_index<0>, std::move(value)) {}
  template <typename F, typename = std::enable_if_t<std::is_constructible_v<E, F>>>
  Expected(Unexpected<F> failure) : _v(std::in_place_index<1>, E(std::move(failure.error))) {}

  bool has_value() const { return _v.index() == 0; }
  explicit operator bool() const { return has_value(); }

  T& value() & { return Value(); }
  const T& value() const& { return const_cast<Expected*>(this)->Value(); }
  T&& value() && { return std::move(Value()); }
  T& operator*() & { return Value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(Value()); }
  T* operator->() { return &Value(); }
  const T* operator->() const { return &value(); }
  // The value, or `fallback` for a failure.
  template <typename U>
  T value_or(U&& fallback) const& {
    return has_value() ? std::get<0>(_v) : static_cast<T>(std::forward<U>(fallback));
  }

  const E& error() const {
    if (has_value()) throw std::logic_error("Expected: error() of a value");
    return std::get<1>(_v);
  }

 private:
  T& Value() {
    if (!has_value()) throw std::logic_error("Expected: value() of a failure");
    return std::get<0>(_v);
  }

  std::variant<T, E> _v;
};

}  // namespace engine

#pragma once
// The error a backend operation's task fails with when a reply or a content-server file
// lacks a required key or holds a value of the wrong type. The text names the key.
#include <stdexcept>
#include <string>

namespace solvane {

class BackendFormatError : public std::runtime_error {
 public:
  explicit BackendFormatError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace solvane

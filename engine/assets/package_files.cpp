/*
 * Reads the one line that matters from a small text file, trimming it or passing on the read
 * error.
 */
#include "engine/assets/package_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

namespace engine {
namespace fs = std::filesystem;

Expected<std::string> ReadFirstLine(const std::string& path) {
  std::string error;
  auto text = ReadWholeFile(path, &error);
  if (!text) return Unexpected(std::move(error));
  // Without a newline, find() gives npos and substr() takes the whole text.
  std::string line = text->substr(0, text->find('\n'));
  const char* space = " \t\r\n";
  size_t begin = line.find_first_not_of(space);
  // A blank first line is an empty result, not an error.
  if (begin == std::string::npos) return std::string();
  size_t end = line.find_last_not_of(space);
  return line.substr(begin, end - begin + 1);
}

}  // namespace engine

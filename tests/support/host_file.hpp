#pragma once
// The bytes of a host file, for tests that look at what a program left on the disk (empty
// when the file cannot be read).

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace qz::test {

inline std::string hostFileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace qz::test

#pragma once
// Upper-casing as DOS does it for names and key characters: a to z only, every other
// CP437 byte unchanged.

#include <string>
#include <string_view>

namespace qz {

inline char upperChar(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string upperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = upperChar(c);
  return out;
}

}  // namespace qz

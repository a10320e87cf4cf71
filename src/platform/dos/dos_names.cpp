/*
 * Checks, converts and orders DOS 8.3 names byte by byte. upper() is the one case rule that
 * validation, device lookup, normalisation and the 11-character form all share. A typed component
 * goes through normaliseComponent. toFcb turns a name or pattern into the blank-padded
 * directory-entry form, which matches and lessInListingOrder compare position by position. fromFcb
 * reverses toFcb for names without wildcards.
 */
#include "platform/dos/dos_names.hpp"

#include <algorithm>
#include <cstdint>

namespace qz::platform::dosname {

namespace {

constexpr std::string_view kDevices[] = {"NUL",  "CON",  "PRN",  "AUX",  "CLOCK$", "COM1",
                                         "COM2", "COM3", "COM4", "LPT1", "LPT2",   "LPT3"};

// Splits at the last dot that is not the first character: name and extension.
std::pair<std::string_view, std::string_view> splitExt(std::string_view s) {
  // Cuts at the first dot, so "A.B.C" gives name "A" and extension "B.C"; a dot in front keeps the
  // whole text as the name.
  const auto dot = s.find('.');
  if (dot == std::string_view::npos || dot == 0) return {s, {}};
  return {s.substr(0, dot), s.substr(dot + 1)};
}

void fillPart(std::string_view part, char* out, std::size_t width) {
  std::size_t i = 0;
  for (char c : part) {
    if (i == width) break;
    if (c == '*') {
      while (i < width) out[i++] = '?';
      break;
    }
    out[i++] = upper(c);
  }
  while (i < width) out[i++] = ' ';
}

}  // namespace

char upper(char c) {
  const auto b = static_cast<std::uint8_t>(c);
  if (b >= 'a' && b <= 'z') return static_cast<char>(b - 'a' + 'A');
  // Bytes other than ASCII letters and the lower-case forms listed here come back unchanged.
  switch (b) {
    case 0x81:
      return static_cast<char>(0x9A);  // ü
    case 0x82:
      return static_cast<char>(0x90);  // é
    case 0x84:
      return static_cast<char>(0x8E);  // ä
    case 0x86:
      return static_cast<char>(0x8F);  // å
    case 0x87:
      return static_cast<char>(0x80);  // ç
    case 0x91:
      return static_cast<char>(0x92);  // æ
    case 0x94:
      return static_cast<char>(0x99);  // ö
    case 0xA4:
      return static_cast<char>(0xA5);  // ñ
    default:
      return c;
  }
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = upper(c);
  return out;
}

bool isNameChar(char c) {
  const auto b = static_cast<std::uint8_t>(c);
  // Every byte from 0x80 up is accepted, so any CP437 character above ASCII may stand in a name.
  if (b >= 0x80) return true;
  if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9')) return true;
  return std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
}

bool isWildcard(char c) {
  return c == '*' || c == '?';
}

bool isDeviceName(std::string_view name) {
  // Only the part before the first dot is compared, upper-cased on the name's side, so "con.txt"
  // counts as CON; an empty base matches no device.
  const std::string_view base = name.substr(0, name.find('.'));
  return std::any_of(std::begin(kDevices), std::end(kDevices), [&](std::string_view device) {
    return device.size() == base.size() && std::equal(base.begin(), base.end(), device.begin(),
                                                      [](char a, char b) { return upper(a) == b; });
  });
}

bool isValid83(std::string_view name, bool allowWildcards) {
  auto ok = [&](std::string_view part, std::size_t max) {
    if (part.empty() || part.size() > max) return false;
    return std::all_of(part.begin(), part.end(), [&](char c) {
      // upper(c) == c rejects lower-case letters, so only names already in upper case pass.
      return (isNameChar(c) && upper(c) == c) || (allowWildcards && isWildcard(c));
    });
  };
  const auto dot = name.find('.');
  // With a dot both parts must be non-empty; a second dot fails because '.' is not a name
  // character.
  if (dot == std::string_view::npos) return ok(name, 8);
  return ok(name.substr(0, dot), 8) && ok(name.substr(dot + 1), 3);
}

std::string normaliseComponent(std::string_view component, bool allowWildcards) {
  while (!component.empty() && component.back() == '.') component.remove_suffix(1);
  // "FOO." becomes "FOO", while ".", ".." and ".X" all give an empty result here.
  if (component.empty() || component.front() == '.') return {};
  const auto dot = component.find('.');
  std::string_view name = component.substr(0, dot);
  std::string_view ext =
      dot == std::string_view::npos ? std::string_view() : component.substr(dot + 1);
  if (ext.find('.') != std::string_view::npos) return {};
  auto valid = [&](std::string_view part) {
    return std::all_of(part.begin(), part.end(),
                       [&](char c) { return isNameChar(c) || (allowWildcards && isWildcard(c)); });
  };
  if (!valid(name) || !valid(ext)) return {};
  // Long parts are cut, not refused: "readme.text" gives "README.TEX".
  std::string out = upper(name.substr(0, std::min<std::size_t>(name.size(), 8)));
  if (!ext.empty()) out += "." + upper(ext.substr(0, std::min<std::size_t>(ext.size(), 3)));
  return out;
}

std::array<char, 11> toFcb(std::string_view name) {
  std::array<char, 11> fcb{};
  if (name == "." || name == "..") {
    fcb.fill(' ');
    std::copy(name.begin(), name.end(), fcb.begin());
    return fcb;
  }
  const auto [base, ext] = splitExt(name);
  fillPart(base, fcb.data(), 8);
  fillPart(ext, fcb.data() + 8, 3);
  return fcb;
}

std::string fromFcb(const std::array<char, 11>& fcb) {
  std::string out;
  out.reserve(12);
  for (std::size_t i = 0; i < 8 && fcb[i] != ' '; ++i) out.push_back(fcb[i]);
  // A blank at position 8 means there is no extension, so no dot is written.
  if (fcb[8] != ' ') {
    out.push_back('.');
    for (std::size_t i = 8; i < 11 && fcb[i] != ' '; ++i) out.push_back(fcb[i]);
  }
  return out;
}

bool matches(const std::array<char, 11>& pattern, std::string_view name) {
  const auto fcb = toFcb(name);
  for (std::size_t i = 0; i < fcb.size(); ++i) {
    if (pattern[i] != '?' && pattern[i] != fcb[i]) return false;
  }
  return true;
}

bool lessInListingOrder(std::string_view a, std::string_view b) {
  // The arrays compare lexicographically, so "A.B" sorts before "AB.C", because a blank precedes
  // 'B' at position 1.
  return toFcb(a) < toFcb(b);
}

}  // namespace qz::platform::dosname

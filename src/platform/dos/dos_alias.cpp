#include "platform/dos/dos_alias.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "platform/cp437.hpp"
#include "platform/dos/dos_names.hpp"

namespace qz::platform {

namespace {

// The characters an alias keeps from a host name part: invalid ones become '_', blanks and
// dots are dropped (as the long-name systems of DOS do).
std::string aliasPart(std::string_view part, std::size_t max) {
  std::string out;
  for (char c : part) {
    if (out.size() == max) break;
    if (c == ' ' || c == '.') continue;
    const char u = dosname::upper(c);
    out.push_back(dosname::isNameChar(u) ? u : '_');
  }
  return out;
}

// The parts an alias is made of: the kept name characters and extension.
struct AliasStem {
  std::string base;
  std::string ext;
};

AliasStem aliasStemOf(std::string_view hostName) {
  // Characters without a CP437 form arrive as '?', which the alias turns into '_'.
  const std::string cp = utf8ToCp437(hostName);
  std::string_view s = cp;
  while (!s.empty() && s.front() == '.') s.remove_prefix(1);
  const auto dot = s.rfind('.');
  AliasStem stem;
  stem.base = aliasPart(s.substr(0, dot), 8);
  if (stem.base.empty()) stem.base.push_back('_');
  stem.ext = dot == std::string_view::npos ? std::string() : aliasPart(s.substr(dot + 1), 3);
  return stem;
}

std::string aliasName(const AliasStem& stem, std::size_t keep, unsigned n) {
  std::string name = stem.base.substr(0, keep) + "~" + std::to_string(n);
  if (!stem.ext.empty()) name += "." + stem.ext;
  return name;
}

// The alias with the smallest free number. Numbers of one width share the kept part of
// the name ("ABCDEF~1" to "ABCDEF~9", "ABCDE~10" to "ABCDE~99", ...); the next number
// worth trying is kept per such stem, since names once taken stay taken while a folder's
// names are given out. That makes N aliases of one stem linear instead of quadratic.
class AliasMaker {
 public:
  explicit AliasMaker(const std::unordered_set<std::string>& taken) : taken_(taken) {}

  std::string make(std::string_view hostName) {
    const AliasStem stem = aliasStemOf(hostName);
    unsigned low = 1;
    for (std::size_t digits = 1; digits <= 7; ++digits, low *= 10) {
      const std::size_t keep = 8 - 1 - digits;
      const unsigned high = low * 10;  // first number of the next width
      std::string key = stem.base.substr(0, keep) + "~" + std::to_string(digits) + "." + stem.ext;
      unsigned& next = next_.try_emplace(std::move(key), low).first->second;
      for (; next < high; ++next) {
        std::string name = aliasName(stem, keep, next);
        if (!taken_.count(name)) {
          ++next;
          return name;
        }
      }
    }
    return aliasName(stem, 0, low);  // never reached: a folder holds fewer names
  }

 private:
  const std::unordered_set<std::string>& taken_;
  std::unordered_map<std::string, unsigned> next_;
};

}  // namespace

std::optional<std::string> plainDosName(std::string_view hostName) {
  if (hostName.size() > 8 * 4 + 1 + 3 * 4) return std::nullopt;  // more than 12 characters
  const bool ascii = std::all_of(hostName.begin(), hostName.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  std::string name;
  if (ascii) {
    name = dosname::upper(hostName);
  } else {
    // Only names that come back unchanged from CP437 have a CP437 form.
    const std::string cp = utf8ToCp437(hostName);
    if (cp437ToUtf8(cp) != hostName) return std::nullopt;
    name = dosname::upper(cp);
  }
  if (!dosname::isValid83(name) || dosname::isDeviceName(name)) return std::nullopt;
  return name;
}

std::vector<std::string> assignDosNames(const std::vector<std::string>& sortedHostNames) {
  std::vector<std::string> names(sortedHostNames.size());
  std::unordered_set<std::string> taken;
  // Valid names first, so an alias never takes a name that a host file has by itself.
  for (std::size_t i = 0; i < sortedHostNames.size(); ++i) {
    if (auto plain = plainDosName(sortedHostNames[i]); plain && taken.insert(*plain).second) {
      names[i] = *plain;
    }
  }
  AliasMaker aliases(taken);
  for (std::size_t i = 0; i < sortedHostNames.size(); ++i) {
    if (names[i].empty()) {
      names[i] = aliases.make(sortedHostNames[i]);
      taken.insert(names[i]);
    }
  }
  return names;
}

std::string hostNameForNewDosName(std::string_view dosName) {
  return cp437ToUtf8(dosName);
}

}  // namespace qz::platform

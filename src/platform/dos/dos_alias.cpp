#include "platform/dos/dos_alias.hpp"

#include <algorithm>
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

std::string makeAlias(std::string_view hostName, const std::unordered_set<std::string>& taken) {
  // Characters without a CP437 form arrive as '?', which the alias turns into '_'.
  const std::string cp = utf8ToCp437(hostName);
  std::string_view s = cp;
  while (!s.empty() && s.front() == '.') s.remove_prefix(1);
  const auto dot = s.rfind('.');
  const std::string base = aliasPart(s.substr(0, dot), 8);
  const std::string ext =
      dot == std::string_view::npos ? std::string() : aliasPart(s.substr(dot + 1), 3);
  for (unsigned n = 1;; ++n) {
    const std::string tail = "~" + std::to_string(n);
    std::string name = (base.empty() ? std::string("_") : base).substr(0, 8 - tail.size()) + tail;
    if (!ext.empty()) name += "." + ext;
    if (!taken.count(name)) return name;
  }
}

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
  for (std::size_t i = 0; i < sortedHostNames.size(); ++i) {
    if (names[i].empty()) {
      names[i] = makeAlias(sortedHostNames[i], taken);
      taken.insert(names[i]);
    }
  }
  return names;
}

std::string hostNameForNewDosName(std::string_view dosName) {
  return cp437ToUtf8(dosName);
}

}  // namespace qz::platform

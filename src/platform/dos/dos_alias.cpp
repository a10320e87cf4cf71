#include "platform/dos/dos_alias.hpp"

#include <algorithm>
#include <unordered_map>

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
// Aliases of different stems never meet: the kept part, the width of the number (where the
// "~" stands) or the extension differs. So an alias need only avoid the host names' own
// 8.3 names (taken, sorted).
class AliasMaker {
 public:
  using Fcb = std::array<char, 11>;
  explicit AliasMaker(const std::vector<std::pair<Fcb, std::uint32_t>>& taken) : taken_(taken) {}

  Fcb make(std::string_view hostName) {
    const AliasStem stem = aliasStemOf(hostName);
    unsigned low = 1;
    for (std::size_t digits = 1; digits <= 7; ++digits, low *= 10) {
      const std::size_t keep = 8 - 1 - digits;
      const unsigned high = low * 10;  // first number of the next width
      std::string key = stem.base.substr(0, keep) + "~" + std::to_string(digits) + "." + stem.ext;
      unsigned& next = next_.try_emplace(std::move(key), low).first->second;
      for (; next < high; ++next) {
        const Fcb name = dosname::toFcb(aliasName(stem, keep, next));
        if (!isTaken(name)) {
          ++next;
          return name;
        }
      }
    }
    return dosname::toFcb(aliasName(stem, 0, low));  // never reached: a folder holds fewer names
  }

 private:
  bool isTaken(const Fcb& name) const {
    const auto it = std::lower_bound(
        taken_.begin(), taken_.end(), name,
        [](const std::pair<Fcb, std::uint32_t>& t, const Fcb& n) { return t.first < n; });
    return it != taken_.end() && it->first == name;
  }

  const std::vector<std::pair<Fcb, std::uint32_t>>& taken_;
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

void assignDosNames(
    std::size_t count, const std::function<std::string_view(std::size_t)>& hostName,
    const std::function<void(std::size_t, const std::array<char, 11>&, DosNameKind)>& put) {
  // The host names' own 8.3 names, sorted, the first host name of each DOS name first: that
  // one keeps it, so an alias never takes a name that a host file has by itself.
  std::vector<std::pair<std::array<char, 11>, std::uint32_t>> plain;
  for (std::size_t i = 0; i < count; ++i) {
    if (auto name = plainDosName(hostName(i))) {
      plain.emplace_back(dosname::toFcb(*name), static_cast<std::uint32_t>(i));
    }
  }
  std::sort(plain.begin(), plain.end());
  std::vector<bool> named(count, false);
  std::vector<bool> displaced(count, false);
  for (std::size_t k = 0; k < plain.size(); ++k) {
    const auto index = plain[k].second;
    if (k > 0 && plain[k - 1].first == plain[k].first) {
      displaced[index] = true;
      continue;
    }
    named[index] = true;
    put(index, plain[k].first, DosNameKind::Plain);
  }
  AliasMaker aliases(plain);
  for (std::size_t i = 0; i < count; ++i) {
    if (named[i]) continue;
    put(i, aliases.make(hostName(i)), displaced[i] ? DosNameKind::Displaced : DosNameKind::Alias);
  }
}

std::vector<std::string> assignDosNames(const std::vector<std::string>& sortedHostNames) {
  std::vector<std::string> names(sortedHostNames.size());
  assignDosNames(
      sortedHostNames.size(), [&](std::size_t i) { return std::string_view(sortedHostNames[i]); },
      [&](std::size_t i, const std::array<char, 11>& fcb, DosNameKind) {
        names[i] = dosname::fromFcb(fcb);
      });
  return names;
}

std::string hostNameForNewDosName(std::string_view dosName) {
  return cp437ToUtf8(dosName);
}

}  // namespace qz::platform

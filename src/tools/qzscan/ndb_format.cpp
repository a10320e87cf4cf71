/*
 * Parses .ndb signature lines into a Signature. parseNdbLine splits a line at colons, checks the
 * name and target type, reads the offset with parseOffset and the level range with levelFits, and
 * compiles the hex pattern with parseHexPattern. A pattern becomes fragments of slots, each slot a
 * masked byte or an index into the byte sets. A fixed-length gap turns into wildcard slots, while
 * ranges and open gaps start a new fragment that records them.
 */
#include "tools/qzscan/ndb_format.hpp"

#include <array>
#include <charconv>

namespace qz::tools::qzscan {

namespace {

// Only spaces are trimmed at the front; at the end CR, LF and spaces go, and tabs stay.
std::string_view trimLine(std::string_view s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ')) {
    s.remove_suffix(1);
  }
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return s;
}

// Always gives at least one field: "" gives one empty field, and "aa||bb" gives aa, an empty field
// and bb.
std::vector<std::string_view> splitOn(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = s.find(sep, start);
    out.push_back(
        s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return out;
    start = at + 1;
  }
}

// The fields of a line: up to kMaxFields of them, and whether there were more.
struct LineFields {
  static constexpr std::size_t kMaxFields = 6;
  std::array<std::string_view, kMaxFields> at;
  std::size_t count = 0;
  bool more = false;

  LineFields(std::string_view s, char sep) {
    for (;;) {
      const std::size_t end = s.find(sep);
      if (count == kMaxFields) {
        more = true;
        return;
      }
      at[count++] = s.substr(0, end);
      if (end == std::string_view::npos) return;
      s.remove_prefix(end + 1);
    }
  }
  std::string_view operator[](std::size_t i) const { return at[i]; }
  std::size_t size() const { return more ? kMaxFields + 1 : count; }
};

// A plain unsigned decimal number.
bool decimal(std::string_view s, std::int64_t& value) {
  // At most 12 characters, so the value fits easily in 64 bits. A leading '+', spaces and trailing
  // text are refused, and a negative value fails the v < 0 test.
  if (s.empty() || s.size() > 12) return false;
  std::int64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || v < 0) return false;
  value = v;
  return true;
}

// Hex digits by table: patterns of random bytes would defeat branch prediction.
constexpr std::array<std::int8_t, 256> kHexValue = [] {
  std::array<std::int8_t, 256> v{};
  v.fill(-1);
  for (int c = 0; c < 10; ++c) v[static_cast<std::size_t>('0' + c)] = static_cast<std::int8_t>(c);
  for (int c = 0; c < 6; ++c) {
    v[static_cast<std::size_t>('a' + c)] = v[static_cast<std::size_t>('A' + c)] =
        static_cast<std::int8_t>(10 + c);
  }
  return v;
}();

// The cast to unsigned char keeps bytes above 127 from indexing below the table.
int hexValue(char c) {
  return kHexValue[static_cast<unsigned char>(c)];
}

// The forms are "*" (anywhere), "n" or "EOF-n", each with an optional ",shift" of at most
// 0x7FFFFFFF so that it fits the 32-bit field. For example, "EOF-100,20" gives EndOfFile, 100, 20.
// A shift after "*" is refused as a bad offset.
bool parseOffset(std::string_view text, Position& position, std::string& error) {
  if (text == "*") {
    position = {Where::Anywhere, 0, 0};
    return true;
  }
  std::string_view place = text;
  std::int64_t shift = 0;
  if (const std::size_t comma = text.find(','); comma != std::string_view::npos) {
    place = text.substr(0, comma);
    if (!decimal(text.substr(comma + 1), shift) || shift > 0x7FFFFFFF) {
      error = "bad shift in offset \"" + std::string(text) + "\"";
      return false;
    }
  }
  std::int64_t n = 0;
  if (place.rfind("EOF-", 0) == 0) {
    if (!decimal(place.substr(4), n)) {
      error = "bad offset \"" + std::string(text) + "\"";
      return false;
    }
    position = {Where::EndOfFile, n, static_cast<std::uint32_t>(shift)};
    return true;
  }
  if (decimal(place, n)) {
    position = {Where::Offset, n, static_cast<std::uint32_t>(shift)};
    return true;
  }
  if (place.rfind("EP", 0) == 0 || place.rfind("S", 0) == 0 || place.rfind("VI", 0) == 0) {
    error = "offset \"" + std::string(text) +
            "\" is not supported (entry-point and section offsets need a PE, ELF or Mach-O "
            "program)";
    return false;
  }
  error = "bad offset \"" + std::string(text) + "\" (*, n, EOF-n, n,shift or EOF-n,shift)";
  return false;
}

// "(aa|bb|..)" from just after "(" to just before ")".
bool parseAlternatives(std::string_view inside, bool negated, ByteSet& set, std::string& error) {
  if (inside == "B" || inside == "L" || inside == "W") {
    error = "the \"(" + std::string(inside) + ")\" boundary marker is not supported";
    return false;
  }
  for (std::string_view item : splitOn(inside, '|')) {
    if (item.size() != 2 || hexValue(item[0]) < 0 || hexValue(item[1]) < 0) {
      const bool hexItem =
          !item.empty() && item.size() % 2 == 0 &&
          item.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
      error = hexItem ? "alternatives longer than one byte (\"" + std::string(item) +
                            "\") are not supported"
                      : "bad alternative \"" + std::string(item) + "\"";
      return false;
    }
    set.add(static_cast<std::uint8_t>(hexValue(item[0]) * 16 + hexValue(item[1])));
  }
  // Inverting every word complements the set: after "!(00|FF)" those two bytes are the ones left
  // out.
  if (negated) {
    for (std::uint64_t& w : set.bits) w = ~w;
  }
  return true;
}

}  // namespace

// Returns false only for a malformed number, and leaves fits as it was in that case. An empty
// bound is open, so with both bounds empty fits is true.
bool levelFits(std::string_view minLevel, std::string_view maxLevel, bool& fits,
               std::string& error) {
  std::int64_t lo = 0, hi = 0;
  if (!minLevel.empty() && !decimal(minLevel, lo)) {
    error = "bad functionality level \"" + std::string(minLevel) + "\"";
    return false;
  }
  if (!maxLevel.empty() && !decimal(maxLevel, hi)) {
    error = "bad functionality level \"" + std::string(maxLevel) + "\"";
    return false;
  }
  fits = (minLevel.empty() || lo <= kFunctionalityLevel) &&
         (maxLevel.empty() || hi >= kFunctionalityLevel);
  return true;
}

// Each slot is {value, mask, set index}. A plain byte has mask 0xFF and set -1; a byte set has
// mask 0 and its index in sets. sets is not cleared here, so the indices continue from whatever
// the caller left in it.
bool parseHexPattern(std::string_view hex, std::vector<Fragment>& fragments,
                     std::vector<ByteSet>& sets, std::string& error) {
  // The vectors are reused from line to line: loading 200,000 lines should not cost
  // 200,000 allocations of each.
  fragments.resize(1);
  fragments[0].slots.clear();
  fragments[0].gapMin = fragments[0].gapMax = 0;
  fragments[0].openGap = false;
  // A gap needs bytes before it in the current fragment, which refuses a leading gap and two gaps
  // in a row; a trailing gap is caught after the loop.
  auto gapAllowed = [&]() {
    if (fragments.back().slots.empty()) {
      error = "a pattern cannot start or end with a gap or have two gaps in a row";
      return false;
    }
    return true;
  };
  fragments[0].slots.reserve(hex.size() / 2);  // kept from line to line
  std::size_t i = 0;
  while (i < hex.size()) {
    // The common case: a run of plain bytes.
    std::vector<Slot>& slots = fragments.back().slots;
    // (hi | lo) < 0 holds when either digit is -1, so "4D5A?0" takes 4D and 5A here and leaves ?0
    // to the branches below.
    while (i + 1 < hex.size()) {
      const int hi = hexValue(hex[i]), lo = hexValue(hex[i + 1]);
      if ((hi | lo) < 0) break;
      slots.push_back({static_cast<std::uint8_t>(hi << 4 | lo), 0xFF, -1});
      i += 2;
    }
    // A single digit left over at the end falls through to the odd-digit error below.
    if (i >= hex.size()) break;
    const char c = hex[i];
    if (c == '*') {
      if (!gapAllowed()) return false;
      Fragment next;
      next.openGap = true;
      fragments.push_back(next);
      ++i;
    } else if (c == '{') {
      const std::size_t end = hex.find('}', i);
      if (end == std::string_view::npos) {
        error = "unclosed \"{\"";
        return false;
      }
      const std::string_view inside = hex.substr(i + 1, end - i - 1);
      const std::size_t dash = inside.find('-');
      std::int64_t lo = 0, hi = 0;
      bool open = false;
      bool ok;
      if (dash == std::string_view::npos) {
        ok = decimal(inside, lo);
        hi = lo;
      } else {
        const std::string_view a = inside.substr(0, dash), b = inside.substr(dash + 1);
        open = b.empty();
        ok = !(a.empty() && b.empty()) && (a.empty() || decimal(a, lo)) &&
             (b.empty() || decimal(b, hi)) && (open || hi >= lo);
      }
      if (!ok) {
        error = "bad gap \"{" + std::string(inside) + "}\"";
        return false;
      }
      if (!gapAllowed()) return false;
      if (lo > static_cast<std::int64_t>(kMaxSpan) || hi > static_cast<std::int64_t>(kMaxSpan)) {
        error = "gap \"{" + std::string(inside) + "}\" is longer than " + std::to_string(kMaxSpan) +
                " bytes (write \"{n-}\" or \"*\")";
        return false;
      }
      if (!open && lo == hi) {
        for (std::int64_t k = 0; k < lo; ++k) fragments.back().slots.push_back({0, 0, -1});
      } else {
        Fragment next;
        next.openGap = open;
        next.gapMin = static_cast<std::uint32_t>(lo);
        next.gapMax = open ? 0 : static_cast<std::uint32_t>(hi);
        fragments.push_back(next);
      }
      i = end + 1;
    } else if (c == '(' || (c == '!' && i + 1 < hex.size() && hex[i + 1] == '(')) {
      const std::size_t open = hex.find('(', i);
      const std::size_t end = hex.find(')', open);
      if (end == std::string_view::npos) {
        error = "unclosed \"(\"";
        return false;
      }
      ByteSet set;
      if (!parseAlternatives(hex.substr(open + 1, end - open - 1), c == '!', set, error)) {
        return false;
      }
      sets.push_back(set);
      fragments.back().slots.push_back({0, 0, static_cast<std::int32_t>(sets.size() - 1)});
      i = end + 1;
    } else if (c == '[') {
      error = "\"[x-y]\" byte ranges are not supported";
      return false;
    } else {
      if (i + 1 >= hex.size()) {
        error = "odd number of hex digits";
        return false;
      }
      const char d = hex[i + 1];
      const int hi = hexValue(c), lo = hexValue(d);
      if ((hi < 0 && c != '?') || (lo < 0 && d != '?')) {
        error = std::string("unexpected \"") + (hi < 0 && c != '?' ? c : d) + "\" in pattern";
        return false;
      }
      Slot s;
      s.mask = static_cast<std::uint8_t>((c == '?' ? 0 : 0xF0) | (d == '?' ? 0 : 0x0F));
      s.value = static_cast<std::uint8_t>(((hi < 0 ? 0 : hi) << 4 | (lo < 0 ? 0 : lo)) & s.mask);
      fragments.back().slots.push_back(s);
      i += 2;
    }
  }
  // "AA*" ends with an empty fragment and gets the gap message; an empty hex field gives "empty
  // pattern".
  if (fragments.back().slots.empty()) {
    error = fragments.size() == 1 ? "empty pattern"
                                  : "a pattern cannot start or end with a gap or have two "
                                    "gaps in a row";
    return false;
  }
  return checkPatternLimits(fragments, error);
}

LineResult parseNdbLine(std::string_view line, Signature& sig, std::string& error) {
  error.clear();
  line = trimLine(line);
  if (line.empty()) return LineResult::Nothing;
  const LineFields f(line, ':');
  if (f.size() < 4 || f.size() > 6) {
    error = "expected Name:TargetType:Offset:HexSignature[:MinLevel[:MaxLevel]]";
    return LineResult::Error;
  }
  // Clears what the previous line left; the fragments are reset inside parseHexPattern.
  sig.position = Position{};
  sig.recipe.clear();
  sig.sets.clear();
  if (f[0].empty()) {
    error = "empty signature name";
    return LineResult::Error;
  }
  sig.name.assign(f[0]);
  std::int64_t type = 0;
  if (!decimal(f[1], type)) {
    error = "bad target type \"" + std::string(f[1]) + "\"";
    return LineResult::Error;
  }
  // Only target type 0 (any file) is taken; other decimal types are errors, not skipped lines.
  if (type != 0) {
    error = "target type " + std::string(f[1]) + " is not supported (only 0, any file)";
    return LineResult::Error;
  }
  if (!parseOffset(f[2], sig.position, error)) return LineResult::Error;
  // Levels are checked before the pattern, and the pattern is parsed even when the level does not
  // fit, so a Skipped line is still a well-formed one.
  bool fits = true;
  if (!levelFits(f.size() > 4 ? f[4] : "", f.size() > 5 ? f[5] : "", fits, error)) {
    return LineResult::Error;
  }
  if (!parseHexPattern(f[3], sig.fragments, sig.sets, error)) return LineResult::Error;
  // With an EOF-n offset any open gap ("*" or "{n-}") is refused, while bounded ranges are
  // allowed.
  if (sig.position.where == Where::EndOfFile) {
    for (const Fragment& fr : sig.fragments) {
      if (fr.openGap) {
        error = "an EOF-n offset with \"*\" or \"{n-}\" in the pattern is not supported";
        return LineResult::Error;
      }
    }
  }
  return fits ? LineResult::Signature : LineResult::Skipped;
}

}  // namespace qz::tools::qzscan

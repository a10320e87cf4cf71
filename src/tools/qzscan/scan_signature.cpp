/*
 * Turns definition text into Signature values. Each line holds NAME | WHERE | PATTERN and an
 * optional RECIPE, split on bars outside quotes; each field is parsed by its own helper, and the
 * pattern is then checked for a long enough exact-byte run and a limited reach. Comment and blank
 * lines are skipped quietly, while bad lines are reported by line number. The built-in signatures
 * are built here as well, the test one from a string assembled at first use.
 */
#include "tools/qzscan/scan_signature.hpp"

#include <algorithm>
#include <charconv>

namespace qz::tools::qzscan {

namespace {

// The standard anti-virus test string, kept scrambled (each byte XOR 5Ah) so that the
// scanner's own program file does not carry it and is not reported as the test file.
constexpr unsigned char kEicarScrambled[] = {
    0x02, 0x6F, 0x15, 0x7B, 0x0A, 0x7F, 0x1A, 0x1B, 0x0A, 0x01, 0x6E, 0x06, 0x0A, 0x00,
    0x02, 0x6F, 0x6E, 0x72, 0x0A, 0x04, 0x73, 0x6D, 0x19, 0x19, 0x73, 0x6D, 0x27, 0x7E,
    0x1F, 0x13, 0x19, 0x1B, 0x08, 0x77, 0x09, 0x0E, 0x1B, 0x14, 0x1E, 0x1B, 0x08, 0x1E,
    0x77, 0x1B, 0x14, 0x0E, 0x13, 0x0C, 0x13, 0x08, 0x0F, 0x09, 0x77, 0x0E, 0x1F, 0x09,
    0x0E, 0x77, 0x1C, 0x13, 0x16, 0x1F, 0x7B, 0x7E, 0x12, 0x71, 0x12, 0x70,
};

// The text is unscrambled once, on the first call, and kept for the program's lifetime.
const std::string& eicarText() {
  static const std::string text = [] {
    std::string t;
    for (unsigned char b : kEicarScrambled) t.push_back(static_cast<char>(b ^ 0x5A));
    return t;
  }();
  return text;
}

// Only spaces and tabs are trimmed at the front; at the back a carriage return is trimmed too, so
// lines ending in CR LF parse the same.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// Lowering is ASCII only, which is enough for the place and recipe keywords.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Accepts an optional sign and an optional 0x prefix, and rejects trailing text or a magnitude
// over 2^40. For example, "-0x10" gives -16, while "0x" alone is read as decimal and fails.
bool parseNumber(std::string_view text, std::int64_t& value) {
  text = trim(text);
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return false;
  std::uint64_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, base);
  if (ec != std::errc() || end != text.data() + text.size() || v > (1ull << 40)) return false;
  value = negative ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v);
  return true;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool parseWhere(std::string_view text, Position& position, std::string& error) {
  const std::string w = lower(trim(text));
  if (w.empty() || w == "any" || w == "*") {
    position = {Where::Anywhere, 0};
    return true;
  }
  if (w[0] == '@') {
    std::int64_t v = 0;
    if (!parseNumber(std::string_view(w).substr(1), v) || v < 0) {
      error = "bad offset in \"" + w + "\"";
      return false;
    }
    position = {Where::Offset, v};
    return true;
  }
  // "ep" alone means offset 0 from the entry point; what follows, such as "+10" or "-4", goes
  // through parseNumber with its sign and, unlike @N, may be negative.
  if (w.rfind("ep", 0) == 0) {
    std::int64_t v = 0;
    const std::string_view rest = std::string_view(w).substr(2);
    if (!rest.empty() && !parseNumber(rest, v)) {
      error = "bad entry-point offset in \"" + w + "\"";
      return false;
    }
    position = {Where::EntryPoint, v};
    return true;
  }
  error = "unknown place \"" + w + "\" (any, @N or EP+N)";
  return false;
}

bool parsePattern(std::string_view text, std::vector<Fragment>& fragments, std::string& error) {
  // Parsing starts with one empty fragment; slots are appended to the last fragment, and only a
  // ranged gap opens a new one.
  fragments.assign(1, Fragment{});
  std::size_t i = 0;
  auto current = [&]() -> Fragment& { return fragments.back(); };
  while (i < text.size()) {
    const char c = text[i];
    if (c == ' ' || c == '\t') {
      ++i;
    } else if (c == '"') {
      const std::size_t end = text.find('"', i + 1);
      if (end == std::string_view::npos) {
        error = "unclosed quote in pattern";
        return false;
      }
      for (std::size_t k = i + 1; k < end; ++k) {
        // Quoted text is taken byte for byte with a full mask, so it is case sensitive.
        current().slots.push_back({static_cast<std::uint8_t>(text[k]), 0xFF, -1});
      }
      i = end + 1;
    } else if (c == '?') {
      if (i + 1 >= text.size() || text[i + 1] != '?') {
        error = "a wildcard byte is written \"??\"";
        return false;
      }
      // A wildcard has value 0 and mask 0.
      current().slots.push_back({0, 0, -1});
      i += 2;
    } else if (c == '{') {
      const std::size_t end = text.find('}', i);
      if (end == std::string_view::npos) {
        error = "unclosed \"{\" in pattern";
        return false;
      }
      const std::string_view inside = text.substr(i + 1, end - i - 1);
      const std::size_t dash = inside.find('-');
      std::int64_t lo = 0, hi = 0;
      if (!parseNumber(inside.substr(0, dash), lo) ||
          (dash != std::string_view::npos && !parseNumber(inside.substr(dash + 1), hi)) || lo < 0) {
        error = "bad gap \"{" + std::string(inside) + "}\"";
        return false;
      }
      if (dash == std::string_view::npos) hi = lo;
      if (hi < lo || hi > static_cast<std::int64_t>(kMaxSpan)) {
        error = "bad gap \"{" + std::string(inside) + "}\"";
        return false;
      }
      if (lo == hi) {
        // A gap of fixed length is simply that many wildcard bytes.
        for (std::int64_t k = 0; k < lo; ++k) current().slots.push_back({0, 0, -1});
      } else {
        if (current().slots.empty()) {
          error = "a pattern cannot start or have two gaps in a row";
          return false;
        }
        Fragment next;
        next.gapMin = static_cast<std::uint32_t>(lo);
        next.gapMax = static_cast<std::uint32_t>(hi);
        fragments.push_back(next);
      }
      i = end + 1;
    } else {
      // Two hex digits make one exact byte; a lone digit at the end fails as unexpected.
      const int hi = hexDigit(c);
      const int lo = i + 1 < text.size() ? hexDigit(text[i + 1]) : -1;
      if (hi < 0 || lo < 0) {
        error = std::string("unexpected \"") + c + "\" in pattern";
        return false;
      }
      current().slots.push_back({static_cast<std::uint8_t>(hi * 16 + lo), 0xFF, -1});
      i += 2;
    }
  }
  // The last fragment is empty only for an empty pattern or for one ending in a ranged gap.
  if (fragments.back().slots.empty()) {
    error = fragments.size() == 1 ? "empty pattern" : "a pattern cannot end with a gap";
    return false;
  }
  return true;
}

bool parseRecipe(std::string_view text, std::vector<RecipeStep>& recipe, std::string& error) {
  recipe.clear();
  std::size_t start = 0;
  // Steps are split on commas, and an empty step is allowed only last. A trailing comma or empty
  // text is therefore fine, but "cut 0 4,,truncate 8" fails.
  while (start <= text.size()) {
    std::size_t end = text.find(',', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view step = trim(text.substr(start, end - start));
    start = end + 1;
    if (step.empty()) {
      if (end == text.size()) break;
      error = "empty recipe step";
      return false;
    }
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < step.size()) {
      while (i < step.size() && (step[i] == ' ' || step[i] == '\t')) ++i;
      const std::size_t w = i;
      while (i < step.size() && step[i] != ' ' && step[i] != '\t') ++i;
      if (i > w) words.push_back(step.substr(w, i - w));
    }
    // words is not empty here, because the trimmed step is not empty.
    const std::string verb = lower(words[0]);
    RecipeStep r;
    std::int64_t offset = 0, length = 0;
    if (verb == "copy" || verb == "cut") {
      // Copy and cut need a length from 1 to kMaxSpan; truncate keeps length 0.
      if (words.size() != 3 || !parseNumber(words[1], offset) || !parseNumber(words[2], length) ||
          length <= 0 || length > static_cast<std::int64_t>(kMaxSpan)) {
        error = "recipe step \"" + std::string(step) + "\" needs an offset and a length";
        return false;
      }
      r.kind = verb == "copy" ? RecipeStep::Kind::Copy : RecipeStep::Kind::Cut;
    } else if (verb == "truncate") {
      if (words.size() != 2 || !parseNumber(words[1], offset)) {
        error = "recipe step \"" + std::string(step) + "\" needs an offset";
        return false;
      }
      r.kind = RecipeStep::Kind::Truncate;
    } else {
      error = "unknown recipe step \"" + std::string(words[0]) + "\"";
      return false;
    }
    r.offset = offset;
    r.length = static_cast<std::uint32_t>(length);
    recipe.push_back(r);
    if (end == text.size()) break;
  }
  return true;
}

// Splits on "|" outside double quotes.
std::vector<std::string_view> splitFields(std::string_view line) {
  // A double quote toggles quoting, so a "|" inside a quoted pattern string stays in its field;
  // each field is trimmed.
  std::vector<std::string_view> fields;
  bool quoted = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (line[i] == '|' && !quoted) {
      fields.push_back(trim(line.substr(start, i - start)));
      start = i + 1;
    }
  }
  fields.push_back(trim(line.substr(start)));
  return fields;
}

// A line that fails to parse yields a default Signature rather than nothing.
Signature mustParse(std::string_view line) {
  std::string error;
  std::optional<Signature> sig = parseSignatureLine(line, error);
  return sig ? *sig : Signature{};
}

}  // namespace

// Each part, meaning the fragments up to the next one marked openGap, is checked on its own. Its
// longest run of exact slots must reach kMinAnchor, and its span, the slots plus each fragment's
// gapMax, must not pass kMaxSpan.
bool checkPatternLimits(const std::vector<Fragment>& fragments, std::string& error) {
  bool parts = false;
  for (const Fragment& fr : fragments) parts = parts || fr.openGap;
  std::size_t longestRun = 0, span = 0;
  for (std::size_t f = 0; f <= fragments.size(); ++f) {
    // At a fragment marked openGap, and once past the last fragment, the part gathered so far is
    // checked and the counters are reset; other fragments add their gapMax to the span instead.
    if (f == fragments.size() || fragments[f].openGap) {
      if (longestRun < kMinAnchor) {
        error = std::string(parts ? "every part of the pattern" : "the pattern") +
                " needs a run of at least " + std::to_string(kMinAnchor) + " exact bytes";
        return false;
      }
      if (span > kMaxSpan) {
        error = "the pattern can reach over more than " + std::to_string(kMaxSpan) + " bytes";
        return false;
      }
      if (f == fragments.size()) break;
      longestRun = span = 0;
    } else {
      span += fragments[f].gapMax;
    }
    std::size_t run = 0;
    for (const Slot& s : fragments[f].slots) {
      // A run of exact slots resets at any inexact slot and does not carry across fragments.
      run = s.exact() ? run + 1 : 0;
      longestRun = std::max(longestRun, run);
    }
    span += fragments[f].slots.size();
  }
  return true;
}

std::optional<Signature> parseSignatureLine(std::string_view line, std::string& error) {
  error.clear();
  const std::string_view t = trim(line);
  // Blank and comment lines give no signature and leave error empty, which parseDefinitions uses
  // to skip them without recording an error.
  if (t.empty() || t[0] == ';' || t[0] == '#') return std::nullopt;
  const std::vector<std::string_view> fields = splitFields(t);
  if (fields.size() < 3 || fields.size() > 4) {
    error = "expected NAME | WHERE | PATTERN [| RECIPE]";
    return std::nullopt;
  }
  Signature sig;
  sig.name = std::string(fields[0]);
  if (sig.name.empty() || sig.name.size() > 40) {
    error = "a name of 1 to 40 characters is needed";
    return std::nullopt;
  }
  if (!parseWhere(fields[1], sig.position, error)) return std::nullopt;
  if (!parsePattern(fields[2], sig.fragments, error)) return std::nullopt;
  if (fields.size() == 4 && !parseRecipe(fields[3], sig.recipe, error)) return std::nullopt;
  if (!checkPatternLimits(sig.fragments, error)) return std::nullopt;
  return sig;
}

std::vector<Signature> parseDefinitions(std::string_view text,
                                        std::vector<DefinitionError>& errors) {
  std::vector<Signature> out;
  std::size_t start = 0;
  std::size_t number = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    // Lines are numbered from 1 with blank and comment lines included, so the numbers match the
    // text.
    ++number;
    // An 0x1A byte ends the text: the line is cut there, and nothing after it is read.
    const std::size_t eof = line.find('\x1A');
    if (eof != std::string_view::npos) {
      line = line.substr(0, eof);
      start = text.size();
    }
    std::string error;
    if (auto sig = parseSignatureLine(line, error)) {
      out.push_back(std::move(*sig));
    } else if (!error.empty()) {
      // Errors are appended to whatever the caller passed in.
      errors.push_back({number, error});
    }
  }
  return out;
}

std::string_view eicarTestString() {
  return eicarText();
}

std::vector<Signature> builtinSignatures() {
  std::vector<Signature> sigs;
  // In the append sample below, copy 27 3 takes the 3 bytes just past its 27-byte pattern (4 hex
  // bytes and 23 quoted), and truncate 0 cuts the file at the match.
  sigs.push_back(mustParse("EICAR-Test-File | any | \"" + eicarText() + "\""));
  // The demo machine's sample infections (see sample_infections.hpp).
  sigs.push_back(mustParse(
      "QZ-Test.Append | EP | E8 00 00 5E \"QZ-TEST-APPENDED-SAMPLE\" | copy 27 3, truncate 0"));
  // cut 0 512 removes 512 bytes from the match, which @0 places at the file's start.
  sigs.push_back(
      mustParse("QZ-Test.Prepend | @0 | EB ?? \"QZ-TEST-PREPENDED-SAMPLE\" | cut 0 512"));
  return sigs;
}

}  // namespace qz::tools::qzscan

/*
 * Parses the text of a help file into topics in one pass over its lines. parseHelpText first cuts
 * the text at a Ctrl-Z and requires the version marker. After that, dot lines are commands and
 * every other line is topic text, which parseTextLine turns into shown text plus link spans. Three
 * flags record whether the marker was seen, whether .end was reached and whether .title may still
 * follow. Any fault clears the topics and reports a 1-based line and a message, so a result is
 * either complete or has no topics. topicKey gives the case-folded form that names are compared
 * in.
 */
#include "tools/qzhelp/help_file.hpp"

#include <map>
#include <optional>

namespace qz::tools::qzhelp {

namespace {

// Columns of a tab stop. appendShown pads to the next multiple of it, counted over everything
// already in the shown line.
constexpr std::size_t kTabStop = 8;

// Strips only blanks and tabs from both ends; an empty or all-blank view gives an empty view.
std::string_view trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t");
  return s.substr(first, last - first + 1);
}

// Splits on runs of blanks and tabs, so leading, trailing and doubled blanks give no empty words;
// an empty or all-blank string gives no words at all.
std::vector<std::string> words(std::string_view s) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
    if (i > start) out.emplace_back(s.substr(start, i - start));
  }
  return out;
}

// Appends text to a shown line, tabs expanded.
void appendShown(std::string& shown, std::string_view text) {
  for (char c : text) {
    if (c == '\t') {
      // The column is the shown line's whole length, so earlier text and links count. With 3
      // characters shown, a tab adds 5 blanks to reach column 8; with exactly 8 shown, it adds a
      // full 8.
      shown.append(kTabStop - shown.size() % kTabStop, ' ');
    } else {
      shown.push_back(c);
    }
  }
}

// A text line with its links; an error message when a link is malformed.
std::optional<std::string> parseTextLine(std::string_view raw, HelpLine& out) {
  std::string_view rest = raw;
  // Only one leading backslash is dropped. It lets a text line start with a dot or a semicolon,
  // because parseHelpText tests for commands and comments on the raw line before this runs.
  if (!rest.empty() && rest[0] == '\\') rest.remove_prefix(1);
  std::size_t i = 0;
  // plainStart marks text not yet copied. Plain runs are copied only when a brace or the line end
  // is reached, so their tabs expand against the right column.
  std::size_t plainStart = 0;
  while (i < rest.size()) {
    if (rest[i] != '{') {
      ++i;
      continue;
    }
    appendShown(out.text, rest.substr(plainStart, i - plainStart));
    // A doubled brace shows one brace and starts no link; a lone closing brace is plain text.
    if (i + 1 < rest.size() && rest[i + 1] == '{') {
      out.text.push_back('{');
      i += 2;
      plainStart = i;
      continue;
    }
    // The link runs to the first closing brace, so its shown text cannot hold one.
    const std::size_t close = rest.find('}', i + 1);
    if (close == std::string_view::npos) return "a link is not closed with }";
    const std::string_view inside = rest.substr(i + 1, close - i - 1);
    if (inside.find('{') != std::string_view::npos) return "a link holds a {";
    const std::size_t bar = inside.find('|');
    // Without a bar the same words are both shown and the target, as in {INDEX}. The shown part
    // keeps its own blanks, while the target is trimmed.
    std::string_view shown = bar == std::string_view::npos ? inside : inside.substr(0, bar);
    const std::string_view target =
        trim(bar == std::string_view::npos ? inside : inside.substr(bar + 1));
    if (target.empty() || trim(shown).empty()) return "a link without a topic or a text";
    if (target.find_first_of(" \t") != std::string_view::npos) {
      return "a link names a topic with a blank in it";
    }
    HelpLink link;
    // Column and length are measured in the shown text after tab expansion, so they index out.text
    // directly: "See {more|TOPIC}" gives column 4, length 4.
    link.column = out.text.size();
    appendShown(out.text, shown);
    link.length = out.text.size() - link.column;
    link.target = std::string(target);
    out.links.push_back(std::move(link));
    i = close + 1;
    plainStart = i;
  }
  appendShown(out.text, rest.substr(plainStart));
  // Blanks at the end show nothing; a link never ends in them as it needs its text.
  while (!out.text.empty() && out.text.back() == ' ') out.text.pop_back();
  // Clips any link that reached past the trimmed end, so column plus length stays within the text.
  for (HelpLink& l : out.links) {
    if (l.column + l.length > out.text.size()) l.length = out.text.size() - l.column;
  }
  return std::nullopt;
}

// Drops empty lines from the end first, then counts the leading empty ones and erases them in one
// step; a topic of only empty lines ends with none. This runs when the next .topic starts and once
// at the end of the file.
void dropOuterBlankLines(HelpTopic& t) {
  while (!t.lines.empty() && t.lines.back().text.empty()) t.lines.pop_back();
  std::size_t lead = 0;
  while (lead < t.lines.size() && t.lines[lead].text.empty()) ++lead;
  t.lines.erase(t.lines.begin(), t.lines.begin() + static_cast<std::ptrdiff_t>(lead));
}

}  // namespace

// Only ASCII a-z are raised; every other byte stays as it is, so names that differ only in such
// bytes stay distinct.
std::string topicKey(std::string_view name) {
  std::string key(name);
  for (char& c : key) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return key;
}

HelpParseResult parseHelpText(std::string_view text) {
  HelpParseResult r;
  auto fail = [&](std::size_t line, std::string message) {
    r.topics.clear();
    r.ok = false;
    r.errorLine = line;
    r.error = std::move(message);
    return r;
  };
  // The size is checked before the Ctrl-Z cut, so bytes after the end mark count too.
  if (text.size() > kLargestHelpFile) return fail(0, "too large for a help file");
  // Everything from the first Ctrl-Z on is ignored, including by the control-character check.
  if (const auto eof = text.find('\x1A'); eof != std::string_view::npos) text = text.substr(0, eof);

  bool marker = false, ended = false, titleAllowed = false;
  std::map<std::string, std::size_t> defined;  // topic key -> line
  std::size_t lineNo = 0;
  std::size_t pos = 0;
  // Lines are split on LF. A final line without LF is still read, while text ending in LF gives no
  // empty last line.
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNo;
    // A CR before the LF is dropped so CR LF and LF files read alike; any other CR is a control
    // character and fails below.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    for (char c : line) {
      // Checked before comments are skipped, so a comment with control characters fails too; tab
      // is the only one allowed.
      if (static_cast<unsigned char>(c) < 0x20 && c != '\t') {
        return fail(lineNo, "holds control characters: this is not a text file");
      }
    }
    // Only a semicolon in the very first column makes a comment, and comments are passed over even
    // before the marker and after .end.
    if (!line.empty() && line[0] == ';') continue;
    const bool blank = trim(line).empty();
    // After .end, only blank lines and comments may follow.
    if (ended) {
      if (!blank) return fail(lineNo, "text after .end");
      continue;
    }
    if (!marker) {
      if (blank) continue;
      const auto w = words(line);
      // The marker word is matched without regard to case, but the version must be exactly the
      // text of kFormatVersion with nothing after it.
      if (w.empty() || topicKey(w[0]) != ".QZHELP") {
        return fail(lineNo, "not a help file (the first line must be .QZHELP 1)");
      }
      if (w.size() != 2 || w[1] != std::to_string(kFormatVersion)) {
        return fail(lineNo, "a help file of another version (this reader knows .QZHELP 1)");
      }
      marker = true;
      continue;
    }
    // A command needs its dot in the first column, so w[0] always exists and starts with it; an
    // indented dot line is text.
    if (!line.empty() && line[0] == '.') {
      const auto w = words(line);
      const std::string command = topicKey(w[0]);
      if (command == ".TOPIC") {
        if (w.size() < 2) return fail(lineNo, ".topic without a name");
        // The previous topic is complete once a new one starts, so its outer blank lines are
        // dropped here.
        if (!r.topics.empty()) dropOuterBlankLines(r.topics.back());
        HelpTopic t;
        for (std::size_t k = 1; k < w.size(); ++k) {
          const std::string key = topicKey(w[k]);
          // Each name is checked against every earlier name, including the ones before it on this
          // same line, so a name given twice on one .topic line also fails.
          if (auto it = defined.find(key); it != defined.end()) {
            return fail(lineNo, "the topic " + w[k] + " is already named in line " +
                                    std::to_string(it->second));
          }
          defined[key] = lineNo;
          t.names.push_back(w[k]);
        }
        // The default title is the first name as written, not its upper-cased key.
        t.title = t.names.front();
        r.topics.push_back(std::move(t));
        // Opens the window for .title; blank text lines keep it open, and any other text line or a
        // .title closes it.
        titleAllowed = true;
      } else if (command == ".TITLE") {
        if (!titleAllowed) return fail(lineNo, ".title not right after .topic");
        // The title is the rest of the raw line after the command word, which starts in column 1,
        // so the substr begins right after it.
        const std::string_view title = trim(line.substr(w[0].size()));
        if (title.empty()) return fail(lineNo, ".title without a text");
        r.topics.back().title.clear();
        // Tabs in the title are expanded as in text, counted from the title's start.
        appendShown(r.topics.back().title, title);
        titleAllowed = false;
      } else if (command == ".END") {
        if (w.size() != 1) return fail(lineNo, ".end with more on its line");
        ended = true;
      } else {
        return fail(lineNo, "unknown command " + w[0]);
      }
      continue;
    }
    // Blank lines between the marker and the first topic are passed over; any other text there
    // fails.
    if (r.topics.empty()) {
      if (blank) continue;
      return fail(lineNo, "text before the first .topic");
    }
    titleAllowed = titleAllowed && blank;
    HelpLine hl;
    if (auto problem = parseTextLine(line, hl)) return fail(lineNo, *problem);
    r.topics.back().lines.push_back(std::move(hl));
  }
  // lineNo here is the last line read, so the message points at the end of the file.
  if (!marker) return fail(lineNo, "empty: not a help file");
  if (!ended) return fail(lineNo, "the file ends without .end: it may have been cut off");
  // The last topic has no following .topic to trim it, so it is trimmed here.
  if (!r.topics.empty()) dropOuterBlankLines(r.topics.back());
  r.ok = true;
  return r;
}

}  // namespace qz::tools::qzhelp

/*
 * Turns a screen into a text dump and back, and compares it with a stored file. screenDump writes
 * the 25 text rows between bars, converted from CP437 to UTF-8; after them comes each cell's
 * attribute as a symbol, assigned in order of first appearance, with a legend giving hex values
 * and colour names. screenFromDump parses such a dump back into a video memory of the same adapter
 * kind, carrying over its loaded glyphs. expectScreenMatchesFile writes the file when
 * QZ_UPDATE_GOLDEN is 1. Otherwise it reports the first line that differs and writes the expected
 * and the actual screen as PNG pictures.
 */
#include "support/golden_screen.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string_view>
#include <vector>

#include "platform/cp437.hpp"
#include "render/png_file.hpp"

namespace qz::test {

namespace {

// Symbols for the attributes in order of first appearance.
constexpr std::string_view kSymbols =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+*#%&=?@$";

// Indexed by one nibble of an attribute byte: the low nibble is the foreground, the high nibble
// the background.
constexpr const char* kColourNames[16] = {"black",     "blue",          "green",       "cyan",
                                          "red",       "magenta",       "brown",       "light grey",
                                          "dark grey", "light blue",    "light green", "light cyan",
                                          "light red", "light magenta", "yellow",      "white"};

constexpr int kRows = 25;
constexpr int kCols = platform::VideoMemory::kCols;

std::string readAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// Past the end it gives "(none)", so when one dump is shorter the message shows that instead of a
// line.
std::string lineOf(const std::vector<std::string>& lines, std::size_t index) {
  return index < lines.size() ? lines[index] : "(none)";
}

// Columns are numbered from 1 to kCols; the bytes are converted from CP437 so that box and line
// characters are readable in the file.
std::string rowText(const platform::VideoMemory& video, int row) {
  std::string bytes;
  for (int col = 1; col <= kCols; ++col) bytes.push_back(static_cast<char>(video.charAt(col, row)));
  return platform::cp437ToUtf8(bytes);
}

// The loaded glyphs of one adapter copied to another.
void copyLoadedGlyphs(const platform::VideoMemory& from, platform::VideoMemory& to) {
  // Only codes with a loaded glyph are copied, 16 bytes each, so the expected picture uses the
  // same custom characters as the actual one.
  for (int code = 0; code < 256; ++code) {
    if (const std::uint8_t* bits = from.loadedGlyph(static_cast<std::uint8_t>(code))) {
      std::uint8_t glyph[1][16];
      std::copy(bits, bits + 16, glyph[0]);
      to.loadUserGlyphs(static_cast<std::uint8_t>(code), 1, glyph);
    }
  }
}

// Writes the expected and the actual screen as pictures; the paths for the failure message.
std::string writeDifferencePictures(const std::string& expected, TestMachine& tm,
                                    const std::string& name) {
  const auto dir = std::filesystem::current_path() / "golden-differences";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  render::RenderOptions noCursor;
  noCursor.cursorVisible = false;  // the dump does not hold the cursor
  std::string note;
  const auto actualPath = dir / (name + ".actual.png");
  if (render::writePng(render::renderScreen(tm.pc().video, noCursor), actualPath)) {
    note += "\n  actual picture:   " + actualPath.string();
  }
  // The expected picture is written only when the stored dump parses; a malformed file yields just
  // the actual one.
  if (auto screen = screenFromDump(expected, tm.pc().video)) {
    const auto expectedPath = dir / (name + ".expected.png");
    if (render::writePng(render::renderScreen(*screen, noCursor), expectedPath)) {
      note += "\n  expected picture: " + expectedPath.string();
    }
  }
  return note;
}

}  // namespace

std::string screenDump(const platform::VideoMemory& video) {
  std::string out = "text (between the bars):\n";
  for (int row = 1; row <= kRows; ++row) out += "|" + rowText(video, row) + "|\n";

  std::map<std::uint8_t, char> symbolOf;
  std::string map;
  for (int row = 1; row <= kRows; ++row) {
    map += "|";
    for (int col = 1; col <= kCols; ++col) {
      const std::uint8_t a = video.attrAt(col, row);
      auto it = symbolOf.find(a);
      if (it == symbolOf.end()) {
        const std::size_t n = symbolOf.size();
        // The first attribute seen gets 'A', the second 'B', and so on through the 71 symbols; any
        // further attributes all share '~'.
        it = symbolOf.emplace(a, n < kSymbols.size() ? kSymbols[n] : '~').first;
      }
      map += it->second;
    }
    map += "|\n";
  }
  out += "attributes:\n" + map + "legend:\n";
  std::map<char, std::uint8_t> bySymbol;
  // The legend is ordered by symbol character, so digits come before upper-case letters and
  // upper-case before lower-case; for a shared '~' the map keeps only the lowest attribute.
  for (const auto& [a, s] : symbolOf) bySymbol.emplace(s, a);
  for (const auto& [s, a] : bySymbol) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", a);
    // For 0x70 this gives "black on light grey": the low nibble 0 is the foreground and the high
    // nibble 7 the background.
    out += std::string(1, s) + " = " + hex + "  " + kColourNames[a & 15] + " on " +
           kColourNames[(a >> 4) & 15] + "\n";
  }
  return out;
}

std::optional<platform::VideoMemory> screenFromDump(const std::string& dump,
                                                    const platform::VideoMemory& like) {
  const auto lines = linesOf(dump);
  // Title, 25 text rows, title, 25 attribute rows, title, legend.
  if (lines.size() < 2 * kRows + 3) return std::nullopt;
  std::map<char, std::uint8_t> attrOf;
  for (std::size_t i = 2 * kRows + 3; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    if (l.size() < 6) return std::nullopt;
    // A legend line reads like "A = 07  light grey on black", so the hex value is at characters 4
    // and 5.
    attrOf[l[0]] = static_cast<std::uint8_t>(std::strtoul(l.substr(4, 2).c_str(), nullptr, 16));
  }
  platform::VideoMemory video(like.adapter(), like.rows());
  copyLoadedGlyphs(like, video);
  for (int row = 1; row <= kRows; ++row) {
    const std::string& text = lines[static_cast<std::size_t>(row)];
    // Row r's attribute line is at index 26 + r, e.g. row 1 at 27, just after the attributes
    // title.
    const std::string& attrs = lines[static_cast<std::size_t>(kRows + 1 + row)];
    // Only the attribute row has a fixed length of kCols plus two bars; the text row is UTF-8, so
    // its byte length varies and only its bars are required.
    if (text.size() < 2 || attrs.size() != kCols + 2) return std::nullopt;
    const std::string bytes = platform::utf8ToCp437(text.substr(1, text.size() - 2));
    for (int col = 1; col <= kCols; ++col) {
      const auto c = static_cast<std::size_t>(col);
      const auto a = attrOf.find(attrs[c]);
      // attrs[c] skips the leading bar because c starts at 1; a short text row is filled with
      // spaces, and a symbol missing from the legend gives 0x07.
      video.put(col, row, c <= bytes.size() ? static_cast<std::uint8_t>(bytes[c - 1]) : ' ',
                a == attrOf.end() ? 0x07 : a->second);
    }
  }
  return video;
}

void expectScreenMatchesFile(TestMachine& tm, const std::filesystem::path& file) {
  const std::string dump = screenDump(tm.pc().video);
  const char* update = std::getenv("QZ_UPDATE_GOLDEN");
  // Only the exact value 1 switches to writing; any other value compares.
  if (update && std::string_view(update) == "1") {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << dump;
    std::printf("golden screen written: %s\n", file.c_str());
    return;
  }
  ASSERT_TRUE(std::filesystem::exists(file))
      << "no golden screen " << file << " (run with QZ_UPDATE_GOLDEN=1 to write it)";
  const std::string expected = readAll(file);
  if (dump == expected) return;
  const auto want = linesOf(expected);
  const auto got = linesOf(dump);
  std::size_t line = 0;
  while (lineOf(got, line) == lineOf(want, line)) ++line;
  const std::string pictures = writeDifferencePictures(expected, tm, file.stem().string());
  // The index is zero-based, so one is added to give the line number a reader would count in the
  // file.
  ADD_FAILURE() << "screen differs from " << file << " at line " << line + 1
                << "\n  expected: " << lineOf(want, line) << "\n  actual:   " << lineOf(got, line)
                << pictures << "\n\nwhole screen:\n"
                << dump;
}

}  // namespace qz::test

/*
 * Renders a TestMachine screen as a text dump and compares it with a stored file under
 * tests/menu/golden. The dump has three parts: the 25 text rows between bars, an 80×25 attribute
 * map where each distinct attribute byte gets a symbol in order of first appearance, and a legend
 * giving each symbol's byte in hex with its foreground and background colour names. When
 * QZ_UPDATE_GOLDEN is "1" the dump is written to the file instead of compared. On a mismatch the
 * first differing line is reported with both versions and the whole actual dump.
 */
#include "golden.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string_view>

namespace qz::test {

namespace {

// Symbols for the attributes in order of first appearance.
constexpr std::string_view kSymbols =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+*#%&=?@$";

// Indexed by one nibble of an attribute byte: the low four bits give the foreground, bits 4 to 7
// the background, so 0x1F reads "white" on "blue".
constexpr const char* kColourNames[16] = {"black",     "blue",          "green",       "cyan",
                                          "red",       "magenta",       "brown",       "light grey",
                                          "dark grey", "light blue",    "light green", "light cyan",
                                          "light red", "light magenta", "yellow",      "white"};

std::filesystem::path goldenPath(const std::string& name) {
  return std::filesystem::path(QZ_SOURCE_DIR) / "tests" / "menu" / "golden" / (name + ".txt");
}

std::string readAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Returns the zero-based line at index, or "(none)" when the text has fewer lines, so a comparison
// can run past the end of the shorter text.
std::string lineOf(const std::string& text, int index) {
  std::istringstream in(text);
  std::string line;
  for (int i = 0; i <= index && std::getline(in, line); ++i) {
    if (i == index) return line;
  }
  return "(none)";
}

}  // namespace

std::string screenDump(TestMachine& tm) {
  std::string out = "text (between the bars):\n";
  for (int row = 1; row <= 25; ++row) out += "|" + tm.rowText(row) + "|\n";

  std::map<std::uint8_t, char> symbolOf;
  std::string map;
  for (int row = 1; row <= 25; ++row) {
    map += "|";
    for (int col = 1; col <= 80; ++col) {
      const std::uint8_t a = tm.attrAt(col, row);
      auto it = symbolOf.find(a);
      if (it == symbolOf.end()) {
        const std::size_t n = symbolOf.size();
        // The n-th new attribute, in row-major order from the top-left cell, gets kSymbols[n].
        // Once every symbol is taken, each further attribute gets '~', so several attributes can
        // share it.
        it = symbolOf.emplace(a, n < kSymbols.size() ? kSymbols[n] : '~').first;
      }
      map += it->second;
    }
    map += "|\n";
  }
  out += "attributes:\n" + map + "legend:\n";
  std::map<char, std::uint8_t> bySymbol;
  // Inverting the map orders the legend by symbol character code, not by first appearance. Where
  // several attributes share '~', only the first emplaced (the lowest attribute value) is listed.
  for (const auto& [a, s] : symbolOf) bySymbol.emplace(s, a);
  for (const auto& [s, a] : bySymbol) {
    char hex[3];
    // Two hex digits plus the terminator fill hex[3].
    std::snprintf(hex, sizeof hex, "%02X", a);
    out += std::string(1, s) + " = " + hex + "  " + kColourNames[a & 15] + " on " +
           kColourNames[(a >> 4) & 15] + "\n";
  }
  return out;
}

void expectGoldenScreen(TestMachine& tm, const std::string& name) {
  const std::string dump = screenDump(tm);
  const auto path = goldenPath(name);
  const char* update = std::getenv("QZ_UPDATE_GOLDEN");
  // Any other value, or an unset variable, means compare.
  if (update && std::string_view(update) == "1") {
    std::filesystem::create_directories(path.parent_path());
    // The dump is written unchecked, so the test passes in this mode.
    std::ofstream(path, std::ios::binary) << dump;
    std::printf("golden screen written: %s\n", path.c_str());
    return;
  }
  // ASSERT_TRUE returns from this function on failure, so a missing file is never read.
  ASSERT_TRUE(std::filesystem::exists(path))
      << "no golden screen " << path << " (run with QZ_UPDATE_GOLDEN=1 to write it)";
  const std::string expected = readAll(path);
  if (dump == expected) return;
  int line = 0;
  while (lineOf(dump, line) == lineOf(expected, line)) ++line;
  // line is zero-based, so one is added for the message.
  ADD_FAILURE() << "screen differs from " << path << " at line " << line + 1
                << "\n  expected: " << lineOf(expected, line)
                << "\n  actual:   " << lineOf(dump, line) << "\n\nwhole screen:\n"
                << dump;
}

}  // namespace qz::test

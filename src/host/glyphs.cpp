/*
 * Maps CP437 codes to UTF-8 through a table built once, on first use. glyphFor returns views into
 * that table. dosTextToUtf8 uses the same table for standard output text, always with the plain
 * glyphs.
 */
#include "host/glyphs.hpp"

#include <array>
#include <string>

#include "platform/cp437.hpp"

namespace qz::host {
namespace {

struct GlyphTable {
  std::array<std::string, 256> plain;
  std::string key, check;
  GlyphTable() {
    for (int i = 0; i < 256; ++i) {
      // Code 0 shows as a space, not as its code page mapping.
      char32_t u = i == 0 ? U' ' : platform::cp437ToUnicode(static_cast<std::uint8_t>(i));
      platform::appendUtf8(plain[static_cast<std::size_t>(i)], u);
    }
    platform::appendUtf8(key, kKeyGlyph);
    platform::appendUtf8(check, kCheckGlyph);
  }
};

const GlyphTable& table() {
  static const GlyphTable t;
  return t;
}

}  // namespace

std::string_view glyphFor(std::uint8_t ch, bool customGlyphs) {
  const auto& t = table();
  if (customGlyphs) {
    if (ch == 0x11) return t.key;
    if (ch == 0x12) return t.check;
  }
  return t.plain[ch];
}

}  // namespace qz::host

namespace qz::host {

std::string dosTextToUtf8(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto b = static_cast<std::uint8_t>(text[i]);
    // A CR directly before LF is dropped, leaving one LF; a CR on its own stays.
    if (b == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (b == '\n' || b == '\t' || b == '\a' || b == '\r') {
      out.push_back(static_cast<char>(b));
      continue;
    }
    out.append(glyphFor(b, false));
  }
  return out;
}

}  // namespace qz::host

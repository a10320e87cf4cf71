// qz_font_gen: writes the adapter's 8 x 16 font for the 256 codes of code page 437 as a C++
// source, taken from a PC screen font (PSF 1 or 2, optionally gzip-compressed) that maps its
// glyphs to Unicode. Every code is looked up by the character the PC shows for it, so the
// font's own glyph order does not matter.
//
//   qz_font_gen FONT.psf.gz OUTPUT.cpp
//
// Fails (exit 1) when the font is not 8 x 16 or lacks a glyph for any of the 256 codes.

#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/cp437.hpp"

namespace {

constexpr int kHeight = 16;

std::vector<std::uint8_t> readGzip(const char* path) {
  std::vector<std::uint8_t> bytes;
  gzFile f = gzopen(path, "rb");
  if (!f) return bytes;
  std::array<std::uint8_t, 8192> buf{};
  int n = 0;
  while ((n = gzread(f, buf.data(), static_cast<unsigned>(buf.size()))) > 0) {
    bytes.insert(bytes.end(), buf.begin(), buf.begin() + n);
  }
  gzclose(f);
  return bytes;
}

std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

struct Font {
  std::vector<std::array<std::uint8_t, kHeight>> glyphs;
  std::map<char32_t, std::size_t> glyphOf;  // Unicode -> glyph index (first one wins)
};

void addMapping(Font& font, char32_t ch, std::size_t glyph) {
  font.glyphOf.emplace(ch, glyph);
}

// PSF 1: 4-byte header, 256 or 512 glyphs of `height` bytes, then per glyph a list of
// 16-bit characters ended by FFFFh (FFFEh starts sequences, which are skipped).
bool parsePsf1(const std::vector<std::uint8_t>& b, Font& font, std::string& error) {
  const int mode = b[2];
  const int height = b[3];
  if (height != kHeight) return error = "glyphs are not 16 lines high", false;
  const std::size_t count = (mode & 1) ? 512 : 256;
  std::size_t at = 4;
  if (b.size() < at + count * kHeight) return error = "font file is cut short", false;
  for (std::size_t g = 0; g < count; ++g, at += kHeight) {
    std::array<std::uint8_t, kHeight> rows{};
    for (int r = 0; r < kHeight; ++r)
      rows[static_cast<std::size_t>(r)] = b[at + static_cast<std::size_t>(r)];
    font.glyphs.push_back(rows);
  }
  if (!(mode & 2)) return error = "font has no Unicode table", false;
  std::size_t g = 0;
  bool inSequence = false;
  for (; at + 1 < b.size() && g < count; at += 2) {
    const char32_t u = static_cast<char32_t>(b[at] | b[at + 1] << 8);
    if (u == 0xFFFF) {
      ++g;
      inSequence = false;
    } else if (u == 0xFFFE) {
      inSequence = true;
    } else if (!inSequence) {
      addMapping(font, u, g);
    }
  }
  return true;
}

// Decodes one UTF-8 character at b[at]; returns its length (0 when malformed).
std::size_t decodeUtf8(const std::vector<std::uint8_t>& b, std::size_t at, char32_t& ch) {
  const std::uint8_t c = b[at];
  std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (len == 0 || at + len > b.size()) return 0;
  ch = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
  for (std::size_t i = 1; i < len; ++i) ch = (ch << 6) | (b[at + i] & 0x3F);
  return len;
}

// PSF 2: 32-byte header with glyph count, size and dimensions; Unicode table in UTF-8,
// FFh ends a glyph's list and FEh starts sequences.
bool parsePsf2(const std::vector<std::uint8_t>& b, Font& font, std::string& error) {
  if (b.size() < 32) return error = "font file is cut short", false;
  const std::uint32_t headerSize = le32(b, 8), flags = le32(b, 12), count = le32(b, 16),
                      glyphBytes = le32(b, 20), height = le32(b, 24), width = le32(b, 28);
  if (width != 8 || height != kHeight || glyphBytes != kHeight) {
    return error = "glyphs are not 8 x 16", false;
  }
  std::size_t at = headerSize;
  if (b.size() < at + std::size_t{count} * glyphBytes)
    return error = "font file is cut short", false;
  for (std::uint32_t g = 0; g < count; ++g, at += glyphBytes) {
    std::array<std::uint8_t, kHeight> rows{};
    for (int r = 0; r < kHeight; ++r)
      rows[static_cast<std::size_t>(r)] = b[at + static_cast<std::size_t>(r)];
    font.glyphs.push_back(rows);
  }
  if (!(flags & 1)) return error = "font has no Unicode table", false;
  std::size_t g = 0;
  bool inSequence = false;
  while (at < b.size() && g < count) {
    if (b[at] == 0xFF) {
      ++g, ++at, inSequence = false;
    } else if (b[at] == 0xFE) {
      ++at, inSequence = true;
    } else {
      char32_t ch = 0;
      const std::size_t len = decodeUtf8(b, at, ch);
      if (len == 0) return error = "malformed Unicode table", false;
      if (!inSequence) addMapping(font, ch, g);
      at += len;
    }
  }
  return true;
}

bool parse(const std::vector<std::uint8_t>& b, Font& font, std::string& error) {
  if (b.size() >= 4 && b[0] == 0x36 && b[1] == 0x04) return parsePsf1(b, font, error);
  if (b.size() >= 4 && b[0] == 0x72 && b[1] == 0xB5 && b[2] == 0x4A && b[3] == 0x86) {
    return parsePsf2(b, font, error);
  }
  return error = "not a PSF font", false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: qz_font_gen FONT.psf[.gz] OUTPUT.cpp\n");
    return 2;
  }
  const auto bytes = readGzip(argv[1]);
  Font font;
  std::string error;
  if (bytes.empty() || !parse(bytes, font, error)) {
    std::fprintf(stderr, "qz_font_gen: %s: %s\n", argv[1],
                 bytes.empty() ? "cannot read" : error.c_str());
    return 1;
  }
  std::string out = "// Generated by qz_font_gen from " + std::string(argv[1]) +
                    "; do not edit.\n#include \"render/rom_font.hpp\"\n\nnamespace qz::render {\n\n"
                    "const std::uint8_t kRomFont[256][16] = {\n";
  for (int code = 0; code < 256; ++code) {
    const char32_t u = qz::platform::cp437ToUnicode(static_cast<std::uint8_t>(code));
    auto it = font.glyphOf.find(u);
    // Code 0 shows as a blank; fonts list that glyph under the space or NUL.
    if (it == font.glyphOf.end() && u == 0) it = font.glyphOf.find(U' ');
    if (it == font.glyphOf.end()) {
      std::fprintf(stderr, "qz_font_gen: %s has no glyph for code %02Xh (U+%04X)\n", argv[1], code,
                   static_cast<unsigned>(u));
      return 1;
    }
    out += "    {";
    for (int r = 0; r < kHeight; ++r) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X%s",
                    font.glyphs[it->second][static_cast<std::size_t>(r)],
                    r + 1 < kHeight ? ", " : "");
      out += hex;
    }
    char comment[32];
    std::snprintf(comment, sizeof comment, "},  // %02Xh\n", code);
    out += comment;
  }
  out += "};\n\n}  // namespace qz::render\n";
  std::ofstream(argv[2], std::ios::binary) << out;
  return 0;
}

#pragma once
// The UTF-8 text a terminal shows for a character cell of the PC's text screen: code page
// 437 as the PC draws it, control range included (1 = ☺ ... 1Fh = ▼), code 0 as a blank,
// and while the user glyphs are loaded codes 11h and 12h as a key and a check mark.

#include <cstdint>
#include <string>
#include <string_view>

namespace qz::host {

inline constexpr char32_t kKeyGlyph = 0x26B7;    // ⚷, one column wide
inline constexpr char32_t kCheckGlyph = 0x2713;  // ✓

std::string_view glyphFor(std::uint8_t ch, bool customGlyphs);

}  // namespace qz::host

namespace qz::host {

// DOS standard output text (CP437, CR LF line ends) as UTF-8 for a Linux stream: CR LF
// becomes LF, tabs, line feeds and bells stay, other control codes show as their glyphs.
std::string dosTextToUtf8(std::string_view text);

}  // namespace qz::host

#pragma once
// Code page 437 as the PC shows it, to and from Unicode (used only at the host edges).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qz::platform {

// The character the PC shows for a byte, control range included (1 = ☺ ... 1Fh = ▼).
char32_t cp437ToUnicode(std::uint8_t byte);
// The byte that shows a Unicode character, if code page 437 has one.
std::optional<std::uint8_t> unicodeToCp437(char32_t ch);

std::string cp437ToUtf8(std::string_view bytes);
// Characters without a CP437 form become '?'.
std::string utf8ToCp437(std::string_view utf8);
void appendUtf8(std::string& out, char32_t ch);

}  // namespace qz::platform

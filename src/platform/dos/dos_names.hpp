#pragma once
// Rules of DOS 8.3 names (CP437 bytes): valid characters, upper case, device names,
// wildcard patterns and the order in which a folder's entries are listed.

#include <array>
#include <string>
#include <string_view>

namespace qz::platform::dosname {

// Upper case as DOS applies it to names: ASCII letters and the accented CP437 letters
// that have an upper-case form in the code page.
char upper(char c);
std::string upper(std::string_view s);

// A character that may stand in a name or extension (wildcards excluded).
bool isNameChar(char c);
bool isWildcard(char c);

// NUL, CON, PRN, AUX, CLOCK$, COM1-COM4, LPT1-LPT3, whatever the extension.
bool isDeviceName(std::string_view name);

// A complete upper-case 8.3 name: 1-8 name characters, optionally a dot and 1-3 extension
// characters, nothing else. Wildcards only when allowed.
bool isValid83(std::string_view name, bool allowWildcards = false);

// Normalises one path component typed by a program: upper case, trailing dots dropped, the
// name cut to 8 and the extension to 3 characters (as DOS does). Empty when the component is
// not a possible name (bad characters, two dots, empty name).
std::string normaliseComponent(std::string_view component, bool allowWildcards);

// The 11-character directory-entry form (name padded to 8, extension to 3); '*' becomes '?'
// up to the end of its part. "." and ".." keep their dots.
std::array<char, 11> toFcb(std::string_view name);
// The name again from its 11-character form ("NAME.EXT", "NAME").
std::string fromFcb(const std::array<char, 11>& fcb);
// DOS matching of a name against a pattern in 11-character form ('?' matches any character,
// the padding included).
bool matches(const std::array<char, 11>& pattern, std::string_view name);

// Listing order: by name, then by extension (as a directory sorted by name shows it). It is
// the order of the 11-character forms, since the blank that pads them sorts before every
// character a name may hold.
bool lessInListingOrder(std::string_view a, std::string_view b);

}  // namespace qz::platform::dosname

#pragma once
// The demo machine's two harmless sample infections, which the built-in signatures know:
// "QZ-Test.Append" puts a small body after a COM program and makes the program's first
// instruction jump to it (keeping the three bytes it overwrote inside the body);
// "QZ-Test.Prepend" puts a 512-byte block in front of a program. Neither body does
// anything but end the program; they exist so that every mode of the tools can be shown.

#include <cstddef>
#include <string>
#include <string_view>

namespace qz::tools::qzscan {

inline constexpr std::size_t kPrependedSampleBytes = 512;

// The program with the appended sample; the program must be 3 to 65000 bytes long.
std::string infectAppendedSample(std::string_view comProgram);
// The program with the prepended sample in front.
std::string infectPrependedSample(std::string_view program);

}  // namespace qz::tools::qzscan

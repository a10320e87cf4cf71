#pragma once
// Golden screens: the whole text screen as a readable file (the 25 rows of text, then the
// attribute of every cell as a letter with a legend), compared byte for byte.
// QZ_UPDATE_GOLDEN=1 writes the files afresh instead of comparing; review them by eye.
// A screen that differs is also written as two pictures, <name>.expected.png and
// <name>.actual.png, in the folder golden-differences under the working directory.

#include <filesystem>
#include <string>

#include "platform/video.hpp"
#include "support/test_machine.hpp"

namespace qz::test {

std::string screenDump(const platform::VideoMemory& video);
// The screen a dump describes, on an adapter of the same kind as like, with the glyphs that
// like has loaded; nothing when the dump is malformed.
std::optional<platform::VideoMemory> screenFromDump(const std::string& dump,
                                                    const platform::VideoMemory& like);
// Compares the screen with the file (QZ_UPDATE_GOLDEN=1: writes it).
void expectScreenMatchesFile(TestMachine& tm, const std::filesystem::path& file);

}  // namespace qz::test

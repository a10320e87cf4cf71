#pragma once
// Golden screens: the whole text screen as a readable file (the 25 rows of text, then the
// attribute of every cell as a letter with a legend), compared byte for byte.
// QZ_UPDATE_GOLDEN=1 writes the files afresh instead of comparing; review them by eye.

#include <string>

#include "support/test_machine.hpp"

namespace qz::test {

std::string screenDump(TestMachine& tm);
// Compares the screen with tests/menu/golden/<name>.txt.
void expectGoldenScreen(TestMachine& tm, const std::string& name);

}  // namespace qz::test

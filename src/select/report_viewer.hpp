#pragma once
// The report viewer: a tool's last report paged in a large window.

#include <string_view>

#include "core/shell.hpp"

namespace qz {

// Shows the report that the letter names: L the selected item's tool's report, X the file
// comparer's, A and C the reports on drive A: or C:.
void viewReport(Shell& sh, char letter);
// Whether the file can be opened for reading.
bool reportFileExists(Shell& sh, std::string_view path);
// Colours the viewer's page cell by cell: text white on magenta, the shade characters
// each in their own colours.
void recolourViewer(Shell& sh);

}  // namespace qz

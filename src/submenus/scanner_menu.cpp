/*
 * Describes the virus scanner's submenu as a table and runs it through the shared submenu runner
 * with QZSCAN.EXE and its report QZSCAN.RPT.
 */
#include "submenus/scanner_menu.hpp"

#include "submenus/tool_submenu.hpp"

namespace qz {

namespace {

// Unlike the integrity table, the numbers are 24 and 31 and the final flag is true. Method 3 is
// the only entry with a non-empty switch whose flag is false.
const submenu::Spec kScanner{
    23,
    &ScreenColours::scanMenu,
    {{
        {" Scan       ", 'S', 24, "Scan ALL files for the presence of common viruses.", "", false},
        {" Remove     ", 'R', 24, "Remove common viruses from files and boot areas.", "/R", true},
        {" Delete     ", 'D', 24, "Delete unrecoverable files.", "/D", true},
        {" Method 1   ", '1', 31, "Active virus removal by Inverse Tagriding, Method 1.", "/M1",
         true},
        {" Method 2   ", '2', 31,
         "Inverse Tagriding, Method 2. Do not attempt without a Rescue Diskette!", "/M2", true},
        {" Method 3   ", '3', 31, "Restore file after Inverse Tagriding, method 2.", "/M3", false},
        {" Last report", 'L', 24, nullptr, nullptr, false},
    }},
    "QZSCAN.RPT",
    "QZSCAN.EXE",
    MenuItem::VirusScanner,
    true};

}  // namespace

// Unlike integritySubmenu, this takes no start action.
void scannerSubmenu(Shell& sh) {
  submenu::run(sh, kScanner);
}

}  // namespace qz

/*
 * Describes the integrity checker's submenu as a data table and hands it to the shared submenu
 * runner.
 */
#include "submenus/integrity_menu.hpp"

#include "submenus/tool_submenu.hpp"

namespace qz {

namespace {

// ReName and Last report carry a null switch text, unlike Validate's empty one. Last report also
// has no help line. Only the non-empty switches have their flag set.
const submenu::Spec kIntegrity{
    5,
    &ScreenColours::integrityMenu,
    {{
        {" Validate   ", 'V', 6, "Validate programs by comparing to the stored signature.", "",
         false},
        {" Secure     ", 'S', 6, "Generate new signature files. Overwrite old signatures.", "/S",
         true},
        {" Restore    ", 'R', 6, "Restore programs from data in stored signatures.", "/R", true},
        {" Delete     ", 'D', 6, "Delete unrecoverable programs.", "/D", true},
        {" ReName     ", 'N', 8, "Set a new signatures file name or reset to default.", nullptr,
         false},
        {" ReMove     ", 'M', 8, "Remove signature files from disk or directory.", "/V", true},
        {" Last report", 'L', 6, nullptr, nullptr, false},
    }},
    "QZB.RPT",
    "QZB.EXE",
    MenuItem::IntegrityTest,
    false};

}  // namespace

// The start action is not used. The table alone decides the run.
void integritySubmenu(Shell& sh, StartAction /*startedWith*/) {
  submenu::run(sh, kIntegrity);
}

}  // namespace qz

#pragma once
// A shell brought up to its main screen state, ready for a submenu or a dialog to run.

#include <string>

#include "core/command_line.hpp"
#include "core/probes.hpp"
#include "support/test_machine.hpp"
#include "ui/toolkit.hpp"

namespace qz::test {

inline void bringUpToolkit(TestMachine& tm) {
  tm.run([](Shell& sh) {
    initScreenKit(sh);
    initMouseLayer(sh);
    initToolkit(sh);
    runStartupProbes(sh);
    sh.st.startDir = sh.pc.dos.getDir(0);
    sh.st.normalFg = 7;
    sh.st.normalBg = 0;
    parseCommandLine(sh);
    sh.st.driveSpec = "C:\\";
  });
}

}  // namespace qz::test

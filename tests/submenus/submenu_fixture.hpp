#pragma once
// A shell brought up to the state its main screen finds: toolkit, probes and command line,
// with C:\ as the tools' drive, ready for a submenu or a dialog to run.

#include "startup/command_line.hpp"
#include "startup/probes.hpp"
#include "support/toolkit_fixture.hpp"

namespace qz::test {

inline void bringUpShellState(TestMachine& tm) {
  tm.run([&tm](Shell& sh) {
    bringUpToolkit(tm);
    runStartupProbes(sh);
    sh.st.startDir = sh.pc.dos.getDir(0);
    parseCommandLine(sh);
    sh.st.driveSpec = "C:\\";
  });
}

}  // namespace qz::test

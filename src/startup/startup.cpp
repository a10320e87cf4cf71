#include "startup/startup.hpp"

#include "chrome/main_screen.hpp"
#include "menu/main_menu.hpp"
#include "selfcheck/program_file.hpp"
#include "selfcheck/self_check.hpp"
#include "startup/command_line.hpp"
#include "startup/probes.hpp"
#include "ui/draw.hpp"
#include "ui/input.hpp"
#include "ui/toolkit.hpp"

namespace qz {

namespace {

// The shell's part of start-up, from its exit handler to the main loop. Never returns.
[[noreturn]] void bringUpShell(Shell& sh) {
  auto& pc = sh.pc;
  auto& st = sh.st;

  // The layers under the shell: screen kit, mouse layer, toolkit, then the probes (which end
  // the program on a DOS that is too old).
  initScreenKit(sh);
  initMouseLayer(sh);
  initToolkit(sh);
  runStartupProbes(sh);

  pc.runtime.installExitHandler([&sh] { shellExitHandler(sh); });

  st.startDir = pc.dos.getDir(0);
  pc.runtime.ioResult();

  st.normalFg = 7;
  st.normalBg = 0;
  setColours(sh, st.normalFg, st.normalBg);
  pc.kit.clrScr();

  // The program-file checks report on the cleared screen; an alarm ends the run here.
  checkOwnFileAndCompanion(sh);
  Z(sh);
  readOwnFile(sh);
  selfCheck(sh, false);
  if (st.virusAlarm) pc.runtime.halt(0);

  parseCommandLine(sh);
  st.soundOn = true;
  setCustomGlyphs(sh, true);
  setMouseTextCursor(sh, 0xF000, 0x0E12);
  for (auto& slot : st.dirList) slot.reset();
  setItemLabels(sh);
  drawMainScreen(sh);
  runMainLoopDriver(sh, st.startAction);
}

}  // namespace

int startShell(Shell& sh) {
  auto& rt = sh.pc.runtime;
  try {
    bringUpShell(sh);
  } catch (const platform::Halt& h) {
    rt.setExitCode(h.code);
    rt.runExitHandlers();
  }
  return rt.exitCode();
}

void shellExitHandler(Shell& sh) {
  auto& pc = sh.pc;
  selfcheck::renameBack(sh);  // a run ended inside the self-check's rename window
  pc.dos.chDir(sh.st.startDir.str());
  pc.kit.gotoXY(1, 14);
  pc.runtime.ioResult();
}

void runMainLoopDriver(Shell& sh, StartAction startAction) {
  for (;;) {
    try {
      runMainMenu(sh, startAction);
    } catch (const EnterMainMenu& e) {
      startAction = e.startAction;
    }
  }
}

}  // namespace qz

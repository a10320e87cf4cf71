#pragma once
// Test machines for the main screen, the main menu and the launcher.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "chrome/main_screen.hpp"
#include "startup/command_line.hpp"
#include "startup/probes.hpp"
#include "startup/startup.hpp"
#include "support/test_machine.hpp"
#include "ui/input.hpp"
#include "ui/toolkit.hpp"

namespace qz::test {

// A test machine that lets a test look at the screen whenever the program lets time pass,
// so that boxes which close by themselves can be seen while they are up.
class WatchedMachine : public TestMachine {
 public:
  std::function<void()> onDelay;
  void delay(std::uint32_t ms) override {
    if (onDelay) onDelay();
    TestMachine::delay(ms);
  }
};

// The shell brought up as start-up does it, up to the command line, without the
// program-file checks and without drawing the main screen. The current directory at the
// call becomes startDir.
inline Shell& bringUpShell(TestMachine& tm) {
  Shell& sh = tm.shell();
  auto& pc = sh.pc;
  pc.runtime.args.resize(1);
  pc.runtime.args.insert(pc.runtime.args.end(), tm.args.begin(), tm.args.end());
  initScreenKit(sh);
  initMouseLayer(sh);
  initToolkit(sh);
  runStartupProbes(sh);
  pc.runtime.installExitHandler([&sh] { shellExitHandler(sh); });
  sh.st.startDir = pc.dos.getDir(0);
  pc.runtime.ioResult();
  sh.st.normalFg = 7;
  sh.st.normalBg = 0;
  parseCommandLine(sh);
  sh.st.soundOn = false;
  setMouseTextCursor(sh, 0xF000, 0x0E12);
  setItemLabels(sh);
  return sh;
}

inline std::array<std::uint8_t, 4000> screenBytes(TestMachine& tm) {
  std::array<std::uint8_t, 4000> a{};
  std::memcpy(a.data(), tm.pc().video.bytes(), a.size());
  return a;
}

// A child program's run as the test saw it.
inline platform::ChildResult exitsNormally(const platform::ChildRequest&) {
  return {};
}

}  // namespace qz::test

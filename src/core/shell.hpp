#pragma once
// The context every shell operation receives: the virtual PC, the state record and the
// toolkit's own state. No globals, so a test can run many shells in one process.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/self_check_state.hpp"
#include "core/shell_state.hpp"
#include "platform/machine.hpp"
#include "platform/screen_kit.hpp"

namespace qz {

// Sixteen named colours, mapped for colour screens or for mode 7.
struct ColorRoles {
  std::uint8_t black, blue, green, cyan, red, magenta, brown, lightGray, darkGray, lightBlue,
      lightGreen, lightCyan, lightRed, lightMagenta, yellow, white;
};

// The text screen with cursor and window, as the snapshot slots and window stack keep it.
struct ScreenSnapshot {
  std::array<std::uint8_t, 4000> cells{};
  std::uint8_t cursorColumn = 1;  // relative to savedWindow
  std::uint8_t cursorRow = 1;
  platform::TextWindow savedWindow;
  platform::TextWindow ownWindow;  // window stack records: interior corners of this level
};

struct ToolkitState {
  ColorRoles roles{};
  std::array<std::unique_ptr<ScreenSnapshot>, 8> slots;        // 1..7 used
  std::array<std::unique_ptr<ScreenSnapshot>, 6> windowStack;  // 0..5
  std::uint8_t savedCursorStart = 6;
  std::uint8_t savedCursorEnd = 7;
  std::uint8_t windowDepth = 0;  // pop-up windows open, 0 to 5

  // Mouse layer: a driver answered the reset; the cursor is shown by this program.
  bool mousePresent = false;
  bool mouseShown = false;

  // Mouse layer: the event handler's record of the last event.
  bool eventsEnabled = false;
  std::uint16_t eventButtons = 0;  // bit 0 left, 1 right, 2 centre
  int eventColumn = 0;
  int eventRow = 0;

  // Saved at start-up, put back at the end.
  bool savedBreakChecking = true;
  std::function<void()> savedBreakHandler;
  std::vector<std::uint8_t> typeAhead;
  std::uint16_t savedHead = 0;
  std::uint16_t savedTail = 0;
  bool typeAheadSaved = false;
};

class Shell;

// Dialogs that the shared screen chrome opens although they sit above it in the layers (the
// help line's Off-line field opens the backup dialog). The main menu fills them in before it
// runs; left empty, the chrome does nothing for them.
struct UpperDialogs {
  void (*offlineBackup)(Shell&) = nullptr;
};

class Shell {
 public:
  explicit Shell(platform::Machine& machine) : pc(machine) {}
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  platform::Machine& pc;
  ShellState st;
  ToolkitState tk;
  SelfCheckState self;
  UpperDialogs upper;
};

// Leaving a dialog to the main menu: unwinds to the main-loop driver, which starts
// runMainMenu afresh with the given start action. Never caught anywhere else.
struct EnterMainMenu {
  StartAction startAction;
};
[[noreturn]] inline void enterMainMenu(StartAction startAction) {
  throw EnterMainMenu{startAction};
}

}  // namespace qz

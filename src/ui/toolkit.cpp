#include "ui/toolkit.hpp"

#include <string>

#include "ui/colours.hpp"
#include "ui/draw.hpp"
#include "ui/input.hpp"
#include "ui/sound.hpp"
#include "ui/windows.hpp"

namespace qz {

namespace {

constexpr std::uint8_t kShareLoaded = 0xFF;
constexpr std::uint8_t kModeReadWriteDenyNone = 0x42;
constexpr std::uint8_t kModeReadWriteCompat = 2;

// The BIOS keyboard buffer as it stands: its bytes, head and tail.
void saveTypeAhead(Shell& sh) {
  auto& kb = sh.pc.keyboard;
  auto& tk = sh.tk;
  const std::uint16_t start = kb.readWord(platform::BiosKeyboard::kStart);
  const std::uint16_t end = kb.readWord(platform::BiosKeyboard::kEnd);
  const std::uint8_t n = static_cast<std::uint8_t>(end - start);
  sh.pc.heap.allocate(n);
  tk.typeAhead.assign(n, 0);
  for (std::uint16_t i = 0; i < n; ++i) {
    tk.typeAhead[i] = kb.readByte(static_cast<std::uint16_t>(start + i));
  }
  tk.savedHead = kb.readWord(platform::BiosKeyboard::kHead);
  tk.savedTail = kb.readWord(platform::BiosKeyboard::kTail);
  tk.typeAheadSaved = true;
}

// Keys that waited when the program started wait again; keys pending now are dropped.
void restoreTypeAhead(Shell& sh) {
  auto& tk = sh.tk;
  if (!tk.typeAheadSaved) return;
  auto& kb = sh.pc.keyboard;
  const std::uint16_t start = kb.readWord(platform::BiosKeyboard::kStart);
  for (std::size_t i = 0; i < tk.typeAhead.size(); ++i) {
    kb.writeByte(static_cast<std::uint16_t>(start + i), tk.typeAhead[i]);
  }
  kb.writeWord(platform::BiosKeyboard::kHead, tk.savedHead);
  kb.writeWord(platform::BiosKeyboard::kTail, tk.savedTail);
  sh.pc.heap.release(tk.typeAhead.size());
  tk.typeAhead.clear();
  tk.typeAheadSaved = false;
}

}  // namespace

void initScreenKit(Shell& sh) {
  // The full screen as the text window; the cursor stays where the program found it.
  sh.pc.kit.setWindowRaw(
      platform::TextWindow{1, 1, platform::VideoMemory::kCols, sh.pc.video.rows()});
}

void initMouseLayer(Shell& sh) {
  resetMouse(sh);
  if (sh.tk.mousePresent) {
    sh.pc.mouse.setWindow(0, 0, platform::VideoMemory::kCols * 8 - 1, sh.pc.video.rows() * 8 - 1);
  }
  sh.pc.runtime.installExitHandler([&sh] {
    if (sh.tk.mousePresent) sh.pc.mouse.reset();
    sh.tk.mouseShown = false;
  });
}

void initToolkit(Shell& sh) {
  auto& pc = sh.pc;
  pc.runtime.installExitHandler([&sh] { toolkitExitHandler(sh); });

  // Ctrl-Break only beeps, for the whole run (child programs included).
  sh.tk.savedBreakChecking = pc.dosBreakChecking;
  pc.dosBreakChecking = false;
  sh.tk.savedBreakHandler = pc.ctrlBreakHandler;
  pc.ctrlBreakHandler = [&sh] { beep(sh); };

  saveTypeAhead(sh);

  sh.tk.roles = colorRolesFor(pc.video.mode());
  sh.st.normalFg = 7;
  sh.st.normalBg = pc.video.mode() == 7 ? 0 : sh.tk.roles.blue;

  sh.tk.savedCursorStart = pc.video.cursorStart;
  sh.tk.savedCursorEnd = pc.video.cursorEnd;

  if (sh.tk.mousePresent) enableMouseEvents(sh);
  allocateWindowStack(sh);
  sh.st.blankLine = std::string(80, ' ');

  sh.st.defaultFileMode =
      pc.bios.shareCheckAl() == kShareLoaded ? kModeReadWriteDenyNone : kModeReadWriteCompat;
  pc.fileMode = sh.st.defaultFileMode;
}

void toolkitExitHandler(Shell& sh) {
  auto& pc = sh.pc;
  pc.ctrlBreakHandler = sh.tk.savedBreakHandler;
  pc.dosBreakChecking = sh.tk.savedBreakChecking;

  setColours(sh, 7, 0);
  showTextCursor(sh);

  // The mouse cursor goes first so that the driver does not put an old cell back over the
  // repainted bottom row.
  hideMouse(sh);
  pc.kit.changeAttr(1, 25, platform::VideoMemory::kCols, 0x07);
  disableMouseEvents(sh);

  if (sh.st.virusAlarm) pc.runtime.setExitCode(1);
  pc.fileMode = sh.st.defaultFileMode;
  restoreTypeAhead(sh);
}

}  // namespace qz

// The signatures file name dialog: the user types the name the integrity checker is to use,
// or Enter alone for the default; a changed name is written to QZB.INI.

#include "submenus/signature_name.hpp"

#include <string>

#include "chrome/main_screen.hpp"
#include "core/config_files.hpp"
#include "platform/dos_types.hpp"
#include "ui/draw.hpp"
#include "ui/sound.hpp"
#include "ui/windows.hpp"

namespace qz {

namespace {

void showInPanel(Shell& sh, const std::string& name) {
  writeAt(sh, 45, 13, name + std::string(12, ' '), sh.tk.roles.black,
          sh.st.elementColours.panelText.bg);
}

// Reads one name in the input field; names with a drive or directory part are refused
// without a word and the field comes back empty.
std::string askName(Shell& sh) {
  const auto& c = sh.st.elementColours;
  for (;;) {
    openWindow(sh, sh.tk.roles.lightCyan, sh.tk.roles.blue, 45, 15, 57, 15);
    drawShadow(sh, c.shadow, 45, 15, 57, 15);
    showTextCursor(sh);
    sh.pc.kit.write(std::string(13, ' ') + "\r");
    std::string line = sh.pc.kit.readLine(255);
    if (line.find(':') == std::string::npos && line.find('\\') == std::string::npos) return line;
    closeWindows(sh, 1);
  }
}

// DOS accepts the name for a file in C:\. A file that already has the name is left alone:
// its existence proves the name.
bool dosAcceptsName(Shell& sh, const std::string& name) {
  auto& dos = sh.pc.dos;
  const std::string probe = "C:\\" + name;
  std::uint8_t attr = 0;
  if (dos.getAttr(probe, attr) == 0) return (attr & platform::dos_attr::kDirectory) == 0;
  sh.pc.runtime.ioResult();
  std::uint16_t handle = 0;
  if (dos.create(probe, 0, handle) != 0) {
    sh.pc.runtime.ioResult();
    return false;
  }
  dos.close(handle);
  dos.erase(probe);
  sh.pc.runtime.ioResult();
  return true;
}

}  // namespace

void nameSignatureFile(Shell& sh) {
  auto& st = sh.st;
  st.sigFileName = readIntegrityIni(sh);
  showPrompt(sh, "Select a name or press ENTER to reset to the default.");
  std::string name;
  for (;;) {
    const std::string line = askName(sh);
    name = line.empty() ? std::string(kDefaultSignatureName) : cutTo(upperCase(line), 12);
    hideTextCursor(sh);
    sh.pc.kit.write("\r" + name);
    sh.pc.delay(1000);
    closeWindows(sh, 1);
    showInPanel(sh, name);
    if (name == kDefaultSignatureName) break;
    const bool program = name.find(".COM") != std::string::npos ||
                         name.find(".EXE") != std::string::npos ||
                         name.find(".SYS") != std::string::npos;
    if (!program && dosAcceptsName(sh, name)) break;
    showPrompt(sh, "Illegal name, select another name.");
    beep(sh);
  }
  if (name != st.sigFileName.str()) {
    st.sigFileName = name;
    writeIntegrityIni(sh, name);
  }
  showInPanel(sh, name);
}

}  // namespace qz

#include "chrome/tool_search.hpp"

#include "platform/dos.hpp"

namespace qz::menu {

bool directoryEntryExists(Shell& sh, std::string_view path, std::string* name) {
  platform::DosFindState search;
  platform::DosFindEntry entry;
  const bool found = sh.pc.dos.findFirst(path, platform::dos_attr::kAnyFile, search, entry) == 0;
  if (found && name) *name = entry.name;
  return found;
}

std::string locateTool(Shell& sh, std::string_view programName) {
  auto& dos = sh.pc.dos;
  std::string path = cutTo(sh.st.programDir + programName, 79);
  if (!directoryEntryExists(sh, path)) {
    path = dos.fSearch(programName, sh.st.startDir.str());
    if (path.empty()) path = dos.fSearch(programName, dos.getEnv("PATH"));
  }
  // A search that found nothing leaves its DOS error behind; it is not an I/O failure of
  // the caller's.
  sh.pc.runtime.ioResult();
  return path;
}

}  // namespace qz::menu

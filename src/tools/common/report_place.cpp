/*
 * Chooses the directory for reports. reportDirectory takes the drive's root when its device
 * attributes show a local, unsubstituted drive. Otherwise homeDirectory decides by COMSPEC's
 * drive, then by the first hard disk's partition table, and last by the program's own directory.
 * ownProgramPath supplies that program path from the environment or from the host executable's
 * location.
 */
#include "tools/common/report_place.hpp"

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>

#include "platform/cp437.hpp"

namespace qz::tools {

namespace {

char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

std::string ownProgramPath(platform::Machine& pc) {
  // The variable holds UTF-8 and is converted to the DOS code page.
  if (const char* env = std::getenv("QZ_DOS_PROGRAM"); env && *env) {
    return platform::utf8ToCp437(env);
  }
  std::error_code ec;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  // When the executable's path cannot be read, the result is empty.
  if (ec) return {};
  auto dosPath = pc.dos.dosPathOfHost(self);
  pc.runtime.ioResult();
  // Empty when the host path lies on no drive of the machine.
  return dosPath.value_or(std::string());
}

bool firstDiskHasActivePartition(platform::Machine& pc) {
  std::array<std::uint8_t, platform::Bios::kSectorBytes> sector{};
  // A failed read gets a second and last attempt, as the BIOS service is used.
  bool ok = pc.bios.diskRead(0x80, 0, 0, 1, 1, sector.data());
  if (!ok) ok = pc.bios.diskRead(0x80, 0, 0, 1, 1, sector.data());
  // Without 55h AAh in the last two bytes the sector is not taken as a partition table.
  if (!ok || sector[510] != 0x55 || sector[511] != 0xAA) return false;
  // The four 16-byte entries start at 1BEh, 1CEh, 1DEh and 1EEh; the first byte of each is its
  // boot indicator.
  for (std::size_t entry = 0x1BE; entry <= 0x1EE; entry += 16) {
    if (sector[entry] == 0x80) return true;
  }
  return false;
}

std::string programDirectory(platform::Machine& pc, std::string_view programPath) {
  std::string dir;
  if (!programPath.empty()) {
    dir = platform::Dos::fSplit(pc.dos.fExpand(programPath)).dir;
  } else {
    dir = pc.dos.getDir(0);
  }
  pc.runtime.ioResult();
  // The result always ends in a backslash; an empty directory becomes "\".
  if (dir.empty() || dir.back() != '\\') dir += '\\';
  return dir;
}

std::string homeDirectory(platform::Machine& pc, std::string_view programPath) {
  const std::string comspec = pc.dos.getEnv("COMSPEC");
  // Lower-case drive letters count too, so "a:\command.com" gives "A:\".
  if (comspec.empty() || upper(comspec[0]) < 'C') return "A:\\";
  if (firstDiskHasActivePartition(pc)) return "C:\\";
  return programDirectory(pc, programPath);
}

std::string reportDirectory(platform::Machine& pc, char driveLetter, std::string_view programPath) {
  const char letter = upper(driveLetter);
  if (letter >= 'A' && letter <= 'Z') {
    // DOS drive numbers start at 1 for A; a non-letter goes straight to the home directory.
    const auto attributes = pc.dos.deviceAttributes(static_cast<std::uint8_t>(letter - 'A' + 1));
    pc.runtime.ioResult();
    // Bit 12 (1000h) marks a remote drive and bit 15 (8000h) a substituted one; no attributes
    // means the drive is not available.
    const bool remote = attributes && (*attributes & 0x1000);
    const bool subst = attributes && (*attributes & 0x8000);
    if (attributes && !remote && !subst) return std::string{letter, ':', '\\'};
  }
  return homeDirectory(pc, programPath);
}

std::string reportDirectory(platform::Machine& pc, char driveLetter) {
  return reportDirectory(pc, driveLetter, ownProgramPath(pc));
}

}  // namespace qz::tools

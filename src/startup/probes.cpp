// Environment probes of start-up: DOS version, drive letters, machine class, Windows,
// hard disks and the home directory; and the sector-reading layer they use (BIOS disk
// service and, on AT-class machines, the first disk controller's task-file ports).

#include "startup/probes.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/short_string.hpp"

namespace qz {

namespace {

// Ports of the first hard-disk controller.
constexpr std::uint16_t kDataPort = 0x1F0;
constexpr std::uint16_t kSectorCountPort = 0x1F2;
constexpr std::uint16_t kSectorNumberPort = 0x1F3;
constexpr std::uint16_t kCylinderLowPort = 0x1F4;
constexpr std::uint16_t kCylinderHighPort = 0x1F5;
constexpr std::uint16_t kDriveHeadPort = 0x1F6;
constexpr std::uint16_t kCommandStatusPort = 0x1F7;

constexpr std::uint8_t kIdentifyCommand = 0xEC;
constexpr std::uint8_t kReadNoRetryCommand = 0x21;
constexpr std::uint8_t kStatusBusy = 0x80;
constexpr std::uint8_t kStatusDataReady = 0x58;     // ready, seek complete, data request
constexpr std::uint8_t kStatusNoController = 0xFF;  // floating bus
constexpr std::uint32_t kMaxStatusReads = 0xFFF0;

constexpr std::uint16_t kCmosIndexPort = 0x70;
constexpr std::uint16_t kCmosDataPort = 0x71;
constexpr std::uint8_t kCmosDiskTypes = 0x12;

constexpr std::size_t kSectorBytes = 512;

// Index of a hard disk in the per-disk flag pairs (80h -> 0, 81h -> 1), or -1 for any
// other drive number; only the two hard disks of the first controller have flags.
int diskIndex(std::uint8_t drive) {
  if (drive == 0x80) return 0;
  if (drive == 0x81) return 1;
  return -1;
}

std::uint8_t readCmosDiskTypes(Shell& sh) {
  sh.pc.bios.outPort(kCmosIndexPort, kCmosDiskTypes);
  return sh.pc.bios.inPort(kCmosDataPort);
}

}  // namespace

std::uint16_t hundredthsSince(Shell& sh, std::uint16_t start) {
  const platform::TimeOfDay t = sh.pc.timeOfDay();
  // 32320 is 360000 (the hundredths of an hour) taken modulo 65536.
  const std::uint32_t now = t.hours * 32320u + t.minutes * 6000u + t.seconds * 100u + t.hundredths;
  return static_cast<std::uint16_t>(now - start);
}

bool hasBootSignature(const Shell& sh) {
  return sh.st.sectorBuffer[510] == 0x55 && sh.st.sectorBuffer[511] == 0xAA;
}

void resetDisk(Shell& sh, std::uint8_t drive) {
  sh.pc.bios.diskReset(drive);
}

void readSectorBios(Shell& sh, std::uint8_t drive, std::uint8_t head, std::uint16_t cylinder,
                    std::uint8_t sector, std::uint8_t count) {
  auto& buffer = sh.st.sectorBuffer;
  buffer.fill(0);
  // The BIOS transfers count whole sectors; the shared buffer holds one sector and a
  // little more, so a longer transfer lands in a scratch area and only what fits is kept.
  std::vector<std::uint8_t> transfer(std::max<std::size_t>(1, count) * kSectorBytes, 0);
  auto attempt = [&] {
    const bool ok = sh.pc.bios.diskRead(drive, head, cylinder, sector, count, transfer.data());
    std::copy_n(transfer.begin(), std::min(transfer.size(), buffer.size()), buffer.begin());
    return ok;
  };
  sh.st.lastDiskOpOk = attempt();
  if (!sh.st.lastDiskOpOk) sh.st.lastDiskOpOk = attempt();
}

// The controller read waits for a ready status (50h to 59h) at most kMaxStatusReads
// status reads and at most kProbeTimeout hundredths of a second, the same bounds as the
// identify probe. A read that times out transfers nothing: the buffer stays cleared and
// lastDiskOpOk is false, so readSector falls back to the BIOS path.
void readSectorDirect(Shell& sh, std::uint8_t drive, std::uint8_t head, std::uint16_t cylinder,
                      std::uint8_t sector, std::uint8_t count) {
  auto& bios = sh.pc.bios;
  auto& buffer = sh.st.sectorBuffer;
  std::fill_n(buffer.begin(), kSectorBytes, 0);

  const auto select = static_cast<std::uint8_t>(0xA0 + (drive - 0x80) * 16 + head);
  bios.outPort(kDriveHeadPort, select);
  bios.outPort(kSectorCountPort, count);
  bios.outPort(kSectorNumberPort, sector);
  bios.outPort(kCylinderLowPort, static_cast<std::uint8_t>(cylinder & 0xFF));
  bios.outPort(kCylinderHighPort, static_cast<std::uint8_t>(cylinder >> 8));
  bios.outPort(kCommandStatusPort, kReadNoRetryCommand);

  const std::uint16_t mark = hundredthsSince(sh, 0);
  std::uint32_t reads = 0;
  for (;;) {
    const std::uint8_t status = bios.inPort(kCommandStatusPort);
    ++reads;
    if (status >= 0x50 && status <= 0x59) break;
    if (reads >= kMaxStatusReads || hundredthsSince(sh, mark) >= kProbeTimeout) {
      sh.st.lastDiskOpOk = false;
      return;
    }
  }

  for (std::size_t i = 0; i < kSectorBytes / 2; ++i) {
    const std::uint16_t word = bios.inPortWord(kDataPort);
    buffer[2 * i] = static_cast<std::uint8_t>(word & 0xFF);
    buffer[2 * i + 1] = static_cast<std::uint8_t>(word >> 8);
  }
  sh.st.lastDiskOpOk = true;
}

void readSector(Shell& sh, std::uint8_t drive, std::uint8_t head, std::uint16_t cylinder,
                std::uint8_t sector, std::uint8_t count) {
  const int index = diskIndex(drive);
  if (index >= 0 && sh.st.isAtClass && !sh.st.noCmosType[index] && sh.st.controllerPathOk[index] &&
      sh.st.glazeonMode) {
    readSectorDirect(sh, drive, head, cylinder, sector, count);
    if (sh.st.lastDiskOpOk) return;
  }
  sh.st.glazeonMode = false;
  readSectorBios(sh, drive, head, cylinder, sector, count);
  if (!sh.st.lastDiskOpOk) resetDisk(sh, drive);
}

void probeHardDisk(Shell& sh, std::uint8_t drive) {
  const int index = diskIndex(drive);
  if (index < 0) return;
  auto& st = sh.st;
  auto& bios = sh.pc.bios;
  auto& pathOk = st.controllerPathOk[index];

  if (st.windowsEnhanced || !st.isAtClass) {
    pathOk = false;
    return;
  }

  const std::uint8_t cmos = readCmosDiskTypes(sh);
  const std::uint8_t firstType = cmos >> 4;
  const std::uint8_t secondType = cmos & 0x0F;
  if (firstType == 0) st.controllerPathOk[0] = false;
  if (secondType == 0) st.controllerPathOk[1] = false;

  readSectorBios(sh, drive, 0, 0, 1, 1);
  if (st.lastDiskOpOk && drive == 0x81) st.hardDiskCount = 2;

  const std::uint8_t ownType = index == 0 ? firstType : secondType;
  st.noCmosType[index] = st.lastDiskOpOk && ownType == 0;
  if (st.noCmosType[index]) return;

  // Identify probe: every stage gives up after kProbeTimeout hundredths.
  std::uint16_t mark = hundredthsSince(sh, 0);
  if (pathOk) {
    pathOk = false;
    bios.outPort(kDriveHeadPort, index == 0 ? 0xA0 : 0xB0);
    bios.outPort(kCommandStatusPort, kIdentifyCommand);
    if (hundredthsSince(sh, mark) >= kProbeTimeout) return;

    std::uint8_t status = bios.inPort(kCommandStatusPort);
    mark = hundredthsSince(sh, 0);
    for (std::uint32_t counter = 1; counter <= kMaxStatusReads && (status & kStatusBusy) != 0 &&
                                    status != kStatusDataReady && status != kStatusNoController;
         ++counter) {
      status = bios.inPort(kCommandStatusPort);
      if (hundredthsSince(sh, mark) >= kProbeTimeout) return;
    }

    pathOk = status == kStatusDataReady;

    mark = hundredthsSince(sh, 0);
    if (pathOk) {
      // The identify data itself is not needed: drain it.
      while (status == kStatusDataReady) {
        bios.inPortWord(kDataPort);
        status = bios.inPort(kCommandStatusPort);
        if (hundredthsSince(sh, mark) >= kProbeTimeout) {
          pathOk = false;
          return;
        }
      }
    }
  }
  if (!pathOk) return;

  st.glazeonMode = true;
  readSector(sh, drive, 0, 0, 1, 1);
  readSector(sh, drive, 0, 0, 2, 1);
  st.sector2HoldsBootRecord[index] =
      st.lastDiskOpOk && hasBootSignature(sh) && st.sectorBuffer[0] == 0xEB;
  st.glazeonMode = false;
}

void findActivePartition(Shell& sh, std::uint8_t drive) {
  auto& st = sh.st;
  st.activePartitionFound = false;
  const int index = diskIndex(drive);
  if (index >= 0 && st.sector2HoldsBootRecord[index]) {
    st.glazeonMode = true;
    readSector(sh, drive, 0, 0, 1, 1);
  } else {
    readSectorBios(sh, drive, 0, 0, 1, 1);
  }
  if (!st.lastDiskOpOk || !hasBootSignature(sh)) return;

  for (std::size_t entry : {0x1BEu, 0x1CEu, 0x1DEu, 0x1EEu}) {
    if (st.sectorBuffer[entry] == 0x80) {
      st.activePartitionFound = true;
      break;
    }
  }
}

bool isDriveLetterValid(Shell& sh, char letter) {
  auto& dos = sh.pc.dos;
  const ShortString<67> saved = dos.getDir(0);
  const bool accepted = dos.chDir(std::string(1, letter) + ":") == 0;
  dos.chDir(saved.str());
  sh.pc.runtime.ioResult();
  return accepted;
}

void findLastDriveLetter(Shell& sh) {
  for (char letter = 'Z'; letter >= 'A'; --letter) {
    if (isDriveLetterValid(sh, letter)) {
      sh.st.lastDriveLetter = letter;
      return;
    }
  }
}

void runStartupProbes(Shell& sh) {
  auto& st = sh.st;
  auto& dos = sh.pc.dos;

  st.dosVersion = static_cast<std::uint16_t>(dos.majorVersion() * 100 + dos.minorVersion());
  if (st.dosVersion < 300) {
    sh.pc.host.writeStdout("DOS 3.00 or higher is required.\r\n");
    sh.pc.runtime.halt(0);
  }

  st.forceRestore = false;
  st.lastDiskOpOk = false;
  st.virusAlarm = false;

  findLastDriveLetter(sh);
  st.isAtClass = sh.pc.bios.romModelByte() == 0xFC;
  st.windowsEnhanced = sh.pc.bios.windowsCheckAl() != 0;

  probeHardDisk(sh, 0x80);
  probeHardDisk(sh, 0x81);
  // The last run is the one for drive 80h, so the flag ends as that disk's answer.
  for (int drive = 0x7F + st.hardDiskCount; drive >= 0x80; --drive) {
    findActivePartition(sh, static_cast<std::uint8_t>(drive));
  }

  std::string comspec = dos.getEnv("COMSPEC");
  for (char& c : comspec) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  // An unset or empty COMSPEC counts like a command processor on drive A or B.
  if (comspec.empty() || static_cast<unsigned char>(comspec[0]) < 'C') {
    st.homeDir = "A:\\";
  } else if (st.activePartitionFound) {
    st.homeDir = "C:\\";
  } else {
    st.homeDir = platform::Dos::fSplit(dos.fExpand(sh.pc.runtime.paramStr(0))).dir;
  }
  st.iniPath = st.homeDir + "QZ.INI";
}

}  // namespace qz

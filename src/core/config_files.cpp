// The shell's two configuration files: QZ.INI, the 16-byte threshold record in the home
// directory, and QZB.INI, the integrity checker's option file in the program's directory.

#include "core/config_files.hpp"

#include <algorithm>
#include <cstdint>
#include <string>

#include "core/upper_case.hpp"
#include "platform/dos.hpp"

namespace qz {

namespace {

constexpr std::size_t kRecordBytes = 16;
constexpr std::size_t kThresholdOffset = 11;
constexpr char kCtrlZ = '\x1A';

// QZB.INI lives beside the program file.
std::string integrityIniPath(Shell& sh) {
  auto& dos = sh.pc.dos;
  return platform::Dos::fSplit(dos.fExpand(sh.pc.runtime.paramStr(0))).dir + "QZB.INI";
}

}  // namespace

// A record shorter than 16 bytes counts as zeros beyond its end: those bytes are cleared
// in the buffer, so the threshold of a file shorter than 12 bytes is 0 and a later rewrite
// stores zeros there instead of whatever the buffer held from a sector read.
bool readThresholdRecord(Shell& sh) {
  auto& dos = sh.pc.dos;
  auto& st = sh.st;
  const std::string path = st.iniPath;

  dos.setAttr(path, 0);
  std::uint16_t handle = 0;
  if (dos.open(path, sh.pc.fileMode, handle) != 0) {
    sh.pc.runtime.ioResult();
    st.stealThresholdKb = 0;
    return false;
  }

  st.iniFileSeen = true;
  std::uint32_t got = 0;
  dos.read(handle, st.sectorBuffer.data(), kRecordBytes, got);
  got = std::min<std::uint32_t>(got, kRecordBytes);
  std::fill(st.sectorBuffer.begin() + got, st.sectorBuffer.begin() + kRecordBytes, 0);
  st.stealThresholdKb = st.sectorBuffer[kThresholdOffset];
  dos.close(handle);
  dos.setAttr(path, platform::dos_attr::kReadOnly);
  sh.pc.runtime.ioResult();
  return true;
}

void writeThresholdRecord(Shell& sh, std::uint8_t thresholdKb) {
  auto& dos = sh.pc.dos;
  auto& st = sh.st;
  const std::string path = st.iniPath;

  // A record never read in this run is new: zeros around the threshold. Otherwise the
  // bytes last read are written back unchanged.
  if (!st.iniFileSeen) std::fill_n(st.sectorBuffer.begin(), kRecordBytes, 0);

  dos.setAttr(path, 0);
  std::uint16_t handle = 0;
  const bool created = dos.create(path, 0, handle) == 0;
  st.sectorBuffer[kThresholdOffset] = thresholdKb;
  if (created) {
    std::uint32_t written = 0;
    dos.write(handle, st.sectorBuffer.data(), kRecordBytes, written);
    dos.close(handle);
  }
  dos.setAttr(path, platform::dos_attr::kReadOnly);
  sh.pc.runtime.ioResult();
}

// SKIP= lines beyond the fifth are ignored: the list has five places and the first five
// entries of the file keep them.
std::string readIntegrityIni(Shell& sh) {
  auto& dos = sh.pc.dos;
  std::string result = kDefaultSignatureName;
  const std::string path = integrityIniPath(sh);

  platform::DosFindState search;
  platform::DosFindEntry found;
  constexpr std::uint8_t kAnyFileAttributes =
      platform::dos_attr::kReadOnly | platform::dos_attr::kHidden | platform::dos_attr::kSystem |
      platform::dos_attr::kArchive;
  if (dos.findFirst(path, kAnyFileAttributes, search, found) != 0) {
    sh.pc.runtime.ioResult();
    return result;
  }

  platform::DosTextReader reader(dos);
  if (reader.open(path) != 0) {
    sh.pc.runtime.ioResult();
    return result;
  }

  std::size_t nextSkip = 0;
  std::string line;
  while (!reader.eof()) {
    if (!reader.readLine(line, 255)) break;
    line = upperCase(line);
    line.erase(std::remove(line.begin(), line.end(), ' '), line.end());
    // The key is found anywhere in the line but removed by position.
    if (line.find("SIG=") != std::string::npos) {
      line.erase(0, 4);
      result = line;
    }
    if (line.find("SKIP=") != std::string::npos) {
      line.erase(0, 5);
      if (nextSkip < sh.st.skipList.size()) sh.st.skipList[nextSkip++] = line;
    }
  }
  reader.close();
  sh.pc.runtime.ioResult();
  return result;
}

void writeIntegrityIni(Shell& sh, const std::string& signatureName) {
  auto& dos = sh.pc.dos;
  std::string text;
  for (const auto& entry : sh.st.skipList) {
    if (!entry.empty()) text += "SKIP=" + entry + "\r\n";
  }
  if (signatureName != kDefaultSignatureName) text += "SIG=" + signatureName + "\r\n";
  text += kCtrlZ;

  std::uint16_t handle = 0;
  if (dos.create(integrityIniPath(sh), 0, handle) == 0) {
    std::uint32_t written = 0;
    dos.write(handle, text.data(), static_cast<std::uint32_t>(text.size()), written);
    dos.close(handle);
  }
  sh.pc.runtime.ioResult();
}

}  // namespace qz

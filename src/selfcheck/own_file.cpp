// The first check of the program file (its name and a companion beside it), the maintenance
// export, and the reading of the file's size and header before the comparison.

#include <array>

#include "platform/dos_types.hpp"
#include "selfcheck/program_file.hpp"
#include "selfcheck/program_image.hpp"
#include "selfcheck/self_check.hpp"
#include "ui/draw.hpp"
#include "ui/input.hpp"
#include "ui/sound.hpp"

namespace qz {

namespace {

namespace attr = platform::dos_attr;

// Any file attribute except directory.
constexpr std::uint8_t kAnyFileButDirectory =
    attr::kReadOnly | attr::kHidden | attr::kSystem | attr::kArchive;

// The attribute mask leaves out the directory bit, so a directory of that name is not found, while
// hidden, system and read-only files are.
bool fileExists(Shell& sh, const std::string& path) {
  platform::DosFindState state;
  platform::DosFindEntry entry;
  const bool found = sh.pc.dos.findFirst(path, kAnyFileButDirectory, state, entry) == 0;
  sh.pc.runtime.ioResult();
  return found;
}

void warn(Shell& sh, std::string_view text) {
  // The alarm flag is set before the user sees the warning and presses a key.
  sh.st.virusAlarm = true;
  beep(sh);
  writeCentredLine(sh, text);
  waitKey(sh);
}

// Reads the header, the size and the image word of the file under ownPath for the export.
void readValuesForExport(Shell& sh) {
  auto& s = sh.self;
  auto& dos = sh.pc.dos;
  // Zeroed first, so a file that cannot be opened exports zeros.
  s.exportImageWord = 0;
  s.exportFileSize = 0;
  s.exportPlacement.reset();

  std::uint16_t handle = 0;
  // The header is read through a first handle and then used when the second handle looks up where
  // the image word lies; the read's count is not checked, and the zero-filled array leaves zeros
  // after a short read.
  if (dos.open(s.ownPath, selfcheck::readOnlyMode(sh), handle) == 0) {
    std::array<std::uint8_t, selfref::kHeaderBytes> bytes{};
    std::uint32_t got = 0;
    dos.read(handle, bytes.data(), static_cast<std::uint32_t>(bytes.size()), got);
    s.currentHeader = selfref::headerWordsOf(bytes.data());
    dos.close(handle);
  }
  sh.pc.runtime.ioResult();

  if (dos.open(s.ownPath, selfcheck::readOnlyMode(sh), handle) == 0) {
    dos.fileSize(handle, s.exportFileSize);
    const auto place = selfref::imageWordPlaceOf(s.currentHeader, s.exportFileSize,
                                                 selfcheck::readerOf(sh, handle));
    s.exportPlacement = place.placement;
    // An image word that cannot be read exports as 0.
    s.exportImageWord = selfcheck::readWordAt(sh, handle, place.offset).value_or(0);
    dos.close(handle);
  }
  sh.pc.runtime.ioResult();
}

}  // namespace

void checkOwnFileAndCompanion(Shell& sh) {
  auto& s = sh.self;
  s.ownPath.clear();
  s.currentHeader.fill(0);

  s.ownPath = upperCase(sh.pc.dos.fExpand(sh.pc.runtime.paramStr(0)));
  const std::string& own = s.ownPath;
  // Any of an empty path, a program file that is not found or a path without "EXE" in it raises
  // the manipulation warning.
  if (own.empty() || !selfcheck::programFileFound(sh, own) ||
      own.find("EXE") == std::string::npos) {
    warn(sh, "Warning! A virus manipulates this program!");
  }

  if (!s.ownPath.empty()) {
    // The last three characters are dropped: "C:\QZ\QZ.EXE" gives the stem "C:\QZ\QZ.", which is
    // then tried as "C:\QZ\QZ.COM".
    const std::string stem = selfcheck::withoutLastThree(s.ownPath);
    if (fileExists(sh, stem + "COM"))
      warn(sh, "Warning! A companion virus to this program was found!");
    s.ownPath = stem + "EXE";
    readValuesForExport(sh);
  }

  // exportReference halts the program, so with the maintenance code the check never returns to its
  // caller.
  if (sh.pc.runtime.paramCount() >= 1 && sh.pc.runtime.paramStr(1) == kMaintenanceCode) {
    exportReference(sh);
  }
}

void exportReference(Shell& sh) {
  auto& s = sh.self;
  auto& dos = sh.pc.dos;
  const std::string text =
      selfref::exportText(s.currentHeader, s.exportImageWord, s.exportPlacement);
  std::uint16_t handle = 0;
  if (dos.create(kExportFileName, 0, handle) == 0) {
    selfcheck::writeAll(sh, handle, reinterpret_cast<const std::uint8_t*>(text.data()),
                        static_cast<std::uint32_t>(text.size()));
    dos.close(handle);
  }
  sh.pc.runtime.ioResult();
  // The halt comes even when the export file could not be created.
  sh.pc.runtime.halt(0);
}

void readOwnFile(Shell& sh) {
  auto& s = sh.self;
  auto& dos = sh.pc.dos;
  s.currentSize = 0;
  s.ownPath.clear();
  s.currentHeader.fill(0);

  // Another instance inside its rename window is waited for before the file is looked up.
  selfcheck::programFileFound(sh, upperCase(dos.fExpand(sh.pc.runtime.paramStr(0))));
  sh.pc.runtime.ioResult();
  // An empty result means the program was not found along PATH; size and header then stay zero and
  // the function returns.
  s.ownPath = dos.fSearch(sh.pc.runtime.paramStr(0), dos.getEnv("PATH"));
  const std::string full = upperCase(dos.fExpand(s.ownPath));
  s.basePath = selfcheck::withoutLastThree(full);
  s.fileName = s.ownPath.empty() ? std::string() : full;
  sh.pc.runtime.ioResult();
  if (s.ownPath.empty()) return;

  // The open sits between renameToBase and renameBack, and renameBack runs whether or not the open
  // succeeded.
  selfcheck::renameToBase(sh);
  std::uint16_t handle = 0;
  if (dos.open(s.fileName, selfcheck::readWriteMode(sh), handle) == 0) {
    // Set only on a successful open and never cleared here.
    sh.st.selfCheckPossible = true;
    dos.fileSize(handle, s.currentSize);
    std::array<std::uint8_t, selfref::kHeaderBytes> bytes{};
    std::uint32_t got = 0;
    std::uint32_t position = 0;
    dos.seek(handle, 0, 0, position);
    dos.read(handle, bytes.data(), static_cast<std::uint32_t>(bytes.size()), got);
    s.currentHeader = selfref::headerWordsOf(bytes.data());
    dos.close(handle);
  }
  sh.pc.runtime.ioResult();
  selfcheck::renameBack(sh);

  const auto& ref = s.selfReference;
  // A placement taken from the reference wins; without one, the size comes from the reference's
  // words 1 and 2, the page words of the MZ header.
  s.referenceSize = s.referencePlacement ? s.referencePlacement->fileSize
                                         : selfref::mzSizeFromPages(ref[1], ref[2]);
}

}  // namespace qz

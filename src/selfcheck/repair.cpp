#include "selfcheck/repair.hpp"

#include <algorithm>
#include <vector>

#include "platform/dos.hpp"
#include "platform/dos_types.hpp"
#include "platform/heap.hpp"
#include "selfcheck/program_file.hpp"
#include "selfcheck/program_image.hpp"
#include "selfcheck/self_check.hpp"

namespace qz::selfcheck {

namespace {

enum class Infection { None, Appended, Prepended };

// Beside the program file: the repaired image while it is built, and the program file
// itself while the image takes its place.
constexpr const char* kImageExtension = ".$$$";
constexpr const char* kOldExtension = ".$$O";

std::string siblingName(const std::string& path, const char* extension) {
  const auto parts = platform::Dos::fSplit(path);
  return parts.dir + parts.name + extension;
}

bool repairApplies(const Shell& sh) {
  const auto& s = sh.self;
  return (s.currentSize >= s.referenceSize && s.currentSize != 0) ||
         s.currentHeader[0] != s.selfReference[0] || sh.st.forceRestore;
}

std::uint32_t referenceImageWordOffset(const SelfCheckState& s) {
  return s.referencePlacement ? s.referencePlacement->imageWordOffset
                              : selfref::mzImageWordOffset(s.selfReference[4]);
}

Infection findInfection(Shell& sh, std::uint16_t program) {
  const auto& s = sh.self;
  const std::uint16_t imageWord = s.selfReference[14];
  const std::uint32_t imageAt = referenceImageWordOffset(s);
  if (readWordAt(sh, program, imageAt) == imageWord || sh.st.forceRestore) {
    return Infection::Appended;
  }
  const std::int64_t shifted = static_cast<std::int64_t>(s.currentSize) -
                               static_cast<std::int64_t>(s.referenceSize) + imageAt;
  if (readWordAt(sh, program, shifted) == imageWord) return Infection::Prepended;
  return Infection::None;
}

// Writes currentHeader at offset 0 of the image, cut to the image's size.
bool writeHeader(Shell& sh, std::uint16_t image, std::uint32_t imageSize) {
  std::uint8_t bytes[selfref::kHeaderBytes];
  selfref::headerBytesOf(sh.self.currentHeader, bytes);
  std::uint32_t position = 0;
  if (sh.pc.dos.seek(image, 0, 0, position) != 0) return false;
  return writeAll(sh, image, bytes, std::min(selfref::kHeaderBytes, imageSize));
}

// The appended case: the header, then the file's content up to the reference size.
bool buildAppendedImage(Shell& sh, std::uint16_t program, std::uint16_t image, std::uint32_t size) {
  platform::HeapBlock block(sh.pc.heap, kMoveBuffer);
  if (!block.ok()) return false;
  std::vector<std::uint8_t> buffer(kMoveBuffer);
  if (!writeHeader(sh, image, size)) return false;
  return size <= selfref::kHeaderBytes ||
         copyRange(sh, program, selfref::kHeaderBytes, size, image, buffer);
}

// Writes the complete image over the program file's content (the file keeps its name,
// attributes and everything the host keeps with it) and cuts it at the image's end. The
// image is never larger than the file it repairs, so this needs no new disk space.
bool copyImageBack(Shell& sh, std::uint16_t program, const std::string& imageName,
                   std::uint32_t size) {
  auto& dos = sh.pc.dos;
  platform::HeapBlock block(sh.pc.heap, kMoveBuffer);
  if (!block.ok()) return false;
  std::vector<std::uint8_t> buffer(kMoveBuffer);
  std::uint16_t image = 0;
  if (dos.open(imageName, readOnlyMode(sh), image) != 0) return false;
  std::uint32_t position = 0;
  const bool ok = dos.seek(program, 0, 0, position) == 0 &&
                  copyRange(sh, image, 0, size, program, buffer) && dos.truncate(program) == 0;
  dos.close(image);
  return ok;
}

bool setStamp(Shell& sh, const std::string& name, std::uint16_t date, std::uint16_t time) {
  std::uint16_t handle = 0;
  if (sh.pc.dos.open(name, readWriteMode(sh), handle) != 0) return false;
  const bool ok = sh.pc.dos.setFTime(handle, date, time) == 0;
  return sh.pc.dos.close(handle) == 0 && ok;
}

}  // namespace

bool replaceProgramFile(Shell& sh, const std::string& imageName, std::uint8_t attributes) {
  auto& dos = sh.pc.dos;
  const std::string& name = sh.self.fileName;
  const std::string old = siblingName(name, kOldExtension);
  dos.erase(old);
  sh.pc.runtime.ioResult();
  if (dos.rename(name, old) != 0) return false;
  if (dos.rename(imageName, name) != 0) {
    dos.rename(old, name);
    return false;
  }
  // As after any write: the archive bit is set.
  bool ok = dos.setAttr(name, attributes | platform::dos_attr::kArchive) == 0;
  ok = dos.erase(old) == 0 && ok;
  return ok;
}

namespace {

// The repair of an open program file. The repaired image is built completely in a new
// file first; only then is it written over the program file. Any failure before that
// leaves the program file exactly as it was.
bool rebuild(Shell& sh) {
  auto& s = sh.self;
  auto& dos = sh.pc.dos;
  auto& runtime = sh.pc.runtime;

  std::uint16_t program = 0;
  if (dos.open(s.fileName, readWriteMode(sh), program) != 0) {
    runtime.ioResult();
    return false;
  }
  std::uint16_t date = 0;
  std::uint16_t time = 0;
  const bool stampTaken = dos.getFTime(program, date, time) == 0;
  std::uint8_t attributes = 0;
  const bool attributesTaken = dos.getAttr(s.fileName, attributes) == 0;

  const Infection infection = findInfection(sh, program);
  const bool grown = s.currentSize > s.referenceSize;
  const auto& ref = s.selfReference;
  if (infection == Infection::Appended) {
    if (grown) writeVirCode(sh, true);
    if (ref[0] != 0) std::copy_n(ref.begin(), s.currentHeader.size(), s.currentHeader.begin());
  } else if (infection == Infection::Prepended && grown) {
    writeVirCode(sh, false);
  }

  bool built = false;
  std::uint32_t size = 0;
  const std::string imageName = siblingName(s.fileName, kImageExtension);
  std::uint16_t image = 0;
  if (infection != Infection::None && stampTaken && dos.create(imageName, 0, image) == 0) {
    bool done = false;
    if (infection == Infection::Appended) {
      size = std::min(s.currentSize, s.referenceSize);
      done = buildAppendedImage(sh, program, image, size);
    } else {
      size = s.referenceSize;
      done = removePrependedCode(sh, program, image);
      std::copy_n(ref.begin(), s.currentHeader.size(), s.currentHeader.begin());
      done = done && writeHeader(sh, image, size);
    }
    std::uint32_t actual = 0;
    done = done && dos.fileSize(image, actual) == 0 && actual == size;
    done = dos.close(image) == 0 && done;
    built = done;
    if (!built) dos.erase(imageName);
  }

  const bool copiedBack = built && copyImageBack(sh, program, imageName, size);
  if (stampTaken) dos.setFTime(program, date, time);
  const bool closed = dos.close(program) == 0;
  runtime.ioResult();
  if (!built) return false;

  bool restored = copiedBack && closed;
  if (restored) {
    dos.erase(imageName);
  } else {
    // The program file may be part-written: the complete image takes its place, with the
    // program file's stamp and attributes.
    restored = attributesTaken && setStamp(sh, imageName, date, time) &&
               replaceProgramFile(sh, imageName, attributes);
  }
  runtime.ioResult();
  return restored;
}

}  // namespace

bool restoreProgramFile(Shell& sh) {
  renameToBase(sh);
  const bool restored = repairApplies(sh) && rebuild(sh);
  renameBack(sh);
  return restored;
}

}  // namespace qz::selfcheck

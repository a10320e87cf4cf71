// Copying one directory's signature file between a partition and the floppy's BAK tree.
// The walk calls copySignatureFile for every directory it enters, with that directory
// current and walkDir set; a stop is signalled through copyStopped.

#include "select/tree_copy.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "chrome/main_screen.hpp"
#include "ui/input.hpp"
#include "ui/prompts.hpp"
#include "ui/windows.hpp"

namespace qz {

namespace {

constexpr std::uint32_t kCopyBuffer = 32000;
// The new copy is written under a name of its own beside the target and takes the target's
// name only once it is complete, so a failed write never destroys the previous good copy.
// The first of these names that no file in the directory has is used, so no file of the
// user's is ever overwritten by the copy.
constexpr const char* kPartialNames[] = {"QZBCOPY.$$$", "QZBCOPY.$$1", "QZBCOPY.$$2", "QZBCOPY.$$3",
                                         "QZBCOPY.$$4"};

enum class CopyOutcome { Done, Skipped, WriteFailed };

// Esc or the right button while a copy runs asks whether to suspend; true when suspended.
bool userSuspends(Shell& sh) {
  if (!keyPending(sh) && !mouseEventPending(sh)) return false;
  sh.st.lastKey = readKeyOrButton(sh);
  if (sh.st.lastKey != keys::kEsc && sh.st.lastKey != keys::kRightButton) return false;
  if (askYesNo(sh, "Suspend operation. (Y/N)?")) return true;
  if (sh.tk.windowDepth > 0) closeWindows(sh, 1);
  return false;
}

// The name the new copy is written under in the target directory: one that no file there
// has. Empty when every name is taken; a directory that cannot be read gives the first name
// (creating it then fails as any write there would).
std::string unusedPartialName(Shell& sh, const std::string& targetPrefix) {
  for (const char* candidate : kPartialNames) {
    const std::string path = targetPrefix + candidate;
    std::uint8_t attr = 0;
    const std::uint16_t error = sh.pc.dos.getAttr(path, attr);
    sh.pc.runtime.ioResult();
    if (error != 0) return path;
  }
  return {};
}

// Copies the open source file (handle src, size bytes) to targetDir + name through one
// 32,000-byte buffer, in pieces. The copy is written completely under a temporary name and
// then replaces the target. A source that cannot be read to its size leaves the target as
// it was and counts as skipped.
CopyOutcome copyThroughBuffer(Shell& sh, std::uint16_t src, std::uint32_t size,
                              const std::string& targetPrefix, const std::string& name) {
  auto& dos = sh.pc.dos;
  const std::string partial = unusedPartialName(sh, targetPrefix);
  const std::string target = targetPrefix + name;
  std::vector<std::uint8_t> buffer(kCopyBuffer);

  std::uint16_t dst = 0;
  if (partial.empty() || dos.create(partial, 0, dst) != 0) {
    sh.pc.runtime.ioResult();
    return CopyOutcome::WriteFailed;
  }
  std::uint32_t done = 0;
  bool writeOk = true;
  bool readOk = true;
  while (done < size) {
    std::uint32_t want = std::min(kCopyBuffer, size - done);
    std::uint32_t got = 0;
    if (dos.read(src, buffer.data(), want, got) != 0 || got != want) {
      readOk = false;
      break;
    }
    std::uint32_t written = 0;
    if (dos.write(dst, buffer.data(), got, written) != 0 || written != got) {
      writeOk = false;
      break;
    }
    done += got;
  }
  if (dos.close(dst) != 0) writeOk = false;
  if (!readOk || !writeOk) {
    dos.erase(partial);
    sh.pc.runtime.ioResult();
    return readOk ? CopyOutcome::WriteFailed : CopyOutcome::Skipped;
  }
  // Put the complete copy in place of the old one.
  std::uint8_t attr = 0;
  if (dos.getAttr(target, attr) == 0 && dos.erase(target) != 0) {
    dos.erase(partial);
    sh.pc.runtime.ioResult();
    return CopyOutcome::WriteFailed;
  }
  sh.pc.runtime.ioResult();
  if (dos.rename(partial, target) != 0) {
    // The old copy is gone by now: the new one stays under its own name.
    sh.pc.runtime.ioResult();
    return CopyOutcome::WriteFailed;
  }
  return CopyOutcome::Done;
}

// Opens the signature file of the current directory and copies it to targetPrefix.
// Returns nothing useful when the directory has no copyable file.
CopyOutcome copyCurrentSignatureFile(Shell& sh, const std::string& targetPrefix) {
  auto& dos = sh.pc.dos;
  const std::string name = kDefaultSignatureName;
  std::uint16_t src = 0;
  // Opened for reading and writing in the mode in force: a read-only file is passed over.
  if (dos.open(name, sh.pc.fileMode, src) != 0) {
    sh.pc.runtime.ioResult();
    return CopyOutcome::Skipped;
  }
  std::uint32_t size = 0;
  dos.fileSize(src, size);
  if (userSuspends(sh)) {
    dos.close(src);
    sh.st.copyStopped = true;
    return CopyOutcome::Skipped;
  }
  if (sh.pc.heap.largestFreeBlock() <= kCopyBuffer) {
    dos.close(src);
    return CopyOutcome::Skipped;
  }
  platform::HeapBlock block(sh.pc.heap, kCopyBuffer);
  CopyOutcome outcome = copyThroughBuffer(sh, src, size, targetPrefix, name);
  dos.close(src);
  sh.pc.runtime.ioResult();
  return outcome;
}

void backupDirectory(Shell& sh) {
  auto& st = sh.st;
  const std::string walkDir = st.walkDir.str();
  const std::string rel = walkDir.size() > 3 ? walkDir.substr(3) : std::string();
  const std::string mirror = st.floppyPath.str() + (rel.empty() ? "BAK" : "BAK\\" + rel);
  const std::string prefix = mirror + "\\";

  if (sh.pc.dos.mkDir(mirror) == 0) showPrompt(sh, "Creating " + mirror);
  sh.pc.runtime.ioResult();

  switch (copyCurrentSignatureFile(sh, prefix)) {
    case CopyOutcome::Done:
      showPrompt(sh, "Writing " + prefix + kDefaultSignatureName);
      break;
    case CopyOutcome::WriteFailed:
      showPrompt(sh, "Disk is write protected, full or not formated. Restart this backup.");
      st.copyStopped = true;
      for (;;) {
        KeyWord k = readKeyOrButton(sh);
        if (k == keys::kEsc || k == keys::kRightButton) break;
      }
      break;
    case CopyOutcome::Skipped:
      break;
  }
}

void restoreDirectory(Shell& sh) {
  auto& st = sh.st;
  auto& dos = sh.pc.dos;
  const std::string walkDir = st.walkDir.str();
  const std::string rel = walkDir.size() == 6  ? walkDir.substr(6)
                          : walkDir.size() > 7 ? walkDir.substr(7)
                                               : std::string();
  const std::string targetDir = st.partitionRoot.str() + rel;
  const std::uint16_t changed = dos.chDir(targetDir);
  const std::string prefix = targetDir.size() > 3 ? targetDir + "\\" : targetDir;
  sh.pc.runtime.ioResult();
  if (changed != 0) return;  // the partition has no such directory: nothing is created
  dos.chDir(walkDir);
  sh.pc.runtime.ioResult();

  switch (copyCurrentSignatureFile(sh, prefix)) {
    case CopyOutcome::Done:
      showPrompt(sh, "Restoring " + prefix + kDefaultSignatureName);
      break;
    case CopyOutcome::WriteFailed:
      st.copyStopped = true;
      break;
    case CopyOutcome::Skipped:
      break;
  }
}

}  // namespace

void copySignatureFile(Shell& sh) {
  if (sh.st.selectionMode == 'R')
    restoreDirectory(sh);
  else
    backupDirectory(sh);
}

}  // namespace qz

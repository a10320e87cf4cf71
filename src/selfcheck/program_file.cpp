/*
 * Wraps the shell's DOS calls into the file steps the self-check needs: exact reads at an offset,
 * full writes, chunked copies between two handles, and renames of the program file between its
 * full name and its base name. copyRange seeks only the source and writes wherever the target
 * stands, so callers seek the target first. readerOf adapts readAt to the ReadAt callback of the
 * image code; the lambda holds the shell by reference and must not outlive it.
 */
#include "selfcheck/program_file.hpp"

#include <algorithm>

#include "platform/dos_types.hpp"

namespace qz::selfcheck {

namespace mode = platform::dos_mode;

std::uint8_t readWriteMode(const Shell& sh) {
  return sh.st.defaultFileMode;
}

std::uint8_t readOnlyMode(const Shell& sh) {
  // Keeps the high four bits of the default mode and replaces the low four with kRead, so a
  // default of 0x42 gives 0x40 | kRead.
  return static_cast<std::uint8_t>((sh.st.defaultFileMode & 0xF0) | mode::kRead);
}

bool readAt(Shell& sh, std::uint16_t handle, std::uint32_t offset, std::uint8_t* out,
            std::uint32_t n) {
  std::uint32_t position = 0;
  // Origin 0 counts the offset from the file's start.
  if (sh.pc.dos.seek(handle, offset, 0, position) != 0) return false;
  std::uint32_t got = 0;
  if (sh.pc.dos.read(handle, out, n, got) != 0) return false;
  return got == n;
}

std::optional<std::uint16_t> readWordAt(Shell& sh, std::uint16_t handle, std::int64_t offset) {
  // The offset arrives signed so that a shifted place that falls before the start yields nothing
  // instead of wrapping: currentSize 1000, referenceSize 1200 and offset 17 give -183.
  if (offset < 0 || offset > 0xFFFFFFFFLL) return std::nullopt;
  std::uint8_t b[2] = {0, 0};
  if (!readAt(sh, handle, static_cast<std::uint32_t>(offset), b, 2)) return std::nullopt;
  // Low byte first.
  return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

bool writeAll(Shell& sh, std::uint16_t handle, const std::uint8_t* data, std::uint32_t n) {
  if (n == 0) return true;  // a write of 0 bytes would cut the file
  std::uint32_t written = 0;
  if (sh.pc.dos.write(handle, data, n, written) != 0) return false;
  return written == n;
}

bool copyRange(Shell& sh, std::uint16_t source, std::uint32_t from, std::uint32_t to,
               std::uint16_t target, std::vector<std::uint8_t>& buffer) {
  std::uint32_t position = 0;
  if (sh.pc.dos.seek(source, from, 0, position) != 0) return false;
  std::uint32_t at = from;
  while (at < to) {
    // Each chunk is the smaller of the buffer and what is left: a 4096-byte buffer copying 0 to
    // 10000 reads 4096, 4096, then 1808.
    const auto want = static_cast<std::uint32_t>(std::min<std::size_t>(buffer.size(), to - at));
    std::uint32_t got = 0;
    // A read of 0 bytes means the file ended before `to`; without this check the loop would never
    // end.
    if (sh.pc.dos.read(source, buffer.data(), want, got) != 0 || got == 0) return false;
    if (!writeAll(sh, target, buffer.data(), got)) return false;
    at += got;
  }
  return true;
}

selfref::ReadAt readerOf(Shell& sh, std::uint16_t handle) {
  return [&sh, handle](std::uint32_t offset, std::uint8_t* out, std::uint32_t n) {
    return readAt(sh, handle, offset, out, n);
  };
}

std::string withoutLastThree(const std::string& path) {
  // "A.EXE" gives "A."; a path shorter than three characters gives an empty text, which
  // programFileFound takes as no base name to wait for.
  return path.size() < 3 ? std::string() : path.substr(0, path.size() - 3);
}

namespace {

bool fileExists(Shell& sh, const std::string& path) {
  platform::DosFindState state;
  platform::DosFindEntry entry;
  constexpr std::uint8_t kAnyFileButDirectory =
      platform::dos_attr::kReadOnly | platform::dos_attr::kHidden | platform::dos_attr::kSystem |
      platform::dos_attr::kArchive;
  // An empty path is never searched for.
  const bool found =
      !path.empty() && sh.pc.dos.findFirst(path, kAnyFileButDirectory, state, entry) == 0;
  sh.pc.runtime.ioResult();
  return found;
}

}  // namespace

bool programFileFound(Shell& sh, const std::string& fullPath) {
  const std::string base = withoutLastThree(fullPath);
  // With a 100 ms step and a 3000 ms limit, fullPath is looked for at most 31 times (waited 0 to
  // 3000).
  for (std::uint32_t waited = 0;; waited += kRenameWaitStepMs) {
    if (fileExists(sh, fullPath)) return true;
    // Waiting goes on only while the base name exists; if neither name exists, the answer is false
    // at once.
    if (waited >= kRenameWaitMs || base.empty() || !fileExists(sh, base)) return false;
    sh.pc.delay(kRenameWaitStepMs);
  }
}

void renameToBase(Shell& sh) {
  auto& s = sh.self;
  // Acts only when fileName is exactly basePath + "EXE".
  if (s.basePath.empty() || s.fileName != s.basePath + "EXE") return;
  // fileName changes only after a successful rename, so it keeps naming the file where it is.
  if (sh.pc.dos.rename(s.fileName, s.basePath) == 0) s.fileName = s.basePath.str();
  sh.pc.runtime.ioResult();
}

void renameBack(Shell& sh) {
  auto& s = sh.self;
  // Acts only while the file stands under its base name, that is after renameToBase moved it.
  if (s.basePath.empty() || s.fileName != s.basePath.str()) return;
  const std::string full = s.basePath + "EXE";
  if (sh.pc.dos.rename(s.basePath, full) == 0) s.fileName = full;
  sh.pc.runtime.ioResult();
}

}  // namespace qz::selfcheck

/*
 * Writes files so the old content stays until the new content is complete. writeFileSafely writes
 * to a free QZTMPnnn.$$$ name in the target's directory and stamps it. It then moves the old file
 * aside under a second free name, renames the new file into place, and only then erases the old
 * one. appendLine rewrites a whole file through that path. ReportWriter::line collects report text
 * wrapped line by line.
 */
#include "tools/common/safe_write.hpp"

#include <cstdio>

#include "platform/dos_types.hpp"
#include "tools/common/tool_screen.hpp"

namespace qz::tools {

namespace {

using platform::dos_attr::kReadOnly;
namespace err = platform::dos_error;

bool exists(platform::Dos& dos, std::string_view path) {
  std::uint8_t attr = 0;
  // Any error from getAttr counts as the file not existing.
  return dos.getAttr(path, attr) == 0;
}

std::string directoryOf(std::string_view path) {
  return platform::Dos::fSplit(path).dir;
}

}  // namespace

std::uint16_t readWholeFile(platform::Dos& dos, std::string_view path, std::string& content) {
  content.clear();
  std::uint16_t handle = 0;
  if (std::uint16_t e = dos.open(path, platform::dos_mode::kRead, handle)) return e;
  std::uint32_t size = 0;
  std::uint16_t e = dos.fileSize(handle, size);
  if (!e) {
    content.resize(size);
    std::uint32_t got = 0;
    // An empty file is not read. A short read counts as a read fault, and any error leaves content
    // empty.
    e = size ? dos.read(handle, content.data(), size, got) : 0;
    if (!e && got != size) e = err::kReadFault;
  }
  // The handle is closed after every successful open, and the close result is not used.
  dos.close(handle);
  if (e) content.clear();
  return e;
}

std::string freeTemporaryName(platform::Dos& dos, std::string_view dir) {
  char name[16];
  for (int n = 0; n < 1000; ++n) {
    // The candidates run from QZTMP000.$$$ upward, and the first absent one is taken.
    std::snprintf(name, sizeof name, "QZTMP%03d.$$$", n);
    std::string candidate = std::string(dir) + name;
    if (!exists(dos, candidate)) return candidate;
  }
  return std::string(dir) + "QZTMP999.$$$";
}

std::uint16_t writeFileSafely(platform::Dos& dos, std::string_view path, std::string_view content,
                              const std::optional<FileStamp>& stamp) {
  const std::string dir = directoryOf(path);
  const std::string temp = freeTemporaryName(dos, dir);
  std::uint16_t handle = 0;
  if (std::uint16_t e = dos.create(temp, 0, handle)) return e;
  std::uint16_t e = 0;
  std::size_t done = 0;
  while (!e && done < content.size()) {
    const auto chunk =
        static_cast<std::uint32_t>(std::min<std::size_t>(content.size() - done, 1u << 20));
    std::uint32_t written = 0;
    e = dos.write(handle, content.data() + done, chunk, written);
    // A short write is reported as a full disk, while done still advances by what was written.
    if (!e && written != chunk) e = err::kDiskFull;
    done += written;
  }
  // The stamp is set through the handle before the close.
  if (!e && stamp) e = dos.setFTime(handle, stamp->date, stamp->time);
  // A close error is kept only when nothing failed before it.
  if (std::uint16_t c = dos.close(handle); !e) e = c;
  if (e) {
    // On any failure so far, only the temporary file is erased and the target stays as it was.
    dos.erase(temp);
    return e;
  }

  // The old file steps aside under a second temporary name until the new one is in place.
  std::string aside;
  std::uint8_t oldAttr = 0;
  if (dos.getAttr(path, oldAttr) == 0) {
    // The read-only bit is cleared for the move and restored if the move fails.
    if (oldAttr & kReadOnly) dos.setAttr(path, static_cast<std::uint8_t>(oldAttr & ~kReadOnly));
    // This runs after the first temporary file exists, so it yields a different name.
    aside = freeTemporaryName(dos, dir);
    if (std::uint16_t r = dos.rename(path, aside)) {
      if (oldAttr & kReadOnly) dos.setAttr(path, oldAttr);
      dos.erase(temp);
      return r;
    }
  }
  if (std::uint16_t r = dos.rename(temp, path)) {
    if (!aside.empty()) {
      // The old file goes back under its name when the new one cannot take it.
      dos.rename(aside, path);
      if (oldAttr & kReadOnly) dos.setAttr(path, oldAttr);
    }
    dos.erase(temp);
    return r;
  }
  if (!aside.empty()) dos.erase(aside);
  // The new file gets its attributes only when a stamp is given.
  if (stamp) dos.setAttr(path, stamp->attr);
  return 0;
}

void ReportWriter::line(std::string_view text) {
  // Each line of the text on its own, wrapped to what the report viewer shows.
  for (;;) {
    // The text is split at CR LF, and each part is wrapped separately.
    const std::size_t end = text.find("\r\n");
    for (const std::string& piece : wrapLine(text.substr(0, end))) {
      text_ += piece;
      text_ += "\r\n";
    }
    if (end == std::string_view::npos) return;
    text = text.substr(end + 2);
    // Text ending in CR LF adds no empty line after it.
    if (text.empty()) return;
  }
}

std::uint16_t appendLine(platform::Dos& dos, std::string_view path, std::string_view line) {
  std::string content;
  std::uint16_t e = readWholeFile(dos, path, content);
  // A missing file is treated as empty; any other read error stops the append.
  if (e && e != err::kFileNotFound) return e;
  // A trailing Ctrl-Z (1Ah) end-of-file mark is dropped so the new line does not follow it.
  if (!content.empty() && content.back() == '\x1A') content.pop_back();
  // An unterminated last line is ended first, so the new line starts on a line of its own.
  if (!content.empty() && content.back() != '\n') content += "\r\n";
  for (const std::string& piece : wrapLine(line)) {
    content += piece;
    content += "\r\n";
  }
  return writeFileSafely(dos, path, content);
}

}  // namespace qz::tools

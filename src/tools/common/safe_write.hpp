#pragma once
// Whole-file reads and writes through the DOS services, and reports. A file is replaced
// only once its new content has been written completely under a temporary name, so a
// failure part-way always leaves the old file as it was.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.hpp"

namespace qz::tools {

// Reads a whole file; DOS error code, 0 on success.
std::uint16_t readWholeFile(platform::Dos& dos, std::string_view path, std::string& content);

// Date, time and attributes to give a replaced file (a repaired program keeps its own).
struct FileStamp {
  std::uint16_t date = 0;
  std::uint16_t time = 0;
  std::uint8_t attr = 0;
};

// Writes content under a free temporary name in the file's directory, then puts it in the
// file's place. Read-only files are replaced too (their attribute comes back with stamp).
// Returns 0 or the DOS error code of the step that failed; the old file then stays.
std::uint16_t writeFileSafely(platform::Dos& dos, std::string_view path, std::string_view content,
                              const std::optional<FileStamp>& stamp = std::nullopt);

// A free name "QZTMPnnn.$$$" in a directory (with its trailing backslash).
std::string freeTemporaryName(platform::Dos& dos, std::string_view dir);

// A plain-text report: lines gathered in memory and written afresh as a whole, with CR LF
// line ends. A line longer than the report viewer shows (75 characters) is wrapped.
class ReportWriter {
 public:
  explicit ReportWriter(std::string path) : path_(std::move(path)) {}
  void line(std::string_view text = {});
  const std::string& path() const { return path_; }
  const std::string& text() const { return text_; }
  std::uint16_t save(platform::Dos& dos) const { return writeFileSafely(dos, path_, text_); }

 private:
  std::string path_;
  std::string text_;
};

// Appends one line (CR LF added, wrapped like a report line) to a text file, creating it
// when missing; the file is rewritten safely as a whole.
std::uint16_t appendLine(platform::Dos& dos, std::string_view path, std::string_view line);

}  // namespace qz::tools

/*
 * Resolves a DOS path text against a table of per-drive current directories, giving a drive, a
 * canonical component list and an error code without touching any host file system. parseDosPath
 * normalises each component through dosname. It then checks the directory part with
 * dosDirTextLength against kMaxDosDirText. formatDosPath turns such a component list back into
 * text, and splitDosPath works on text alone without resolving anything.
 */
#include "platform/dos/dos_path.hpp"

#include <algorithm>

#include "platform/dos/dos_names.hpp"

namespace qz::platform {

namespace {

bool isSeparator(char c) {
  return c == '\\' || c == '/';
}

bool allDots(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c == '.'; });
}

}  // namespace

DosPath parseDosPath(std::string_view text, const DosPathContext& context, bool allowWildcards) {
  DosPath result;
  // Only a colon in the second position marks a drive; a letter outside A-Z, or a drive with no
  // current directory, gives error 15.
  const bool hasDrive = text.size() >= 2 && text[1] == ':';
  const char letter = hasDrive ? dosname::upper(text[0]) : context.currentDrive;
  if (letter < 'A' || letter > 'Z' ||
      !context.currentDirs[static_cast<std::size_t>(letter - 'A')]) {
    result.error = dos_error::kInvalidDrive;
    return result;
  }
  result.drive = letter;
  const auto& cwd = *context.currentDirs[static_cast<std::size_t>(letter - 'A')];
  std::string_view rest = hasDrive ? text.substr(2) : text;
  // "C:" alone names that drive's current directory without error, while empty text sets error 3
  // but still fills in the components.
  if (rest.empty()) {
    if (!hasDrive) result.error = dos_error::kPathNotFound;
    result.components = cwd;
    result.folderOnly = true;
    return result;
  }
  // A leading separator starts from the root (an empty list); otherwise pieces are added to the
  // current directory.
  if (!isSeparator(rest.front())) result.components = cwd;

  std::size_t start = 0;
  // The <= lets a trailing separator yield a final empty piece, which sets folderOnly; "\" alone
  // ends the same way and gives the root as a folder.
  while (start <= rest.size()) {
    std::size_t end = start;
    while (end < rest.size() && !isSeparator(rest[end])) ++end;
    const std::string_view piece = rest.substr(start, end - start);
    const bool last = end >= rest.size();
    if (piece.empty()) {
      if (last && start > 0) result.folderOnly = true;
    } else if (piece == ".") {
    } else if (piece == "..") {
      // ".." at the root is ignored, so a path never rises above it.
      if (!result.components.empty()) result.components.pop_back();
    } else if (allDots(piece)) {
      result.error = dos_error::kPathNotFound;
      return result;
    } else {
      std::string name = dosname::normaliseComponent(piece, allowWildcards && last);
      if (name.empty()) {
        result.error = dos_error::kPathNotFound;
        return result;
      }
      result.components.push_back(std::move(name));
    }
    start = end + 1;
  }

  // Every component but the name must fit into the directory text DOS can keep.
  const std::size_t dirCount = result.folderOnly || result.components.empty()
                                   ? result.components.size()
                                   : result.components.size() - 1;
  // For {"DIR","SUB","F.TXT"} without folderOnly, two components count: 1+3+1+3 = 8 bytes, under
  // the limit of 64.
  if (dosDirTextLength(result.components, dirCount) > kMaxDosDirText) {
    result.error = dos_error::kPathNotFound;
  }
  return result;
}

std::string formatDosPath(char drive, const std::vector<std::string>& components,
                          std::size_t count) {
  count = std::min(count, components.size());
  std::string out{drive, ':'};
  if (count == 0) return out + "\\";
  for (std::size_t i = 0; i < count; ++i) out += "\\" + components[i];
  return out;
}

std::size_t dosDirTextLength(const std::vector<std::string>& components, std::size_t count) {
  count = std::min(count, components.size());
  // The root's text is the single backslash.
  if (count == 0) return 1;
  std::size_t n = 0;
  for (std::size_t i = 0; i < count; ++i) n += 1 + components[i].size();
  return n;
}

DosSplitPath splitDosPath(std::string_view path) {
  DosSplitPath out;
  // A colon also ends the directory, so "C:FILE.TXT" gives dir "C:", name "FILE" and ext ".TXT";
  // the extension starts at the last dot of the file part.
  const auto dirEnd = path.find_last_of("\\/:");
  const std::size_t nameStart = dirEnd == std::string_view::npos ? 0 : dirEnd + 1;
  out.dir = std::string(path.substr(0, nameStart));
  std::string_view file = path.substr(nameStart);
  const auto dot = file.rfind('.');
  if (dot != std::string_view::npos) {
    out.ext = std::string(file.substr(dot));
    file = file.substr(0, dot);
  }
  out.name = std::string(file);
  return out;
}

}  // namespace qz::platform

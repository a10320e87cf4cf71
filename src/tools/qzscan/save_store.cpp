/*
 * Keeps Method 2's copies of infected files in one store directory, whose path dir_ ends with a
 * backslash. The index QZSAVE.LST in that directory holds one line per copy: the copy name, date,
 * time, attributes and original path, separated by '|'. keep writes the copy and then appends its
 * line, list reads the lines back, and rewrite replaces the index with the copies still kept.
 */
#include "tools/qzscan/save_store.hpp"

#include <charconv>
#include <cstdio>

#include "tools/common/dos_tree.hpp"

namespace qz::tools::qzscan {

namespace {

constexpr const char* kIndexName = "QZSAVE.LST";

// Always yields one more part than there are separators, so "a||b" gives three parts and an empty
// line gives one empty part.
std::vector<std::string_view> split(std::string_view line, char sep) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = line.find(sep, start);
    parts.push_back(line.substr(start, at == std::string_view::npos ? line.npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

template <class T>
bool number(std::string_view text, T& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // The whole text must be a number that fits in T, so empty text or trailing characters fail.
  return ec == std::errc() && end == text.data() + text.size();
}

std::string indexLine(const SavedCopy& c) {
  return c.copyName + "|" + std::to_string(c.stamp.date) + "|" + std::to_string(c.stamp.time) +
         "|" + std::to_string(c.stamp.attr) + "|" + c.originalPath;
}

}  // namespace

std::uint16_t SaveStore::list(std::vector<SavedCopy>& copies) {
  copies.clear();
  std::string text;
  const std::uint16_t e = readWholeFile(dos_, dir_ + kIndexName, text);
  // A missing index, or a store directory that does not exist yet, means no copies rather than an
  // error.
  if (e == platform::dos_error::kFileNotFound || e == platform::dos_error::kPathNotFound) return 0;
  if (e) return e;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line = std::string_view(text).substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const auto parts = split(line, '|');
    SavedCopy c;
    if (parts.size() != 5 || !number(parts[1], c.stamp.date) || !number(parts[2], c.stamp.time) ||
        !number(parts[3], c.stamp.attr) || parts[0].empty() || parts[4].empty()) {
      continue;  // a line that does not have the form names no copy
    }
    c.copyName = std::string(parts[0]);
    c.originalPath = std::string(parts[4]);
    copies.push_back(std::move(c));
  }
  return 0;
}

std::uint16_t SaveStore::keep(std::string_view originalPath, std::string_view content,
                              const FileStamp& stamp, std::string& copyPath) {
  if (!existingDirectory(dos_, dir_)) {
    if (std::uint16_t e = dos_.mkDir(dir_.substr(0, dir_.size() - 1))) return e;
  }
  std::vector<SavedCopy> copies;
  if (std::uint16_t e = list(copies)) return e;
  // The next number after the highest in use, and never a name that is already taken.
  unsigned long next = 1;
  for (const SavedCopy& c : copies) {
    unsigned long n = 0;
    // All of the first eight characters must be digits, so "00000012.SAV" counts as 12 and the
    // next name is 00000013.SAV. Names that do not start with eight digits are ignored.
    if (number(std::string_view(c.copyName).substr(0, 8), n) && n >= next) next = n + 1;
  }
  SavedCopy copy;
  for (;; ++next) {
    char name[16];
    // The number is kept to eight digits by wrapping, and any name for which getAttr finds a file
    // is passed over.
    std::snprintf(name, sizeof name, "%08lu.SAV", next % 100000000ul);
    std::uint8_t attr = 0;
    if (dos_.getAttr(dir_ + name, attr) != 0) {
      copy.copyName = name;
      break;
    }
  }
  copy.originalPath = std::string(originalPath);
  copy.stamp = stamp;
  copyPath = dir_ + copy.copyName;
  if (std::uint16_t e = writeFileSafely(dos_, copyPath, content)) return e;
  // If the index line cannot be appended, the copy just written is erased, because list would
  // never name it.
  if (std::uint16_t e = appendLine(dos_, dir_ + kIndexName, indexLine(copy))) {
    dos_.erase(copyPath);
    return e;
  }
  return 0;
}

std::uint16_t SaveStore::rewrite(const std::vector<SavedCopy>& copies) {
  if (copies.empty()) {
    dos_.erase(dir_ + kIndexName);
    dos_.rmDir(dir_.substr(0, dir_.size() - 1));  // only goes when nothing else is left in it
    return 0;
  }
  std::string text;
  for (const SavedCopy& c : copies) text += indexLine(c) + "\r\n";
  return writeFileSafely(dos_, dir_ + kIndexName, text);
}

}  // namespace qz::tools::qzscan

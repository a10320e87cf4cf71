/*
 * Walks DOS directory trees through findFirst and findNext. listDirectory reads one directory into
 * files and subdirectory names. walk recurses depth first, calling visit on each listing before
 * entering its subdirectories. matchesDosPattern splits name and pattern at their first dot and
 * matches the two halves with matchPart, and existingDirectory canonicalises a path through
 * dos.resolve before checking that it names a directory.
 */
#include "tools/common/dos_tree.hpp"

#include <optional>

#include "platform/dos_types.hpp"

namespace qz::tools {

namespace {

constexpr std::size_t kMaxPath = 127;
// Every attribute except the volume label, so hidden and system files are found too.
constexpr std::uint8_t kEverything = platform::dos_attr::kReadOnly | platform::dos_attr::kHidden |
                                     platform::dos_attr::kSystem | platform::dos_attr::kDirectory |
                                     platform::dos_attr::kArchive;

// One part of an 8.3 name ("?" matches one character or the end, "*" the rest).
bool matchPart(std::string_view name, std::string_view pattern) {
  // '?' consumes a character if one is left, so "AB?" matches "AB" and "ABC" but not "ABCD", since
  // the end check fails with i = 3 against a length of 4.
  std::size_t i = 0;
  for (std::size_t p = 0; p < pattern.size(); ++p) {
    const char c = pattern[p];
    // '*' accepts the rest of the name; anything after it in the pattern is not looked at.
    if (c == '*') return true;
    if (c == '?') {
      if (i < name.size()) ++i;
      continue;
    }
    if (i >= name.size() || name[i] != c) return false;
    ++i;
  }
  return i == name.size();
}

void walk(platform::Dos& dos, const std::string& dir, int depth,
          const std::function<bool(const std::string&, const std::string&)>& skipDir,
          const std::function<void(const DirListing&)>& visit) {
  DirListing listing = listDirectory(dos, dir);
  visit(listing);
  // Directories at depth 40 are still visited, but nothing below them is entered.
  if (depth >= 40) return;  // a loop of links could otherwise go on for ever
  for (const std::string& sub : listing.subdirs) {
    if (skipDir && skipDir(dir, sub)) continue;
    std::string child = dir + sub + "\\";
    // A child path over 127 characters is skipped along with its whole subtree.
    if (child.size() > kMaxPath) continue;
    walk(dos, child, depth + 1, skipDir, visit);
  }
}

}  // namespace

std::string upperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

bool matchesDosPattern(std::string_view name, std::string_view pattern) {
  const std::string n = upperAscii(name);
  const std::string p = upperAscii(pattern);
  // Only the first dot splits a name; "FOO.TXT" against "*.EXE" gives base "*" (match) and
  // extension TXT against EXE (no match).
  const std::size_t nd = n.find('.');
  const std::size_t pd = p.find('.');
  const std::string_view nBase = std::string_view(n).substr(0, nd);
  const std::string_view nExt =
      nd == std::string::npos ? std::string_view() : std::string_view(n).substr(nd + 1);
  const std::string_view pBase = std::string_view(p).substr(0, pd);
  const std::string_view pExt =
      pd == std::string::npos ? std::string_view() : std::string_view(p).substr(pd + 1);
  // "*" alone matches names with or without an extension, as DOS treats "*" like "*.*".
  if (pd == std::string::npos && pBase == "*") return true;
  return matchPart(nBase, pBase) && matchPart(nExt, pExt);
}

DirListing listDirectory(platform::Dos& dos, std::string_view dir) {
  DirListing listing;
  listing.dir = std::string(dir);
  if (listing.dir.empty() || listing.dir.back() != '\\') listing.dir += '\\';
  platform::DosFindState state;
  platform::DosFindEntry entry;
  std::uint16_t e = dos.findFirst(listing.dir + "*.*", kEverything, state, entry);
  // "No more files" on the first search only means the directory is empty, so it is not recorded
  // as an error.
  if (e && e != platform::dos_error::kNoMoreFiles) listing.error = e;
  while (!e) {
    if (entry.isDirectory()) {
      if (entry.name != "." && entry.name != "..") listing.subdirs.push_back(entry.name);
    } else if (!entry.isVolumeLabel()) {
      listing.files.push_back(entry);
    }
    e = dos.findNext(state, entry);
  }
  return listing;
}

std::optional<std::string> existingDirectory(platform::Dos& dos, std::string_view path) {
  const platform::DosResolvedPath r = dos.resolve(path);
  if (r.error) return std::nullopt;
  std::string dir = r.path;
  // A drive root like "C:\" is checked by listing it, since existence of a root is tested by a
  // successful search.
  if (dir.size() == 3 && dir[1] == ':' && dir[2] == '\\') {
    if (!dos.driveExists(r.drive)) return std::nullopt;
    // The root exists when it can be listed (a floppy drive may have no diskette).
    platform::DosFindState state;
    platform::DosFindEntry entry;
    const std::uint16_t e = dos.findFirst(dir + "*.*", kEverything, state, entry);
    if (e && e != platform::dos_error::kNoMoreFiles) return std::nullopt;
    return dir;
  }
  std::uint8_t attr = 0;
  // Any other path must exist and carry the directory attribute.
  if (dos.getAttr(dir, attr) || !(attr & platform::dos_attr::kDirectory)) return std::nullopt;
  if (dir.back() != '\\') dir += '\\';
  return dir;
}

void walkTree(platform::Dos& dos, std::string_view dir,
              const std::function<bool(const std::string&, const std::string&)>& skipDir,
              const std::function<void(const DirListing&)>& visit) {
  std::string start(dir);
  // Ensures the trailing backslash that walk appends subdirectory names to.
  if (start.empty() || start.back() != '\\') start += '\\';
  walk(dos, start, 0, skipDir, visit);
}

}  // namespace qz::tools

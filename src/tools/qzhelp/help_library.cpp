/*
 * Reads the help reader's command tail and gathers the topics of several help files into one
 * library. parseHelpArgs splits the tail at slashes. loadHelpFiles resolves, reads and parses each
 * file in turn, appends its topics and records a problem line for each file or topic it leaves
 * out. Because a clashing topic is left out, later lookups through HelpLibrary::find and the index
 * from indexTopic always see the earlier file's topic. defaultHelpFiles supplies the file list
 * from the program's directory.
 */
#include "tools/qzhelp/help_library.hpp"

#include <set>

#include "platform/dos_types.hpp"
#include "tools/common/safe_write.hpp"

namespace qz::tools::qzhelp {

namespace {

std::string_view trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t");
  return s.substr(first, last - first + 1);
}

// A text line without links, for the index's fixed lines.
HelpLine plain(std::string text) {
  HelpLine l;
  l.text = std::move(text);
  return l;
}

}  // namespace

HelpArgs parseHelpArgs(std::string_view tail) {
  HelpArgs a;
  // The topic is everything before the first slash, so a tail of only options gives an empty
  // topic.
  const std::size_t slash = tail.find('/');
  a.topic = std::string(trim(tail.substr(0, slash)));
  if (slash == std::string_view::npos) return a;
  std::string_view rest = tail.substr(slash + 1);
  for (;;) {
    const std::size_t next = rest.find('/');
    const std::string_view part = trim(rest.substr(0, next));
    // Options are told apart by their first two characters in upper case, so /m=file adds a file
    // like /M=FILE. /Q and /P must stand alone, so /QX goes to unknown.
    const std::string key = topicKey(part.substr(0, 2));
    if (key == "M=") {
      const std::string_view file = trim(part.substr(2));
      // An /M= with nothing after it adds no file.
      if (!file.empty()) a.files.emplace_back(file);
    } else if (topicKey(part) == "Q") {
      a.quitOnEsc = true;
    } else if (topicKey(part) == "P") {
      a.page = true;
    } else if (!part.empty()) {
      a.unknown.push_back("/" + std::string(part));
    }
    if (next == std::string_view::npos) break;
    rest = rest.substr(next + 1);
  }
  return a;
}

// Searches every name of every topic in library order, so the first topic holding a name wins; an
// empty or all-blank name finds nothing.
const HelpTopic* HelpLibrary::find(std::string_view name) const {
  const std::string key = topicKey(trim(name));
  if (key.empty()) return nullptr;
  for (const HelpTopic& t : topics) {
    for (const std::string& n : t.names) {
      if (topicKey(n) == key) return &t;
    }
  }
  return nullptr;
}

HelpLibrary loadHelpFiles(platform::Dos& dos, const std::vector<std::string>& files) {
  HelpLibrary lib;
  std::set<std::string> read;
  for (const std::string& given : files) {
    // When resolving fails, the given name serves as the path, both for the repeat check and in
    // the message, and the resolve error is reported instead of a read error.
    const platform::DosResolvedPath resolved = dos.resolve(given);
    const std::string path = resolved.error ? given : resolved.path;
    // A path already tried is skipped even if it failed, so a file named twice gives at most one
    // problem line.
    if (!read.insert(path).second) continue;
    std::string content;
    // The file is read only when resolving succeeded; a nonzero code from either step is the
    // error.
    if (std::uint16_t e = resolved.error ? resolved.error : readWholeFile(dos, path, content)) {
      // These three codes count as a missing file and get a short message; any other code is
      // reported by its number.
      const bool missing = e == platform::dos_error::kFileNotFound ||
                           e == platform::dos_error::kPathNotFound ||
                           e == platform::dos_error::kInvalidDrive;
      lib.problems.push_back(path + ": " +
                             (missing ? std::string("not found")
                                      : "cannot be read (DOS error " + std::to_string(e) + ")"));
      continue;
    }
    HelpParseResult parsed = parseHelpText(content);
    if (!parsed.ok) {
      lib.problems.push_back(
          path + ": " +
          (parsed.errorLine ? "line " + std::to_string(parsed.errorLine) + ": " : std::string()) +
          parsed.error + "; the file is not used");
      continue;
    }
    for (HelpTopic& t : parsed.topics) {
      std::string taken;
      // All of the topic's names are checked and the last one already taken is reported; the whole
      // topic is then left out, not only that name.
      for (const std::string& n : t.names) {
        if (lib.find(n)) taken = n;
      }
      if (!taken.empty()) {
        lib.problems.push_back(path + ": the topic " + taken +
                               " is also in an earlier help file, which is shown");
        continue;
      }
      t.file = path;
      lib.topics.push_back(std::move(t));
    }
  }
  return lib;
}

std::vector<std::string> defaultHelpFiles(platform::Dos& dos, std::string_view programPath) {
  std::string dir;
  if (!programPath.empty()) {
    // The directory comes from the program's expanded path; without a program path, the one from
    // getDir(0) is used.
    dir = platform::Dos::fSplit(dos.fExpand(programPath)).dir;
  } else {
    dir = dos.getDir(0);
  }
  // A trailing backslash is ensured, even for an empty directory, so file names can be appended
  // directly.
  if (dir.empty() || dir.back() != '\\') dir += '\\';
  std::vector<std::string> files = {dir + "QZHELP.H!"};
  std::uint8_t attr = 0;
  // A successful attribute query is taken as the file existing.
  if (dos.getAttr(dir + "GRPHELP.H!", attr) == 0) files.push_back(dir + "GRPHELP.H!");
  return files;
}

HelpTopic indexTopic(const HelpLibrary& library, std::string_view missingTopic) {
  HelpTopic t;
  t.names = {"INDEX"};
  t.title = kIndexTitle;
  if (!missingTopic.empty()) {
    t.lines.push_back(plain("There is no help on \"" + std::string(missingTopic) + "\"."));
    t.lines.push_back(plain(""));
  }
  if (library.topics.empty()) {
    t.lines.push_back(plain("No help topics could be read."));
  } else {
    t.lines.push_back(plain("Choose a topic with Tab (Shift+Tab goes back) and press Enter:"));
    t.lines.push_back(plain(""));
    for (const HelpTopic& topic : library.topics) {
      HelpLine l;
      l.text = "  " + topic.title;
      // Each entry is indented by two blanks and links its whole title to the topic's first name.
      // find leads that name back to this topic, since the library keeps no clashing names.
      l.links.push_back({2, topic.title.size(), topic.names.front()});
      t.lines.push_back(std::move(l));
    }
  }
  if (!library.problems.empty()) {
    t.lines.push_back(plain(""));
    t.lines.push_back(plain("Not everything could be read:"));
    for (const std::string& p : library.problems) t.lines.push_back(plain("  " + p));
  }
  return t;
}

}  // namespace qz::tools::qzhelp

// Reading the machine description (TOML) into a MachineConfig. Every problem names the
// file, the line and the key, so a user can mend the file at once.

#include "platform/machine_config.hpp"

#include <toml++/toml.h>
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>

namespace qz::platform {

namespace fs = std::filesystem;

// Returns the value of the first entry whose name equals name exactly. The reader stores names
// upper-cased, so a lower-case query finds nothing. An unset name gives an empty string, the same
// as a variable set to nothing.
std::string MachineConfig::env(const std::string& name) const {
  for (const auto& [k, v] : environment)
    if (k == name) return v;
  return {};
}

namespace {

// These two messages are shared by the TOML reader and the --drive option, so a malformed size is
// reported in the same words either way.
constexpr const char* kSizeForm = "must be a number of bytes, optionally followed by K, M or G";
constexpr const char* kSizeTooLarge = "is too large";

// What sizeFromText gives for a size of the right form whose count times its unit would not
// fit a signed 64-bit number (twelve digits and a G would otherwise wrap round to a small size).
constexpr std::uint64_t kSizeBeyondRange = UINT64_MAX;

// "123", "640K", "20M", "1G" (at most 12 digits); nothing when it is not such a size.
std::optional<std::uint64_t> sizeFromText(std::string s) {
  // A size without a unit letter keeps the multiplier 1 and is read as plain bytes.
  std::uint64_t mult = 1;
  if (!s.empty()) {
    // The unit is matched case-insensitively, so "640k" and "640K" both give 655360 bytes.
    switch (std::toupper(static_cast<unsigned char>(s.back()))) {
      case 'K':
        mult = 1024ULL;
        break;
      case 'M':
        mult = 1024ULL * 1024;
        break;
      case 'G':
        mult = 1024ULL * 1024 * 1024;
        break;
      default:
        break;
    }
    // The last character is removed only when it was a unit. Any other last character stays and
    // fails the digit test below. A lone "K" leaves an empty string and gives nothing.
    if (mult != 1) s.pop_back();
  }
  // The 12-digit cap keeps std::stoull from throwing, since 12 decimal digits always fit 64 bits.
  if (s.empty() || s.size() > 12 || !std::all_of(s.begin(), s.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
      }))
    return std::nullopt;
  const std::uint64_t count = std::stoull(s);
  // Comparing the count with INT64_MAX / mult never forms the overflowing product. With G the
  // largest count accepted is 8589934591. Every accepted result is at most INT64_MAX, so
  // UINT64_MAX can only mean the sentinel. For "20M": count 20 is within the limit, and the result
  // is 20971520.
  if (count > INT64_MAX / mult) return kSizeBeyondRange;
  return count * mult;
}

// Turns a parsed TOML table into a MachineConfig, one method per section. Every check goes through
// fail, so the first problem found ends the whole read by an exception.
class Reader {
 public:
  // Relative paths in the file are taken from the file's own folder. A bare file name falls back
  // to ".".
  Reader(const fs::path& file)
      : file_(file), base_(file.has_parent_path() ? file.parent_path() : fs::path(".")) {}

  // Builds a "file:line:column: key: problem" message from where the offending node begins, and
  // throws it as ConfigError.
  [[noreturn]] void fail(const toml::source_region& where, std::string_view key,
                         std::string_view problem) const {
    std::ostringstream os;
    os << file_.string() << ":" << where.begin.line << ":" << where.begin.column << ": " << key
       << ": " << problem;
    throw ConfigError(os.str());
  }

  // Each typed accessor checks the node's kind before dereferencing it and reports the key's full
  // dotted name.
  const toml::table& table(const toml::node& n, std::string_view key) const {
    if (!n.is_table()) fail(n.source(), key, "must be a table");
    return *n.as_table();
  }
  bool boolean(const toml::node& n, std::string_view key) const {
    if (!n.is_boolean()) fail(n.source(), key, "must be true or false");
    return n.as_boolean()->get();
  }
  std::string string(const toml::node& n, std::string_view key) const {
    if (!n.is_string()) fail(n.source(), key, "must be a string");
    return n.as_string()->get();
  }
  // lo and hi are inclusive. The message shows both bounds and the value given, e.g. "must lie
  // between 16 and 640 (is 700)".
  std::int64_t integer(const toml::node& n, std::string_view key, std::int64_t lo,
                       std::int64_t hi) const {
    if (!n.is_integer()) fail(n.source(), key, "must be a whole number");
    std::int64_t v = n.as_integer()->get();
    if (v < lo || v > hi) {
      std::ostringstream os;
      os << "must lie between " << lo << " and " << hi << " (is " << v << ")";
      fail(n.source(), key, os.str());
    }
    return v;
  }
  // A relative path is joined to the description's folder, made absolute and normalised: "../dos"
  // beside /m/pc.toml becomes /dos. An absolute path is kept as written.
  fs::path path(const toml::node& n, std::string_view key) const {
    std::string s = string(n, key);
    if (s.empty()) fail(n.source(), key, "must not be empty");
    fs::path p(s);
    return p.is_absolute() ? p : fs::absolute(base_ / p).lexically_normal();
  }
  // A size is either a TOML integer of bytes (negative ones are rejected by the 0 bound) or a
  // string with a unit such as "20M". The overflow sentinel is reported as too large rather than
  // returned.
  std::uint64_t size(const toml::node& n, std::string_view key) const {
    if (n.is_integer()) return static_cast<std::uint64_t>(integer(n, key, 0, INT64_MAX));
    auto bytes = sizeFromText(string(n, key));
    if (!bytes) fail(n.source(), key, kSizeForm);
    if (*bytes == kSizeBeyondRange) fail(n.source(), key, kSizeTooLarge);
    return *bytes;
  }

  void dos(const toml::table& t, MachineConfig& c) const {
    for (auto&& [k, v] : t) {
      const std::string key = "dos." + std::string(k.str());
      if (k == "version") {
        std::string s = string(v, key);
        // The version needs exactly one dot, with one or two digits before it and exactly two
        // after. "6.22" and "10.00" pass; "6.2" and "622." fail.
        auto dot = s.find('.');
        bool ok = dot != std::string::npos && dot >= 1 && dot <= 2 && s.size() - dot - 1 == 2 &&
                  std::all_of(s.begin(), s.end(),
                              [](char ch) {
                                return ch == '.' || std::isdigit(static_cast<unsigned char>(ch));
                              }) &&
                  s.find('.', dot + 1) == std::string::npos;
        if (!ok) fail(v.source(), key, "must be \"major.minor\" such as \"6.22\"");
        // std::stoi cannot throw here, because both parts are already known to be short digit
        // runs. "6.22" gives major 6 and minor 22.
        c.dosMajor = static_cast<std::uint8_t>(std::stoi(s.substr(0, dot)));
        c.dosMinor = static_cast<std::uint8_t>(std::stoi(s.substr(dot + 1)));
        // "0.50" passes the form check and is refused here; the fields already written are lost
        // with the throw.
        if (c.dosMajor < 1) fail(v.source(), key, "major version must be at least 1");
      } else if (k == "share") {
        c.share = boolean(v, key);
      } else if (k == "windows_enhanced") {
        c.windowsEnhanced = boolean(v, key);
      } else if (k == "environment") {
        // A given environment table replaces any earlier entries instead of adding to them.
        c.environment.clear();
        for (auto&& [name, value] : table(v, key)) {
          std::string n(name.str());
          const std::string ekey = key + "." + n;
          // A name that is empty or holds '=' could not form a NAME=value entry.
          if (n.empty() || n.find('=') != std::string::npos)
            fail(value.source(), ekey, "is not a valid variable name");
          std::string upper;
          // "path" and "PATH" both become PATH and are both kept; env returns whichever comes
          // first in environment.
          for (char ch : n)
            upper.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(ch))));
          c.environment.emplace_back(upper, string(value, ekey));
        }
      } else {
        fail(v.source(), key, "unknown key");
      }
    }
  }

  void bios(const toml::table& t, MachineConfig& c) const {
    for (auto&& [k, v] : t) {
      const std::string key = "bios." + std::string(k.str());
      if (k == "base_memory_kb") {
        // The range 16..640 makes the narrowing to uint16_t lossless.
        c.baseMemoryKb = static_cast<std::uint16_t>(integer(v, key, 16, 640));
      } else if (k == "model_byte") {
        c.modelByte = static_cast<std::uint8_t>(integer(v, key, 0, 255));
      } else if (k == "video") {
        std::string s = string(v, key);
        if (s == "vga")
          c.video = Adapter::Vga;
        else if (s == "ega")
          c.video = Adapter::Ega;
        else if (s == "cga")
          c.video = Adapter::Cga;
        else if (s == "mda")
          c.video = Adapter::Mda;
        else
          fail(v.source(), key, "must be \"vga\", \"ega\", \"cga\" or \"mda\"");
      } else if (k == "rows") {
        // The range check gives the general message first; of the values between, only 25, 43 and
        // 50 pass the next line.
        std::int64_t r = integer(v, key, 25, 50);
        if (r != 25 && r != 43 && r != 50) fail(v.source(), key, "must be 25, 43 or 50");
        c.rows = static_cast<int>(r);
      } else if (k == "cmos_disk_types") {
        c.cmosDiskTypes = static_cast<std::uint8_t>(integer(v, key, 0, 255));
      } else if (k == "low_memory") {
        c.lowMemory = path(v, key);
      } else if (k == "mouse") {
        c.mouse = boolean(v, key);
      } else {
        fail(v.source(), key, "unknown key");
      }
    }
  }

  void disks(const toml::table& t, MachineConfig& c) const {
    for (auto&& [k, v] : t) {
      const std::string key = "disks." + std::string(k.str());
      if (k == "hd0")
        c.hd0 = path(v, key);
      else if (k == "hd1")
        c.hd1 = path(v, key);
      else
        fail(v.source(), key, "unknown key");
    }
  }

  void drives(const toml::table& t, MachineConfig& c) const {
    for (auto&& [k, v] : t) {
      std::string name(k.str());
      const std::string key = "drives." + name;
      // The TOML key is the drive letter. "c" and "C" both give drive C, so the duplicate check
      // below catches a file naming one drive in both cases.
      if (name.size() != 1 || !std::isalpha(static_cast<unsigned char>(name[0])))
        fail(k.source(), key, "a drive is named by one letter from A to Z");
      DriveConfig d;
      d.letter = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
      if (c.drives.count(d.letter)) fail(k.source(), key, "drive is given twice");
      bool hasPath = false;
      for (auto&& [dk, dv] : table(v, key)) {
        const std::string dkey = key + "." + std::string(dk.str());
        if (dk == "path") {
          d.hostPath = path(dv, dkey);
          hasPath = true;
        } else if (dk == "floppy") {
          d.floppy = boolean(dv, dkey);
        } else if (dk == "remote") {
          d.remote = boolean(dv, dkey);
        } else if (dk == "subst") {
          d.subst = boolean(dv, dkey);
        } else if (dk == "readonly") {
          d.readOnly = boolean(dv, dkey);
        } else if (dk == "size") {
          d.size = size(dv, dkey);
        } else {
          fail(dv.source(), dkey, "unknown key");
        }
      }
      // A drive table without a path key is refused, even when it sets other options.
      if (!hasPath) fail(v.source(), key, "needs a path");
      c.drives[d.letter] = d;
    }
  }

  void program(const toml::table& t, MachineConfig& c) const {
    for (auto&& [k, v] : t) {
      const std::string key = "program." + std::string(k.str());
      if (k == "path") {
        std::string s = string(v, key);
        // The check requires a letter, a colon, a backslash and at least one more character.
        // "C:\QZ.EXE" passes; "C:QZ.EXE" and "C:\" fail.
        if (s.size() < 4 || !std::isalpha(static_cast<unsigned char>(s[0])) || s[1] != ':' ||
            s[2] != '\\')
          fail(v.source(), key, "must be a full DOS path such as C:\\QZ\\QZ.EXE");
        std::string upper;
        for (char ch : s)
          upper.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(ch))));
        // The letter is checked only when drives are described. read parses [drives] before any
        // section, so the map is complete here wherever [drives] stands in the file.
        if (!c.drives.empty() && !c.drives.count(upper[0]))
          fail(v.source(), key, "names a drive that is not described");
        c.programPath = upper;
      } else {
        fail(v.source(), key, "unknown key");
      }
    }
  }

  MachineConfig read(const toml::table& root) const {
    MachineConfig c;
    c.file = file_;
    // Drives first, so that the program path can be checked against them.
    if (auto* d = root.get("drives")) drives(table(*d, "drives"), c);
    // Only the five section names are accepted at the top level, and each must be a table.
    for (auto&& [k, v] : root) {
      if (k == "dos")
        dos(table(v, "dos"), c);
      else if (k == "bios")
        bios(table(v, "bios"), c);
      else if (k == "disks")
        disks(table(v, "disks"), c);
      else if (k == "drives")
        continue;
      else if (k == "program")
        program(table(v, "program"), c);
      else
        fail(k.source(), std::string(k.str()), "unknown key");
    }
    if (!c.drives.count('C')) {
      toml::source_region r{};
      r.begin = {1, 1};
      fail(root.get("drives") ? root.get("drives")->source() : r, "drives.C",
           "the machine needs a drive C");
    }
    return c;
  }

 private:
  fs::path file_;
  fs::path base_;
};

}  // namespace

// Parses a --drive option such as "D=../data,readonly,size=20M". Relative paths go against base,
// not a description's folder.
DriveConfig parseDriveOption(const std::string& spec, const fs::path& base) {
  const std::string form = "X=PATH[,floppy][,remote][,subst][,readonly][,size=N]";
  if (spec.size() < 3 || !std::isalpha(static_cast<unsigned char>(spec[0])) || spec[1] != '=') {
    throw ConfigError("--drive " + spec + ": must be " + form);
  }
  DriveConfig d;
  d.letter = static_cast<char>(std::toupper(static_cast<unsigned char>(spec[0])));
  // The options are the known words at the end; a folder's name may hold commas itself.
  std::string path = spec.substr(2);
  // Known option words are peeled off from the right; the first unknown word stops the loop and
  // stays in the path. "D=/x/a,b,readonly" sets readOnly and keeps the path "/x/a,b".
  for (;;) {
    const auto comma = path.rfind(',');
    if (comma == std::string::npos) break;
    const std::string word = path.substr(comma + 1);
    if (word == "floppy") {
      d.floppy = true;
    } else if (word == "remote") {
      d.remote = true;
    } else if (word == "subst") {
      d.subst = true;
    } else if (word == "readonly") {
      d.readOnly = true;
    } else if (word.rfind("size=", 0) == 0) {
      d.size = sizeFromText(word.substr(5));
      if (!d.size) throw ConfigError("--drive " + spec + ": size " + kSizeForm);
      if (*d.size == kSizeBeyondRange)
        throw ConfigError("--drive " + spec + ": size " + kSizeTooLarge);
    } else {
      break;
    }
    // Cuts the word and its comma, so the next rfind sees the word before it.
    path.erase(comma);
  }
  // Fails when only options were given, as in "D=,floppy".
  if (path.empty()) throw ConfigError("--drive " + spec + ": must be " + form);
  fs::path p(path);
  d.hostPath = (p.is_absolute() ? p : fs::absolute(base / p)).lexically_normal();
  // A trailing separator normalises to an empty file name: "/srv/dos/" becomes "/srv/dos". The
  // root "/" is left as it is.
  if (!d.hostPath.has_filename() && d.hostPath != d.hostPath.root_path()) {
    d.hostPath = d.hostPath.parent_path();  // no trailing separator
  }
  std::error_code ec;
  // A floppy's folder is not checked. For other drives, a missing folder and a failed check both
  // report "is not a folder", because the error_code overload returns false instead of throwing.
  if (!d.floppy && !fs::is_directory(d.hostPath, ec)) {
    throw ConfigError("--drive " + spec + ": " + d.hostPath.string() + " is not a folder");
  }
  return d;
}

// A drive given this way replaces any drive of the same letter, including one from the
// description.
void applyDrive(MachineConfig& config, const DriveConfig& drive) {
  config.drives[drive.letter] = drive;
}

// Both paths are made canonical, so symlinks and ".." cannot hide containment. The drive whose
// folder matches the most leading components wins: with C at /pc and D at /pc/data, /pc/data/x
// lies in D.
std::optional<char> driveHolding(const MachineConfig& config, const fs::path& hostPath) {
  std::error_code ec;
  const fs::path target = fs::weakly_canonical(hostPath, ec);
  std::optional<char> best;
  std::size_t bestDepth = 0;
  for (const auto& [letter, drive] : config.drives) {
    const fs::path root = fs::weakly_canonical(drive.hostPath, ec);
    auto r = root.begin();
    auto t = target.begin();
    std::size_t depth = 0;
    for (; r != root.end() && t != target.end() && *r == *t; ++r, ++t) ++depth;
    // A trailing empty component (a root given with a separator) matches anything.
    const bool inside = r == root.end() || (std::next(r) == root.end() && r->empty());
    // Requiring a strictly greater depth keeps the first drive met when two folders match equally
    // deep.
    if (inside && (!best || depth > bestDepth)) {
      best = letter;
      bestDepth = depth;
    }
  }
  return best;
}

// TOML syntax errors are reported in the same "file:line:column:" form as the reader's own errors.
MachineConfig parseMachineConfig(const std::string& text, const fs::path& file) {
  toml::table root;
  try {
    root = toml::parse(text, file.string());
  } catch (const toml::parse_error& e) {
    std::ostringstream os;
    os << file.string() << ":" << e.source().begin.line << ":" << e.source().begin.column
       << ": syntax error: " << e.description();
    throw ConfigError(os.str());
  }
  return Reader(file).read(root);
}

MachineConfig loadMachineConfig(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw ConfigError(file.string() + ": cannot read the machine description");
  std::stringstream ss;
  ss << in.rdbuf();
  // The file is made absolute before the Reader takes its parent, so relative paths inside it
  // don't depend on how the file was named on the command line.
  return parseMachineConfig(ss.str(), fs::absolute(file));
}

}  // namespace qz::platform

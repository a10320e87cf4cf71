/*
 * Parses the host command line, finds the machine description and builds the help text.
 * parseHostOptions shares one index with its value lambda, so an option whose value is separate
 * consumes the next argument. Parsing stops at the first non-option or after --, and every
 * argument left becomes a DOS argument. Any error sets error and returns at once, leaving the
 * later fields untouched.
 */
#include "host/host_options.hpp"

#include <charconv>

namespace qz::host {

HostOptions parseHostOptions(const std::vector<std::string>& args,
                             const std::filesystem::path& workDir) {
  HostOptions o;
  std::size_t i = 0;
  // The value of an option given as "--name value" or "--name=value".
  auto value = [&](const std::string& arg, const std::string& name, std::string& out) {
    if (arg.rfind(name + "=", 0) == 0) {
      out = arg.substr(name.size() + 1);
      return true;
    }
    // An argument that only starts with the name, such as '--colorsX', does not match.
    if (arg != name) return false;
    if (i + 1 >= args.size()) {
      o.error = name + " needs a value";
      out.clear();
      return true;
    }
    out = args[++i];
    return true;
  };
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    // The -- itself is skipped, so the DOS arguments start after it.
    if (a == "--") {
      ++i;
      break;
    }
    // The first argument not starting with --, such as /V, ends the host options; it and
    // everything after go to dosArgs.
    if (a.rfind("--", 0) != 0) break;
    std::string v;
    if (a == "--help") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (value(a, "--machine", v)) {
      if (!o.error.empty()) return o;
      if (v.empty()) {
        o.error = "--machine needs a file name";
        return o;
      }
      o.machineFile = v;
    } else if (value(a, "--drive", v)) {
      if (!o.error.empty()) return o;
      std::error_code ec;
      const std::filesystem::path base =
          workDir.empty() ? std::filesystem::current_path(ec) : workDir;
      try {
        // Each --drive adds one entry in command-line order. A bad one ends parsing with the
        // thrown error's text.
        o.drives.push_back(platform::parseDriveOption(v, base));
      } catch (const platform::ConfigError& e) {
        o.error = e.what();
        return o;
      }
    } else if (value(a, "--esc-delay", v)) {
      if (!o.error.empty()) return o;
      int ms = -1;
      // The whole value must be a decimal number from 0 to 2000. '25' passes; '25ms', '', '-5' and
      // '3000' fail.
      auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), ms);
      if (ec != std::errc() || p != v.data() + v.size() || ms < 0 || ms > 2000) {
        o.error = "--esc-delay takes milliseconds from 0 to 2000, not '" + v + "'";
        return o;
      }
      o.terminal.escDelayMs = ms;
    } else if (value(a, "--colours", v) || value(a, "--colors", v)) {
      if (!o.error.empty()) return o;
      if (v == "8") {
        o.terminal.colours = ColourDepth::Eight;
      } else if (v == "16") {
        o.terminal.colours = ColourDepth::Sixteen;
      } else {
        o.error = "--colours takes 8 or 16, not '" + v + "'";
        return o;
      }
    } else {
      // Any other argument starting with -- is rejected here rather than passed on to DOS.
      o.error = "unknown option '" + a + "' (DOS arguments come after --)";
      return o;
    }
  }
  // i already points past the last host option, or past --.
  for (; i < args.size(); ++i) o.dosArgs.push_back(args[i]);
  return o;
}

// Walks from folder up through its parents, looking in each for a regular file named machine.toml.
// Filesystem errors count as not found.
std::optional<std::filesystem::path> findMachineFile(const std::filesystem::path& folder) {
  std::error_code ec;
  for (std::filesystem::path dir = folder; !dir.empty(); dir = dir.parent_path()) {
    auto candidate = dir / "machine.toml";
    if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
    // At a root, parent_path returns the same path, which ends the walk. A relative path ends
    // instead when parent_path becomes empty.
    if (dir == dir.parent_path()) break;
  }
  return std::nullopt;
}

std::string usageText() {
  // Starting with std::string makes + with kVersion concatenate text instead of adding pointers.
  return std::string(
             "Usage: QZ.EXE [--machine FILE] [--drive X=PATH[,OPTIONS]]... [--esc-delay MS]\n"
             "              [--colours 8|16] [--help] [--version]\n"
             "              [DOS arguments...]\n"
             "\n"
             "The menu shell of the Tarvolanth anti-virus suite, version ") +
         kVersion +
         ", running on a virtual PC in this\n"
         "terminal (80 x 25 characters or more, keyboard and mouse).\n"
         "\n"
         "Host options (they never reach the shell's DOS command line):\n"
         "  --machine FILE   the machine description to use. Without it the nearest\n"
         "                   machine.toml in the program's own folder or one of its\n"
         "                   parent folders is used.\n"
         "  --drive X=PATH[,floppy][,remote][,subst][,readonly][,size=N]\n"
         "                   for this run, drive X of the virtual PC is the folder PATH\n"
         "                   (added to the machine description, or replacing its drive X);\n"
         "                   may be given more than once. readonly refuses every change\n"
         "                   as a write-protected diskette does; size=N in bytes, K, M or G\n"
         "  --esc-delay MS   how long after Esc to wait for the rest of a key sequence\n"
         "                   before Esc counts on its own (default 25)\n"
         "  --colours 8|16   the terminal's colours (default: from COLORTERM and the\n"
         "                   terminfo entry of TERM)\n"
         "  --help           this text\n"
         "  --version        the version\n"
         "  --               ends the host options\n"
         "\n"
         "DOS arguments (the shell's own switches, in upper or lower case):\n"
         "  /0      wait at the main menu instead of starting the selected tool\n"
         "  /V      select the scanner\n"
         "  /R      select the boot-area recovery tool and wait\n"
         "  /ST     start with the scanner's stealth-bypass mode on\n"
         "  /COMP   check the program file, then end (needs no terminal while the\n"
         "          file is intact: QZ.EXE /COMP </dev/null >check.txt)\n"
         "  /FR     rewrite the program file's reference header\n"
         "  X:      the drive the tools work on (a letter and a colon)\n"
         "\n"
         "Exit status: 0 normal end, 1 after a virus alarm, 2 after a forced restore,\n"
         "64 bad host option, 69 no usable terminal where the run needs one, 78 bad or\n"
         "missing machine description (or one that puts the program's folder on no drive).\n";
}

}  // namespace qz::host

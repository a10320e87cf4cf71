/*
 * Turns the QZB.INI lines in the program's directory into IntegrityOptions. readIntegrityOptions
 * finds that directory through programDirectory and reads the file line by line. A signature name
 * that fails isPlainFileName is replaced by the default and kept as rejected. isSkipped later
 * matches names against the collected skip entries with DOS wildcards.
 */
#include "tools/common/integrity_ini.hpp"

#include "tools/common/dos_tree.hpp"

namespace qz::tools {

std::string programDirectory(platform::Dos& dos, std::string_view programPath) {
  if (programPath.empty()) return {};
  return platform::Dos::fSplit(dos.fExpand(programPath)).dir;
}

IntegrityOptions readIntegrityOptions(platform::Dos& dos, std::string_view programPath) {
  IntegrityOptions options;
  const std::string dir = programDirectory(dos, programPath);
  if (dir.empty()) return options;
  platform::DosTextReader reader(dos);
  // A nonzero result from open leaves every option at its default.
  if (reader.open(dir + "QZB.INI")) return options;
  std::string line;
  while (reader.readLine(line, 255)) {
    std::string text;
    // Upper case with every blank removed, so "sig = x.kwd" is tested as "SIG=X.KWD".
    for (char c : upperAscii(line)) {
      if (c != ' ') text.push_back(c);
    }
    // The key is found anywhere in the line and taken off by position, as the shell does.
    if (text.find("SIG=") != std::string::npos) {
      text.erase(0, 4);
      // Each SIG= line overwrites the value, so the last one in the file is in force.
      options.signatureName = text;
    }
    if (text.find("SKIP=") != std::string::npos) {
      text.erase(0, 5);
      // An empty value adds no entry, and a longer one keeps only its first 12 characters.
      if (!text.empty()) options.skip.push_back(text.substr(0, 12));
    }
  }
  // A name left empty could not be written to any directory: the default holds then.
  if (options.signatureName.empty()) options.signatureName = kDefaultSignatureName;
  // A rejected name is kept for the report while the default is used.
  if (!isPlainFileName(options.signatureName)) {
    options.rejectedSignatureName = options.signatureName;
    options.signatureName = kDefaultSignatureName;
  }
  return options;
}

bool isPlainFileName(std::string_view name) {
  // Everything after the first dot is the extension, so "A.B.C" has extension "B.C" and fails the
  // dot test below.
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext =
      dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (ext.find('.') != std::string_view::npos) return false;
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    // Codes below 21h (control characters and the space) are refused along with the listed
    // punctuation.
    if (u < 0x21 || std::string_view("\\/:*?\"<>|+=;,[]").find(c) != std::string_view::npos) {
      return false;
    }
  }
  return true;
}

bool isSkipped(const IntegrityOptions& options, std::string_view name) {
  for (const std::string& entry : options.skip) {
    if (matchesDosPattern(name, entry)) return true;
  }
  return false;
}

}  // namespace qz::tools

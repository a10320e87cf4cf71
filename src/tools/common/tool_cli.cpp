/*
 * Gives the suite's tools their shared command-line pieces: word splitting on blanks and tabs,
 * spotting --help or --version among those words, and the help and version texts built from a
 * ToolInfo.
 */
#include "tools/common/tool_cli.hpp"

namespace qz::tools {

std::vector<std::string> splitWords(std::string_view text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    // Runs of blanks and tabs yield no empty words; a text of only blanks yields none at all.
    if (i > start) words.emplace_back(text.substr(start, i - start));
  }
  return words;
}

StandardRequest standardRequest(const std::vector<std::string>& words) {
  // Words are tried in order, so for "--version -h" the answer is Version.
  for (const std::string& w : words) {
    if (w == "--help" || w == "-h" || w == "/?" || w == "-?") return StandardRequest::Help;
    if (w == "--version") return StandardRequest::Version;
  }
  return StandardRequest::None;
}

std::string helpText(const ToolInfo& info) {
  std::string out = info.program + " - " + info.title + " of the Tarvolanth anti-virus suite\n";
  out += info.usage + "\n";
  for (const std::string& line : info.details) out += line + "\n";
  out +=
      "Host options: --machine FILE (the machine description), --help, --version\n"
      "Exit status: 0 nothing found, 1 something found, 2 usage error, 3 error\n";
  return out;
}

std::string versionText(const ToolInfo& info) {
  return info.program + " " + kSuiteVersion + " (" + info.title +
         " of the Tarvolanth anti-virus suite)\n";
}

}  // namespace qz::tools

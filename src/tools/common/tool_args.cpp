#include "tools/common/tool_args.hpp"

#include "tools/common/tool_cli.hpp"

namespace qz::tools {

namespace {

std::string upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

}  // namespace

std::optional<ToolArgs> parseToolArgs(std::string_view text) {
  std::vector<std::string> words = splitWords(text);
  ToolArgs args;
  std::size_t i = 0;
  if (i < words.size() && words[i] == "-") {
    args.subdirectory = true;
    ++i;
  }
  if (i >= words.size()) return std::nullopt;
  const std::string& first = words[i++];
  const std::size_t slash = first.find('/');
  args.path = first.substr(0, slash);
  if (slash != std::string::npos) {
    args.option = upper(first.substr(slash));
    if (args.option.size() < 2 || args.option.find('/', 1) != std::string::npos) {
      return std::nullopt;
    }
  }
  // A word such as "--all" or "-x" is an option of some other program, not a path.
  if (args.path.empty() || args.path[0] == '-') return std::nullopt;
  // The option may also stand apart, after a blank ("C:\SAMPLES /S"), as DOS tools take it.
  if (args.option.empty() && i < words.size() && words[i].size() >= 2 && words[i][0] == '/') {
    args.option = upper(words[i++]);
    if (args.option.find('/', 1) != std::string::npos) return std::nullopt;
  }
  for (; i < words.size(); ++i) args.words.push_back(upper(words[i]));
  return args;
}

}  // namespace qz::tools

#include "tools/common/tool_args.hpp"

namespace qz::tools {

namespace {

std::vector<std::string> splitWords(std::string_view text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    if (i > start) words.emplace_back(text.substr(start, i - start));
  }
  return words;
}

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
  if (args.path.empty() || args.path == "-") return std::nullopt;
  for (; i < words.size(); ++i) args.words.push_back(upper(words[i]));
  return args;
}

}  // namespace qz::tools

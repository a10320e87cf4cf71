// The help-file reader: any text is refused with a line and a reason, or gives topics with
// names, no control characters in the shown text, and links that lie within their line.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "tools/qzhelp/help_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using qz::fuzz::check;
  using namespace qz::tools::qzhelp;
  if (size > kLargestHelpFile) return 0;
  const HelpParseResult result = parseHelpText(qz::fuzz::textOf(data, size));
  if (!result.ok) {
    check(!result.error.empty(), "refused without a reason");
    return 0;
  }
  std::set<std::string> keys;
  for (const HelpTopic& topic : result.topics) {
    check(!topic.names.empty(), "topic without a name");
    for (const std::string& name : topic.names) {
      check(!name.empty() && name.find(' ') == std::string::npos,
            "empty name or name with a blank");
      check(keys.insert(topicKey(name)).second, "a name given twice was accepted");
    }
  }
  for (const HelpTopic& topic : result.topics) {
    for (const HelpLine& line : topic.lines) {
      for (char c : line.text) {
        const auto u = static_cast<unsigned char>(c);
        check(u >= 0x20, "control character in shown text");
      }
      for (const HelpLink& link : line.links) {
        check(link.column + link.length <= line.text.size(), "link beyond its line");
      }
    }
  }
  return 0;
}

#include "window/window_options.hpp"

namespace qz::window {

WindowOptions takeWindowOptions(std::vector<std::string>& args) {
  WindowOptions options;
  std::size_t i = 0;
  while (i < args.size()) {
    const std::string& a = args[i];
    if (a == "--" || a.rfind("--", 0) != 0) break;  // the DOS arguments start here
    if (a == "--window") {
      options.window = true;
      args.erase(args.begin() + static_cast<long>(i));
    } else if (a == "--bright-backgrounds") {
      options.brightBackgrounds = true;
      args.erase(args.begin() + static_cast<long>(i));
    } else {
      // Another host option, with its value when that is the next argument.
      const bool takesValue =
          a == "--machine" || a == "--esc-delay" || a == "--colours" || a == "--colors";
      i += (takesValue && i + 1 < args.size()) ? 2 : 1;
    }
  }
  return options;
}

}  // namespace qz::window

#pragma once
// The window front end's host options: --window picks it, --bright-backgrounds shows
// attribute bit 7 as bright backgrounds instead of blinking. They stand among the other
// host options, before the DOS arguments.

#include <string>
#include <vector>

namespace qz::window {

struct WindowOptions {
  bool window = false;
  bool brightBackgrounds = false;
  int scale = 2;  // the window's first size in multiples of 640 x 400
};

// Takes the window's options out of args (without the program name) and leaves the rest.
WindowOptions takeWindowOptions(std::vector<std::string>& args);

}  // namespace qz::window

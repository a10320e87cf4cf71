#pragma once
// Stories through the shell's screens on the test machine, each naming the moments at which
// the screen is worth keeping: the golden screens compare them, the README's pictures show
// them. A story sets up the machine, scripts the user and runs the whole program; at every
// moment it calls capture with the moment's name while the screen shows it.

#include <functional>
#include <string>
#include <vector>

#include "support/test_machine.hpp"

namespace qz::test {

using CaptureScreen = std::function<void(const std::string& moment)>;

struct ScreenStory {
  std::string name;
  std::vector<std::string> moments;  // in the order the story reaches them
  std::function<void(TestMachine&, const CaptureScreen&)> play;
};

const std::vector<ScreenStory>& screenStories();

}  // namespace qz::test

/*
 * Backs the tests' virtual PC with a scripted host. The constructor describes drive C as a folder
 * under the temporary root. pc() builds the machine from config on first use. Each idle call hands
 * over one queued key and advances the virtual clock by one millisecond.
 */
#include "scripted_host.hpp"

#include <unistd.h>

#include <fstream>
#include <stdexcept>

namespace qz::platform::testing {

namespace fs = std::filesystem;

ScriptedHost::ScriptedHost() {
  DriveConfig c;
  c.letter = 'C';
  c.hostPath = root_ / "C";
  fs::create_directories(c.hostPath);
  config.drives['C'] = c;
}

ScriptedHost::~ScriptedHost() {
  machine_.reset();  // before its folder goes
}

fs::path ScriptedHost::writeHostFile(const std::string& name, std::string_view bytes) {
  fs::path p = root_ / name;
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return p;
}

Machine& ScriptedHost::pc() {
  if (!machine_) machine_ = std::make_unique<Machine>(config, *this);
  return *machine_;
}

void ScriptedHost::idle() {
  // An exhausted script throws, so a test that waits for more keys than it scripted ends instead
  // of hanging.
  if (keys.empty()) throw OutOfKeys{};
  pc().keyboard.push(keys.front());
  keys.pop_front();
  ++now;
}

std::string rowBytes(const VideoMemory& video, int row, int fromCol, int count) {
  std::string s;
  for (int c = fromCol; c < fromCol + count; ++c)
    s.push_back(static_cast<char>(video.charAt(c, row)));
  return s;
}

}  // namespace qz::platform::testing

// The window run as the window guard test ends it, in a process of its own (the test's own
// process keeps its connection to the display). The machine's drive C is FOLDER/C; the
// program's DOS path is C:\QZ\QZ.EXE.
//
//   qz_window_guard_child signal SIG FOLDER
//     The window host and the machine as a window run sets them up, the program file
//     renamed to C:\QZ\QZ as the self-check does, then signal SIG. Exit status 3 when the
//     signal did not end the process.
//   qz_window_guard_child close FOLDER
//     The whole window run, with the window's close button pressed before it starts; the
//     program file is expected under C:\QZ\QZ, as if an earlier run had ended inside the
//     rename window.
//
// Exit status 69 when there is no display.

#include <SDL2/SDL.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/shell_run.hpp"
#include "platform/machine.hpp"
#include "window/window_host.hpp"
#include "window/window_main.hpp"

namespace {

namespace fs = std::filesystem;
using namespace qz;

constexpr int kUsage = 2;
constexpr int kSurvived = 3;

platform::MachineConfig machineIn(const fs::path& folder) {
  platform::MachineConfig config;
  config.file = folder / "machine.toml";
  platform::DriveConfig drive;
  drive.letter = 'C';
  drive.hostPath = folder / "C";
  config.drives['C'] = drive;
  config.programPath = "C:\\QZ\\QZ.EXE";
  return config;
}

int endBySignal(int sig, const fs::path& folder) {
  std::unique_ptr<window::WindowHost> host;
  try {
    host = std::make_unique<window::WindowHost>(window::WindowOptions{});
  } catch (const window::DisplayUnavailable&) {
    return window::kNoDisplayExit;
  }
  platform::Machine pc(machineIn(folder), host->port());
  host->attach(pc);
  const auto guard = host::startProgram(pc, "/nowhere/QZ.EXE", {});
  fs::rename(folder / "C" / "QZ" / "QZ.EXE", folder / "C" / "QZ" / "QZ");  // inside the window
  std::raise(sig);
  return kSurvived;
}

int endByClose(const fs::path& folder) {
  if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) return window::kNoDisplayExit;
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  return window::runInWindow(machineIn(folder), "/nowhere/QZ.EXE", {}, window::WindowOptions{});
}

}  // namespace

int main(int argc, char** argv) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);  // no sound card needed
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "signal" && argc == 4) return endBySignal(std::atoi(argv[2]), argv[3]);
  if (mode == "close" && argc == 3) return endByClose(argv[2]);
  return kUsage;
}

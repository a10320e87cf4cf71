// qz_screen_pictures: plays the screen stories on the test machine and writes the moments
// that the README shows as PNG pictures.
//
//   qz_screen_pictures FOLDER

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "render/png_file.hpp"
#include "support/screen_scenes.hpp"

namespace {

// The moments the README shows, and the file each becomes.
const std::map<std::string, std::string> kPictures = {
    {"opening_screen", "opening"},
    {"main_screen", "main_screen"},
    {"integrity_submenu", "integrity_submenu"},
    {"scanner_submenu", "scanner_submenu"},
    {"drive_bar", "drive_bar"},
    {"report_viewer", "report_viewer"},
    {"name_dialog", "signature_name"},
    {"backup_dialog", "offline_backup"},
    {"caution_dir2", "caution_panel_warning"},
    {"tool_running", "tool_in_child_console"},
    {"farewell", "farewell"},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: qz_screen_pictures FOLDER\n");
    // Wrong usage exits with 2, which keeps it apart from the exit 1 for failed or missing
    // pictures.
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  int written = 0;
  bool failed = false;
  for (const auto& story : qz::test::screenStories()) {
    // Each story gets a fresh machine, so no story depends on the screens left by another.
    qz::test::TestMachine tm;
    story.play(tm, [&](const std::string& moment) {
      const auto it = kPictures.find(moment);
      // Moments not listed in kPictures are passed over without a picture.
      if (it == kPictures.end()) return;
      const auto path = folder / (it->second + ".png");
      std::string error;
      // The picture is taken of the machine's video memory at the moment the story reports it.
      if (qz::render::writePng(qz::render::renderScreen(tm.pc().video), path, &error)) {
        std::printf("%s\n", path.c_str());
        ++written;
      } else {
        std::fprintf(stderr, "qz_screen_pictures: %s: %s\n", path.c_str(), error.c_str());
        failed = true;
      }
    });
  }
  // A moment that no story reaches lowers the count, and one reached twice raises it; either way
  // this exits with 1.
  if (written != static_cast<int>(kPictures.size())) {
    std::fprintf(stderr, "qz_screen_pictures: %d of %zu pictures written\n", written,
                 kPictures.size());
    return 1;
  }
  return failed ? 1 : 0;
}

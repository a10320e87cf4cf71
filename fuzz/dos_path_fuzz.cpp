// DOS path resolution. The pure resolver gives canonical 8.3 components that read back as
// themselves; through the DOS services (current directory changed by the first line of the
// input, the path taken from the second) a host path always stays under its drive's folder
// and no file outside the drive folders can be opened, whatever links stand in the folder.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.hpp"
#include "fuzz_drive.hpp"
#include "platform/dos/dos_names.hpp"
#include "platform/dos/dos_path.hpp"

namespace {

namespace fs = std::filesystem;
using qz::fuzz::check;
using namespace qz::platform;

void checkPureResolution(std::string_view text, bool wildcards) {
  const std::vector<std::string> cDir{"SUB", "DEEP"};
  const std::vector<std::string> dDir{};
  DosPathContext context;
  context.currentDrive = 'C';
  context.currentDirs['C' - 'A'] = &cDir;
  context.currentDirs['D' - 'A'] = &dDir;

  const DosPath path = parseDosPath(text, context, wildcards);
  if (path.error != 0) {
    check(path.error == 3 || path.error == 15, "unexpected resolution error");
    return;
  }
  check(path.drive == 'C' || path.drive == 'D', "resolved onto a drive that does not exist");
  for (std::size_t i = 0; i < path.components.size(); ++i) {
    const bool last = i + 1 == path.components.size();
    check(dosname::isValid83(path.components[i], wildcards && last),
          "component that is no 8.3 name");
  }
  // The canonical form resolves to itself.
  const std::string canonical = formatDosPath(path.drive, path.components);
  const DosPath again = parseDosPath(canonical, context, wildcards);
  check(again.error == 0 && again.drive == path.drive && again.components == path.components,
        "canonical form does not resolve to itself");

  const DosSplitPath split = splitDosPath(text);
  check(split.dir + split.name + split.ext == text, "split parts do not make the path");
}

bool isUnder(const fs::path& path, const fs::path& root) {
  std::error_code ec;
  const fs::path real = fs::weakly_canonical(path, ec);
  if (ec) return false;
  const fs::path rel = real.lexically_relative(fs::weakly_canonical(root, ec));
  return !ec && !rel.empty() && *rel.begin() != "..";
}

void checkHostEdge(qz::fuzz::FuzzDrive& drive, std::string_view dir, std::string_view text) {
  Dos& dos = drive.dos();
  dos.chDir(dir);

  if (const auto host = dos.hostPathOf(text)) {
    if (!isUnder(*host, drive.driveRoot('C')) && !isUnder(*host, drive.driveRoot('D'))) {
      qz::fuzz::fail("host path outside every drive folder");
    }
  }

  std::uint16_t handle = 0;
  if (dos.open(text, 0, handle) == 0) {
    char buffer[64] = {};
    std::uint32_t got = 0;
    dos.read(handle, buffer, sizeof buffer, got);
    dos.close(handle);
    check(std::string_view(buffer, got) != qz::fuzz::FuzzDrive::outsideContent(),
          "a file outside every drive folder was opened");
  }

  DosFindState search;
  DosFindEntry found;
  if (dos.findFirst(text, 0x37, search, found) == 0) {
    do {
      const std::string name(found.name);
      check(name.find_first_of("\\/:") == std::string::npos, "listed name with a separator");
    } while (dos.findNext(search, found) == 0);
  }

  // Back to a known state for the next input.
  dos.chDir("D:\\");
  dos.chDir("C:\\");
  drive.machine().runtime.ioResult();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 512) return 0;
  const bool wildcards = (data[0] & 1) != 0;
  const std::string_view input = qz::fuzz::textOf(data + 1, size - 1);
  const std::size_t newline = input.find('\n');
  const std::string_view dir =
      newline == std::string_view::npos ? std::string_view() : input.substr(0, newline);
  const std::string_view path =
      newline == std::string_view::npos ? input : input.substr(newline + 1);

  checkPureResolution(path, wildcards);
  checkHostEdge(qz::fuzz::FuzzDrive::get(), dir, path);
  return 0;
}

/*
 * Builds the single virtual PC the fuzz targets share: a temporary host folder (in /dev/shm when
 * that is a directory) with folders for drives C and D, a few files, a file beside the drive
 * folders and two links from drive C out to it. The Machine is made last, from the finished drive
 * configuration. get() holds the one instance as a function-local static, made on first call and
 * destroyed at exit. put() rewrites a file under drive C and drops the DOS caches so the next read
 * sees it.
 */
#include "fuzz_drive.hpp"

#include <stdlib.h>

#include <fstream>
#include <stdexcept>

namespace qz::fuzz {

namespace fs = std::filesystem;

namespace {

void writeHostFile(const fs::path& path, std::string_view content) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

}  // namespace

FuzzDrive::FuzzDrive() {
  // A memory file system where there is one: the targets write a file for every input.
  std::error_code shm;
  const fs::path base =
      fs::is_directory("/dev/shm", shm) ? fs::path("/dev/shm") : fs::temp_directory_path();
  std::string tmpl = (base / "qz-fuzz-XXXXXX").string();
  // mkdtemp replaces the trailing XXXXXX in place, so tmpl then names the created folder.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temporary folder");
  root_ = tmpl;
  for (char letter : {'C', 'D'}) {
    platform::DriveConfig d;
    d.letter = letter;
    d.hostPath = root_ / std::string(1, letter);
    fs::create_directories(d.hostPath);
    config_.drives[letter] = d;
  }
  config_.environment = {{"COMSPEC", "C:\\COMMAND.COM"}, {"PATH", "C:\\DOS;C:\\QZ"}};

  // A small tree: folders, a long host name DOS shows by its alias, files on both drives.
  writeHostFile(driveRoot('C') / "QZ" / "QZ.EXE", "MZ");
  writeHostFile(driveRoot('C') / "DOS" / "FORMAT.COM", "\xE9\x00\x00");
  writeHostFile(driveRoot('C') / "Long Folder Name" / "readme.txt", "text");
  writeHostFile(driveRoot('C') / "SUB" / "DEEP" / "FILE.TXT", "deep");
  writeHostFile(driveRoot('D') / "DATA.BIN", "data");
  writeHostFile(root_ / "OUTSIDE.TXT", outsideContent());
  std::error_code ec;
  fs::create_directory_symlink(root_, driveRoot('C') / "OUT", ec);
  fs::create_symlink(root_ / "OUTSIDE.TXT", driveRoot('C') / "OUTLINK.TXT", ec);

  machine_ = std::make_unique<platform::Machine>(config_, host_);
  machine_->runtime.args = {"C:\\QZ\\QZ.EXE"};
}

FuzzDrive::~FuzzDrive() {
  machine_.reset();
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root_, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    // Owner rights are added back so that remove_all can enter and delete every entry; links are
    // skipped so their targets are left as they are.
    if (!it->is_symlink())
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::remove_all(root_, ec);
}

FuzzDrive& FuzzDrive::get() {
  static FuzzDrive drive;
  return drive;
}

fs::path FuzzDrive::driveRoot(char letter) const {
  return root_ / std::string(1, letter);
}

void FuzzDrive::put(std::string_view relative, std::string_view content) {
  const fs::path path = driveRoot('C') / relative;
  std::error_code ec;
  // Owner rights are restored before the rewrite; the error code is not checked, so a file that
  // does not exist yet is simply created.
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
  writeHostFile(path, content);
  machine_->dos.dropCaches();
}

std::string_view FuzzDrive::outsideContent() {
  return "outside every drive folder";
}

}  // namespace qz::fuzz

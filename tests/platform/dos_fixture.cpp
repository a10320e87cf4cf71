/*
 * Gives each test a Dos of its own over drive C in a fresh temporary folder. The Dos is built from
 * config on the first call to dos(), so drives and environment have to be set before that call;
 * later edits to config do not reach it. find() pulls one findFirst/findNext run into a list and
 * then clears the pending error it leaves. The destructor drops the Dos explicitly, before the
 * temporary folder is removed.
 */
#include "dos_fixture.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

#include "support/host_file.hpp"

namespace qz::platform::testing {

namespace fs = std::filesystem;

DosTest::DosTest() {
  addDrive('C');
  config.environment = {{"COMSPEC", "C:\\COMMAND.COM"}, {"PATH", "C:\\DOS;C:\\QZ"}};
}

DosTest::~DosTest() {
  dos_.reset();  // before its folder goes
}

DriveConfig& DosTest::addDrive(char letter, bool floppy, const std::string& folder) {
  DriveConfig d;
  d.letter = letter;
  d.hostPath = root_ / (folder.empty() ? std::string(1, letter) : folder);
  d.floppy = floppy;
  // A floppy drive gets no host folder, so it starts with nothing in it.
  if (!floppy) fs::create_directories(d.hostPath);
  // A second call for the same letter replaces the earlier drive. The reference returned is to the
  // entry stored in config.
  return config.drives[letter] = d;
}

Dos& DosTest::dos() {
  if (!dos_) dos_ = std::make_unique<Dos>(config, hostPort, runtime);
  return *dos_;
}

void DosTest::put(std::string_view relative, std::string_view content) {
  const fs::path p = host(relative);
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

std::string DosTest::slurp(std::string_view relative) const {
  return test::hostFileText(host(relative));
}

void DosTest::ageFolder(std::string_view relative, int yearOffset) {
  // UTIME_OMIT leaves the access time alone. The modification time moves by whole 365-day years,
  // for example yearOffset 1 adds 31536000 seconds, so two calls with different offsets give
  // different stamps.
  const timespec times[2] = {{0, UTIME_OMIT}, {1577836800 + yearOffset * 31536000L, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, host(relative).c_str(), times, 0), 0);
}

std::vector<std::string> DosTest::find(std::string_view pattern, std::uint8_t mask) {
  std::vector<std::string> names;
  DosFindState state;
  DosFindEntry entry;
  for (auto err = dos().findFirst(pattern, mask, state, entry); err == 0;
       err = dos().findNext(state, entry)) {
    names.push_back(entry.name);
  }
  // The last findNext leaves a no-more-files error; clearing it here stops it from showing up in a
  // later pending() check.
  pending();
  return names;
}

bool supportsUserXattrs(const fs::path& folder) {
  const fs::path probe = folder / ".xattr-probe";
  { std::ofstream(probe) << "x"; }
  const bool ok = ::setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0;
  fs::remove(probe);
  return ok;
}

}  // namespace qz::platform::testing

#pragma once
// A virtual PC for the targets that read through the DOS services: drives C and D on
// folders of a temporary folder (in /dev/shm where it exists) made once per process,
// removed at exit. Beside the drive
// folders lies a file that no DOS path may reach, and drive C holds a link that leads out
// to it, so a target can tell whether a path escaped its drive.

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/machine.hpp"
#include "platform/quiet_host.hpp"

namespace qz::fuzz {

class FuzzDrive {
 public:
  FuzzDrive();
  ~FuzzDrive();
  FuzzDrive(const FuzzDrive&) = delete;
  FuzzDrive& operator=(const FuzzDrive&) = delete;

  // The one instance of the process.
  static FuzzDrive& get();

  platform::Machine& machine() { return *machine_; }
  platform::Dos& dos() { return machine_->dos; }
  // The host folder of a drive (C or D).
  std::filesystem::path driveRoot(char letter) const;
  // Writes a host file below drive C's folder and makes DOS see it fresh.
  void put(std::string_view relative, std::string_view content);
  // What the file outside every drive holds.
  static std::string_view outsideContent();

 private:
  std::filesystem::path root_;
  platform::MachineConfig config_;
  platform::QuietHost host_;
  std::unique_ptr<platform::Machine> machine_;
};

}  // namespace qz::fuzz

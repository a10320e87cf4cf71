#pragma once
// The machine description (machine.toml): everything that makes one virtual PC.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/video.hpp"

namespace qz::platform {

struct DriveConfig {
  char letter = 'C';
  std::filesystem::path hostPath;     // absolute
  bool floppy = false;                // an absent folder means no diskette
  bool remote = false;                // IOCTL 4409h bit 12
  bool subst = false;                 // IOCTL 4409h bit 15
  bool readOnly = false;              // every change fails as on a write-protected diskette
  std::optional<std::uint64_t> size;  // bytes; free space = size - bytes stored
};

struct MachineConfig {
  std::filesystem::path file;  // the description's own path (empty when built in code)

  // [dos]
  std::uint8_t dosMajor = 6;
  std::uint8_t dosMinor = 22;
  bool share = true;
  bool windowsEnhanced = false;
  std::vector<std::pair<std::string, std::string>> environment;  // in file order, names upper-case

  // [bios]
  std::uint16_t baseMemoryKb = 640;
  std::uint8_t modelByte = 0xFC;
  Adapter video = Adapter::Vga;
  int rows = 25;
  std::uint8_t cmosDiskTypes = 0x20;
  std::optional<std::filesystem::path> lowMemory;
  bool mouse = true;

  // [disks]
  std::optional<std::filesystem::path> hd0;
  std::optional<std::filesystem::path> hd1;

  // [drives]
  std::map<char, DriveConfig> drives;

  // [program]
  std::optional<std::string> programPath;  // DOS path of the shell's own program file

  std::uint16_t dosVersion() const { return static_cast<std::uint16_t>(dosMajor * 100 + dosMinor); }
  std::string env(const std::string& name) const;  // empty when unset
};

// A description that cannot be used: the message names the file, the line and the key.
struct ConfigError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Reads and checks a description; throws ConfigError.
MachineConfig loadMachineConfig(const std::filesystem::path& file);
// The same from text (file names the source in messages; relative paths resolve against
// its folder).
MachineConfig parseMachineConfig(const std::string& text, const std::filesystem::path& file);

// A drive given on the command line: "X=PATH" followed by any of ",floppy", ",remote",
// ",subst", ",readonly" and ",size=N" (N in bytes, or with K, M or G). A relative PATH
// resolves against base. Throws ConfigError naming what is wrong.
DriveConfig parseDriveOption(const std::string& spec, const std::filesystem::path& base);
// Adds the drive to the description, or replaces the drive of the same letter.
void applyDrive(MachineConfig& config, const DriveConfig& drive);

// The letter of the drive whose folder holds hostPath (the deepest one when drives nest).
std::optional<char> driveHolding(const MachineConfig& config,
                                 const std::filesystem::path& hostPath);

// Exit status for a configuration error (sysexits EX_CONFIG).
inline constexpr int kConfigErrorExit = 78;

}  // namespace qz::platform

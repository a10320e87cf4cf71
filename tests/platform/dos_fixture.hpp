#pragma once
// A Dos of its own on a temporary folder, with a host that records child runs: the DOS
// services are tested without the rest of the machine.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.hpp"
#include "platform/host_port.hpp"
#include "platform/machine_config.hpp"
#include "platform/quiet_host.hpp"
#include "platform/runtime.hpp"
#include "support/temp_folder.hpp"

namespace qz::platform::testing {

// A quiet host that records every child run and answers it with result.
class RecordingHost : public QuietHost {
 public:
  std::vector<ChildRequest> children;
  ChildResult result;
  std::function<void(const ChildRequest&)> onChild;

  ChildResult runChild(const ChildRequest& request) override {
    children.push_back(request);
    if (onChild) onChild(request);
    return result;
  }
};

class DosTest : public ::testing::Test {
 protected:
  DosTest();
  ~DosTest() override;

  // A drive on the folder root/<folder> (default: the letter); created unless floppy.
  DriveConfig& addDrive(char letter, bool floppy = false, const std::string& folder = "");
  // The Dos, built from config on first use.
  Dos& dos();

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path host(std::string_view relative) const { return root_ / relative; }
  // A host file (parents created) under the temporary folder.
  void put(std::string_view relative, std::string_view content = "");
  std::string slurp(std::string_view relative) const;
  // Sets a folder's modification time far in the past, so that its listing is cached.
  void ageFolder(std::string_view relative, int yearOffset = 0);
  // Reads and clears the pending error.
  std::uint16_t pending() { return runtime.ioResult(); }

  // Names a find-first/next run returns.
  std::vector<std::string> find(std::string_view pattern, std::uint8_t mask);

  MachineConfig config;
  RecordingHost hostPort;
  Runtime runtime;

 private:
  test::TempFolder folder_{"qz-dos"};
  std::filesystem::path root_ = folder_.path();
  std::unique_ptr<Dos> dos_;
};

// Whether the file system of a folder keeps user extended attributes.
bool supportsUserXattrs(const std::filesystem::path& folder);

}  // namespace qz::platform::testing

#pragma once
// The copies that Method 2 keeps of the files it changes, and Method 3 puts back: a
// folder QZSAVE in the report directory holding numbered copies ("00000001.SAV") and an
// index QZSAVE.LST with one line per copy: copy name, DOS date, time and attributes of
// the original, and the original's full path, separated by "|".

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.hpp"
#include "tools/common/safe_write.hpp"

namespace qz::tools::qzscan {

struct SavedCopy {
  std::string copyName;      // "00000001.SAV"
  std::string originalPath;  // "C:\DOS\FORMAT.COM"
  FileStamp stamp;
};

class SaveStore {
 public:
  SaveStore(platform::Dos& dos, std::string dir) : dos_(dos), dir_(std::move(dir)) {}
  const std::string& dir() const { return dir_; }

  // Keeps a copy of a file's content; the copy's full path comes back in copyPath.
  std::uint16_t keep(std::string_view originalPath, std::string_view content,
                     const FileStamp& stamp, std::string& copyPath);
  // The copies in the index, oldest first (empty when there is no index).
  std::uint16_t list(std::vector<SavedCopy>& copies);
  // Rewrites the index with what is left; no copies left removes the index and folder.
  std::uint16_t rewrite(const std::vector<SavedCopy>& copies);

 private:
  platform::Dos& dos_;
  std::string dir_;
};

}  // namespace qz::tools::qzscan

// Search for a file in the current directory and then along a list of directories.

#include <algorithm>

#include "platform/dos/dos_impl.hpp"
#include "platform/dos/dos_names.hpp"

namespace qz::platform {

namespace {

constexpr std::uint8_t kAnyFileButDirectory =
    dos_attr::kReadOnly | dos_attr::kHidden | dos_attr::kSystem | dos_attr::kArchive;

}  // namespace

std::string Dos::fSearch(std::string_view name, std::string_view dirList) {
  if (name.empty() || std::any_of(name.begin(), name.end(), dosname::isWildcard)) return {};
  // The probes are part of the search, not failures of the caller: the pending error stays
  // as it was.
  const std::uint16_t pending = impl_->runtime.ioResult();
  auto isFile = [&](const std::string& candidate) {
    DosFindState state;
    DosFindEntry entry;
    return findFirst(candidate, kAnyFileButDirectory, state, entry) == 0;
  };
  std::string found;
  if (isFile(std::string(name))) {
    found = std::string(name);
  } else {
    std::size_t start = 0;
    while (start <= dirList.size() && found.empty()) {
      const std::size_t end = std::min(dirList.find(';', start), dirList.size());
      std::string dir(dirList.substr(start, end - start));
      start = end + 1;
      if (dir.empty()) continue;
      if (dir.back() != '\\' && dir.back() != '/' && dir.back() != ':') dir += '\\';
      if (isFile(dir + std::string(name))) found = dir + std::string(name);
    }
  }
  impl_->runtime.ioResult();
  impl_->runtime.setIoError(pending);
  return found;
}

}  // namespace qz::platform

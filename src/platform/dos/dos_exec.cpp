// The DOS environment and EXEC: a child program run by the host, never through a shell.

#include "platform/dos/dos_impl.hpp"
#include "platform/dos/dos_names.hpp"

namespace qz::platform {

std::string Dos::getEnv(std::string_view name) const {
  const std::string wanted = dosname::upper(name);
  for (const auto& [key, value] : impl_->environment) {
    if (dosname::upper(key) == wanted) return value;
  }
  return {};
}

const std::vector<std::pair<std::string, std::string>>& Dos::environment() const {
  return impl_->environment;
}

ChildResult Dos::exec(std::string_view dosPath, std::string_view commandTail) {
  auto& m = *impl_;
  ChildResult result;
  DosTarget t;
  std::uint16_t err = m.locate(dosPath, false, t, false);
  if (!err && (t.isRoot() || t.path.folderOnly)) err = dos_error::kPathNotFound;
  if (!err && !t.entry) err = dos_error::kFileNotFound;
  if (!err && t.entry->isDir()) err = dos_error::kAccessDenied;
  if (err) {
    result.dosError = m.fail(err);
    return result;
  }
  ChildRequest request;
  request.dosPath = t.dosPath();
  request.hostPath = t.entryHostPath();
  request.commandTail = std::string(commandTail);
  request.dosCurrentDir = m.currentDirText(m.current);
  request.environment = m.environment;
  result = m.host.runChild(request);
  // The child may have changed anything on the drives.
  m.dropAllCaches();
  if (result.dosError) m.fail(result.dosError);
  return result;
}

}  // namespace qz::platform

// The host edge: DOS paths to host paths and back, for front ends, tools and tests.

#include <filesystem>

#include "platform/dos/dos_alias.hpp"
#include "platform/dos/dos_impl.hpp"
#include "platform/dos/dos_names.hpp"

namespace qz::platform {

namespace fs = std::filesystem;

std::optional<fs::path> Dos::hostPathOf(std::string_view dosPath) {
  DosTarget t;
  if (impl_->locate(dosPath, false, t) != 0) return std::nullopt;
  if (t.isRoot()) return fs::path(t.folderHost);
  if (t.entry) return fs::path(t.entryHostPath());
  if (dosname::isDeviceName(t.name())) return std::nullopt;
  // Not there yet: where the layer would create it, unless a host entry that DOS does not
  // see (a link leading outside, a pipe) stands there.
  const fs::path fresh = fs::path(t.folderHost) / hostNameForNewDosName(t.name());
  std::error_code ec;
  if (fs::symlink_status(fresh, ec).type() != fs::file_type::not_found) return std::nullopt;
  return fresh;
}

std::optional<std::string> Dos::dosPathOfHost(const fs::path& hostPath) {
  auto& m = *impl_;
  std::error_code ec;
  const std::string real = fs::weakly_canonical(fs::absolute(hostPath, ec), ec).string();
  if (ec) return std::nullopt;

  // A path inside several drive folders belongs to a drive of its own before a SUBST drive,
  // then to the drive with the deepest folder.
  DosDrive* best = nullptr;
  std::string bestRoot;
  for (auto& d : m.drives) {
    if (!d) continue;
    const std::string rootReal = fs::weakly_canonical(d->root, ec).string();
    if (ec || !isInsideFolder(real, rootReal)) continue;
    const bool better =
        !best || (best->config.subst && !d->config.subst) ||
        (best->config.subst == d->config.subst && rootReal.size() > bestRoot.size());
    if (better) {
      best = d.get();
      bestRoot = rootReal;
    }
  }
  if (!best) return std::nullopt;

  std::vector<std::string> components;
  std::string hostFolder = best->root;
  for (const auto& part : fs::path(real.substr(bestRoot.size())).relative_path()) {
    int err = 0;
    const auto folder = best->folders.get(hostFolder, err);
    const HostEntry* e = folder ? folder->findHostName(part.string()) : nullptr;
    if (!e) return std::nullopt;
    components.push_back(e->dosName);
    hostFolder += "/" + e->hostName;
  }
  return formatDosPath(best->letter, components);
}

void Dos::setCurrentFromHost(const fs::path& hostDir) {
  auto& m = *impl_;
  if (const auto dos = dosPathOfHost(hostDir)) {
    const DosPath p = m.parse(*dos, false);
    DosTarget t;
    if (m.locate(p, t) == 0 && (t.isRoot() || (t.entry && t.entry->isDir)) &&
        dosDirTextLength(p.components, p.components.size()) <= kMaxDosDirText) {
      t.drive->cwd = p.components;
      m.current = p.drive;
      return;
    }
  }
  if (DosDrive* c = m.drive('C')) {
    c->cwd.clear();
    m.current = 'C';
  }
}

void Dos::dropCaches() {
  impl_->dropAllCaches();
}

}  // namespace qz::platform

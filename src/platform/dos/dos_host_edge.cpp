// The host edge: DOS paths to host paths and back, for front ends, tools and tests.

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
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
  const std::string fresh = hostNameForNewDosName(t.name());
  struct stat st {};
  if (::fstatat(t.folderFd.get(), fresh.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ||
      errno != ENOENT) {
    return std::nullopt;
  }
  return fs::path(t.folderHost) / fresh;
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

  // Down from the drive's root, one folder at a time, by host name.
  DosPath way;
  way.drive = best->letter;
  for (const auto& part : fs::path(real.substr(bestRoot.size())).relative_path()) {
    way.components.emplace_back();  // the folder itself, searched for no name
    DosTarget t;
    const bool found = m.locate(way, t, false) == 0;
    way.components.pop_back();
    const HostEntry* e = found ? t.folder->findHostName(part.string()) : nullptr;
    if (!e) return std::nullopt;
    way.components.push_back(e->dosName());
  }
  return formatDosPath(best->letter, way.components);
}

void Dos::setCurrentFromHost(const fs::path& hostDir) {
  auto& m = *impl_;
  if (const auto dos = dosPathOfHost(hostDir)) {
    const DosPath p = m.parse(*dos, false);
    DosTarget t;
    if (m.locate(p, t, false) == 0 && (t.isRoot() || (t.entry && t.entry->isDir())) &&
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

#include "platform/dos/dos_impl.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "platform/dos/dos_names.hpp"
#include "platform/dos/dos_space.hpp"

namespace qz::platform {

namespace {

std::string hostRootOf(const std::filesystem::path& configured) {
  std::string root = std::filesystem::absolute(configured).lexically_normal().string();
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

}  // namespace

Dos::Impl::Impl(const MachineConfig& config, HostPort& hostPort, Runtime& rt)
    : host(hostPort),
      runtime(rt),
      major(config.dosMajor),
      minor(config.dosMinor),
      environment(config.environment) {
  char firstFixed = 0;
  char first = 0;
  for (const auto& [key, drive] : config.drives) {
    const char letter = dosname::upper(key);
    if (letter < 'A' || letter > 'Z') continue;
    drives[static_cast<std::size_t>(letter - 'A')] =
        std::make_unique<DosDrive>(letter, drive, hostRootOf(drive.hostPath), attributes);
    if (!first) first = letter;
    if (!firstFixed && !drive.floppy) firstFixed = letter;
  }
  current = drives['C' - 'A'] ? 'C' : firstFixed ? firstFixed : first ? first : 'C';
}

DosDrive* Dos::Impl::drive(char letter) {
  letter = dosname::upper(letter);
  if (letter < 'A' || letter > 'Z') return nullptr;
  return drives[static_cast<std::size_t>(letter - 'A')].get();
}

DosPath Dos::Impl::parse(std::string_view text, bool wildcards) const {
  DosPathContext context;
  context.currentDrive = current;
  for (std::size_t i = 0; i < drives.size(); ++i) {
    if (drives[i]) context.currentDirs[i] = &drives[i]->cwd;
  }
  return parseDosPath(text, context, wildcards);
}

std::string Dos::Impl::currentDirText(char letter) const {
  const auto& d = drives[static_cast<std::size_t>(letter - 'A')];
  return d ? formatDosPath(letter, d->cwd) : std::string{letter, ':', '\\'};
}

std::uint16_t Dos::Impl::locate(const DosPath& path, DosTarget& out) {
  if (path.error) return path.error;
  DosDrive* d = drive(path.drive);
  if (!d) return dos_error::kInvalidDrive;
  // First try: folders on the way may be taken as checked within the last half second; the
  // folder that holds the last component is checked now. Any failure sends the call down
  // the way again with every folder checked.
  if (follow(*d, path, false, out) == dos_error::kNone) return dos_error::kNone;
  return follow(*d, path, true, out);
}

std::uint16_t Dos::Impl::follow(DosDrive& d, const DosPath& path, bool checkAll, DosTarget& out) {
  const auto& parts = path.components;
  const std::size_t folders = parts.empty() ? 1 : parts.size();  // root included
  auto& chain = d.followed;
  const long long now = monotonicNs();
  bool sameWay = !checkAll;
  for (std::size_t i = 0; i < folders; ++i) {
    const bool last = i + 1 == folders;
    const std::string& name =
        i == 0 ? d.root : parts[i - 1];  // the root's step is named by its folder
    sameWay = sameWay && i < chain.size() && chain[i].name == name;
    if (sameWay && !last && !chain[i].listing->racy &&
        now - chain[i].checkedAtNs < kTrustedListingNs) {
      continue;
    }
    FollowedFolder step;
    step.name = name;
    if (i == 0) {
      step.hostFolder = d.root;
    } else {
      const FollowedFolder& parent = chain[i - 1];
      step.via = parent.listing->find(name);
      if (!step.via || !step.via->isDir) {
        chain.resize(i);
        return dos_error::kPathNotFound;
      }
      step.hostFolder = parent.hostFolder + "/" + step.via->hostName;
    }
    int err = 0;
    if (checkAll || last) {
      step.listing = d.folders.get(step.hostFolder, err);
      step.checkedAtNs = now;
    } else {
      step.listing = d.folders.recent(step.hostFolder, err, step.checkedAtNs);
    }
    if (!step.listing) {
      chain.resize(i);
      return i == 0 ? dos_error::kNotReady : dos_error::kPathNotFound;
    }
    // The folder read must be the one its parent's listing names: a parent taken from the
    // cache may be out of date, and the host path may now pass through a link that leads
    // outside. Its listing is then forgotten and the call checks the whole way.
    if (step.via && (step.via->dev != step.listing->dev || step.via->ino != step.listing->ino)) {
      d.folders.drop(step.hostFolder);
      chain.resize(i);
      return dos_error::kPathNotFound;
    }
    // The folders further on stay valid while this listing is the one they were found in.
    if (!(sameWay && chain[i].listing == step.listing)) chain.resize(i);
    if (i < chain.size()) {
      chain[i].checkedAtNs = step.checkedAtNs;
    } else {
      chain.push_back(std::move(step));
    }
  }
  const FollowedFolder& target = chain[folders - 1];
  out.drive = &d;
  out.path = path;
  out.folderHost = target.hostFolder;
  out.folder = target.listing;
  out.entry = nullptr;
  if (!parts.empty()) {
    const std::string& lastName = parts.back();
    const bool pattern = std::any_of(lastName.begin(), lastName.end(), dosname::isWildcard);
    if (!pattern) out.entry = out.folder->find(lastName);
  }
  return dos_error::kNone;
}

std::uint16_t Dos::Impl::locate(std::string_view text, bool wildcards, DosTarget& out) {
  return locate(parse(text, wildcards), out);
}

bool Dos::Impl::writeProtected(const DosDrive& d) const {
  if (d.config.readOnly) return true;  // a read-only drive refuses every change
  if (!d.config.floppy) return false;
  struct stat st {};
  return ::stat(d.root.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0;
}

bool Dos::Impl::holdsCurrentDirectory(const std::string& hostFolder) {
  for (std::size_t i = 0; i < drives.size(); ++i) {
    if (!drives[i]) continue;
    DosPath p;
    p.drive = static_cast<char>('A' + i);
    p.components = drives[i]->cwd;
    DosTarget t;
    if (locate(p, t) != 0) continue;
    const std::string cwdHost = t.isRoot() ? t.folderHost : t.entry ? t.entryHostPath() : "";
    if (!cwdHost.empty() && isInsideFolder(cwdHost, hostFolder)) return true;
  }
  return false;
}

void Dos::Impl::dropFolder(const std::string& hostFolder) {
  for (auto& d : drives) {
    if (!d) continue;
    d->folders.drop(hostFolder);
    d->followed.clear();
  }
}

void Dos::Impl::dropTree(const std::string& hostFolder) {
  for (auto& d : drives) {
    if (!d) continue;
    d->folders.dropTree(hostFolder);
    d->followed.clear();
  }
}

void Dos::Impl::dropAllCaches() {
  for (auto& d : drives) {
    if (!d) continue;
    d->folders.clear();
    d->followed.clear();
  }
  forgetStoredBytes();
}

std::uint64_t Dos::Impl::storedBytes(DosDrive& d) {
  if (!d.storedBytes) d.storedBytes = storedBytesUnder(d.root);
  return *d.storedBytes;
}

void Dos::Impl::addStoredBytes(const std::string& hostPath, std::int64_t delta) {
  for (auto& d : drives) {
    if (!d || !d->config.size || !d->storedBytes || !isInsideFolder(hostPath, d->root)) continue;
    const auto now = static_cast<std::int64_t>(*d->storedBytes) + delta;
    d->storedBytes = static_cast<std::uint64_t>(std::max<std::int64_t>(now, 0));
  }
}

std::optional<std::uint64_t> Dos::Impl::room(const std::string& hostPath) {
  std::optional<std::uint64_t> result;
  for (auto& d : drives) {
    if (!d || !d->config.size || !isInsideFolder(hostPath, d->root)) continue;
    const std::uint64_t used = storedBytes(*d);
    const std::uint64_t left = *d->config.size > used ? *d->config.size - used : 0;
    result = result ? std::min(*result, left) : left;
  }
  return result;
}

void Dos::Impl::forgetStoredBytes() {
  for (auto& d : drives) {
    if (d) d->storedBytes.reset();
  }
}

}  // namespace qz::platform

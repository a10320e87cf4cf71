// TEMPORARY: link placeholder until the DOS services land in this folder. Delete this file
// as soon as they do. The definitions are weak so that the real ones win when both are
// present; the placeholder has no drives and offers no services.
#include "platform/dos.hpp"

namespace qz::platform {

struct Dos::Impl {};

__attribute__((weak)) Dos::Dos(const MachineConfig&, HostPort&, Runtime&) {}
__attribute__((weak)) Dos::~Dos() = default;
__attribute__((weak)) void DosTextReader::close() {
  open_ = false;
}

}  // namespace qz::platform

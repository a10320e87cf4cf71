/*
 * Translates one host errno value into the DOS error code the layer reports. 0 gives no error,
 * several related errno values share one code, and every value not listed falls to access denied.
 */
#include "platform/dos/dos_errno.hpp"

#include <cerrno>

#include "platform/dos_types.hpp"

namespace qz::platform {

std::uint16_t dosErrorFromErrno(int err) {
  switch (err) {
    case 0:
      return dos_error::kNone;
    case ENOENT:
      return dos_error::kFileNotFound;
    case ENOTDIR:
    // A host name that is too long is reported like a missing folder.
    case ENAMETOOLONG:
      return dos_error::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return dos_error::kTooManyOpenFiles;
    case EBADF:
      return dos_error::kInvalidHandle;
    case ENOMEM:
      return dos_error::kNotEnoughMemory;
    case ENOEXEC:
      return dos_error::kBadFormat;
    case EXDEV:
      return dos_error::kNotSameDevice;
    case EROFS:
      return dos_error::kWriteProtected;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return dos_error::kDiskFull;
    case EIO:
      return dos_error::kReadFault;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return dos_error::kNotReady;
    case EINVAL:
      return dos_error::kInvalidFunction;
    case EBUSY:
    case ETXTBSY:
      return dos_error::kSharingViolation;
    default:
      // EACCES, EPERM, EEXIST, EISDIR, ENOTEMPTY, ELOOP (a link we do not follow) and anything
      // else the host refuses.
      return dos_error::kAccessDenied;
  }
}

}  // namespace qz::platform

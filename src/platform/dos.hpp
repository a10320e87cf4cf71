#pragma once
// DOS services of the virtual PC over host folders: every drive letter maps to a host
// folder. Paths are DOS paths (CP437, backslashes, drive letters); a DOS path never reaches
// a host file outside the mapped folders. Every failing call returns its DOS error code and
// also records it as the runtime's pending I/O error (read and cleared by ioResult()).

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_types.hpp"
#include "platform/host_port.hpp"

namespace qz::platform {

struct MachineConfig;
class Runtime;

struct DosSplitPath {
  std::string dir;   // with trailing backslash, or empty
  std::string name;  // without extension
  std::string ext;   // with its dot, or empty
};

// A path resolved against the current directories: canonical "X:\DIR\NAME" form.
struct DosResolvedPath {
  std::uint16_t error = 0;  // 0, 3 path not found (bad form or too long), 15 invalid drive
  char drive = 0;
  std::string path;  // canonical, upper case, e.g. "C:\DOS\FORMAT.COM"; root "C:\"
};

struct FolderListing;

// Search state of find first / find next (one per search, as the DOS DTA). It keeps the
// folder's listing as it was when the search began.
struct DosFindState {
  std::shared_ptr<FolderListing> folder;
  std::shared_ptr<DosFactsSource> facts;  // of the files whose facts are not read yet
  std::array<char, 11> pattern{};
  std::uint8_t mask = 0;
  std::uint8_t dots = 0;  // "." (bit 0) and ".." (bit 1) still to come
  std::size_t next = 0;   // the next entry of the listing to look at
};

class Dos {
 public:
  Dos(const MachineConfig& config, HostPort& host, Runtime& runtime);
  ~Dos();
  Dos(const Dos&) = delete;
  Dos& operator=(const Dos&) = delete;

  std::uint8_t majorVersion() const;
  std::uint8_t minorVersion() const;

  // --- Drives and current directories -------------------------------------------------
  char currentDrive() const;  // 'A'..'Z'
  bool driveExists(char letter) const;
  // Current directory of a drive (0 = current drive) in full form, e.g. "C:\DOS" or "C:\".
  std::string getDir(char drive = 0);
  // Changes the current directory; "X:" alone (or "X:" + relative path) also selects the
  // drive, as the shell relies on. Errors: 3, 15, 21 (floppy without diskette).
  std::uint16_t chDir(std::string_view path);
  std::uint16_t mkDir(std::string_view path);
  std::uint16_t rmDir(std::string_view path);

  // --- Names ----------------------------------------------------------------------------
  // Pure resolution of a path against the current directories (no host access).
  DosResolvedPath resolve(std::string_view path) const;
  // Full upper-case form of a path (never fails; invalid input is returned upper-cased).
  std::string fExpand(std::string_view path) const;
  static DosSplitPath fSplit(std::string_view path);
  // Looks for a file (not a directory) first as given, then in each directory of a
  // semicolon-separated list; returns the path as found ("DIR\NAME"), or empty.
  std::string fSearch(std::string_view name, std::string_view dirList);

  // --- Directory search -----------------------------------------------------------------
  // DOS semantics: normal files always; hidden, system and directories only when their bit
  // is in the mask; the volume label only when asked; "." and ".." in subdirectories.
  // Entries come in a stable order (sorted by DOS name). Error 18 when nothing (more).
  std::uint16_t findFirst(std::string_view pattern, std::uint8_t attrMask, DosFindState& state,
                          DosFindEntry& out);
  std::uint16_t findNext(DosFindState& state, DosFindEntry& out);

  // --- Files by handle ------------------------------------------------------------------
  std::uint16_t open(std::string_view path, std::uint8_t mode, std::uint16_t& handle);
  // Creates or truncates (attributes as given, archive added).
  std::uint16_t create(std::string_view path, std::uint8_t attr, std::uint16_t& handle);
  std::uint16_t read(std::uint16_t handle, void* buffer, std::uint32_t count, std::uint32_t& got);
  // A write of 0 bytes truncates the file at the current position.
  std::uint16_t write(std::uint16_t handle, const void* buffer, std::uint32_t count,
                      std::uint32_t& written);
  // whence: 0 from start, 1 from current, 2 from end.
  std::uint16_t seek(std::uint16_t handle, std::int64_t offset, int whence,
                     std::uint32_t& position);
  std::uint16_t fileSize(std::uint16_t handle, std::uint32_t& size);
  std::uint16_t truncate(std::uint16_t handle);  // at the current position
  std::uint16_t close(std::uint16_t handle);
  std::uint16_t getFTime(std::uint16_t handle, std::uint16_t& date, std::uint16_t& time);
  // The date and time set are kept on close (writes after it do not change them).
  std::uint16_t setFTime(std::uint16_t handle, std::uint16_t date, std::uint16_t time);

  // --- Files by name --------------------------------------------------------------------
  // Also across folders of one drive (files; folders are renamed in place only).
  std::uint16_t rename(std::string_view from, std::string_view to);
  std::uint16_t erase(std::string_view path);
  std::uint16_t getAttr(std::string_view path, std::uint8_t& attr);
  std::uint16_t setAttr(std::string_view path, std::uint8_t attr);

  // --- Drive facts ----------------------------------------------------------------------
  // IOCTL 4409h for drive number (1 = A): the attribute word (bit 12 remote, bit 15 SUBST),
  // or nothing when the drive does not exist (error 15 recorded).
  std::optional<std::uint16_t> deviceAttributes(std::uint8_t driveNumber);
  // INT 21h function 36h for drive number (0 = current, 1 = A): free bytes, or -1 for an
  // invalid drive (and for a floppy without diskette).
  std::int64_t diskFree(std::uint8_t driveNumber);

  // --- Environment and program ----------------------------------------------------------
  std::string getEnv(std::string_view name) const;  // empty when unset
  const std::vector<std::pair<std::string, std::string>>& environment() const;

  // --- EXEC -----------------------------------------------------------------------------
  // Runs the program at a DOS path with a command tail; never through a host shell.
  ChildResult exec(std::string_view dosPath, std::string_view commandTail);

  // --- Host edge (front ends, tools and tests only; the shell never calls these) ------
  std::optional<std::filesystem::path> hostPathOf(std::string_view dosPath);
  std::optional<std::string> dosPathOfHost(const std::filesystem::path& hostPath);
  // Makes the DOS current drive and directory follow a host folder when it lies inside a
  // drive folder (else the root of C:).
  void setCurrentFromHost(const std::filesystem::path& hostDir);
  // Forgets every cached listing and stored-bytes figure, for a host that changed the drive
  // folders behind the layer's back (EXEC does this by itself after every child).
  void dropCaches();

  struct Impl;  // the layer's state; defined and used inside the DOS layer only

 private:
  std::unique_ptr<Impl> impl_;
};

// Line-by-line reading of a DOS text file: lines end in CR LF or LF, Ctrl-Z ends the file,
// a line longer than the caller's maximum is cut and the rest of it skipped.
class DosTextReader {
 public:
  explicit DosTextReader(Dos& dos) : dos_(dos) {}
  ~DosTextReader() { close(); }
  DosTextReader(const DosTextReader&) = delete;
  DosTextReader& operator=(const DosTextReader&) = delete;

  std::uint16_t open(std::string_view path);  // read-only
  bool isOpen() const { return open_; }
  bool eof();
  // Reads one line (without its end); false at the end of the file or on an error.
  bool readLine(std::string& line, std::size_t maxLength = 255);
  std::uint16_t error() const { return error_; }
  void close();

 private:
  int nextByte();  // -1 at the end
  Dos& dos_;
  std::uint16_t handle_ = 0;
  bool open_ = false;
  bool atEnd_ = false;
  std::uint16_t error_ = 0;
  std::vector<std::uint8_t> buffer_;
  std::size_t pos_ = 0;
};

}  // namespace qz::platform

/*
 * Builds program files for the self-check tests and helpers that read or age them through the test
 * machine's DOS. `mzProgram` and `elfProgram` produce a `ProgramFile` with its bytes and the
 * reference the self-check should find. The altering helpers derive changed copies: code appended
 * or prepended, an altered header, or a shortened file. `installProgram` writes one of those byte
 * strings to disk while injecting the reference of the unaltered program into `sh.self`.
 * `startUpChecks` then runs the start-up checks in order and ends the run when `virusAlarm` is
 * set.
 */
#include "selfcheck/program_files.hpp"

#include <chrono>
#include <filesystem>
#include <vector>

#include "selfcheck/program_image.hpp"
#include "selfcheck/self_check.hpp"
#include "support/mz_fixture.hpp"

namespace qz::test {

namespace {

void put16(std::string& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8);
}

void put32(std::string& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

void put64(std::string& b, std::size_t at, std::uint64_t v) {
  put32(b, at, static_cast<std::uint32_t>(v));
  put32(b, at + 4, static_cast<std::uint32_t>(v >> 32));
}

// The MZ header keeps the size as bytes in the last 512-byte page (offset 2) and a page count
// (offset 4). For example, 1300 bytes gives 276 and 3. A multiple of 512 stores 0 in the first
// field.
void setMzSize(std::string& b, std::size_t size) {
  put16(b, 2, static_cast<std::uint16_t>(size % 512));
  put16(b, 4, static_cast<std::uint16_t>((size + 511) / 512));
}

constexpr std::size_t kElfEntryOffset = 0x100;
constexpr std::size_t kElfBlockOffset = 0x200;

}  // namespace

// The placement is left at its default; only the bytes and the reference come from the MZ fixture.
ProgramFile mzProgram(std::size_t size) {
  auto mz = makeMzFixture(size);
  ProgramFile p;
  p.kind = FileKind::Mz;
  p.bytes = mz.bytes;
  p.reference = mz.reference;
  return p;
}

// `size` must exceed 0x200 plus `selfref::kBlockSize`, or the reserved block would not fit. Bytes
// from 120 on get a fixed pattern: 120 is the 64-byte file header plus one 56-byte program header.
// The single loadable segment maps file offset 0 to 0x1000, so the entry 0x1100 lies at file
// offset 0x100.
ProgramFile elfProgram(std::size_t size) {
  std::string b(size, '\0');
  for (std::size_t i = 120; i < size; ++i) b[i] = static_cast<char>((i * 11 + 5) & 0xFF);
  b[0] = 0x7F;
  b[1] = 'E';
  b[2] = 'L';
  b[3] = 'F';
  b[4] = 2;  // 64-bit
  b[5] = 1;  // little-endian
  b[6] = 1;
  put16(b, 16, 3);     // shared object (position-independent executable)
  put16(b, 18, 0x3E);  // x86-64
  put32(b, 20, 1);
  put64(b, 24, 0x1000 + kElfEntryOffset);  // entry
  put64(b, 32, 64);                        // program headers
  put16(b, 52, 64);
  put16(b, 54, 56);
  put16(b, 56, 1);
  put16(b, 58, 64);
  // One loaded segment: the whole file at 0x1000.
  put32(b, 64, 1);
  put32(b, 68, 5);
  put64(b, 72, 0);
  put64(b, 80, 0x1000);
  put64(b, 88, 0x1000);
  put64(b, 96, size);
  put64(b, 104, size);
  put64(b, 112, 0x1000);
  // The reserved block, unstamped.
  const auto marker = selfref::blockMarker();
  for (std::size_t i = 0; i < selfref::kBlockSize; ++i) {
    b[kElfBlockOffset + i] = i < marker.size() ? static_cast<char>(marker[i]) : '\0';
  }

  // `stampImage` fills the reserved block that holds the marker. Any error it reports throws, so a
  // test never receives an unstamped fixture. The stamped record supplies the reference and
  // placement.
  std::vector<std::uint8_t> image(b.begin(), b.end());
  const std::string error = selfref::stampImage(image);
  if (!error.empty()) throw std::runtime_error("ELF fixture: " + error);
  const auto record = selfref::stampedRecord(image);

  ProgramFile p;
  p.kind = FileKind::Elf;
  p.bytes.assign(image.begin(), image.end());
  p.reference = record->words;
  p.placement = record->placement;
  return p;
}

ProgramFile programOf(FileKind kind, std::size_t size) {
  return kind == FileKind::Mz ? mzProgram(size) : elfProgram(size);
}

std::string foreignCode(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 13 + 0x5A) & 0xFF);
  return s;
}

// The extra bytes go at the end. For MZ the size fields are updated to match and the initial CS:IP
// is redirected, so the header stays consistent with the longer file.
std::string appendInfection(const ProgramFile& p, std::size_t n) {
  std::string b = p.bytes + foreignCode(n);
  if (p.kind == FileKind::Mz) {
    setMzSize(b, b.size());
    put16(b, 20, 0x1234);  // initial IP
    put16(b, 22, 0x0040);  // initial CS
  }
  return b;
}

// Nothing in the header changes, so the program's own header no longer sits at offset 0.
std::string prependInfection(const ProgramFile& p, std::size_t n) {
  return foreignCode(n) + p.bytes;
}

std::string changedHeader(const ProgramFile& p) {
  std::string b = p.bytes;
  if (p.kind == FileKind::Mz) {
    put16(b, 20, 0x0777);  // initial IP
  } else {
    // Flipping bit 0x40 of the entry address's lowest byte turns 0x1100 into 0x1140.
    b[24] = static_cast<char>(b[24] ^ 0x40);  // entry address
  }
  return b;
}

// For MZ the size fields are rewritten, so only the byte count disagrees with the reference, not
// the header.
std::string shrunk(const ProgramFile& p, std::size_t n) {
  std::string b = p.bytes.substr(0, p.bytes.size() - n);
  if (p.kind == FileKind::Mz) setMzSize(b, b.size());
  return b;
}

// The file written may be any altered form, while the injected reference and placement always
// describe the unaltered `p`. When another path is used, the default QZ.EXE is deleted, so only
// the new path holds the program.
void installProgram(TestMachine& tm, const ProgramFile& p, std::string_view fileBytes,
                    std::string_view dosPath) {
  if (dosPath != "C:\\QZ\\QZ.EXE") {
    std::filesystem::remove(tm.hostPath("C:\\QZ\\QZ.EXE"));
    tm.config.programPath = std::string(dosPath);
  }
  tm.writeFile(dosPath, fileBytes);
  Shell& sh = tm.shell();
  sh.self.injectedReference = p.reference;
  sh.self.injectedPlacement = p.placement;
}

// The exit handler is installed first so that it can turn a raised alarm into exit code 1. The
// screen is set to attribute 0x07 and cleared before any check draws on it.
void startUpChecks(Shell& sh) {
  sh.pc.runtime.installExitHandler([&sh] {
    if (sh.st.virusAlarm) sh.pc.runtime.setExitCode(1);
  });
  sh.st.normalFg = 7;
  sh.st.normalBg = 0;
  sh.pc.kit.textAttr = 0x07;
  sh.pc.kit.clrScr();
  checkOwnFileAndCompanion(sh);
  Z(sh);
  readOwnFile(sh);
  selfCheck(sh, false);
  if (sh.st.virusAlarm) sh.pc.runtime.halt(0);
}

// The file is opened with mode 0 and read in one call up to its reported size. The result is cut
// to the bytes actually read. When the open fails, the pending I/O result is cleared and the
// function returns no value.
std::optional<std::string> dosReadFile(TestMachine& tm, std::string_view dosPath) {
  auto& dos = tm.pc().dos;
  std::uint16_t h = 0;
  if (dos.open(dosPath, 0, h) != 0) {
    tm.pc().runtime.ioResult();
    return std::nullopt;
  }
  std::uint32_t size = 0;
  dos.fileSize(h, size);
  std::string s(size, '\0');
  std::uint32_t got = 0;
  dos.read(h, s.data(), size, got);
  dos.close(h);
  s.resize(got);
  return s;
}

std::optional<std::uint32_t> dosStamp(TestMachine& tm, std::string_view dosPath) {
  auto& dos = tm.pc().dos;
  std::uint16_t h = 0;
  if (dos.open(dosPath, 0, h) != 0) {
    tm.pc().runtime.ioResult();
    return std::nullopt;
  }
  std::uint16_t date = 0;
  std::uint16_t time = 0;
  dos.getFTime(h, date, time);
  dos.close(h);
  // The date goes in the high 16 bits and the time in the low 16, so two stamps compare as one
  // number.
  return (static_cast<std::uint32_t>(date) << 16) | time;
}

// The time is set 1000 days back and rounded down to an even second, so it survives the two-second
// resolution of DOS file times unchanged.
void ageFile(TestMachine& tm, std::string_view dosPath) {
  using namespace std::chrono;
  auto t = floor<seconds>(file_clock::now() - hours(24 * 1000));
  if (t.time_since_epoch().count() % 2 != 0) t -= seconds(1);
  std::filesystem::last_write_time(tm.hostPath(dosPath), t);
}

std::string centredRow(std::string_view text) {
  std::string row(80, ' ');
  // For example, a 10-character text starts at column 41 − 5 = 36 and fills columns 36–45.
  // `replace` takes the 0-based index, hence `column - 1`.
  const std::size_t column = 41 - (text.size() + 1) / 2;
  row.replace(column - 1, text.size(), text);
  return row;
}

}  // namespace qz::test

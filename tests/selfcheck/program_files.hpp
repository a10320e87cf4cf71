#pragma once
// Program files for the self-check tests: a small MZ file and a small ELF executable with
// the reference block, each with the record that matches it, the infections the check must
// find, and the start-up steps that run the check.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/shell.hpp"
#include "support/test_machine.hpp"

namespace qz::test {

enum class FileKind { Mz, Elf };

struct ProgramFile {
  FileKind kind = FileKind::Mz;
  std::string bytes;
  std::array<std::uint16_t, 15> reference{};
  std::optional<RecordPlacement> placement;  // ELF only
};

// An MZ file (words 1-14 and image word from the MZ fixture).
ProgramFile mzProgram(std::size_t size);
// A little ELF64 executable: one loaded segment, the entry point at 0x100, the reference
// block at 0x200, stamped as the build stamps QZ.EXE.
ProgramFile elfProgram(std::size_t size);
ProgramFile programOf(FileKind kind, std::size_t size);

// n bytes of foreign code, unlike the programs' own pattern.
std::string foreignCode(std::size_t n);
// A virus appended to the file. For MZ it also points the header at itself (page count
// and entry point), as such a virus must; an ELF header stays as it was.
std::string appendInfection(const ProgramFile& p, std::size_t n);
// A virus put in front of the file.
std::string prependInfection(const ProgramFile& p, std::size_t n);
// The same size with a changed header (entry point).
std::string changedHeader(const ProgramFile& p);
// Cut by n bytes at the end; an MZ header follows the new size.
std::string shrunk(const ProgramFile& p, std::size_t n);

// Writes the file as the shell's program file (replacing the machine's default one) and
// injects its record. Call before the machine is first used.
void installProgram(TestMachine& tm, const ProgramFile& p, std::string_view fileBytes,
                    std::string_view dosPath = "C:\\QZ\\QZ.EXE");

// The start-up steps that run the checks: clear screen, the four checks, and the stop
// after a virus alarm (the toolkit's exit handler turns the code into 1).
void startUpChecks(Shell& sh);

// A file read and its stamp through the DOS services (names in CP437).
std::optional<std::string> dosReadFile(TestMachine& tm, std::string_view dosPath);
std::optional<std::uint32_t> dosStamp(TestMachine& tm, std::string_view dosPath);

// Sets a file's host modification time well in the past (an even second).
void ageFile(TestMachine& tm, std::string_view dosPath);

// A screen row holding one centred console line (80 columns).
std::string centredRow(std::string_view text);

}  // namespace qz::test

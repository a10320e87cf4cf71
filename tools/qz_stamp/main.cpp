// qz_stamp: writes the reference record of a linked QZ.EXE into the executable's reserved
// reference block, so that the file passes its own start-up check.
//
//   qz_stamp FILE           stamp FILE in place (only the 64-byte block changes)
//   qz_stamp --check FILE   exit 0 when the stamped record equals the file's present values
//   qz_stamp --export FILE  print the maintenance export text of the file's present values
//
// Anything that changes the executable after stamping (strip, install with a new run path)
// changes its size or header: stamp again afterwards.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "selfcheck/program_image.hpp"

namespace {

namespace selfref = qz::selfref;

bool readWhole(const std::string& path, std::vector<std::uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool sameRecord(const selfref::BlockRecord& a, const selfref::BlockRecord& b) {
  return a.words == b.words && a.format == b.format &&
         a.placement.fileSize == b.placement.fileSize &&
         a.placement.imageWordOffset == b.placement.imageWordOffset;
}

int usage() {
  std::cerr << "usage: qz_stamp [--check | --export] FILE\n";
  return 2;
}

int stamp(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  if (!readWhole(path, bytes)) {
    std::cerr << "qz_stamp: cannot read " << path << "\n";
    return 1;
  }
  const std::string error = selfref::stampImage(bytes);
  if (!error.empty()) {
    std::cerr << "qz_stamp: " << path << ": " << error << "\n";
    return 1;
  }
  const std::size_t at = selfref::findBlocks(bytes).front();
  // Write only the block, in place: the file keeps its inode, mode and everything else.
  std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(static_cast<std::streamoff>(at));
  out.write(reinterpret_cast<const char*>(bytes.data() + at),
            static_cast<std::streamsize>(selfref::kBlockSize));
  out.close();
  if (!out) {
    std::cerr << "qz_stamp: cannot write " << path << "\n";
    return 1;
  }
  std::vector<std::uint8_t> again;
  const auto stamped = readWhole(path, again) ? selfref::stampedRecord(again) : std::nullopt;
  const auto present = selfref::presentRecord(again);
  if (!stamped || !present || !sameRecord(*stamped, *present)) {
    std::cerr << "qz_stamp: " << path << ": the stamped record does not verify\n";
    return 1;
  }
  return 0;
}

int check(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  if (!readWhole(path, bytes)) {
    std::cerr << "qz_stamp: cannot read " << path << "\n";
    return 1;
  }
  const auto stamped = selfref::stampedRecord(bytes);
  const auto present = selfref::presentRecord(bytes);
  if (!stamped || !present || stamped->format != selfref::kFormatPlacement ||
      !sameRecord(*stamped, *present)) {
    std::cerr << "qz_stamp: " << path << " is not stamped with its present values\n";
    return 1;
  }
  return 0;
}

int exportValues(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  if (!readWhole(path, bytes)) {
    std::cerr << "qz_stamp: cannot read " << path << "\n";
    return 1;
  }
  const auto present = selfref::presentRecord(bytes);
  if (!present) {
    std::cerr << "qz_stamp: " << path << " is not an ELF executable\n";
    return 1;
  }
  selfref::HeaderWords header{};
  std::copy_n(present->words.begin(), header.size(), header.begin());
  std::cout << selfref::exportText(header, present->words[14], present->placement);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2) return stamp(argv[1]);
  if (argc == 3 && std::string(argv[1]) == "--check") return check(argv[2]);
  if (argc == 3 && std::string(argv[1]) == "--export") return exportValues(argv[2]);
  return usage();
}

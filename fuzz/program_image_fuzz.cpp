// The program-image reader: any file image is read within its bounds. The first input byte
// may ask for the reserved block's marker to be written into the image at an offset taken
// from the next two bytes, so that stamping is reached; an image stamped successfully then
// carries exactly the record its present state gives.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz_check.hpp"
#include "selfcheck/program_image.hpp"

namespace {

using qz::fuzz::check;
using namespace qz::selfref;

bool sameRecord(const BlockRecord& a, const BlockRecord& b) {
  return a.words == b.words && a.format == b.format &&
         a.placement.fileSize == b.placement.fileSize &&
         a.placement.imageWordOffset == b.placement.imageWordOffset;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3 || size > 65536) return 0;
  const bool withMarker = (data[0] & 1) != 0;
  const std::size_t markerAt = data[1] | (static_cast<std::size_t>(data[2]) << 8);
  std::vector<std::uint8_t> file(data + 3, data + size);
  if (withMarker && markerAt + kBlockSize <= file.size()) {
    const auto marker = blockMarker();
    std::copy(marker.begin(), marker.end(), file.begin() + static_cast<std::ptrdiff_t>(markerAt));
  }

  if (file.size() >= kHeaderBytes) {
    const HeaderWords words = headerWordsOf(file.data());
    std::uint8_t back[kHeaderBytes];
    headerBytesOf(words, back);
    check(std::equal(back, back + kHeaderBytes, file.begin()),
          "header words do not give the bytes back");
    const ReadAt read = [&](std::uint32_t offset, std::uint8_t* out, std::uint32_t n) {
      if (static_cast<std::uint64_t>(offset) + n > file.size()) return false;
      std::copy_n(file.data() + offset, n, out);
      return true;
    };
    const ImageWordPlace place =
        imageWordPlaceOf(words, static_cast<std::uint32_t>(file.size()), read);
    if (place.placement) {
      check(static_cast<std::uint64_t>(place.offset) + 2 <= file.size(),
            "ELF image word beyond the file");
    }
    (void)exportText(words, 0, place.placement);
  }

  for (std::size_t at : findBlocks(file))
    check(at + kBlockSize <= file.size(), "block beyond the file");
  (void)stampedRecord(file);
  (void)presentRecord(file);

  std::vector<std::uint8_t> stamped = file;
  if (stampImage(stamped).empty()) {
    check(stamped.size() == file.size(), "stamping changed the size");
    const auto present = presentRecord(stamped);
    const auto record = stampedRecord(stamped);
    check(present && record, "a stamped image has no record");
    check(sameRecord(*present, *record), "stamped record differs from the image's present record");
  }
  return 0;
}

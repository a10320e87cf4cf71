// The number format the tools' reports share.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "tools/common/report_text.hpp"

namespace qz::tools {
namespace {

// Each row pairs a value with its expected text. The rows cover zero, 999 and 1000 on either side
// of the first comma, several group counts, and the largest uint64_t with seven groups.
TEST(GroupedNumber, CommasBetweenThousandsOnly) {
  const struct {
    std::uint64_t n;
    const char* text;
  } cases[] = {
      {0, "0"},
      {999, "999"},
      {1000, "1,000"},
      {65535, "65,535"},
      {100000, "100,000"},
      {1234567, "1,234,567"},
      {std::numeric_limits<std::uint64_t>::max(), "18,446,744,073,709,551,615"},
  };
  for (const auto& c : cases) EXPECT_EQ(groupedNumber(c.n), c.text) << c.n;
}

}  // namespace
}  // namespace qz::tools

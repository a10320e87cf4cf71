#pragma once
// DOS packed date and time (local time) of host time stamps.

#include <cstdint>
#include <ctime>

namespace qz::platform {

struct DosStamp {
  std::uint16_t date = 0;  // bits 15-9 year - 1980, 8-5 month, 4-0 day
  std::uint16_t time = 0;  // bits 15-11 hours, 10-5 minutes, 4-0 seconds / 2
};

// Times before 1980 give 1 January 1980 0:00, times after 2107 the last DOS second.
DosStamp packDosStamp(std::time_t t);
std::time_t unpackDosStamp(std::uint16_t date, std::uint16_t time);

}  // namespace qz::platform

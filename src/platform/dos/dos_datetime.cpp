/*
 * Converts between host time_t values and DOS packed local date and time words. Packing goes
 * through localtime_r and clamps to the 1980–2107 range. Unpacking fills a struct tm and lets
 * mktime settle daylight saving (tm_isdst -1).
 */
#include "platform/dos/dos_datetime.hpp"

namespace qz::platform {

DosStamp packDosStamp(std::time_t t) {
  std::tm tm{};
  if (!localtime_r(&t, &tm)) return {0x21, 0};
  const int year = tm.tm_year + 1900;
  // 0x21 is year field 0, month 1 (1 << 5) and day 1; the same value is returned when localtime_r
  // fails.
  if (year < 1980) return {0x21, 0};  // 1980-01-01 00:00:00
  if (year > 2107)
    return {static_cast<std::uint16_t>((127 << 9) | (12 << 5) | 31),
            static_cast<std::uint16_t>((23 << 11) | (59 << 5) | 29)};
  DosStamp s;
  s.date = static_cast<std::uint16_t>(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  // Seconds are stored halved, so 13:45:37 packs as minute 45 and field 18, and the odd second is
  // lost.
  s.time = static_cast<std::uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
  return s;
}

std::time_t unpackDosStamp(std::uint16_t date, std::uint16_t time) {
  std::tm tm{};
  tm.tm_year = ((date >> 9) & 0x7F) + 80;
  tm.tm_mon = ((date >> 5) & 0x0F) - 1;
  tm.tm_mday = date & 0x1F;
  tm.tm_hour = (time >> 11) & 0x1F;
  tm.tm_min = (time >> 5) & 0x3F;
  tm.tm_sec = (time & 0x1F) * 2;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

}  // namespace qz::platform

#pragma once
// Dates, times and the common first lines of the tools' reports.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/machine.hpp"

namespace qz::tools {

struct CalendarDate {
  std::uint16_t year = 1980;
  std::uint8_t month = 1;
  std::uint8_t day = 1;
  bool operator==(const CalendarDate&) const = default;
};

CalendarDate today(platform::Machine& pc);
std::string dateText(const CalendarDate& date);  // "1994-06-15"
std::string timeText(platform::Machine& pc);     // "10:00:00"
// A DOS packed date and time as "1994-06-15 10:00:00".
std::string dosStampText(std::uint16_t date, std::uint16_t time);
// Parses "YYYY-MM-DD" at the start of a text.
bool parseDateText(std::string_view text, CalendarDate& date);
// Days from 1 January 1980 (for differences of dates).
long dayNumber(const CalendarDate& date);

// The first lines every report starts with: title, date and time, program, mode, path.
std::string reportHeading(platform::Machine& pc, std::string_view title, std::string_view program,
                          std::string_view mode, std::string_view path);

// Counts by name, kept in the order they were first named ("unchanged: 12, changed: 1").
class Tally {
 public:
  // Names every count up front so that zeros show too.
  explicit Tally(std::initializer_list<const char*> names);
  void add(std::string_view name, long n = 1);
  long get(std::string_view name) const;
  std::string text() const;

 private:
  std::vector<std::pair<std::string, long>> counts_;
};

// Text padded with blanks (or cut) to a width.
std::string fitWidth(std::string_view text, std::size_t width);

// A number with its thousands grouped by commas: 12345678 as "12,345,678".
std::string groupedNumber(std::uint64_t n);

}  // namespace qz::tools

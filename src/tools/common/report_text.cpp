/*
 * Formats dates and times for report headings and decodes DOS packed stamps. It parses
 * "YYYY-MM-DD" texts and turns dates into day numbers whose differences count days. Tally keeps
 * named counters in first-named order. fitWidth and groupedNumber shape columns and figures.
 */
#include "tools/common/report_text.hpp"

#include <cstdio>

namespace qz::tools {

CalendarDate today(platform::Machine& pc) {
  CalendarDate d;
  pc.date(d.year, d.month, d.day);
  return d;
}

std::string dateText(const CalendarDate& date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u", unsigned{date.year}, unsigned{date.month},
                unsigned{date.day});
  return text;
}

std::string timeText(platform::Machine& pc) {
  const platform::TimeOfDay t = pc.timeOfDay();
  char text[16];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u", unsigned{t.hours}, unsigned{t.minutes},
                unsigned{t.seconds});
  return text;
}

std::string dosStampText(std::uint16_t date, std::uint16_t time) {
  char text[32];
  // Date bits 9-15 hold years since 1980, bits 5-8 the month and bits 0-4 the day. Time bits 11-15
  // hold hours, bits 5-10 minutes and bits 0-4 seconds halved. For example, date 1CCFh gives 14, 6
  // and 15, that is 1994-06-15.
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", 1980u + (date >> 9),
                (date >> 5) & 15u, date & 31u, unsigned(time >> 11), (time >> 5) & 63u,
                (time & 31u) * 2);
  return text;
}

bool parseDateText(std::string_view text, CalendarDate& date) {
  // Only the first ten characters are read, and anything after them is ignored.
  if (text.size() < 10 || text[4] != '-' || text[7] != '-') return false;
  auto number = [&](std::size_t from, std::size_t count, unsigned& out) {
    out = 0;
    for (std::size_t i = from; i < from + count; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      out = out * 10 + static_cast<unsigned>(text[i] - '0');
    }
    return true;
  };
  unsigned y = 0, m = 0, d = 0;
  if (!number(0, 4, y) || !number(5, 2, m) || !number(8, 2, d)) return false;
  // The day is held only to 1..31, whatever the month.
  if (m < 1 || m > 12 || d < 1 || d > 31) return false;
  date.year = static_cast<std::uint16_t>(y);
  date.month = static_cast<std::uint8_t>(m);
  date.day = static_cast<std::uint8_t>(d);
  return true;
}

long dayNumber(const CalendarDate& date) {
  // Days since a fixed point of the proleptic Gregorian calendar (civil-from-days inverse).
  const long y = static_cast<long>(date.year) - (date.month <= 2 ? 1 : 0);
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long m = date.month;
  const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + date.day - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // Day 0 here is 1 March of year 0, so 1980-01-01 gives 723120; only differences of results are
  // meaningful.
  return era * 146097 + doe;
}

std::string reportHeading(platform::Machine& pc, std::string_view title, std::string_view program,
                          std::string_view mode, std::string_view path) {
  std::string out(title);
  // Report lines end in CR LF.
  out += "\r\nDate: " + dateText(today(pc)) + "  Time: " + timeText(pc) + "\r\n";
  out += "Program: " + std::string(program) + "  Mode: " + std::string(mode) +
         "  Path: " + std::string(path) + "\r\n";
  return out;
}

Tally::Tally(std::initializer_list<const char*> names) {
  // Every named count starts at zero, in the order given.
  for (const char* n : names) counts_.emplace_back(n, 0);
}

void Tally::add(std::string_view name, long n) {
  for (auto& [key, value] : counts_) {
    if (key == name) {
      value += n;
      return;
    }
  }
  // A name not seen before is added at the end with n as its count.
  counts_.emplace_back(std::string(name), n);
}

long Tally::get(std::string_view name) const {
  for (const auto& [key, value] : counts_) {
    if (key == name) return value;
  }
  // An unknown name counts as zero.
  return 0;
}

std::string Tally::text() const {
  std::string out;
  for (const auto& [key, value] : counts_) {
    if (!out.empty()) out += ", ";
    out += key + ": " + std::to_string(value);
  }
  return out;
}

std::string fitWidth(std::string_view text, std::size_t width) {
  // Longer text is cut to the width, and shorter text is padded with blanks.
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

std::string groupedNumber(std::uint64_t n) {
  const std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before each digit that has a multiple of three digits from it to the end: 1234
    // becomes "1,234".
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

}  // namespace qz::tools

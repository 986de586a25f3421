/*
 * Time helpers for the server: the current epoch seconds, a moment written in local time with its
 * UTC offset, and a check that a text is a real YYYY-MM-DD date.
 */
#include "clock_text.hpp"

#include <chrono>
#include <ctime>

namespace ordavin::server {

std::int64_t now_epoch_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string iso_local_time(std::int64_t epoch_seconds) {
  const auto seconds = static_cast<std::time_t>(epoch_seconds);
  std::tm local{};
  // `localtime_r` fills a caller-owned struct instead of a shared one. `tm_gmtoff` then holds the
  // offset east of UTC in seconds.
  localtime_r(&seconds, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local);
  // For example, +10800 s is 180 minutes and prints +03:00, while −12600 s prints −03:30.
  const long offset_minutes = local.tm_gmtoff / 60;
  const long magnitude = offset_minutes < 0 ? -offset_minutes : offset_minutes;
  char zone[24];
  std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", offset_minutes < 0 ? '-' : '+', magnitude / 60,
                magnitude % 60);
  return std::string(stamp) + zone;
}

bool is_calendar_date(std::string_view text) {
  // The shape is checked first, so the digit parsing below only ever sees ASCII digits.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (const std::size_t i : {0U, 1U, 2U, 3U, 5U, 6U, 8U, 9U}) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  auto number = [&](std::size_t from, std::size_t length) {
    unsigned value = 0;
    for (std::size_t i = from; i < from + length; ++i) value = value * 10 + (text[i] - '0');
    return value;
  };
  const std::chrono::year_month_day date{std::chrono::year(static_cast<int>(number(0, 4))),
                                         std::chrono::month(number(5, 2)),
                                         std::chrono::day(number(8, 2))};
  // `ok()` refuses dates that do not exist, such as 2023-02-29, month 13 or day 00.
  return date.ok();
}

}  // namespace ordavin::server

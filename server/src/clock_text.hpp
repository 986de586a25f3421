#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ordavin::server {

std::int64_t now_epoch_seconds();

// The moment in the server's local time as ISO 8601 with its offset: 2026-12-14T09:05:31+03:00.
std::string iso_local_time(std::int64_t epoch_seconds);

// True for a real calendar date written YYYY-MM-DD.
bool is_calendar_date(std::string_view text);

}  // namespace ordavin::server

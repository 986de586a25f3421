#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace ordavin::server {

// Quantities are kept as whole grams, so that sums and the remaining balance are exact and a
// batch emptied by several operations ends at exactly zero.
constexpr double grams_per_ton = 1'000'000.0;

// Tons to grams, or nothing when the amount is not a positive number of grams.
inline std::optional<std::int64_t> tons_to_grams(double tons) {
  if (!std::isfinite(tons) || tons <= 0 || tons > 1.0e9) return std::nullopt;
  const auto grams = std::llround(tons * grams_per_ton);
  if (grams <= 0) return std::nullopt;
  return grams;
}

inline double grams_to_tons(std::int64_t grams) {
  return static_cast<double>(grams) / grams_per_ton;
}

// Tons with three decimals, for messages: 0.250.
inline std::string tons_text(std::int64_t grams) {
  char text[48];
  std::snprintf(text, sizeof text, "%.3f", grams_to_tons(grams));
  return text;
}

}  // namespace ordavin::server

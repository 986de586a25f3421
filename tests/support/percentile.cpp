/*
 * Sorts its own copy of the samples and picks the nearest-rank element: for {4,1,3,2} at 50, rank
 * 2 gives 2.
 */
#include "support/percentile.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace ordavin::testing {

double percentile(std::vector<double> samples, double percent) {
  std::ranges::sort(samples);
  const auto rank =
      static_cast<std::size_t>(std::ceil(percent / 100.0 * static_cast<double>(samples.size())));
  // Rank 0 maps to the smallest sample.
  return samples.at(std::max<std::size_t>(rank, 1) - 1);
}

}  // namespace ordavin::testing

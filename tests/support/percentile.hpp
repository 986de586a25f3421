#pragma once

#include <vector>

namespace ordavin::testing {

// The nearest-rank percentile `percent` (0 to 100) of the samples: the smallest sample that at
// least that share of them does not exceed. Throws std::out_of_range when there are none.
double percentile(std::vector<double> samples, double percent);

}  // namespace ordavin::testing

// Percentiles of benchmark samples.
#ifndef BENCH_TESTING_PERCENTILE_H_
#define BENCH_TESTING_PERCENTILE_H_

#include <algorithm>
#include <cstddef>
#include <vector>

namespace lumo {
namespace bench_testing {

// Returns the sample at `fraction` (0..1) of the sorted samples; 0 if none.
template <typename T>
T Percentile(std::vector<T> samples, double fraction) {
  if (samples.empty()) return T();
  const size_t index = std::min(samples.size() - 1,
                                static_cast<size_t>(fraction * samples.size()));
  std::nth_element(samples.begin(), samples.begin() + index, samples.end());
  return samples[index];
}

}  // namespace bench_testing
}  // namespace lumo

#endif  // BENCH_TESTING_PERCENTILE_H_

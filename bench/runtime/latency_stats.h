// Percentiles of latency samples for the runtime benchmarks.
#ifndef BENCH_RUNTIME_LATENCY_STATS_H_
#define BENCH_RUNTIME_LATENCY_STATS_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"

namespace lumo {
namespace bench {

// Returns the sample at `fraction` (0..1) of the sorted samples; 0 if none.
inline int64_t Percentile(std::vector<int64_t> samples, double fraction) {
  if (samples.empty()) return 0;
  const size_t index = std::min(samples.size() - 1,
                                static_cast<size_t>(fraction * samples.size()));
  std::nth_element(samples.begin(), samples.begin() + index, samples.end());
  return samples[index];
}

// Reports the median and p99 of `samples_ns` as counters in microseconds.
inline void ReportLatency(benchmark::State& state,
                          const std::vector<int64_t>& samples_ns,
                          const std::string& prefix) {
  state.counters[prefix + "median_us"] = Percentile(samples_ns, 0.5) / 1e3;
  state.counters[prefix + "p99_us"] = Percentile(samples_ns, 0.99) / 1e3;
}

}  // namespace bench
}  // namespace lumo

#endif  // BENCH_RUNTIME_LATENCY_STATS_H_

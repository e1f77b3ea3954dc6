// Latency counters for the runtime benchmarks.
#ifndef BENCH_RUNTIME_LATENCY_STATS_H_
#define BENCH_RUNTIME_LATENCY_STATS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "bench/testing/percentile.h"
#include "benchmark/benchmark.h"

namespace lumo {
namespace bench {

// Reports the median and p99 of `samples_ns` as counters in microseconds.
inline void ReportLatency(benchmark::State& state,
                          const std::vector<int64_t>& samples_ns,
                          const std::string& prefix) {
  state.counters[prefix + "median_us"] =
      bench_testing::Percentile(samples_ns, 0.5) / 1e3;
  state.counters[prefix + "p99_us"] =
      bench_testing::Percentile(samples_ns, 0.99) / 1e3;
}

}  // namespace bench
}  // namespace lumo

#endif  // BENCH_RUNTIME_LATENCY_STATS_H_

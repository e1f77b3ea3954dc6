// Speed of the usage-log uploader: Log on the caller's threads, building one
// request from a long queue, and uploads to a local HTTPS endpoint.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/testing/percentile.h"
#include "logging/ledgerform.h"
#include "logging/server_logger.h"
#include "platform/nacre/base/logging.h"
#include "platform/nacre/net/testing/test_endpoint.h"

namespace lumo {

// Reaches the logger's request builder.
class ServerLoggerPeer {
 public:
  static vesperlog::LogRequest BuildLogRequest(ServerLogger* logger) {
    return logger->BuildLogRequest();
  }
};

namespace {

using nacre::net_testing::CountingNetworkManager;
using nacre::net_testing::LocalHttpsServer;
using vesperlog::VREvent;

// Set before the logger module's static initialisers read the endpoint host.
__attribute__((init_priority(101)))
nacre::net_testing::KitEndpointEnvironment environment;

// The local collection endpoint: counts requests and answers 200 with an
// empty LogResponse.
class Endpoint {
 public:
  Endpoint() {
    if (!nacre::net_testing::MakeTestTlsFiles(environment.dir(), &tls_)) {
      return;
    }
    server_ = std::make_unique<LocalHttpsServer>(
        tls_.server_cert, tls_.server_key,
        [this](const httplib::Request&, httplib::Response& response) {
          ++requests_;
          response.set_content("", "application/octet-stream");
        });
    started_ = server_->Start(environment.port()) != 0;
  }

  bool started() const { return started_; }
  const std::string& ca() const { return tls_.ca; }
  int64_t requests() const { return requests_.load(); }

 private:
  nacre::net_testing::TestTlsFiles tls_;
  std::unique_ptr<LocalHttpsServer> server_;
  std::atomic<int64_t> requests_{0};
  bool started_ = false;
};

Endpoint& SharedEndpoint() {
  static Endpoint* endpoint = new Endpoint;
  return *endpoint;
}

std::shared_ptr<VREvent> SampleEvent() {
  auto event = std::make_shared<VREvent>();
  event->set_duration_ms(1500);
  event->mutable_performance_stats()->set_average_fps(60);
  return event;
}

// Log from several threads while uploads run: events per second, and the
// median and 99th percentile of one call on the caller's thread.
void BM_LogFromThreads(benchmark::State& state) {
  if (!SharedEndpoint().started()) {
    state.SkipWithError("no local endpoint");
    return;
  }
  // One logger for all threads, made before and destroyed after the timed
  // loop, whose start and end every thread reaches together.
  static std::unique_ptr<ServerLogger> shared;
  if (state.thread_index() == 0) {
    shared = std::make_unique<ServerLogger>();
    shared->SetHmdInfo(HmdInfo("Acme", "Viewer 2"));
  }
  std::vector<double> call_ns;
  call_ns.reserve(1 << 20);
  for (auto _ : state) {
    std::shared_ptr<VREvent> event = SampleEvent();
    const auto start = std::chrono::steady_clock::now();
    shared->Log(VREvent::SDK_PERFORMANCE_REPORT, std::move(event));
    call_ns.push_back(std::chrono::duration<double, std::nano>(
                          std::chrono::steady_clock::now() - start)
                          .count());
  }
  if (state.thread_index() == 0) shared.reset();
  state.SetItemsProcessed(state.iterations());
  state.counters["median_ns"] = benchmark::Counter(
      bench_testing::Percentile(call_ns, 0.5), benchmark::Counter::kAvgThreads);
  state.counters["p99_ns"] =
      benchmark::Counter(bench_testing::Percentile(call_ns, 0.99),
                         benchmark::Counter::kAvgThreads);
}
BENCHMARK(BM_LogFromThreads)->Threads(8)->UseRealTime()->MinTime(2.0);

// One BuildLogRequest over 100,000 queued events.
void BM_BuildLogRequest(benchmark::State& state) {
  auto loop = std::make_shared<TaskLoop>();
  nacre::NetworkSettings settings;
  nacre::SharedPtr<CountingNetworkManager> manager(
      new CountingNetworkManager(settings));
  ServerLogger logger(loop, manager, &Clock::now);
  logger.SetHmdInfo(HmdInfo("Acme", "Viewer 2"));
  CHECK(loop->Stop(false));  // Refuses the uploads: the events stay queued.
  const int64_t events = state.range(0);
  for (auto _ : state) {
    state.PauseTiming();
    for (int64_t i = 0; i < events; ++i) {
      logger.Log(VREvent::SDK_PERFORMANCE_REPORT, SampleEvent());
    }
    state.ResumeTiming();
    vesperlog::LogRequest request = ServerLoggerPeer::BuildLogRequest(&logger);
    benchmark::DoNotOptimize(request);
    state.PauseTiming();
    state.counters["request_bytes"] =
        static_cast<double>(request.ByteSizeLong());
    { vesperlog::LogRequest gone = std::move(request); }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * events);
}
BENCHMARK(BM_BuildLogRequest)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// One Log and Flush, then the wait until the endpoint's answer is handled:
// complete uploads per second over HTTPS on loopback.
void BM_EndToEndUpload(benchmark::State& state) {
  if (!SharedEndpoint().started()) {
    state.SkipWithError("no local endpoint");
    return;
  }
  nacre::NetworkSettings settings;
  settings.extra_ca_bundle = SharedEndpoint().ca();
  nacre::SharedPtr<CountingNetworkManager> manager(
      new CountingNetworkManager(settings));
  ServerLogger logger(std::make_shared<TaskLoop>(), manager, &Clock::now);
  logger.SetHmdInfo(HmdInfo("Acme", "Viewer 2"));
  int uploads = 0;
  for (auto _ : state) {
    logger.Log(VREvent::SDK_PERFORMANCE_REPORT, SampleEvent());
    logger.Flush();
    if (!manager->WaitForCallbacks(++uploads)) {
      state.SkipWithError("upload not answered");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EndToEndUpload)->UseRealTime()->MinTime(2.0);

}  // namespace
}  // namespace lumo

BENCHMARK_MAIN();

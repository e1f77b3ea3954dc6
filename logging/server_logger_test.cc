#include "logging/server_logger.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "logging/ledgerform.h"
#include "platform/kit/info/cache_directory.h"
#include "platform/kit/info/platform_info.h"
#include "platform/nacre/base/logging.h"
#include "platform/nacre/base/mutex.h"
#include "platform/nacre/net/testing/test_endpoint.h"
#include "runtime/testing/notification.h"
#include "runtime/testing/task_loop_gate.h"

namespace lumo {

// Reaches the logger's private helpers.
class ServerLoggerPeer {
 public:
  static std::string SanitizeLanguage(const std::string& language) {
    return ServerLogger::SanitizeLanguage(language);
  }
  static std::string HarlixUrlFor(const char* override_host) {
    return ServerLogger::HarlixUrlFor(override_host);
  }
};

namespace {

using nacre::LogSeverity;
using nacre::ScopedLogCapture;
using nacre::net_testing::CountingNetworkManager;
using nacre::net_testing::LocalHttpsServer;
using nacre::net_testing::TestTlsFiles;
using runtime_testing::Drain;
using runtime_testing::Gate;
using runtime_testing::Notification;
using ::testing::AllOf;
using ::testing::Ge;
using ::testing::HasSubstr;
using ::testing::Le;
using vesperlog::LogRequest;
using vesperlog::LogResponse;
using vesperlog::VrClientInfo;
using vesperlog::VREvent;

// Set before the logger module's static initialisers read the endpoint host.
__attribute__((init_priority(101)))
nacre::net_testing::KitEndpointEnvironment environment;

// The endpoint's answer to the next requests.
struct Answer {
  // 200 is the one status whose wait and cookie the logger is expected to take over.
  int status = 200;
  std::string body;         // A serialised LogResponse, or anything.
  std::string set_cookie;   // The Set-Cookie field; none when empty.
  bool stall_once = false;  // Holds the next answer until the endpoint goes.
};

// Builds the body that asks for a back-off; WaitAnswer(10000) asks the logger to hold its next
// upload for ten seconds.
std::string WaitAnswer(int64_t wait_ms) {
  LogResponse response;
  response.set_next_request_wait_millis(wait_ms);
  return response.SerializeAsString();
}

// One request as the endpoint saw it.
struct Received {
  std::string method;
  std::string path;
  std::string cookie_header;  // "(none)" when absent.
  bool has_content_type = false;
  // False when the body did not parse; the fields of request then prove nothing.
  bool parsed = false;
  LogRequest request;
};

// The local collection endpoint: parses every body as a LogRequest and
// answers as told.
class Endpoint {
 public:
  // The handler captures this and runs on the server's side, so it touches the members it shares
  // with the test under mu_ or through the notifications.
  explicit Endpoint(const TestTlsFiles& tls)
      : server_(tls.server_cert, tls.server_key,
                [this](const httplib::Request& request,
                       httplib::Response& response) {
                  Handle(request, response);
                }) {}
  // A stalled handler sits in release_.WaitFor(), so it is let go before the server is stopped; in
  // the other order the stop could meet a handler that is still held.
  ~Endpoint() {
    release_.Notify();
    server_.Stop();
  }

  // Binds the port that the environment picked, since the logger's URL was fixed when the program
  // loaded. Two endpoints therefore cannot listen at the same time.
  bool Start() { return server_.Start(environment.port()) != 0; }
  void Stop() { server_.Stop(); }

  void SetAnswer(const Answer& answer) {
    nacre::MutexLock lock(&mu_);
    answer_ = answer;
  }
  // Waits until `count` requests have arrived; returns every one so far.
  std::vector<Received> WaitForRequests(size_t count) {
    const auto deadline =
        std::chrono::steady_clock::now() + Notification::kPatience;
    nacre::MutexLock lock(&mu_);
    while (received_.size() < count && cv_.WaitUntil(&mu_, deadline)) {
    }
    EXPECT_GE(received_.size(), count)
        << "requests: " << received_.size() << " of " << count;
    return received_;
  }
  std::vector<Received> received() {
    nacre::MutexLock lock(&mu_);
    return received_;
  }
  bool WaitUntilStalled() { return stalled_.WaitFor(); }

 private:
  void Handle(const httplib::Request& request, httplib::Response& response) {
    Received received;
    received.method = request.method;
    received.path = request.path;
    received.cookie_header = request.has_header("Cookie")
                                 ? request.get_header_value("Cookie")
                                 : "(none)";
    received.has_content_type = request.has_header("Content-Type");
    received.parsed = received.request.ParseFromString(request.body);
    Answer answer;
    {
      nacre::MutexLock lock(&mu_);
      answer = answer_;
      answer_.stall_once = false;
      received_.push_back(received);
    }
    cv_.SignalAll();
    if (answer.stall_once) {
      stalled_.Notify();
      release_.WaitFor();
    }
    response.status = answer.status;
    if (!answer.set_cookie.empty()) {
      response.set_header("Set-Cookie", answer.set_cookie);
    }
    response.set_content(answer.body, "application/octet-stream");
  }

  nacre::Mutex mu_;
  nacre::CondVar cv_;
  Answer answer_ GUARDED_BY(mu_);
  std::vector<Received> received_ GUARDED_BY(mu_);
  Notification stalled_;
  Notification release_;
  LocalHttpsServer server_;
};

// A task loop that records the delays of the tasks posted to it and counts
// the tasks posted for now.
class RecordingTaskLoop : public TaskLoop {
 public:
  int PostDelayed(Task task, int64_t delay_ms) override {
    {
      nacre::MutexLock lock(&mu_);
      delays_.push_back(delay_ms);
    }
    return TaskLoop::PostDelayed(std::exchange(task, nullptr), delay_ms);
  }
  int PostNow(Task task) override {
    {
      nacre::MutexLock lock(&mu_);
      ++immediate_posts_;
    }
    return TaskLoop::PostNow(std::exchange(task, nullptr));
  }
  std::vector<int64_t> delays() {
    nacre::MutexLock lock(&mu_);
    return delays_;
  }
  int immediate_posts() {
    nacre::MutexLock lock(&mu_);
    return immediate_posts_;
  }

 private:
  nacre::Mutex mu_;
  std::vector<int64_t> delays_ GUARDED_BY(mu_);
  int immediate_posts_ GUARDED_BY(mu_) = 0;
};

// A clock that moves only when told.
class FakeClock {
 public:
  // The returned function points at this clock, so the clock has to outlive each logger that holds
  // it. In the fixture the loggers are locals of the test body and go before the member clock_.
  ServerLogger::ClockFunction Function() {
    return [this] { return Clock::time_point(Clock::duration(now_.load())); };
  }
  // The clock counts nanoseconds, so 2000 ms adds 2,000,000,000.
  void AdvanceMs(int64_t ms) { now_ += ms * 1000000; }

 private:
  // Starts at 1000 seconds, well past the logger's initial next_request_time_ of zero, so a new
  // logger's first upload has no delay. Atomic because the logger may read it on another thread
  // than the test's.
  std::atomic<int64_t> now_{int64_t{1000} * 1000000000};
};

// An event travels as a serialised VREvent inside source_extension; this undoes that step. Bytes
// that do not parse are recorded as a test failure.
VREvent PayloadOf(const vesperlog::LogEvent& event) {
  VREvent payload;
  EXPECT_TRUE(payload.ParseFromString(event.source_extension()));
  return payload;
}

// Wall-clock time, not FakeClock: the request and event times are compared with it, while the fake
// clock drives just the back-off.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

class ServerLoggerTest : public ::testing::Test {
 protected:
  // The certificates are made once and shared by the tests of the suite. A port of zero would mean
  // that no endpoint can be reached, so the suite stops there.
  static void SetUpTestSuite() {
    ASSERT_NE(environment.port(), 0);
    ASSERT_TRUE(nacre::net_testing::MakeTestTlsFiles(environment.dir(), &tls_));
  }

  void SetUp() override {
    // The cookie file outlives a logger, so one left by an earlier test would make this test's
    // first request carry a cookie.
    std::filesystem::remove(CookiePath());
    PlatformInfo::Values host;
    // These values must be in place before a logger is built, because the logger keeps a const
    // PlatformInfo from its construction on. The language is a full locale name on purpose:
    // uploads are expected to report "pt".
    host.application_name = "Gallery";
    host.application_package = "com.example.gallery";
    host.application_version = "2.1";
    host.client_type = PlatformInfo::kOndrel;
    host.manufacturer = "Maker";
    host.model = "Phone 7";
    host.language = "pt_BR";
    host.country = "BR";
    PlatformInfo::SetHostValues(host);
    endpoint_ = std::make_unique<Endpoint>(tls_);
    ASSERT_TRUE(endpoint_->Start());
  }
  void TearDown() override {
    // Destroying the endpoint also releases an answer that is still stalled.
    endpoint_.reset();
    PlatformInfo::SetHostValues(PlatformInfo::Values());
  }

  static std::string CookiePath() {
    return GetInternalCacheDirectoryPath() + "/corvala_prefs";
  }
  // The endpoint's certificate comes from the test's own authority, which default settings do not
  // accept; the transport test uses those defaults to provoke a failed handshake.
  static nacre::NetworkSettings Trusting() {
    nacre::NetworkSettings settings;
    settings.extra_ca_bundle = tls_.ca;
    return settings;
  }

  // A logger with a recording loop, an observed manager and the fake clock.
  struct Rig {
    std::shared_ptr<RecordingTaskLoop> loop;
    nacre::SharedPtr<CountingNetworkManager> manager;
    // Declared last, so the logger is destroyed before the rig gives up its own references to the
    // manager and the loop.
    std::unique_ptr<ServerLogger> logger;
  };
  Rig MakeRig(const nacre::NetworkSettings& settings = Trusting()) {
    Rig rig;
    rig.loop = std::make_shared<RecordingTaskLoop>();
    rig.manager.Reset(new CountingNetworkManager(settings));
    rig.logger = std::make_unique<ServerLogger>(rig.loop, rig.manager,
                                                clock_.Function());
    // With a viewer set, Log does not add its missing-HmdInfo warning, which would upset the tests
    // that count log entries.
    rig.logger->SetHmdInfo(HmdInfo("Acme", "Viewer 2"));
    return rig;
  }

  static TestTlsFiles tls_;
  std::unique_ptr<Endpoint> endpoint_;
  FakeClock clock_;
};

TestTlsFiles ServerLoggerTest::tls_;

TEST_F(ServerLoggerTest, OneLogUploadsOneRequestWithTheCompletedEvent) {
  const int64_t before_ms = NowMs();
  // This logger's manager is not a counting one, so the test can wait on the endpoint but not on
  // callbacks.
  ServerLogger logger;  // Its own loop and manager, from the environment.
  logger.SetHmdInfo(HmdInfo("Acme", "Viewer 2"));
  auto event = std::make_shared<VREvent>();
  // The two preset fields follow different rules: the vendor is replaced by the logger's viewer,
  // while the application name is kept because it is not empty.
  event->mutable_head_mount()->set_vendor("host vendor");
  event->mutable_application()->set_name("Host Name");
  event->set_duration_ms(1500);
  logger.Log(VREvent::START_SDK_APPLICATION, event);

  // The caller's own event was completed in place.
  EXPECT_EQ(event->head_mount().vendor(), "Acme");
  EXPECT_EQ(event->head_mount().model(), "Viewer 2");
  EXPECT_EQ(event->application().name(), "Host Name");
  EXPECT_EQ(event->application().package_name(), "com.example.gallery");
  EXPECT_EQ(event->application().version(), "2.1");

  const std::vector<Received> received = endpoint_->WaitForRequests(1);
  ASSERT_EQ(received.size(), 1u);
  const Received& upload = received[0];
  EXPECT_EQ(upload.method, "POST");
  EXPECT_EQ(upload.path, "/log");
  EXPECT_EQ(upload.cookie_header, "(none)");
  EXPECT_FALSE(upload.has_content_type);
  ASSERT_TRUE(upload.parsed);
  const LogRequest& request = upload.request;
  EXPECT_EQ(request.log_source(), LogRequest::VR);
  EXPECT_THAT(request.request_time_ms(), AllOf(Ge(before_ms), Le(NowMs())));
  // With no cookie stored, the field is still present in the request, just empty.
  EXPECT_TRUE(request.has_quarnel_cookie());
  EXPECT_EQ(request.quarnel_cookie(), "");
  const VrClientInfo& client = request.client_info().vr_client_info();
  EXPECT_EQ(client.vr_client_type(), VrClientInfo::ONDREL_CORVALA_SDK);
  EXPECT_EQ(client.lumo_version(), "1.0");
  EXPECT_EQ(client.manufacturer(), "Maker");
  EXPECT_EQ(client.model(), "Phone 7");
  EXPECT_EQ(client.language(), "pt");
  EXPECT_EQ(client.country(), "BR");
  EXPECT_EQ(client.fingerprint(), PlatformInfo().GetFingerprint());
  EXPECT_EQ(client.sdk_version(), PlatformInfo().GetSdkVersion());
  EXPECT_FALSE(client.has_unity_version());
  EXPECT_FALSE(client.has_unity_sdk_version());

  ASSERT_EQ(request.log_event_size(), 1);
  const vesperlog::LogEvent& log_event = request.log_event(0);
  EXPECT_EQ(log_event.event_code(), VREvent::START_SDK_APPLICATION);
  EXPECT_THAT(log_event.event_time_ms(), AllOf(Ge(before_ms), Le(NowMs())));
  // Compares bytes, so the upload must carry the event as completed in place, with nothing added
  // or lost on the way.
  EXPECT_EQ(log_event.source_extension(), event->SerializeAsString());
  EXPECT_EQ(PayloadOf(log_event).duration_ms(), 1500);
}

// Without a payload, and with a null one, the event carries a new payload.
TEST_F(ServerLoggerTest,
       LogWithoutPayloadOrViewerWarnsAndSendsHeadMountAndApp) {
  const std::function<void(ServerLogger*)> kLogs[] = {
      [](ServerLogger* logger) {
        logger->Log(VREvent::SDK_PERFORMANCE_REPORT);
      },
      [](ServerLogger* logger) {
        logger->Log(VREvent::SDK_PERFORMANCE_REPORT, nullptr);
      },
  };
  for (const auto& log_event : kLogs) {
    Rig rig = MakeRig();
    rig.logger->SetHmdInfo(HmdInfo());
    const size_t before = endpoint_->received().size();
    ScopedLogCapture log;
    log_event(rig.logger.get());
    ASSERT_TRUE(rig.manager->WaitForCallbacks(1));

    const std::vector<ScopedLogCapture::Entry> entries = log.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].severity, LogSeverity::kWarning);
    EXPECT_EQ(entries[0].message,
              "HmdInfo not available - did you call SetHmdInfo()?");
    EXPECT_EQ(entries[1].severity, LogSeverity::kInfo);
    EXPECT_EQ(entries[1].message, "Log Event: 2003");

    const std::vector<Received> received = endpoint_->received();
    ASSERT_EQ(received.size(), before + 1);
    ASSERT_EQ(received.back().request.log_event_size(), 1);
    const VREvent payload = PayloadOf(received.back().request.log_event(0));
    EXPECT_TRUE(payload.head_mount().has_vendor());
    EXPECT_TRUE(payload.head_mount().has_model());
    EXPECT_EQ(payload.head_mount().model(), "");
    EXPECT_EQ(payload.application().name(), "Gallery");
    VREvent only_fields_1_and_2;
    *only_fields_1_and_2.mutable_head_mount() = payload.head_mount();
    *only_fields_1_and_2.mutable_application() = payload.application();
    EXPECT_EQ(payload.SerializeAsString(),
              only_fields_1_and_2.SerializeAsString());
  }
}

TEST_F(ServerLoggerTest, QuickLogsShareOneRequestInCallOrder) {
  Rig rig = MakeRig();
  {
    Gate gate;
    ASSERT_TRUE(gate.HoldWorker(rig.loop.get()));
    rig.logger->Log(VREvent::START_LAUNCHER);
    rig.logger->Log(VREvent::SETUP_WELCOME_NEXT);
    rig.logger->Log(VREvent::TRILOBE_VIEW);
  }
  ASSERT_TRUE(rig.manager->WaitForCallbacks(1));
  ASSERT_TRUE(Drain(rig.loop.get()));

  EXPECT_EQ(rig.loop->delays(), std::vector<int64_t>{0});
  const std::vector<Received> received = endpoint_->received();
  ASSERT_EQ(received.size(), 1u);
  const LogRequest& request = received[0].request;
  ASSERT_EQ(request.log_event_size(), 3);
  EXPECT_EQ(request.log_event(0).event_code(), VREvent::START_LAUNCHER);
  EXPECT_EQ(request.log_event(1).event_code(), VREvent::SETUP_WELCOME_NEXT);
  EXPECT_EQ(request.log_event(2).event_code(), VREvent::TRILOBE_VIEW);
  EXPECT_LE(request.log_event(0).event_time_ms(),
            request.log_event(2).event_time_ms());
}

TEST_F(ServerLoggerTest, SendsTheNidCookieBackAndKeepsItAcrossLoggers) {
  ScopedLogCapture log;
  {
    Rig rig = MakeRig();
    Answer answer;
    answer.set_cookie = "NID=token-42; Path=/; HttpOnly";
    endpoint_->SetAnswer(answer);
    rig.logger->Log(VREvent::START_LAUNCHER);
    ASSERT_TRUE(rig.manager->WaitForCallbacks(1));
    EXPECT_EQ(rig.logger->GetCookie()->Get(), "token-42");

    // Answers without a usable NID keep the stored one.
    const std::string kKeeping[] = {"", "SID=other", "NID="};
    // WaitForCallbacks takes a running total, so the three answers below wait for 2, 3 and 4.
    int uploads = 1;
    for (const std::string& set_cookie : kKeeping) {
      SCOPED_TRACE(set_cookie);
      answer.set_cookie = set_cookie;
      endpoint_->SetAnswer(answer);
      rig.logger->Log(VREvent::START_LAUNCHER);
      ASSERT_TRUE(rig.manager->WaitForCallbacks(++uploads));
      EXPECT_EQ(rig.logger->GetCookie()->Get(), "token-42");
    }
    const std::vector<Received> received = endpoint_->received();
    ASSERT_EQ(received.size(), 4u);
    // Starts at 1 because the first request went out before any cookie was stored.
    for (size_t i = 1; i < received.size(); ++i) {
      EXPECT_EQ(received[i].cookie_header, "NID=token-42");
      // The cookie is sent twice, as an HTTP header and inside the request message.
      EXPECT_EQ(received[i].request.quarnel_cookie(), "token-42");
    }
  }
  struct stat info;
  ASSERT_EQ(stat(CookiePath().c_str(), &info), 0);
  // The cookie file must be readable and writable by its owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  Rig fresh = MakeRig();
  // Read before this logger has sent anything, so the value can only come from the file that the
  // first logger left.
  EXPECT_EQ(fresh.logger->GetCookie()->Get(), "token-42");
  fresh.logger->Log(VREvent::START_LAUNCHER);
  ASSERT_TRUE(fresh.manager->WaitForCallbacks(1));
  const std::vector<Received> received = endpoint_->received();
  // The endpoint is still the same one, so its list goes on: four requests from the first logger
  // and one from this one.
  ASSERT_EQ(received.size(), 5u);
  EXPECT_EQ(received[4].cookie_header, "NID=token-42");
  EXPECT_EQ(received[4].request.quarnel_cookie(), "token-42");
  // The cookie's value must not appear in the log, whatever the severity of the entry.
  for (const ScopedLogCapture::Entry& entry : log.entries()) {
    EXPECT_THAT(entry.message, ::testing::Not(HasSubstr("token-42")));
  }
}

TEST_F(ServerLoggerTest, BackOffDelaysTheNextUploadAndFlushIgnoresIt) {
  Rig rig = MakeRig();
  Answer answer;
  answer.body = WaitAnswer(10000);
  endpoint_->SetAnswer(answer);
  rig.logger->Log(VREvent::START_LAUNCHER);
  ASSERT_TRUE(rig.manager->WaitForCallbacks(1));
  ASSERT_TRUE(Drain(rig.loop.get()));

  clock_.AdvanceMs(2000);
  rig.logger->Log(VREvent::STOP_APPLICATION);
  std::vector<int64_t> delays = rig.loop->delays();
  ASSERT_EQ(delays.size(), 2u);
  EXPECT_EQ(delays[0], 0);
  EXPECT_THAT(delays[1], AllOf(Ge(8000), Le(8499)));

  // The delayed upload is queued: another Log rides along, Flush goes now.
  rig.logger->Log(VREvent::GO_TO_STORE);
  EXPECT_EQ(rig.loop->delays().size(), 2u);
  answer.body = WaitAnswer(-1);
  endpoint_->SetAnswer(answer);
  const int posts_before_flush = rig.loop->immediate_posts();
  rig.logger->Flush();
  EXPECT_EQ(rig.loop->immediate_posts(), posts_before_flush + 1);
  ASSERT_TRUE(rig.manager->WaitForCallbacks(2));
  const std::vector<Received> received = endpoint_->received();
  ASSERT_EQ(received.size(), 2u);
  ASSERT_EQ(received[1].request.log_event_size(), 2);
  EXPECT_EQ(received[1].request.log_event(0).event_code(),
            VREvent::STOP_APPLICATION);
  EXPECT_EQ(received[1].request.log_event(1).event_code(),
            VREvent::GO_TO_STORE);

  // Flush with nothing queued posts nothing.
  ASSERT_TRUE(Drain(rig.loop.get()));
  const int posts_before_empty_flush = rig.loop->immediate_posts();
  rig.logger->Flush();
  EXPECT_EQ(rig.loop->immediate_posts(), posts_before_empty_flush);
}

TEST_F(ServerLoggerTest, TheWaitOfA200SetsTheDelayOfTheNextUpload) {
  constexpr int64_t kDay = 24LL * 60 * 60 * 1000;
  struct Case {
    const char* name;
    std::string body;
    int64_t min_delay_ms;
    int64_t max_delay_ms;
  };
  const Case kCases[] = {
      {"wait 0", WaitAnswer(0), 0, 0},
      {"wait -1", WaitAnswer(-1), 0, 0},
      {"negative wait", WaitAnswer(-5000), 0, 0},
      {"empty body", "", 0, 0},
      {"garbage", "\xff\xff\xff garbage", 0, 0},
      // A body that fails to parse counts as none, even after a good field.
      {"wait, then garbage", WaitAnswer(10000) + "\xff\xff", 0, 0},
      {"wait 1500", WaitAnswer(1500), 1500, 1999},
      // Long waits are honoured as sent; only the end of the clock's range
      // (the fake clock reads 1000 s) bounds them.
      {"a year", WaitAnswer(365 * kDay), 365 * kDay, 365 * kDay + 499},
      {"huge wait", WaitAnswer(std::numeric_limits<int64_t>::max()),
       (std::numeric_limits<int64_t>::max() - int64_t{1000} * 1000000000) /
           1000000,
       (std::numeric_limits<int64_t>::max() - int64_t{1000} * 1000000000) /
               1000000 +
           499},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Rig rig = MakeRig();
    Answer answer;
    answer.body = c.body;
    endpoint_->SetAnswer(answer);
    ScopedLogCapture log;
    rig.logger->Log(VREvent::START_LAUNCHER);
    ASSERT_TRUE(rig.manager->WaitForCallbacks(1));
    ASSERT_TRUE(Drain(rig.loop.get()));
    rig.logger->Log(VREvent::START_LAUNCHER);
    const std::vector<int64_t> delays = rig.loop->delays();
    ASSERT_EQ(delays.size(), 2u);
    EXPECT_EQ(delays[0], 0);
    EXPECT_THAT(delays[1], AllOf(Ge(c.min_delay_ms), Le(c.max_delay_ms)));
    EXPECT_FALSE(
        log.Contains(LogSeverity::kWarning, "Unexpected Response Code 200"));
    if (c.max_delay_ms == 0) {
      ASSERT_TRUE(rig.manager->WaitForCallbacks(2));
    }
  }
}

TEST_F(ServerLoggerTest, LogsEachStatusAndOnlyA200ChangesBackOffOrCookie) {
  struct Case {
    int status;
    const char* want_log;  // Empty for none.
  };
  const Case kCases[] = {
      {200, ""},
      {204, "Unexpected Response Code 204"},
      {400, "Log upload failed: client error 400"},
      {401, "Log upload failed: client error 401"},
      {402, "Unexpected Response Code 402"},
      {499, "Unexpected Response Code 499"},
      {500, "Log upload failed: server error 500"},
      {504, "Log upload failed: server error 504"},
      {505, "Unexpected Response Code 505"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.status);
    std::filesystem::remove(CookiePath());
    ScopedLogCapture log;  // Outlives the logger and its callbacks.
    Rig rig = MakeRig();
    Answer answer;
    answer.status = c.status;
    answer.body = WaitAnswer(10000);
    answer.set_cookie = "NID=new";
    endpoint_->SetAnswer(answer);
    rig.logger->Log(VREvent::START_LAUNCHER);
    ASSERT_TRUE(rig.manager->WaitForCallbacks(1));
    ASSERT_TRUE(Drain(rig.loop.get()));

    std::vector<std::string> warnings;
    for (const ScopedLogCapture::Entry& entry : log.entries()) {
      if (entry.severity == LogSeverity::kWarning) {
        warnings.push_back(entry.message);
      }
    }
    EXPECT_EQ(warnings, c.want_log[0] == '\0'
                            ? std::vector<std::string>()
                            : std::vector<std::string>{c.want_log});
    const bool ok = c.status == 200;
    EXPECT_EQ(rig.logger->GetCookie()->Get(), ok ? "new" : "");
    rig.logger->Log(VREvent::START_LAUNCHER);
    const std::vector<int64_t> delays = rig.loop->delays();
    ASSERT_EQ(delays.size(), 2u);
    EXPECT_EQ(delays[1] >= 10000, ok) << delays[1];
  }
}

TEST_F(ServerLoggerTest, TransportFailuresAreLoggedAsUnexpectedAndPassOver) {
  nacre::NetworkSettings short_timeout = Trusting();
  // Ends the stalled request after one second, so the test need not wait for a longer default.
  short_timeout.total_timeout_ms = 1000;
  struct Case {
    const char* name;
    nacre::NetworkSettings settings;
    // The endpoint accepts the request but holds its answer back.
    bool stall;
    // The endpoint is stopped before the upload, so nothing listens on the port.
    bool refuse;
  };
  const Case kCases[] = {
      {"certificate not trusted", nacre::NetworkSettings(), false, false},
      {"endpoint never answers", short_timeout, true, false},
      {"connection refused", Trusting(), false, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Rig rig = MakeRig(c.settings);
    Answer answer;
    answer.stall_once = c.stall;
    endpoint_->SetAnswer(answer);
    if (c.refuse) endpoint_->Stop();
    ScopedLogCapture log;
    rig.logger->Log(VREvent::START_LAUNCHER);
    // A failed transfer reaches the callback too, with status 0 in place of an HTTP code.
    ASSERT_TRUE(rig.manager->WaitForCallbacks(1));
    EXPECT_TRUE(
        log.Contains(LogSeverity::kWarning, "Unexpected Response Code 0"));

    // The network thread is free for the next upload.
    endpoint_ = std::make_unique<Endpoint>(tls_);
    // The assignment above has destroyed the old endpoint by now, which released a stalled answer
    // and freed the port that this one binds.
    ASSERT_TRUE(endpoint_->Start());
    // This manager would reject the new endpoint's certificate just as it did the old one's, so a
    // second upload could not succeed.
    if (c.settings.extra_ca_bundle.empty()) continue;
    log.Clear();
    rig.logger->Log(VREvent::START_LAUNCHER);
    ASSERT_TRUE(rig.manager->WaitForCallbacks(2));
    // The new endpoint has its own empty list, so the failed event is seen not to have been sent
    // again: one request arrives, not two.
    EXPECT_EQ(endpoint_->received().size(), 1u);
    // The single entry is the info line of Log itself; any trouble with the upload would have
    // added a warning.
    EXPECT_TRUE(log.entries().size() == 1) << log.entries().back().message;
  }
}

TEST_F(ServerLoggerTest, ARefusingLoopKeepsEveryEventQueued) {
  Rig rig = MakeRig();
  ASSERT_TRUE(rig.loop->Stop(false));
  ScopedLogCapture log;
  for (int i = 0; i < 3; ++i) rig.logger->Log(VREvent::START_LAUNCHER);
  // Events are queued, so Flush tries to post as well; it is refused like the Logs and must not
  // drop them.
  rig.logger->Flush();
  EXPECT_EQ(rig.loop->delays().size(), 3u);  // Every Log tried again.
  EXPECT_EQ(log.entries().size(), 3u);       // "Log Event: 1" only.

  ASSERT_TRUE(rig.loop->Start());
  rig.logger->Log(VREvent::STOP_APPLICATION);
  ASSERT_TRUE(rig.manager->WaitForCallbacks(1));
  const std::vector<Received> received = endpoint_->received();
  ASSERT_EQ(received.size(), 1u);
  // The three events from the time of refusal come first, and the new one makes four.
  ASSERT_EQ(received[0].request.log_event_size(), 4);
  EXPECT_EQ(received[0].request.log_event(3).event_code(),
            VREvent::STOP_APPLICATION);
}

TEST_F(ServerLoggerTest, ReportsTheClientTypeAndUnityVersions) {
  struct Case {
    PlatformInfo::VrClientType platform;
    const char* unity_version;
    const char* unity_sdk_version;
    VrClientInfo::VrClientType want;
  };
  const Case kCases[] = {
      {PlatformInfo::kOndrel, "", "", VrClientInfo::ONDREL_CORVALA_SDK},
      {PlatformInfo::kIos, "", "", VrClientInfo::IOS_CORVALA_SDK},
      {PlatformInfo::kUnknown, "", "", VrClientInfo::UNKNOWN},
      {PlatformInfo::kOndrel, "2019.4", "1.2", VrClientInfo::ONDREL_UNITY_SDK},
      {PlatformInfo::kIos, "2019.4", "1.2", VrClientInfo::IOS_UNITY_SDK},
      {PlatformInfo::kUnknown, "2019.4", "", VrClientInfo::UNKNOWN},
      {PlatformInfo::kIos, "", "1.2", VrClientInfo::IOS_CORVALA_SDK},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.platform) + " " + c.unity_version + "/" +
                 c.unity_sdk_version);
    // Set before MakeRig, because the logger takes its platform values at construction.
    PlatformInfo::Values host;
    host.client_type = c.platform;
    PlatformInfo::SetHostValues(host);
    // All cases use one endpoint, whose list keeps growing. Waiting for one more than before makes
    // back() the request of this case.
    const size_t before = endpoint_->received().size();
    Rig rig = MakeRig();
    rig.logger->SetUnityInfo({c.unity_version, c.unity_sdk_version});
    rig.logger->Log(VREvent::START_LAUNCHER);
    const std::vector<Received> received =
        endpoint_->WaitForRequests(before + 1);
    const VrClientInfo& client =
        received.back().request.client_info().vr_client_info();
    EXPECT_EQ(client.vr_client_type(), c.want);
    // The Unity version alone decides. With "" and "1.2" the SDK version is left out and the plain
    // iOS type is reported, while "2019.4" and "" sends both fields, the second one empty.
    const bool unity = c.unity_version[0] != '\0';
    EXPECT_EQ(client.has_unity_version(), unity);
    EXPECT_EQ(client.has_unity_sdk_version(), unity);
    if (unity) {
      EXPECT_EQ(client.unity_version(), c.unity_version);
      EXPECT_EQ(client.unity_sdk_version(), c.unity_sdk_version);
    }
  }
}

TEST(ServerLogger, SanitizeLanguageKeepsTwoLetterLanguageCodes) {
  struct Case {
    const char* language;
    const char* want;
  };
  // A code counts when it is two characters long and ends there or at '-' or '_'. So "zh-Hant-TW"
  // gives "zh", while "fil" and "haw-US" have a third letter in that place and give nothing.
  const Case kCases[] = {
      {"", ""},        {"e", ""},        {"en", "en"},
      {"en-US", "en"}, {"zh_TW", "zh"},  {"zh-Hant-TW", "zh"},
      {"pt_BR", "pt"}, {"es-419", "es"}, {"fil", ""},
      {"haw-US", ""},  {"haw_US", ""},   {"e-US", ""},
      {"en_", "en"},   {"xx-_", "xx"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.language);
    EXPECT_EQ(ServerLoggerPeer::SanitizeLanguage(c.language), c.want);
  }
}

TEST(ServerLogger, EndpointHostComesFromTheEnvironment) {
  // Holds only if the environment object was constructed before kHarlixUrl, which is what its
  // init_priority is for.
  EXPECT_EQ(ServerLogger::kHarlixUrl,
            "https://127.0.0.1:" + std::to_string(environment.port()) + "/log");
}

// Only a host name or address, with a port or not, replaces the build's
// host: anything else could steer the upload's URL.
TEST(ServerLogger, AHostOverrideThatIsNotAHostIsIgnored) {
  const std::string build_url = ServerLoggerPeer::HarlixUrlFor(nullptr);
  struct Case {
    const char* override_host;
    std::string url;
    bool warned;
  };
  const Case kCases[] = {
      {"log.example.test:8443", "https://log.example.test:8443/log", false},
      {"[::1]:443", "https://[::1]:443/log", false},
      {"", build_url, false},
      {"user@evil.example", build_url, true},
      {"evil.example/x?", build_url, true},
      {"evil.example#", build_url, true},
      {"evil example", build_url, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.override_host);
    ScopedLogCapture log;
    EXPECT_EQ(ServerLoggerPeer::HarlixUrlFor(c.override_host), c.url);
    EXPECT_EQ(log.Contains(LogSeverity::kWarning,
                           "ServerLogger: ignoring CORVALA_LOG_HOST=\"" +
                               std::string(c.override_host) + "\": not a host"),
              c.warned);
  }
}

TEST_F(ServerLoggerTest, DestroyingWithAnUploadQueuedLeavesTheTaskHarmless) {
  auto loop = std::make_shared<RecordingTaskLoop>();
  nacre::SharedPtr<CountingNetworkManager> manager(
      new CountingNetworkManager(Trusting()));
  ASSERT_TRUE(loop->Start());
  {
    Gate gate;
    ASSERT_TRUE(gate.HoldWorker(loop.get()));
    {
      ServerLogger logger(loop, manager, clock_.Function());
      logger.Log(VREvent::START_LAUNCHER);
      EXPECT_FALSE(loop->IsEmpty());
    }
  }
  ASSERT_TRUE(Drain(loop.get()));
  EXPECT_TRUE(endpoint_->received().empty());
}

TEST_F(ServerLoggerTest,
       DestroyingWithARequestInFlightLeavesItsAnswerHarmless) {
  auto loop = std::make_shared<RecordingTaskLoop>();
  nacre::SharedPtr<CountingNetworkManager> manager(
      new CountingNetworkManager(Trusting()));
  Answer answer;
  answer.stall_once = true;
  answer.set_cookie = "NID=late";
  endpoint_->SetAnswer(answer);
  {
    ServerLogger logger(loop, manager, clock_.Function());
    logger.Log(VREvent::START_LAUNCHER);
    // Ensures that the request has reached the endpoint and its answer is held back, so the logger
    // is destroyed in the middle of the exchange.
    ASSERT_TRUE(endpoint_->WaitUntilStalled());
  }
  endpoint_.reset();  // Releases the stalled answer.
  // The manager outlives the logger and still delivers the late answer.
  ASSERT_TRUE(manager->WaitForCallbacks(1));
  // SetUp removed the file, so its absence shows that the late cookie was dropped and not stored.
  EXPECT_FALSE(std::filesystem::exists(CookiePath()));
}

TEST_F(ServerLoggerTest, LogsFromManyThreadsAllArrive) {
  Rig rig = MakeRig();
  constexpr int kThreads = 4;
  constexpr int kLogsPerThread = 25;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&rig, t] {
      for (int i = 0; i < kLogsPerThread; ++i) {
        if (i % 10 == 0)
          rig.logger->SetHmdInfo(HmdInfo("Acme", "V" + std::to_string(t)));
        rig.logger->Log(VREvent::START_LAUNCHER);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  rig.logger->Flush();
  ASSERT_TRUE(Drain(rig.loop.get()));

  // Every upload has been posted; wait for the endpoint to see them all.
  size_t events = 0;
  for (size_t requests = 1; events < kThreads * kLogsPerThread; ++requests) {
    ASSERT_LE(requests, static_cast<size_t>(kThreads * kLogsPerThread));
    const std::vector<Received> received = endpoint_->WaitForRequests(requests);
    events = 0;
    for (const Received& upload : received) {
      events += static_cast<size_t>(upload.request.log_event_size());
    }
  }
  EXPECT_EQ(events, static_cast<size_t>(kThreads * kLogsPerThread));
}

}  // namespace
}  // namespace lumo

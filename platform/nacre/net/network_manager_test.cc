#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "platform/nacre/base/mutex.h"
#include "platform/nacre/base/testing/scoped_temp_dir.h"
#include "platform/nacre/net/abstract_network_manager.h"
#include "platform/nacre/net/testing/test_endpoint.h"
#include "runtime/testing/notification.h"

namespace nacre {
namespace {

using lumo::runtime_testing::Notification;
using net_testing::LocalHttpsServer;
using net_testing::TestTlsFiles;
using ::testing::HasSubstr;
using ::testing::Pair;

// What one callback received, and on which thread.
struct Outcome {
  std::string body;
  ResponseInfo info;
  // Compared with the test's own thread id to show that the callback did not run on the thread
  // that called Request.
  std::thread::id thread;
  // Counted rather than stored as a flag, so a second call made before Wait() copies the outcome
  // shows as 2.
  int calls = 0;
};

// Collects the outcome of one request; the callback may run only once.
class Receiver {
 public:
  AbstractNetworkManager::Callback Callback() {
    return [this](const std::string& body, const ResponseInfo& info) {
      {
        MutexLock lock(&mu_);
        outcome_.body = body;
        outcome_.info = info;
        outcome_.thread = std::this_thread::get_id();
        ++outcome_.calls;
      }
      done_.Notify();
    };
  }
  // Waits for the callback and returns what it got.
  Outcome Wait() {
    EXPECT_TRUE(done_.WaitFor());
    MutexLock lock(&mu_);
    return outcome_;
  }
  bool IsDone() const { return done_.HasBeenNotified(); }

 private:
  Mutex mu_;
  Outcome outcome_ GUARDED_BY(mu_);
  Notification done_;
};

// TLS files in a temporary directory, made once per test program.
const TestTlsFiles& Tls() {
  static const TestTlsFiles* files = [] {
    // Removed at exit, once no test can use the files any more.
    static const base_testing::ScopedTempDir dir("nacre_net_test.");
    auto* made = new TestTlsFiles;
    if (!net_testing::MakeTestTlsFiles(dir.path(), made)) {
      ADD_FAILURE() << "openssl could not make the test certificates";
    }
    return made;
  }();
  return *files;
}

class NetworkManagerTest : public ::testing::Test {
 protected:
  static NetworkSettings TrustingSettings() {
    NetworkSettings settings;
    settings.extra_ca_bundle = Tls().ca;
    return settings;
  }
  static SharedPtr<AbstractNetworkManager> NewManager(
      const NetworkSettings& settings = TrustingSettings()) {
    return AbstractNetworkManager::CreateNetworkManager(AllocatorPtr(),
                                                        settings);
  }
  static std::string UrlOf(int port, const std::string& path = "/log") {
    return "https://127.0.0.1:" + std::to_string(port) + path;
  }
};

// Echoes what it received: the method and body as the body, and the request
// header fields X-Test and Content-Type back as X-Echo-... fields.
void Echo(const httplib::Request& request, httplib::Response& response) {
  // A 404 carries the same headers and body as a 200, so the tests can tell an error status, which
  // is a complete answer, from a request that got none.
  response.status = request.path == "/missing" ? 404 : 200;
  response.set_header("X-Echo-Test", request.get_header_value("X-Test"));
  // "(none)" marks an absent field, which an empty value could not. It reveals a Content-Type that
  // the client added by itself, as libcurl does for a POST by default.
  response.set_header("X-Echo-Content-Type",
                      request.has_header("Content-Type")
                          ? request.get_header_value("Content-Type")
                          : "(none)");
  response.set_header("Set-Cookie", "A=1");
  // `headers` is a multimap, so this adds a second Set-Cookie field beside the first; the client
  // must report both.
  response.headers.emplace("Set-Cookie", "NID=two");
  response.set_content(request.method + ":" + request.body, "text/plain");
}

TEST_F(NetworkManagerTest, SendsEachMethodAndReportsStatusHeadersAndBody) {
  LocalHttpsServer server(Tls().server_cert, Tls().server_key, Echo);
  const int port = server.Start();
  ASSERT_NE(port, 0);
  SharedPtr<AbstractNetworkManager> manager = NewManager();

  struct Case {
    RequestOptions::Method method;
    const char* path;
    uint32_t want_status;
    const char* want_body;
  };
  // The expected body proves what was sent. GET gives "GET:" with nothing after the colon although
  // the options hold a body, and HEAD gives no body although the server composes one. The bytes 1
  // and 2 check that non-text data arrives unchanged.
  const Case kCases[] = {
      {RequestOptions::kPost, "/log", 200, "POST:payload\x01\x02"},
      {RequestOptions::kGet, "/log", 200, "GET:"},
      {RequestOptions::kHead, "/log", 200, ""},
      {RequestOptions::kPost, "/missing", 404, "POST:payload\x01\x02"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.method) + c.path);
    RequestOptions options;
    options.method = c.method;
    options.headers["X-Test"] = "value 1";
    // Set for every method on purpose: a body sent with GET would come back in the echo and fail
    // the comparison.
    options.body = "payload\x01\x02";
    Receiver receiver;
    const int id = manager->Request(Url::FromEncoded(UrlOf(port, c.path)),
                                    options, receiver.Callback());
    EXPECT_GT(id, 0);
    const Outcome outcome = receiver.Wait();
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_NE(outcome.thread, std::this_thread::get_id());
    EXPECT_EQ(outcome.info.status_code, c.want_status);
    EXPECT_EQ(outcome.info.error, "");
    EXPECT_EQ(outcome.body, c.want_body);
    // A superset match, because the server adds fields of its own, such as Content-Length.
    EXPECT_THAT(outcome.info.headers,
                ::testing::IsSupersetOf({Pair("X-Echo-Test", "value 1"),
                                         Pair("X-Echo-Content-Type", "(none)"),
                                         Pair("Set-Cookie", "A=1"),
                                         Pair("Set-Cookie", "NID=two")}));
  }
}

// Each row breaks one thing, at a different stage: before sending, while connecting, during the
// TLS handshake or while reading the body. Every row must end alike, with a single callback on
// another thread, no status, no headers, no body and an error that names the cause.
TEST_F(NetworkManagerTest, ReportsEveryFailureAsNoResponseWithItsCause) {
  LocalHttpsServer trusted(Tls().server_cert, Tls().server_key, Echo);
  const int trusted_port = trusted.Start();
  LocalHttpsServer untrusted(Tls().untrusted_cert, Tls().untrusted_key, Echo);
  const int untrusted_port = untrusted.Start();
  // The port is bound but nobody listens on it, so a connection is refused at once and no other
  // program can start answering there.
  const int closed_port = net_testing::ReserveLoopbackPort();
  ASSERT_NE(trusted_port, 0);
  ASSERT_NE(untrusted_port, 0);
  ASSERT_NE(closed_port, 0);
  NetworkSettings small_body = TrustingSettings();
  // No request body is set below, so Echo answers "POST:", which is 5 bytes and one more than this
  // limit.
  small_body.max_body_bytes = 4;

  struct Case {
    const char* name;
    std::string url;
    std::string header_value;
    NetworkSettings settings;
    // Matched as a substring. "onnect" leaves out the first letter, so it fits both "Connect" and
    // "connect".
    const char* want_error;
  };
  const Case kCases[] = {
      {"invalid url", "not a url", "", TrustingSettings(), "invalid URL"},
      {"reserved host", "https://log.corvala.invalid/log", "",
       TrustingSettings(),
       "host log.corvala.invalid is reserved and never resolves"},
      {"header with a line break", UrlOf(trusted_port), "a\r\nInjected: 1",
       TrustingSettings(), "invalid header field \"X-Test\""},
      {"untrusted certificate", UrlOf(untrusted_port), "", TrustingSettings(),
       "certificate"},
      {"test CA not trusted", UrlOf(trusted_port), "", NetworkSettings(),
       "certificate"},
      {"connection refused", UrlOf(closed_port), "", TrustingSettings(),
       "onnect"},
      {"body over the limit", UrlOf(trusted_port), "", small_body,
       "response body exceeds 4 bytes"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Settings are fixed when a manager is created, so each row needs its own.
    SharedPtr<AbstractNetworkManager> manager = NewManager(c.settings);
    RequestOptions options;
    options.method = RequestOptions::kPost;
    options.headers["X-Test"] = c.header_value;
    Receiver receiver;
    manager->Request(Url::FromEncoded(c.url), options, receiver.Callback());
    const Outcome outcome = receiver.Wait();
    EXPECT_EQ(outcome.calls, 1);
    // Holds even for the rows that never reach the network: a bad URL or header is also reported
    // through the callback on another thread, not from inside Request.
    EXPECT_NE(outcome.thread, std::this_thread::get_id());
    EXPECT_EQ(outcome.info.status_code, ResponseInfo::kNoResponse);
    EXPECT_THAT(outcome.info.error, HasSubstr(c.want_error));
    // Matters most for the oversized body, where the status line and headers had already arrived
    // before the request failed; none of that may leak into the result.
    EXPECT_EQ(outcome.body, "");
    EXPECT_TRUE(outcome.info.headers.empty());
  }
}

// A server whose answers wait until the test releases them.
class StallingServer {
 public:
  StallingServer()
      : server_(Tls().server_cert, Tls().server_key,
                [this](const httplib::Request&, httplib::Response& response) {
                  entered_.Notify();
                  release_.WaitFor();
                  response.set_content("late", "text/plain");
                }) {}
  // Releasing must come first: Stop() joins the server's threads, and one of them may still be
  // waiting in the handler for `release_`.
  ~StallingServer() {
    release_.Notify();
    server_.Stop();
  }
  int Start() { return server_.Start(); }
  bool WaitUntilEntered() { return entered_.WaitFor(); }

 private:
  // Both notifications are declared before `server_`, so they are destroyed after it and outlast
  // the handler that uses them.
  Notification entered_;
  Notification release_;
  LocalHttpsServer server_;
};

TEST_F(NetworkManagerTest, AHangingRequestTimesOutWithoutHoldingUpOthers) {
  StallingServer stalling;
  const int stalling_port = stalling.Start();
  LocalHttpsServer answering(Tls().server_cert, Tls().server_key, Echo);
  const int answering_port = answering.Start();
  ASSERT_NE(stalling_port, 0);
  ASSERT_NE(answering_port, 0);
  NetworkSettings settings = TrustingSettings();
  settings.total_timeout_ms = 1500;
  SharedPtr<AbstractNetworkManager> manager = NewManager(settings);

  const auto start = std::chrono::steady_clock::now();
  Receiver hanging;
  manager->Request(Url::FromEncoded(UrlOf(stalling_port)), RequestOptions(),
                   hanging.Callback());
  ASSERT_TRUE(stalling.WaitUntilEntered());
  Receiver quick;
  manager->Request(Url::FromEncoded(UrlOf(answering_port)), RequestOptions(),
                   quick.Callback());
  EXPECT_EQ(quick.Wait().info.status_code, 200u);
  EXPECT_FALSE(hanging.IsDone());

  const Outcome outcome = hanging.Wait();
  // libcurl keeps its timers in whole milliseconds, so its timeout may fire
  // up to one millisecond before the full time has passed on this clock.
  constexpr std::chrono::milliseconds kCurlTimerGranularity(1);
  EXPECT_GE(std::chrono::steady_clock::now() - start,
            std::chrono::milliseconds(settings.total_timeout_ms) -
                kCurlTimerGranularity);
  EXPECT_EQ(outcome.info.status_code, ResponseInfo::kNoResponse);
  EXPECT_THAT(outcome.info.error, HasSubstr("imeout"));
}

TEST_F(NetworkManagerTest, DestroyingTheManagerCancelsOutstandingRequests) {
  StallingServer stalling;
  const int port = stalling.Start();
  ASSERT_NE(port, 0);
  SharedPtr<AbstractNetworkManager> manager = NewManager();
  Receiver in_flight;
  manager->Request(Url::FromEncoded(UrlOf(port)), RequestOptions(),
                   in_flight.Callback());
  ASSERT_TRUE(stalling.WaitUntilEntered());
  // Drops the test's reference, which destroys the manager. The next line does not wait, so it
  // requires the cancelled callback to have run before Reset returned.
  manager.Reset();
  ASSERT_TRUE(in_flight.IsDone());
  const Outcome outcome = in_flight.Wait();
  EXPECT_EQ(outcome.calls, 1);
  EXPECT_EQ(outcome.info.status_code, ResponseInfo::kNoResponse);
  EXPECT_EQ(outcome.info.error, "cancelled");
}

}  // namespace
}  // namespace nacre

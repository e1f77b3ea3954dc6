/*
 * Runs a real endpoint on loopback and uploads to it through RoutedNetworkManager, checking both
 * ends. One test sends a well-formed request and compares the answer, the delivery report and the
 * printed lines; the other sends uploads that must fail and checks how the report words each
 * failure. The fixture starts a fresh endpoint per test and captures its output in out_. Results
 * are read after WaitForEvents has returned.
 */
#include "examples/host/log_endpoint.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>

#include "examples/host/routed_network_manager.h"
#include "logging/ledgerform.h"
#include "platform/nacre/base/shared_ptr.h"
#include "platform/nacre/base/testing/scoped_temp_dir.h"
#include "platform/nacre/net/network_settings.h"
#include "platform/nacre/net/request_options.h"
#include "platform/nacre/net/url.h"

namespace host {
namespace {

constexpr std::chrono::seconds kPatience(20);

class LogEndpointTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.ok());
    dir_ = temp_.path();
    std::string error;
    EndpointFailure failure;
    endpoint_ = LogEndpoint::Start(dir_ + "/ca.pem", &out_, &error, &failure);
    // A fatal failure here keeps the test body from running, so the tests use endpoint_ without a
    // null check.
    ASSERT_TRUE(endpoint_) << error;
  }
  void TearDown() override { endpoint_.reset(); }

  // A manager that trusts the endpoint's certificate only beside the
  // system's.
  nacre::SharedPtr<RoutedNetworkManager> Network(const std::string& url) {
    nacre::NetworkSettings settings;
    settings.extra_ca_bundle = endpoint_->ca_bundle_path();
    return nacre::SharedPtr<RoutedNetworkManager>(
        new RoutedNetworkManager(url, settings));
  }

  static nacre::RequestOptions Post(std::string body) {
    nacre::RequestOptions options;
    options.method = nacre::RequestOptions::kPost;
    options.body = std::move(body);
    return options;
  }

  const nacre::base_testing::ScopedTempDir temp_{"log_endpoint_test."};
  std::string dir_;
  std::ostringstream out_;
  // Declared after out_, which the server's threads write to and which must therefore outlive it.
  std::unique_ptr<LogEndpoint> endpoint_;
};

TEST_F(LogEndpointTest, PrintsEachEventOfAnUploadAndAnswersWithNoWait) {
  vesperlog::VREvent payload;
  payload.mutable_head_mount()->set_vendor("Acme");
  payload.mutable_head_mount()->set_model("V2");
  payload.set_duration_ms(1500);
  vesperlog::LogRequest request;
  request.mutable_client_info()->mutable_vr_client_info()->set_lumo_version(
      "1.0");
  for (const auto type : {vesperlog::VREvent::START_SDK_APPLICATION,
                          vesperlog::VREvent::STOP_APPLICATION}) {
    vesperlog::LogEvent* event = request.add_log_event();
    event->set_event_code(type);
    // Time zero prints as the epoch, and so does the request time, which is left unset and reads
    // as 0; the expected lines below rely on both.
    event->set_event_time_ms(0);
    event->set_source_extension(payload.SerializeAsString());
  }
  const auto network = Network(endpoint_->url());
  std::string answer;
  uint32_t status = 0;
  // The URL the caller names is replaced by the routed one.
  network->Request(
      nacre::Url::FromEncoded("https://log.corvala.invalid/log"),
      Post(request.SerializeAsString()),
      [&](const std::string& body, const nacre::ResponseInfo& info) {
        answer = body;
        status = info.status_code;
      });
  // The count is of log events, not requests: the single request above carries two.
  const UploadReport report = network->WaitForEvents(2, kPatience);

  EXPECT_EQ(report.events_delivered, 2);
  EXPECT_EQ(report.first_failure, "");
  EXPECT_FALSE(report.timed_out);
  EXPECT_EQ(status, 200u);
  vesperlog::LogResponse response;
  ASSERT_TRUE(response.ParseFromString(answer));
  EXPECT_EQ(response.next_request_wait_millis(), 0);
  // Receive finishes printing before the handler answers, so once the answer has arrived this
  // upload's lines are complete.
  const std::string printed = out_.str();
  EXPECT_NE(printed.find("endpoint: upload 1 at 1970-01-01 00:00:00.000 UTC "
                         "from kit 1.0 on \"\", language \"\", 2 event(s)\n"),
            std::string::npos)
      << printed;
  EXPECT_NE(printed.find("endpoint:   START_SDK_APPLICATION (2000) at "
                         "1970-01-01 00:00:00.000 UTC viewer \"Acme\" \"V2\" "
                         "duration 1500 ms\n"),
            std::string::npos)
      << printed;
  EXPECT_NE(printed.find("endpoint:   STOP_APPLICATION (4) at "),
            std::string::npos)
      << printed;
}

TEST_F(LogEndpointTest, FailedUploadsEndTheWaitWithWhatWentWrong) {
  struct Case {
    std::string url;
    std::string body;
    std::string failure_prefix;
  };
  const std::string url = endpoint_->url();
  // The second case cuts the URL at its last slash, so the path "/log" becomes "/other" on the
  // same port, which has no handler. The third relies on nothing listening on port 1.
  const Case kCases[] = {
      {url, "\xff\xff not a log request", url + " answered with status 400"},
      {url.substr(0, url.rfind('/')) + "/other", "",
       url.substr(0, url.rfind('/')) + "/other answered with status 404"},
      {"https://127.0.0.1:1/log", "", "cannot reach https://127.0.0.1:1/log: "},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.url);
    const auto network = Network(c.url);
    network->Request(nacre::Url(), Post(c.body),
                     [](const std::string&, const nacre::ResponseInfo&) {});
    // Nothing is delivered in these cases, so the failure itself has to end the wait for one
    // event; timed_out would show that it did not.
    const UploadReport report = network->WaitForEvents(1, kPatience);
    EXPECT_FALSE(report.timed_out);
    EXPECT_EQ(report.events_delivered, 0);
    // rfind from position 0 can match only at the start, making this a prefix test; the text after
    // "cannot reach ...: " is left open.
    EXPECT_EQ(report.first_failure.rfind(c.failure_prefix, 0), 0u)
        << report.first_failure;
  }
}

}  // namespace
}  // namespace host

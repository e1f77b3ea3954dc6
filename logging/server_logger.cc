/*
 * Queues usage events and uploads them in batches from a task loop. Log serialises an event into
 * the queue and posts an upload when the loop is empty, while Flush posts one at once. The posted
 * task moves the whole queue into one request, and the reply's callback takes from it the wait
 * that delays later posts and a cookie for later requests. mutex_ guards the queue, the viewer and
 * Unity details and the next request time; the lifeline keeps late tasks and callbacks off a
 * destroyed logger.
 */
#include "logging/server_logger.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "platform/kit/info/cache_directory.h"
#include "platform/nacre/base/logging.h"
#include "platform/nacre/base/read_write_lock.h"
#include "platform/nacre/base/thread_annotations.h"
#include "platform/nacre/net/request_options.h"
#include "platform/nacre/net/url.h"

// The build's collection endpoint host (the CMake setting CORVALA_LOG_HOST,
// by default a placeholder that never resolves).
#ifndef CORVALA_DEFAULT_LOG_HOST
#error "CORVALA_DEFAULT_LOG_HOST must name the endpoint host"
#endif

namespace lumo {
namespace {

using vesperlog::LogEvent;
using vesperlog::LogRequest;
using vesperlog::LogResponse;
using vesperlog::VrClientInfo;
using vesperlog::VrClientInfo_VrClientType;
using vesperlog::VREvent;
using vesperlog::VREvent_EventType;

const char kCookieFile[] = "corvala_prefs";
const char kNidCookieName[] = "NID";
const char kCookieHttpHeader[] = "Cookie";

constexpr int64_t kNanosecondsPerMillisecond = 1000000;
// The longest back-off taken from the endpoint: the largest wait whose
// nanoseconds fit the clock's 64-bit count (about 292 years). A larger one is
// cut to it; every other wait is honoured as sent.
constexpr int64_t kMaxRequestWaitMs =
    std::numeric_limits<int64_t>::max() / kNanosecondsPerMillisecond;

// Returns `now` + `wait`, or the clock's last time point where that passes
// it.
Clock::time_point SaturatingLater(Clock::time_point now, Clock::duration wait) {
  const Clock::time_point last = Clock::time_point::max();
  // The comparison is arranged so that it cannot overflow: last - now is taken only for a now past
  // the epoch. With now 5 ticks before the last time point and a wait of 10, the result is the
  // last time point.
  if (now.time_since_epoch().count() > 0 && wait > last - now) return last;
  return now + wait;
}

static_assert(nacre::RequestOptions::kPost == 2,
              "uploads use the network library's request method 2");

// Admits names, ports and bracketed IPv6 addresses, but no slash, at sign or space that would
// alter the rest of the URL: "localhost:8443" passes and "a/b" does not. The empty string needs
// its own test, because all_of accepts an empty range. The characters are taken as unsigned
// because isalnum is undefined for negative values.
bool IsValidHost(const std::string& host) {
  return !host.empty() &&
         std::all_of(host.begin(), host.end(), [](unsigned char c) {
           return std::isalnum(c) != 0 || c == '.' || c == '-' || c == ':' ||
                  c == '[' || c == ']';
         });
}

// Wall-clock time for the timestamps sent to the endpoint; the back-off is measured with clock_
// instead.
int64_t WallClockMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

VrClientInfo_VrClientType GetLoggingClientType(PlatformInfo::VrClientType type,
                                               bool is_unity) {
  switch (type) {
    case PlatformInfo::kOndrel:
      return is_unity ? VrClientInfo::ONDREL_UNITY_SDK
                      : VrClientInfo::ONDREL_CORVALA_SDK;
    case PlatformInfo::kIos:
      return is_unity ? VrClientInfo::IOS_UNITY_SDK
                      : VrClientInfo::IOS_CORVALA_SDK;
    // Other platforms are reported as UNKNOWN, with or without Unity.
    default:
      return VrClientInfo::UNKNOWN;
  }
}

}  // namespace

// Lets the logger's tasks and callbacks outlive it harmlessly: work runs only
// while the logger lives, and ending the lifeline waits for running work.
// Thread safety: every operation may be called from any thread.
class ServerLogger::Lifeline {
 public:
  // Runs `work` iff End has not been called; End waits until it returns.
  template <typename Work>
  void RunIfAlive(Work&& work) EXCLUDES(mu_) {
    // A shared lock lets several pieces of work run at once, while End needs the lock exclusively
    // and so waits for them. Work must therefore not destroy the logger itself, as End would then
    // wait for its own caller.
    nacre::ReadLockGuard lock(&mu_);
    if (alive_) work();
  }
  // Waits for running work; later RunIfAlive calls do nothing.
  void End() EXCLUDES(mu_) {
    nacre::WriteLockGuard lock(&mu_);
    alive_ = false;
  }

 private:
  nacre::ReadWriteLock mu_;
  bool alive_ GUARDED_BY(mu_) = true;
};

// Read once during static initialisation, so a later change of the environment variable has no
// effect.
const std::string ServerLogger::kHarlixUrl =
    HarlixUrlFor(std::getenv("CORVALA_LOG_HOST"));

// A null or empty override quietly keeps the build's host, and an invalid one keeps it with a
// warning.
std::string ServerLogger::HarlixUrlFor(const char* override_host) {
  std::string host = CORVALA_DEFAULT_LOG_HOST;
  if (override_host != nullptr) {
    if (IsValidHost(override_host)) {
      host = override_host;
    } else if (*override_host != '\0') {
      LOG(WARNING) << "ServerLogger: ignoring CORVALA_LOG_HOST=\""
                   << override_host << "\": not a host";
    }
  }
  return "https://" + host + "/log";
}

ServerLogger::ServerLogger()
    : ServerLogger(std::make_shared<TaskLoop>(),
                   nacre::AbstractNetworkManager::CreateNetworkManager(
                       nacre::AllocationManager::GetDefaultAllocatorForLifetime(
                           nacre::AllocationLifetime::kLongTerm)),
                   &Clock::now) {}

ServerLogger::ServerLogger(
    std::shared_ptr<TaskLoop> task_loop,
    const nacre::SharedPtr<nacre::AbstractNetworkManager>& network_manager,
    ClockFunction clock)
    : cookie_(GetInternalCacheDirectoryPath() + "/" + kCookieFile),
      task_loop_(std::move(task_loop)),
      pending_events_(nacre::AllocationManager::GetDefaultAllocatorForLifetime(
          nacre::AllocationLifetime::kLongTerm)),
      network_manager_(network_manager),
      clock_(std::move(clock)),
      lifeline_(std::make_shared<Lifeline>()) {
  // Refused iff the loop runs already, which serves as well.
  (void)task_loop_->Start();
}

// The body runs before the members are destroyed, so work still in progress finds them whole.
ServerLogger::~ServerLogger() { lifeline_->End(); }

void ServerLogger::Log(const VREvent_EventType& type) {
  Log(type, std::make_shared<VREvent>());
}

void ServerLogger::Log(const VREvent_EventType& type,
                       std::shared_ptr<VREvent> event) {
  // Checked under a short lock of its own, so that the messages below are written without holding
  // mutex_. A missing model only warns; the event is still queued.
  bool has_hmd_model;
  {
    nacre::MutexLock lock(&mutex_);
    has_hmd_model = !hmd_info_.GetModel().empty();
  }
  if (!has_hmd_model) {
    LOG(WARNING) << "HmdInfo not available - did you call SetHmdInfo()?";
  }
  LOG(INFO) << "Log Event: " << static_cast<int>(type);
  if (!event) event = std::make_shared<VREvent>();

  nacre::MutexLock lock(&mutex_);
  pending_events_.push_back(BuildLogEvent(type, event));
  // One upload takes the whole queue, so while an upload waits in the loop, further events travel
  // with it and need no post of their own.
  if (task_loop_->IsEmpty()) {
    int64_t delay_ms = 0;
    const Clock::time_point now = clock_();
    if (now < next_request_time_) {
      // now < next_request_time_, so the difference fits in 64 unsigned
      // bits even across the whole range of the clock.
      const uint64_t remaining_ns =
          static_cast<uint64_t>(next_request_time_.time_since_epoch().count()) -
          static_cast<uint64_t>(now.time_since_epoch().count());
      // The remainder is cut to whole milliseconds and 0 to 499 ms are added: 2,500,000 ns left
      // gives a delay between 2 and 501 ms.
      delay_ms =
          static_cast<int64_t>(remaining_ns / kNanosecondsPerMillisecond) +
          rand() % 500;
    }
    // A stopped loop refuses the upload; the events stay pending for the
    // next post.
    (void)task_loop_->PostDelayed(UploadTask(), delay_ms);
  }
}

// Posts without regard to the back-off or to an upload already waiting. If that one empties the
// queue first, the extra task finds nothing and returns.
void ServerLogger::Flush() {
  nacre::MutexLock lock(&mutex_);
  // As in Log, a refused upload leaves the events pending.
  if (!pending_events_.empty()) (void)task_loop_->PostNow(UploadTask());
}

nacre::Cookie* ServerLogger::GetCookie() { return &cookie_; }

void ServerLogger::SetHmdInfo(const HmdInfo& hmd_info) {
  nacre::MutexLock lock(&mutex_);
  hmd_info_ = hmd_info;
}

void ServerLogger::SetUnityInfo(const UnityInfo& unity_info) {
  nacre::MutexLock lock(&mutex_);
  unity_info_ = unity_info;
}

TaskLoop::Task ServerLogger::UploadTask() {
  // The task shares ownership of the lifeline, which may thus outlive the logger, and touches
  // `this` only inside RunIfAlive.
  return [this, lifeline = lifeline_] {
    lifeline->RunIfAlive([this] { LogAsync(); });
  };
}

// The caller must hold mutex_, as Log does, and pass a non-null event. The event itself is filled
// in, so the caller of Log sees its object changed: the viewer's model and vendor are overwritten,
// while application fields already set are kept.
LogEvent ServerLogger::BuildLogEvent(const VREvent_EventType& type,
                                     const std::shared_ptr<VREvent>& event) {
  LogEvent log_event;
  log_event.set_event_code(type);
  log_event.set_event_time_ms(WallClockMilliseconds());
  vesperlog::VREvent_HeadMount* head_mount = event->mutable_head_mount();
  head_mount->set_model(hmd_info_.GetModel());
  head_mount->set_vendor(hmd_info_.GetVendor());
  vesperlog::VREvent_Application* application = event->mutable_application();
  if (application->name().empty()) {
    application->set_name(platform_info_.GetApplicationName());
  }
  if (application->package_name().empty()) {
    application->set_package_name(platform_info_.GetApplicationPackage());
  }
  if (application->version().empty()) {
    application->set_version(platform_info_.GetApplicationVersion());
  }
  // Serialised now, so changes made to the event after Log returns do not reach the upload.
  log_event.set_source_extension(event->SerializeAsString());
  return log_event;
}

// Takes mutex_ itself, which is why LogAsync closes its own locked block before calling it.
LogRequest ServerLogger::BuildLogRequest() {
  nacre::MutexLock lock(&mutex_);
  LogRequest request;
  request.set_log_source(LogRequest::VR);
  request.set_request_time_ms(WallClockMilliseconds());
  VrClientInfo* vr = request.mutable_client_info()->mutable_vr_client_info();
  vr->set_lumo_version("1.0");
  // A non-empty Unity version is what marks the application as a Unity one.
  if (!unity_info_.unity_version.empty()) {
    vr->set_vr_client_type(
        GetLoggingClientType(platform_info_.GetClientType(), true));
    vr->set_unity_version(unity_info_.unity_version);
    vr->set_unity_sdk_version(unity_info_.unity_sdk_version);
  } else {
    vr->set_vr_client_type(
        GetLoggingClientType(platform_info_.GetClientType(), false));
  }
  vr->set_manufacturer(platform_info_.GetManufacturer());
  vr->set_model(platform_info_.GetModel());
  vr->set_fingerprint(platform_info_.GetFingerprint());
  vr->set_country(platform_info_.GetCountry());
  vr->set_language(SanitizeLanguage(platform_info_.GetLanguage()));
  vr->set_sdk_version(platform_info_.GetSdkVersion());
  // Oldest first; the events move into the request, which empties the queue.
  request.mutable_log_event()->Reserve(static_cast<int>(std::min<size_t>(
      pending_events_.size(), std::numeric_limits<int>::max())));
  // Swapping hands over each event's contents without copying and leaves an empty message for
  // clear to discard.
  for (LogEvent& event : pending_events_) request.add_log_event()->Swap(&event);
  pending_events_.clear();
  return request;
}

void ServerLogger::LogAsync() {
  {
    nacre::MutexLock lock(&mutex_);
    // Reached when an earlier upload already took the events this task was posted for; no empty
    // request is sent.
    if (pending_events_.empty()) return;
  }
  // Read once, so that the request body and the header carry the same cookie. The body field is
  // set even when it is empty, the header only when there is a value.
  const std::string cookie = cookie_.Get();
  LogRequest request = BuildLogRequest();
  request.set_quarnel_cookie(cookie);
  nacre::RequestOptions options;
  options.method = nacre::RequestOptions::kPost;
  if (!cookie.empty()) {
    options.headers[kCookieHttpHeader] =
        std::string(kNidCookieName) + "=" + cookie;
  }
  options.body = request.SerializeAsString();
  network_manager_->Request(
      nacre::Url::FromEncoded(kHarlixUrl), options,
      [this, lifeline = lifeline_](const std::string& body,
                                   const nacre::ResponseInfo& info) {
        lifeline->RunIfAlive([&] { LoggingCallback(body, info); });
      });
}

// Only status 200 changes any state; the other branches just log, leaving the wait and the cookie
// as they were.
void ServerLogger::LoggingCallback(const std::string& body,
                                   const nacre::ResponseInfo& info) {
  const uint32_t code = info.status_code;
  if (code >= 500 && code <= 504) {
    LOG(WARNING) << "Log upload failed: server error " << code;
  } else if (code == 400 || code == 401) {
    LOG(WARNING) << "Log upload failed: client error " << code;
  } else if (code == 200) {
    LogResponse response;
    // A body that is not a LogResponse counts as one without a wait.
    if (!response.ParseFromString(body)) response.Clear();
    // A reply without a wait reads as -1 and is clamped to 0, which makes the next request due at
    // once. The upper limit keeps the product below within 64 bits; a wait of 1000 ms becomes
    // 1,000,000,000 ns.
    const int64_t wait_ms = std::clamp<int64_t>(
        response.next_request_wait_millis(), 0, kMaxRequestWaitMs);
    const Clock::time_point now = clock_();
    {
      nacre::MutexLock lock(&mutex_);
      next_request_time_ = SaturatingLater(
          now, Clock::duration(wait_ms * kNanosecondsPerMillisecond));
    }
    const std::string nid = nacre::Cookie::Find(info.headers, kNidCookieName);
    // A reply without the cookie leaves the stored one in use.
    if (!nid.empty()) cookie_.Set(nid);
  } else {
    LOG(WARNING) << "Unexpected Response Code " << code;
  }
}

// Cuts a language tag to its two-letter part: "en-US" and "en_US" give "en", and "en" stays as it
// is. Anything else, such as "e" or "eng", gives an empty string. Only length and separator
// position are checked, not the letters.
std::string ServerLogger::SanitizeLanguage(const std::string& language) {
  if (language.size() < 2) return std::string();
  if (language.size() == 2) return language;
  if (language.find('-') == 2 || language.find('_') == 2) {
    return language.substr(0, 2);
  }
  return std::string();
}

}  // namespace lumo

// The kit's usage-log client: queues usage events and uploads them in
// batches to the collection endpoint over HTTPS.
//
//   lumo::ServerLogger logger;  // its own task loop and network manager
//   logger.SetHmdInfo(lumo::HmdInfo("Acme", "Viewer 2"));
//   auto event = std::make_shared<vesperlog::VREvent>();
//   event->set_duration_ms(1500);
//   logger.Log(vesperlog::VREvent::START_SDK_APPLICATION, event);
//   logger.Flush();  // upload now, even during the endpoint's back-off
#ifndef LOGGING_SERVER_LOGGER_H_
#define LOGGING_SERVER_LOGGER_H_

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "logging/ledgerform.h"
#include "platform/kit/base/clock.h"
#include "platform/kit/info/platform_info.h"
#include "platform/nacre/base/allocation.h"
#include "platform/nacre/base/mutex.h"
#include "platform/nacre/base/shared_ptr.h"
#include "platform/nacre/net/abstract_network_manager.h"
#include "platform/nacre/net/cookie.h"
#include "platform/nacre/net/response_info.h"
#include "runtime/task_loop.h"

namespace lumo {

// The identity of the viewer in use, reported with every usage event.
// Thread safety: a value type; one object is used by one thread at a time.
class HmdInfo {
 public:
  HmdInfo() = default;
  HmdInfo(std::string vendor, std::string model)
      : vendor_(std::move(vendor)), model_(std::move(model)) {}
  HmdInfo(const HmdInfo&) = default;
  HmdInfo& operator=(const HmdInfo&) = default;
  virtual ~HmdInfo() = default;

  const std::string& GetVendor() const { return vendor_; }
  const std::string& GetModel() const { return model_; }

 private:
  std::string vendor_;
  std::string model_;
};

// Completes each usage event with the viewer and application identity,
// queues it, and uploads everything queued as one LogRequest per upload to
// kHarlixUrl, on its task loop. It honours the wait that the endpoint sends
// back (Flush does not) and keeps the endpoint's "NID" cookie in the file
// "corvala_prefs" of the kit's internal cache directory. A failed upload is
// logged and dropped; nothing is retried.
//
// Destruction waits for an upload task or a response handler of this logger
// that is running, and turns its queued upload tasks and outstanding
// responses into no-ops; the loop and the network manager themselves may be
// shared and go on.
//
// Thread safety: Log, Flush, SetHmdInfo, SetUnityInfo and GetCookie may be
// called from any thread. Uploads run on the task loop's worker, responses on
// the network manager's thread. The destructor must not run on either.
class ServerLogger {
 public:
  // The Unity engine's versions; a non-empty unity_version marks the kit as
  // running under Unity.
  struct UnityInfo {
    std::string unity_version;
    std::string unity_sdk_version;
  };

  using ClockFunction = std::function<Clock::time_point()>;

  // "https://" + host + "/log". The host is the build setting
  // CORVALA_LOG_HOST (by default the placeholder "log.corvala.invalid")
  // unless the environment variable CORVALA_LOG_HOST, read when the program
  // loads, names another (a host name or address, optionally with ":port").
  static const std::string kHarlixUrl;

  // A logger with a task loop and a network manager of its own and
  // Clock::now as its clock.
  ServerLogger();
  // A logger that uploads on `task_loop` (started here; one that runs already
  // is used as it is) through `network_manager`, and reads the time for the
  // back-off from `clock`.
  ServerLogger(
      std::shared_ptr<TaskLoop> task_loop,
      const nacre::SharedPtr<nacre::AbstractNetworkManager>& network_manager,
      ClockFunction clock);
  ServerLogger(const ServerLogger&) = delete;
  ServerLogger& operator=(const ServerLogger&) = delete;
  ~ServerLogger();

  // Log(type, event) with a new, empty event.
  void Log(const vesperlog::VREvent_EventType& type);
  // Completes `event` in place (the head mount always, the application's
  // name, package and version where empty), queues it and, when the loop has
  // no task queued, posts an upload, delayed while the endpoint's back-off
  // runs. A null `event` counts as an empty one. The caller must not use
  // `event` on another thread during the call. Never waits for the network.
  void Log(const vesperlog::VREvent_EventType& type,
           std::shared_ptr<vesperlog::VREvent> event);
  // Posts an upload now iff events are queued, ignoring the back-off.
  void Flush();
  // Returns the endpoint's cookie; valid for the life of this logger.
  nacre::Cookie* GetCookie();
  // Sets the viewer that every later event reports.
  void SetHmdInfo(const HmdInfo& hmd_info);
  // Sets the Unity versions that every later upload reports.
  void SetUnityInfo(const UnityInfo& unity_info);

 private:
  friend class ServerLoggerPeer;
  class Lifeline;

  // Returns the queued form of `event`, completed in place.
  vesperlog::LogEvent BuildLogEvent(
      const vesperlog::VREvent_EventType& type,
      const std::shared_ptr<vesperlog::VREvent>& event) REQUIRES(mutex_);
  // Returns a request that carries every queued event, and empties the
  // queue. Takes mutex_ itself.
  vesperlog::LogRequest BuildLogRequest() EXCLUDES(mutex_);
  // The upload task, on the task loop's worker.
  void LogAsync();
  // Handles the endpoint's answer, on the network manager's thread.
  void LoggingCallback(const std::string& body,
                       const nacre::ResponseInfo& info);
  // Returns the two-letter language code of a locale name ("en-US" -> "en"),
  // or empty.
  static std::string SanitizeLanguage(const std::string& language);
  // Returns kHarlixUrl for the environment's host override `override_host`
  // (null when not set); an override that is not a host is logged and left
  // unused.
  static std::string HarlixUrlFor(const char* override_host);
  // Returns the task that runs LogAsync while this logger lives.
  TaskLoop::Task UploadTask();

  nacre::Cookie cookie_;
  HmdInfo hmd_info_ GUARDED_BY(mutex_);
  UnityInfo unity_info_ GUARDED_BY(mutex_);
  Clock::time_point next_request_time_ GUARDED_BY(mutex_){};
  const std::shared_ptr<TaskLoop> task_loop_;
  nacre::Mutex mutex_;
  nacre::AllocVector<vesperlog::LogEvent> pending_events_ GUARDED_BY(mutex_);
  const PlatformInfo platform_info_;
  const nacre::SharedPtr<nacre::AbstractNetworkManager> network_manager_;
  const ClockFunction clock_;
  // Shared with every task and callback of this logger; ended first.
  const std::shared_ptr<Lifeline> lifeline_;
};

}  // namespace lumo

#endif  // LOGGING_SERVER_LOGGER_H_

/*
 * Runs the frame driver against a session, application, frame, graphics manager and pose source
 * that each append a line of text to one shared log, so a test can compare the order of calls as a
 * list of strings. The fixture builds these parts, hands session and application to the runner and
 * keeps plain pointers to both. Most tests clear the log once setup is done, act on the runner,
 * then compare what was written. Input and quit requests go through the event manager, so they
 * reach the log only after a dispatch. The last test instead checks virtual table positions.
 */
#include "runtime/vr_app_runner.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "platform/kit/base/clock.h"
#include "platform/nacre/gfx/gpu_profiler.h"
#include "runtime/event_manager_impl.h"
#include "runtime/testing/virtual_slot.h"

namespace lumo {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

using Log = std::vector<std::string>;

// Reduces a pose to its first component cut to an int, so 1.f reads "1" and 2.f reads "2". That
// digit tells which part last wrote the pose: the pose source writes 1, the pose processor 2.
std::string PoseText(const HeadPose* pose) {
  return std::to_string(static_cast<int>(pose->orientation[0]));
}

class RecordingFrame : public nacre::Frame {
 public:
  explicit RecordingFrame(Log* log) : log_(log) {}
  void Begin() override {
    Frame::Begin();
    log_->push_back("begin frame");
  }
  void End() override {
    Frame::End();
    log_->push_back("end frame");
  }

 private:
  Log* const log_;
};

// Binding still goes through to the base class before it is logged, whereas polling the timers is
// only logged and never reaches the base class.
class RecordingGraphicsManager : public nacre::GraphicsManager {
 public:
  explicit RecordingGraphicsManager(Log* log) : log_(log) {}
  void BindFramebuffer(unsigned framebuffer) override {
    GraphicsManager::BindFramebuffer(framebuffer);
    log_->push_back("bind framebuffer " + std::to_string(framebuffer));
  }
  void PollTimerQueries() override { log_->push_back("poll gpu timers"); }

 private:
  Log* const log_;
};

// Hands out a pose whose first component is 1 and, if asked, a frame time.
class RecordingPoseSource : public HeadPoseSource {
 public:
  RecordingPoseSource(Log* log, int64_t frame_time)
      : log_(log), frame_time_(frame_time) {}
  HeadPose GetHeadPose(int64_t* frame_time) override {
    log_->push_back("get head pose");
    // With 0 the output is left untouched, so the "time 0" that the tests expect must come from
    // the value the caller put there beforehand.
    if (frame_time_ != 0) *frame_time = frame_time_;
    HeadPose pose;
    pose.orientation[0] = 1.f;
    return pose;
  }
  void SubmitFrame(unsigned texture_gl_id, const HeadPose* pose) override {
    log_->push_back("submit texture " + std::to_string(texture_gl_id) +
                    " pose " + PoseText(pose));
  }

 private:
  Log* const log_;
  const int64_t frame_time_;
};

// Sets the pose's first component to 2.
class RecordingPoseProcessor : public PoseProcessor {
 public:
  explicit RecordingPoseProcessor(Log* log) : log_(log) {}
  void ProcessPose(int64_t frame_time, HeadPose* pose) override {
    // Logged before the pose is changed, so the entry shows the pose as it arrived (1), while the
    // later render and submit entries show 2.
    log_->push_back("process pose " + PoseText(pose) + " time " +
                    std::to_string(frame_time));
    pose->orientation[0] = 2.f;
  }

 private:
  Log* const log_;
};

class RecordingApp : public VrApp {
 public:
  // Takes the address of the fixture's session pointer, not its value: each call compares against
  // whatever session is current at that moment. The pointer must therefore be set before the
  // runner's Init, which already calls into the application.
  RecordingApp(Log* log, VrSessionImpl** expected_session)
      : log_(log), expected_session_(expected_session) {}
  ~RecordingApp() override { log_->push_back("app deleted"); }

  void Init(VrSessionImpl* session) override { Record("app init", session); }
  void Render(VrSessionImpl* session, const HeadPose* pose,
              int64_t frame_time) override {
    Record(
        "render pose " + PoseText(pose) + " time " + std::to_string(frame_time),
        session);
  }
  void AfterRender(VrSessionImpl* session) override {
    Record("after render", session);
  }
  void OnTrigger(VrSessionImpl* session) override {
    Record("trigger", session);
    // Runs after "trigger" is logged, so whatever the callback causes is recorded behind it.
    if (on_trigger_) on_trigger_();
  }
  void OnBack(VrSessionImpl* session) override { Record("back", session); }

  void set_on_trigger(std::function<void()> f) { on_trigger_ = std::move(f); }

 private:
  void Record(const std::string& line, VrSessionImpl* session) {
    EXPECT_EQ(session, *expected_session_) << line;
    log_->push_back(line);
  }

  Log* const log_;
  VrSessionImpl** const expected_session_;
  std::function<void()> on_trigger_;
};

class LoggingSession : public VrSessionImpl {
 public:
  explicit LoggingSession(Log* log) : log_(log) {}
  ~LoggingSession() override { log_->push_back("session deleted"); }

 private:
  Log* const log_;
};

// Differs from 0, which the expected frame steps bind after rendering, so the log can tell the two
// bindings apart.
constexpr unsigned kFramebufferId = 7;

// Builds a session of recording parts and keeps handles to them.
class VrAppRunnerTest : public ::testing::Test {
 protected:
  // The runner's Init hands the profiler a graphics manager that writes to this fixture's log.
  // Replacing it with an empty pointer keeps the profiler from holding on to it once the log is
  // gone.
  void TearDown() override {
    nacre::GpuProfiler::Get()->SetGraphicsManager(
        nacre::SharedPtr<nacre::GraphicsManager>());
  }

  // Initialises `runner` with a fresh session and app.
  void InitRunner(VrAppRunner* runner, bool with_event_manager,
                  bool with_processor, int64_t frame_time = 0) {
    auto session = std::make_unique<LoggingSession>(&log_);
    // Taken before ownership moves to the runner; it dangles as soon as the runner deletes the
    // session.
    session_ = session.get();
    session->SetPoseSource(
        std::make_unique<RecordingPoseSource>(&log_, frame_time));
    graphics_manager_.Reset(new RecordingGraphicsManager(&log_));
    renderer_.Reset(new nacre::Renderer(graphics_manager_));
    session->SetRenderer(renderer_);
    session->SetFrame(
        nacre::SharedPtr<nacre::Frame>(new RecordingFrame(&log_)));
    session->SetOffscreenFramebuffer(
        std::make_unique<OffscreenFramebuffer>(kFramebufferId));
    if (with_event_manager) {
      // The fixture keeps its own reference, which lets tests queue calls directly and lets the
      // event manager outlive the session.
      event_manager_ = std::make_shared<EventManagerImpl>();
      session->SetEventManager(event_manager_);
    }
    auto app = std::make_unique<RecordingApp>(&log_, &session_);
    app_ = app.get();
    runner->Init(std::move(session), std::move(app),
                 with_processor ? &processor_ : nullptr);
  }

  // Asks the renderer for the texture's id, so no test depends on a particular number. Needs a
  // session that the runner has not yet deleted.
  std::string SubmittedTexture() {
    return "submit texture " + std::to_string(renderer_->GetResourceGlId(
                                   session_->GetMutableOffscreenFramebuffer()
                                       ->GetColorTexture()
                                       .Get()));
  }

  // Declared first and so destroyed last: the members below that write to it never outlive it.
  Log log_;
  RecordingPoseProcessor processor_{&log_};
  VrSessionImpl* session_ = nullptr;
  RecordingApp* app_ = nullptr;
  nacre::SharedPtr<nacre::GraphicsManager> graphics_manager_;
  nacre::SharedPtr<nacre::Renderer> renderer_;
  std::shared_ptr<EventManagerImpl> event_manager_;
};

TEST_F(VrAppRunnerTest, InitSetsUpTheAppProfilerAndLifetimeListener) {
  VrAppRunner runner;
  InitRunner(&runner, /*with_event_manager=*/true, /*with_processor=*/false);
  // Init runs the application's own setup and nothing of a frame: no binding, polling or pose read
  // may show up here.
  EXPECT_THAT(log_, ElementsAre("app init"));
  EXPECT_EQ(nacre::GpuProfiler::Get()->GetGraphicsManager(), graphics_manager_);
  // Already registered: a second registration is refused.
  EXPECT_FALSE(event_manager_->AddEventListener<LifetimeEventListener>(
      static_cast<LifetimeEventListener*>(&runner)));
}

TEST_F(VrAppRunnerTest, RendersTheFrameStepsInOrder) {
  struct Case {
    const char* name;
    bool with_event_manager;
    bool with_processor;
    int64_t frame_time;  // Written by the pose source unless 0.
    // Stops short of the submit entry, whose texture id is known only at run time; the loop
    // appends that entry and the two fixed ones after it.
    std::vector<std::string> expected_before_submit;
    std::string pose_submitted;
  };
  const Case kCases[] = {
      {"event manager and pose processor",
       true,
       true,
       0,
       {"begin frame", "trigger", "get head pose", "process pose 1 time 0",
        "poll gpu timers", "bind framebuffer 7", "render pose 2 time 0",
        "bind framebuffer 0"},
       " pose 2"},
      {"pose source sets the frame time",
       true,
       true,
       1234,
       {"begin frame", "trigger", "get head pose", "process pose 1 time 1234",
        "poll gpu timers", "bind framebuffer 7", "render pose 2 time 1234",
        "bind framebuffer 0"},
       " pose 2"},
      {"no pose processor",
       true,
       false,
       0,
       {"begin frame", "trigger", "get head pose", "poll gpu timers",
        "bind framebuffer 7", "render pose 1 time 0", "bind framebuffer 0"},
       " pose 1"},
      {"neither",
       false,
       false,
       0,
       {"begin frame", "get head pose", "poll gpu timers", "bind framebuffer 7",
        "render pose 1 time 0", "bind framebuffer 0"},
       " pose 1"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    log_.clear();
    // InitRunner leaves this member alone when no event manager is wanted, so the previous case's
    // one would otherwise linger.
    event_manager_.reset();
    VrAppRunner runner;
    InitRunner(&runner, c.with_event_manager, c.with_processor, c.frame_time);
    runner.OnTrigger();  // Dropped without an event manager.
    // Discards "app init". It would also discard a "trigger" that ran straight from OnTrigger, and
    // the cases expecting that entry after "begin frame" would then fail.
    log_.clear();

    runner.RenderFrame();
    std::vector<std::string> expected = c.expected_before_submit;
    expected.push_back(SubmittedTexture() + c.pose_submitted);
    expected.push_back("after render");
    expected.push_back("end frame");
    EXPECT_THAT(log_, ElementsAreArray(expected));
  }
}

TEST_F(VrAppRunnerTest, InputRunsInOrderAtTheStartOfTheNextFrame) {
  VrAppRunner runner;
  InitRunner(&runner, true, false);
  runner.OnTrigger();
  runner.OnBack();
  runner.OnTrigger();
  log_.clear();
  runner.RenderFrame();
  // Must stop the test if the log is short, because the next statement forms an iterator five
  // entries in.
  ASSERT_GE(log_.size(), 5u);
  // Both triggers appear, with the back between them: repeated input is neither merged nor
  // regrouped by kind.
  EXPECT_THAT(std::vector<std::string>(log_.begin(), log_.begin() + 5),
              ElementsAre("begin frame", "trigger", "back", "trigger",
                          "get head pose"));
}

// The trigger handler queues a back while the dispatch is still running. The first dispatch must
// leave it for the next one, so input that queues more input cannot keep a single frame busy. The
// log is not cleared in between, hence the second expectation lists both entries.
TEST_F(VrAppRunnerTest, InputQueuedDuringADispatchRunsNextFrame) {
  VrAppRunner runner;
  InitRunner(&runner, true, false);
  app_->set_on_trigger([&runner] { runner.OnBack(); });
  runner.OnTrigger();
  log_.clear();
  runner.DispatchEvents();
  EXPECT_THAT(log_, ElementsAre("trigger"));
  runner.DispatchEvents();
  EXPECT_THAT(log_, ElementsAre("trigger", "back"));
}

TEST_F(VrAppRunnerTest, QuitRequestQueuesBackForTheFollowingDispatch) {
  VrAppRunner runner;
  InitRunner(&runner, true, false);
  log_.clear();
  // Two dispatches are needed: the first delivers the quit request, whose handler merely queues a
  // back task, and the second runs that task. An empty log after the first shows that the
  // application is not called from inside the listener.
  event_manager_->EnqueueEventCall(
      Clock::now(),
      {LifetimeEventListener::StaticTypeId(), [](EventListener* listener) {
         // The downcast relies on the type id given beside it, which addresses the call to
         // listeners of that type.
         static_cast<LifetimeEventListener*>(listener)->OnAppQuitRequest();
       }});
  runner.DispatchEvents();
  EXPECT_THAT(log_, IsEmpty());
  runner.DispatchEvents();
  EXPECT_THAT(log_, ElementsAre("back"));
}

// The session is never given an event manager here. Input and dispatching must cope with that, and
// the frame must still render. Only the two input entries are ruled out, since the frame's own
// steps share the log; the matcher compares whole entries, not parts of them.
TEST_F(VrAppRunnerTest, ExpiredEventManagerDropsInput) {
  VrAppRunner runner;
  InitRunner(&runner, false, false);
  log_.clear();
  runner.OnTrigger();
  runner.OnBack();
  runner.DispatchEvents();
  runner.RenderFrame();
  EXPECT_THAT(log_, ::testing::Not(::testing::Contains("trigger")));
  EXPECT_THAT(log_, ::testing::Not(::testing::Contains("back")));
}

TEST_F(VrAppRunnerTest, DestroysTheAppThenTheSession) {
  {
    // The inner scope ends the runner's life before the log is checked. The application goes
    // first, so the session it was working with still exists while its destructor runs.
    VrAppRunner runner;
    InitRunner(&runner, true, false);
    log_.clear();
  }
  EXPECT_THAT(log_, ElementsAre("app deleted", "session deleted"));
}

TEST_F(VrAppRunnerTest, OutlivingEventManagerNeverReachesADestroyedRunner) {
  // The test shares the event manager, so it outlives the session.
  auto runner = std::make_unique<VrAppRunner>();
  InitRunner(runner.get(), true, false);
  runner->OnTrigger();
  runner->OnBack();
  runner.reset();
  log_.clear();

  // By now the queue holds a trigger and a back from the deleted runner, plus this quit request.
  // The first dispatch would expose a task or listener registration that still reached the runner;
  // the second would expose a back task queued by such a quit request.
  event_manager_->EnqueueEventCall(
      Clock::now(),
      {LifetimeEventListener::StaticTypeId(), [](EventListener* listener) {
         static_cast<LifetimeEventListener*>(listener)->OnAppQuitRequest();
       }});
  event_manager_->DispatchEvents();
  event_manager_->DispatchEvents();
  EXPECT_THAT(log_, IsEmpty());
}

TEST(VrAppRunner, CallsTheSessionModuleThroughItsSlotOrder) {
  using runtime_testing::VirtualSlot;
  // Slots 0 and 1 hold the destructor pair of every class here; slots in the
  // gaps belong to operations the runner does not call.
  EXPECT_EQ(VirtualSlot(&VrAppRunner::OnAppQuitRequest), 2);
  EXPECT_THAT((std::vector<int>{VirtualSlot(&VrSessionImpl::GetPoseSource),
                                VirtualSlot(&VrSessionImpl::GetRenderer),
                                VirtualSlot(&VrSessionImpl::GetFrame),
                                VirtualSlot(&VrSessionImpl::GetEventManager)}),
              ElementsAre(3, 5, 8, 10));
  // Adding a virtual method ahead of one of these shifts every later slot: one placed just before
  // AfterRender would turn 2, 3, 4, 5, 7 into 2, 3, 5, 6, 8 and fail the test.
  EXPECT_THAT((std::vector<int>{
                  VirtualSlot(&VrApp::Init), VirtualSlot(&VrApp::Render),
                  VirtualSlot(&VrApp::AfterRender),
                  VirtualSlot(&VrApp::OnTrigger), VirtualSlot(&VrApp::OnBack)}),
              ElementsAre(2, 3, 4, 5, 7));
  EXPECT_EQ(VirtualSlot(&HeadPoseSource::GetHeadPose), 2);
  EXPECT_EQ(VirtualSlot(&HeadPoseSource::SubmitFrame), 3);
  EXPECT_EQ(VirtualSlot(&PoseProcessor::ProcessPose), 2);
}

}  // namespace
}  // namespace lumo

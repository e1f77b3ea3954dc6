#include "examples/host/hud_snapshots.h"

#include <memory>

#include "HUD/hud_message.h"
#include "HUD/overlay_window.h"
#include "HUD/pvx_notice_desk.h"
#include "platform/uikit/run_loop.h"
#include "platform/uikit/snapshot.h"
#include "platform/uikit/ui_application.h"
#include "platform/uikit/ui_color.h"
#include "platform/uikit/ui_controls.h"
#include "platform/uikit/ui_view.h"
#include "platform/uikit/ui_view_controller.h"

namespace host {
namespace {

// Seconds the message stays after its slide-in.
constexpr double kMessageSeconds = 2;
// Moments of the message's life, in seconds after it is handed over: before
// the HUD has taken it, well after its slide-in, and after its fade-out.
// (Snapshots draw the layers' final values, not the frames of a running
// animation.)
constexpr double kBefore = 0;
constexpr double kShown = 1;
constexpr double kGone = kMessageSeconds + 1.5;
// Pixels per point of the snapshots.
constexpr CGFloat kSnapshotScale = 2;

// Runs the main run loop's due tasks, then moves its clock to `seconds`
// after `start`.
void RunUntil(double start, double seconds) {
  MainRunLoop& loop = MainRunLoop::Get();
  loop.RunUntilIdle();
  const double target = start + seconds;
  if (target > loop.now_seconds())
    loop.AdvanceBySeconds(target - loop.now_seconds());
}

// The host's window: the kit's overlay window with a plain content view
// that names the host.
std::shared_ptr<PVXOverlayWindow> MakeWindow() {
  auto window = Alloc<PVXOverlayWindow>();
  window->initWithFrame(UIScreen::mainScreen()->bounds());
  window->setRootViewController(New<UIViewController>());
  const std::shared_ptr<UIView>& content = window->rootViewController()->view();
  content->setBackgroundColor(UIColor::colorWithRed(0.13, 0.15, 0.2, 1));
  auto title = Alloc<UILabel>();
  const CGRect bounds = content->bounds();
  title->initWithFrame(
      CGRectMake(0, bounds.size.height / 3, bounds.size.width, 40));
  title->setText("Corvala example host");
  title->setTextColor(UIColor::whiteColor());
  title->setTextAlignment(NSTextAlignmentCenter);
  content->addSubview(title);
  window->makeKeyAndVisible();
  return window;
}

}  // namespace

bool ShowHudMessage(const std::string& text, const std::string& output_dir,
                    std::vector<std::string>* paths, std::string* error) {
  const std::shared_ptr<PVXOverlayWindow> window = MakeWindow();
  auto message = PVXHUDMessage::messageWithText(text);
  message->setDuration(kMessageSeconds);
  const double start = MainRunLoop::Get().now_seconds();

  bool shown = false;
  struct Moment {
    double seconds;
    const char* file;
  };
  for (const Moment& moment :
       {Moment{kBefore, "hud_1_before.png"}, Moment{kShown, "hud_2_shown.png"},
        Moment{kGone, "hud_3_gone.png"}}) {
    RunUntil(start, moment.seconds);
    if (moment.seconds == kShown) {
      shown = PVXNoticeDeskInternal::sharedInstance()->showingMessage();
    }
    const std::string path = output_dir + "/" + moment.file;
    if (std::string why;
        !WritePNG(SnapshotView(window, kSnapshotScale), path, &why)) {
      *error = "cannot write the snapshot " + path;
      error->append(": ").append(why);
      return false;
    }
    paths->push_back(path);
    if (moment.seconds == kBefore) PVXNoticeDesk::showMessage(message);
  }
  if (!shown || PVXNoticeDeskInternal::sharedInstance()->showingMessage()) {
    *error = "the HUD did not show the message \"" + text + "\" for " +
             std::to_string(kMessageSeconds) + " s";
    return false;
  }
  return true;
}

}  // namespace host

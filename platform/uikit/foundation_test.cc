/*
 * Tests the Foundation-like services through their public calls: notifications, user defaults,
 * UUIDs, attributed strings, assertion handling, copying, logging, bundles and version comparison.
 * Much of what they touch is shared by the process, such as PlatformSettings and the installed
 * handlers, so tests that change it use the FoundationTest fixture or put it back themselves. File
 * tests point the settings at a temporary directory before they ask for the service that reads it.
 * Faults that end the process are checked with death tests, which run in a child and leave the
 * parent's state as it was.
 */
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "platform/nacre/base/logging.h"
#include "platform/nacre/base/testing/scoped_temp_dir.h"
#include "platform/uikit/cg_context.h"
#include "platform/uikit/foundation_services.h"
#include "platform/uikit/ns_bundle.h"
#include "platform/uikit/ns_notification_center.h"
#include "platform/uikit/ns_user_defaults.h"
#include "platform/uikit/platform_settings.h"
#include "platform/uikit/testing/toolkit_reset.h"
#include "platform/uikit/ui_application.h"

namespace {

using ::testing::ElementsAre;

using nacre::base_testing::ScopedFileSizeLimit;
using nacre::base_testing::ScopedTempDir;

class Listener : public NSObject {
 public:
  std::vector<std::string> heard;
};

class FoundationTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so this object lives for exactly one test and
  // brackets its changes to shared state.
  uikit_testing::ScopedToolkitReset reset_;
};

TEST_F(FoundationTest, NotificationsReachObserversWhoseNameAndSenderMatch) {
  auto center = NSNotificationCenter::defaultCenter();
  auto sender_a = New<NSObject>();
  auto sender_b = New<NSObject>();
  auto by_name = New<Listener>();
  auto by_sender = New<Listener>();
  auto everything = New<Listener>();
  // The handlers hold the listener by raw pointer. A shared pointer would keep it alive through
  // its own registration, and the expiry check further down would fail.
  auto record = [](Listener* l, const char* tag) {
    return [l, tag](const std::shared_ptr<NSNotification>& n) {
      l->heard.push_back(std::string(tag) + ":" + n->name());
    };
  };
  center->addObserver(by_name, record(by_name.get(), "any"), "Ping", nullptr);
  // Giving a sender narrows the match to that object, so the Ping from sender_b is not heard; with
  // a null sender, any object's Ping counts.
  center->addObserver(by_sender, record(by_sender.get(), "a"), "Ping",
                      sender_a.get());
  center->addObserver(everything, record(everything.get(), "all"), "", nullptr);
  center->postNotificationName("Ping", sender_a);
  center->postNotificationName("Ping", sender_b);
  center->postNotificationName("Pong", sender_a);
  EXPECT_THAT(by_name->heard, ElementsAre("any:Ping", "any:Ping"));
  EXPECT_THAT(by_sender->heard, ElementsAre("a:Ping"));
  EXPECT_THAT(everything->heard,
              ElementsAre("all:Ping", "all:Ping", "all:Pong"));

  // Nothing was registered for Pong under this observer, so its Ping registration must stay and
  // the next post brings its count from 2 to 3.
  center->removeObserver(by_name.get(), "Pong", nullptr);
  center->postNotificationName("Ping", nullptr);
  EXPECT_EQ(by_name->heard.size(), 3u) << "removal of another name only";
  // Without a name, all registrations of the observer go, and the count stays at 3.
  center->removeObserver(by_name.get());
  center->postNotificationName("Ping", nullptr);
  EXPECT_EQ(by_name->heard.size(), 3u);

  // From 9.0 on an observer that has gone gets nothing, and nothing
  // crashes; before 9.0 the post reaches the freed observer and crashes.
  std::weak_ptr<Listener> weak = everything;
  everything.reset();
  // Shows that the centre keeps no owning reference: the test's pointer was the last one.
  EXPECT_TRUE(weak.expired());
  center->postNotificationName("Ping", nullptr);
  // The version is changed after the listener was registered and freed, and the outcome still
  // changes. So the rule is chosen at the time of the post, and the dead registration is still
  // known after the harmless post above.
  PlatformSettings::Current().system_version = "8.4";
  // The threadsafe style starts the test program afresh for the child and runs this test up to the
  // death statement, which avoids forking a process with other threads in it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(center->postNotificationName("Ping", nullptr),
               "notification Ping sent to an observer freed without "
               "removing itself");
}

TEST_F(FoundationTest, ObserversMayRemoveThemselvesWhileBeingNotified) {
  auto center = NSNotificationCenter::defaultCenter();
  auto listener = New<Listener>();
  center->addObserver(
      listener,
      [center, l = listener.get()](const std::shared_ptr<NSNotification>& n) {
        l->heard.push_back(n->name());
        // The registration is removed while the centre is still delivering to it. The centre must
        // therefore not trip over a list that changes under it, nor hold a lock here that removal
        // needs.
        center->removeObserver(l);
      },
      "Once", nullptr);
  center->postNotificationName("Once", nullptr);
  center->postNotificationName("Once", nullptr);
  EXPECT_THAT(listener->heard, ElementsAre("Once"));
}

TEST_F(FoundationTest, UserDefaultsSurviveARestart) {
  const ScopedTempDir temp("uikit_");
  // Neither nested nor config exists yet, so saving has to create both levels.
  const std::string dir = temp.path() + "/nested/config";
  PlatformSettings::Current().config_dir = dir;
  // The third key holds a tab, a newline and a backslash. The file puts a tab between key and
  // value and ends entries with a newline, so such keys survive only if they are escaped.
  const std::string kKeys[] = {"kHasSeenWarmWelcomeKey",
                               "com.example.kit.RotateToLandscapeHasShown",
                               "odd\tkey\nwith\\escapes"};
  auto defaults = NSUserDefaults::standardUserDefaults();
  for (const std::string& key : kKeys) EXPECT_FALSE(defaults->boolForKey(key));
  defaults->setBool(true, kKeys[0]);
  defaults->setBool(true, kKeys[2]);
  defaults->setBool(false, kKeys[1]);
  NSUserDefaults::resetStandardUserDefaults();  // What a restart does.
  auto reloaded = NSUserDefaults::standardUserDefaults();
  // A new object means that the values checked next were read from the file and not left over in
  // memory.
  EXPECT_NE(reloaded, defaults);
  EXPECT_TRUE(reloaded->boolForKey(kKeys[0]));
  EXPECT_FALSE(reloaded->boolForKey(kKeys[1]));
  EXPECT_TRUE(reloaded->boolForKey(kKeys[2]));
  EXPECT_EQ(NSUserDefaults::FilePath(), dir + "/user_defaults");
}

TEST_F(FoundationTest, UserDefaultsIgnoreMalformedLines) {
  const ScopedTempDir temp("uikit_");
  const std::string& dir = temp.path();
  PlatformSettings::Current().config_dir = dir;
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the defaults read it. The lines without a tab or with a value such as maybe are skipped, and
  // reading goes on after them.
  std::ofstream(dir + "/user_defaults")
      << "good\ttrue\nno tab here\nbad\tmaybe\n\ttrue\n";
  auto defaults = NSUserDefaults::standardUserDefaults();
  EXPECT_TRUE(defaults->boolForKey("good"));
  EXPECT_FALSE(defaults->boolForKey("bad"));
  EXPECT_TRUE(defaults->boolForKey(""));
}

// A write that fails part-way (a file-size limit stands in for a full disk)
// keeps the previous file whole, leaves no temporary file and logs why.
TEST_F(FoundationTest, UserDefaultsFailedWriteKeepsThePreviousFile) {
  const ScopedTempDir temp("uikit_");
  const std::string& dir = temp.path();
  PlatformSettings::Current().config_dir = dir;
  auto defaults = NSUserDefaults::standardUserDefaults();
  defaults->setBool(true, "kept");
  // Opens the file anew on each call, so it shows what is on disk and not what the defaults hold
  // in memory.
  const auto contents = [&] {
    std::ifstream in(dir + "/user_defaults");
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string before = contents();
  ASSERT_EQ(before, "kept\ttrue\n");
  nacre::ScopedLogCapture log;
  {
    // The present file has 10 bytes and fits within 16. The new key alone has 35 characters, so
    // the write is sure to break off. The inner scope lifts the limit before the checks run.
    const ScopedFileSizeLimit limit(16);
    defaults->setBool(true, "a key too long for the file's limit");
  }
  // The value is set in memory although it could not be saved, so the running program sees it
  // while a restart would not.
  EXPECT_TRUE(defaults->boolForKey("a key too long for the file's limit"));
  EXPECT_EQ(contents(), before);
  // File too large is the system's text for EFBIG. Passing the limit also raises SIGXFSZ, which by
  // default ends the process, so the log line shows that the signal was dealt with.
  EXPECT_TRUE(log.Contains(
      nacre::LogSeverity::kError,
      "user defaults: cannot write " + dir + "/user_defaults: File too large"));
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.insert(entry.path().filename().string());
  // Only the old file may be left in the directory; a temporary file from the broken-off write
  // would appear as a second name.
  EXPECT_EQ(names, (std::set<std::string>{"user_defaults"}));
}

TEST(NSUUID, IsRandomVersionFour) {
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    const std::string text = New<NSUUID>()->UUIDString();
    ASSERT_EQ(text.size(), 36u);
    // Position 14 follows 8 digits, a hyphen, 4 digits and a hyphen, so it is the version digit.
    // Position 19, five further on, starts the fourth group and carries the variant.
    EXPECT_EQ(text[14], '4');
    EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos);
    seen.insert(text);
  }
  // With 122 random bits, a repeat within 100 draws is practically impossible, so a duplicate
  // points to a broken source.
  EXPECT_EQ(seen.size(), 100u);
}

TEST(NSAttributedString, AddAttributeSplitsAndMergesRuns) {
  auto text = std::make_shared<NSMutableAttributedString>();
  text->initWithString("Hello bold world");
  auto bold = NSNumber::numberWithBool(true);
  // The text has 16 bytes, and this makes the runs [0, 6), [6, 10) and [10, 16).
  text->addAttribute("Bold", bold, NSMakeRange(6, 4));
  // The range 8 to 108 is clipped to [8, 16). The bold run is split at 8, but both halves and the
  // tail now have equal attributes and merge, leaving [0, 6) and [6, 16).
  text->addAttribute("Bold", bold, NSMakeRange(8, 100));  // Clipped.
  ASSERT_EQ(text->runs().size(), 2u);
  NSRange range;
  // The attribute is unset here, yet the range still comes back as that of the run around byte 0.
  EXPECT_EQ(text->attribute("Bold", 0, &range), nullptr);
  EXPECT_EQ(range.location, 0u);
  EXPECT_EQ(range.length, 6u);
  EXPECT_EQ(text->attribute("Bold", 15, &range), bold);
  EXPECT_EQ(range.location, 6u);
  EXPECT_EQ(range.length, 10u);
}

// Records each failure as one line of text and returns, where the default handler would end the
// process.
class RecordingHandler : public NSAssertionHandler {
 public:
  void handleFailureInMethod(const std::string& method,
                             const std::string& object, const std::string& file,
                             NSInteger line,
                             const std::string& description) override {
    failures.push_back(method + "|" + object + "|" + file + ":" +
                       std::to_string(line) + "|" + description);
  }
  std::vector<std::string> failures;
};

TEST_F(FoundationTest, AssertionHandlerIsReplaceableAndDefaultsToAbort) {
  auto handler = std::make_shared<RecordingHandler>();
  NSAssertionHandler::setCurrentHandler(handler);
  NSAssertionHandler::currentHandler()->handleFailureInMethod(
      "setBottomOffset:", "PVXNoticeDesk", "HUD/PVXNoticeDesk", 463,
      "Invalid parameter not satisfying: [NSThread isMainThread]");
  EXPECT_THAT(handler->failures,
              ElementsAre("setBottomOffset:|PVXNoticeDesk|HUD/PVXNoticeDesk:"
                          "463|Invalid parameter not satisfying: [NSThread "
                          "isMainThread]"));
  // Null brings back the default handler, which the death test below needs; the recorder would
  // simply return.
  NSAssertionHandler::setCurrentHandler(nullptr);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(NSAssertionHandler::currentHandler()->handleFailureInMethod(
                   "m:", "C", "f", 1, "broken"),
               "");
}

class Note : public NSObject, public NSCopying {
 public:
  // Overriding this is what makes copy() work for a class. A plain NSObject has no such override
  // and reports copyWithZone: as unrecognised further down.
  id copyWithZone(NSZone* /*zone*/) const override {
    auto copy = New<Note>();
    copy->text = text;
    return copy;
  }
  std::string text;
};

// A view that, like some of the kit's, cannot be made from an archive.
class CodeOnlyView : public UIView {
 public:
  std::shared_ptr<UIView> initWithCoder(
      const std::shared_ptr<NSCoder>& /*coder*/) override {
    doesNotRecognizeSelector("initWithCoder:");
    // Reached only when an installed handler lets doesNotRecognizeSelector return. Null then tells
    // the caller that no view was made.
    return nullptr;
  }
};

TEST_F(FoundationTest, CopiesAndUnrecognisedSelectors) {
  auto note = New<Note>();
  note->text = "kept";
  auto copy = ObjectAs<Note>(note->copy());
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, note);
  EXPECT_EQ(copy->text, "kept");

  std::vector<std::string> reports;
  // The handler holds a reference to the local `reports`, so it must be taken out again before
  // this test ends.
  setUnrecognizedSelectorHandler(
      [&reports](const NSObject& object, const std::string& selector) {
        reports.push_back(object.description() + " " + selector);
      });
  EXPECT_EQ(New<NSObject>()->copy(), nullptr);
  auto coder = New<NSCoder>();
  EXPECT_EQ(Alloc<CodeOnlyView>()->initWithCoder(coder), nullptr);
  EXPECT_THAT(reports, ElementsAre("<NSObject> copyWithZone:",
                                   "<(anonymous namespace)::CodeOnlyView> "
                                   "initWithCoder:"));

  // A window made from a coder is a window like any other.
  auto window = Alloc<UIWindow>();
  // Returns the allocated window itself and not a substitute. A coder carries no values, so the
  // frame stays zero.
  EXPECT_EQ(window->initWithCoder(coder), window);
  EXPECT_EQ(window->frame(), CGRectZero);
  // Initialising a window is enough to list it with the application; the test never shows it.
  EXPECT_THAT(UIApplication::sharedApplication()->windows(),
              ElementsAre(window));

  // Drops the handler that refers to `reports` and restores the fatal default, without which the
  // next statement would not die.
  setUnrecognizedSelectorHandler(nullptr);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(New<NSObject>()->doesNotRecognizeSelector("copyWithZone:"),
               "unrecognized selector copyWithZone:");
}

TEST_F(FoundationTest, AnImageContextLeftOpenIsAFaultAtTheReset) {
  // Left open on purpose, to be found by the reset.
  UIGraphicsBeginImageContextWithOptions({2, 2}, false, 1);
  EXPECT_EQ(UIGraphicsOpenImageContextCount(), 1u);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(uikit_testing::ResetToolkit(),
               "1 image context\\(s\\) left open");
  // The reset died in a child process, so the context is still open in this one and has to be
  // closed here.
  UIGraphicsEndImageContext();
  EXPECT_EQ(UIGraphicsOpenImageContextCount(), 0u);
}

TEST(NSLog, LinesReachEveryCapture) {
  ScopedSystemLogCapture outer;
  {
    // Both captures are registered while this one exists, so the first line reaches both. Leaving
    // the scope removes the inner one, and the second line reaches the outer only.
    ScopedSystemLogCapture inner;
    NSLog("Rotation check?! %ld", 3L);
    EXPECT_THAT(inner.lines(), ElementsAre("Rotation check?! 3"));
  }
  NSLog("popping automatically");
  EXPECT_THAT(outer.lines(),
              ElementsAre("Rotation check?! 3", "popping automatically"));
}

TEST(NSBundle, ReadsStringTablesAndFindsResources) {
  const ScopedTempDir temp("uikit_");
  const std::string& root = temp.path();
  PlatformSettings::Current().resources_root = root;
  const std::string bundle_dir = root + "/PalvexKitCore.bundle";
  ASSERT_EQ(mkdir(bundle_dir.c_str(), 0700), 0);
  // In the file itself the quotes inside Back and the line break in Two are written with
  // backslashes, which the reader has to decode. The entry without a value must be skipped without
  // losing Two, which follows it.
  std::ofstream(bundle_dir + "/Localizable.strings")
      << "/* comment */\n\"Back\" = \"Go \\\"back\\\"\";\n"
      << "// line comment\n\"broken\" = ;\n\"Two\"=\"Lines\\nhere\";\n";
  // The content is no real image, which does not matter: the lookup goes by name and type and
  // never decodes the file.
  std::ofstream(bundle_dir + "/checkbox.png") << "x";
  auto bundle = NSBundle::bundleWithPath(bundle_dir);
  ASSERT_NE(bundle, nullptr);
  EXPECT_EQ(bundle->localizedStringForKey("Back", "", ""), "Go \"back\"");
  EXPECT_EQ(bundle->localizedStringForKey("Two", "", ""), "Lines\nhere");
  // A malformed entry counts as missing, so the caller's fallback is returned.
  EXPECT_EQ(bundle->localizedStringForKey("broken", "fallback", ""),
            "fallback");
  EXPECT_EQ(bundle->localizedStringForKey("missing", "", ""), "missing");
  EXPECT_EQ(bundle->pathForResource("checkbox", "png"),
            bundle_dir + "/checkbox.png");
  EXPECT_EQ(bundle->pathForResource("nothing", "png"), "");
  EXPECT_EQ(NSBundle::bundleWithPath(root + "/Missing.bundle"), nullptr);
  // The main bundle is the resources root itself, so it follows the setting changed above.
  EXPECT_EQ(NSBundle::mainBundle()->bundlePath(), root);
  // This test has no fixture, so it restores the settings itself; otherwise later tests would look
  // for resources in a directory that is about to be deleted.
  PlatformSettings::Current() = PlatformSettings();
}

TEST(NSStringCompareNumeric, ComparesVersionsByNumber) {
  struct Case {
    const char* a;
    const char* b;
    NSComparisonResult want;
  };
  // Compared as text, 10.0 would come before 8.0, since 1 sorts before 8. A version that is only
  // the start of the other comes first, so 8 is less than 8.0 and not equal to it.
  const Case kCases[] = {{"7.1", "8.0", NSOrderedAscending},
                         {"8.0", "8.0", NSOrderedSame},
                         {"10.0", "8.0", NSOrderedDescending},
                         {"8", "8.0", NSOrderedAscending},
                         {"8.0.1", "8.0", NSOrderedDescending}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(NSStringCompareNumeric(c.a, c.b), c.want);
  }
  // Reading stops at the second dot, so a version with three parts yields its first two as a
  // number.
  EXPECT_FLOAT_EQ(NSStringFloatValue("7.1.2"), 7.1f);
}

}  // namespace

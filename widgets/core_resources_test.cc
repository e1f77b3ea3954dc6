#include "widgets/core_resources.h"

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "gtest/gtest.h"
#include "platform/uikit/platform_settings.h"
#include "platform/uikit/ui_application.h"
#include "platform/uikit_kit/pvx_typography.h"
#include "platform/uikit_kit/uikit_kit_testing.h"
#include "platform/uikit_kit/utl_image_utils.h"

namespace {

// The test copy of the core bundle (drawn by testdata/draw_core_bundle.py).
class CoreResourcesTest : public ::testing::Test {
 protected:
  // Members are initialised before this body runs, so the reset object already exists when the
  // resources root is set.
  CoreResourcesTest() {
    PlatformSettings::Current().resources_root = "testdata/resources";
  }

  // Declared before reset_, so it is bound first and reset_ is destroyed first.
  const PVXResources& resources_ = *PVXResources::sharedInstance();
  uikit_kit_testing::ScopedKitReset reset_;
};

bool SameInsets(UIEdgeInsets a, UIEdgeInsets b) {
  return a.top == b.top && a.left == b.left && a.bottom == b.bottom &&
         a.right == b.right;
}

bool SameRGBA(RGBA8 pixel, RGBA8 want) {
  return pixel.r == want.r && pixel.g == want.g && pixel.b == want.b &&
         pixel.a == want.a;
}

TEST_F(CoreResourcesTest, StringIdsOutsideTheTableHaveNoText) {
  struct Case {
    NSInteger id;
    std::optional<std::string> want;
  };
  // Covers both ends of the table and the first id beyond each: 0 and 29 have texts, -1 and 30
  // have none. Id 17 checks the order in the middle, where a swapped pair of keys would show.
  const Case kCases[] = {{-1, std::nullopt},
                         {0, "Navigate back"},
                         {17, "Done"},
                         {29, "Email"},
                         {30, std::nullopt}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(coreStringForID(resources_, c.id), c.want);
  }
  EXPECT_EQ(accessibilityNavigateBackString(resources_), "Navigate back");

  // Every id has a key of its own, and the bundle has a text for each.
  std::set<std::string> texts;
  for (NSInteger id = 0; id < 30; ++id) {
    const std::optional<std::string> text = coreStringForID(resources_, id);
    // An assertion rather than an expectation, because the lines below dereference the text.
    ASSERT_TRUE(text.has_value());
    // Searching backwards from position 0 can match only at the start, so this fails for a text
    // that begins with the key prefix, as it would if a lookup handed back the key instead of a
    // translation.
    EXPECT_EQ(text->rfind("PalvexKitCore", 0), std::string::npos) << *text;
    texts.insert(*text);
  }
  // The set drops duplicates, so 30 entries mean that no two ids share a text.
  EXPECT_EQ(texts.size(), 30u);
}

TEST_F(CoreResourcesTest, CheckboxFollowsTheSelectedBit) {
  const RGBA8 kBlue = {76, 144, 249, 255};
  struct Case {
    UIControlState state;
    bool exists;
    bool checked;
  };
  // Selected combined with another bit still gives the checked image, while highlighted or
  // disabled alone gives none. The last field means nothing where no image exists, as the loop
  // moves on before reading it.
  const Case kCases[] = {
      {UIControlStateNormal, true, false},
      {UIControlStateSelected, true, true},
      {UIControlStateSelected | UIControlStateHighlighted, true, true},
      {UIControlStateSelected | UIControlStateDisabled, true, true},
      {UIControlStateHighlighted, false, false},
      {UIControlStateDisabled, false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.state);
    const std::shared_ptr<UIImage> image =
        checkboxImageForState(resources_, c.state);
    ASSERT_EQ(image != nullptr, c.exists);
    if (!image) continue;
    // The pixel at (3, 3) is blue in the checked image only, so one comparison tells the two
    // assets apart in both directions.
    EXPECT_EQ(SameRGBA(image->PixelAt(3, 3), kBlue), c.checked);
  }
}

TEST_F(CoreResourcesTest, ButtonBackgroundsFollowTheHighlightedBit) {
  using Lookup = std::function<std::shared_ptr<UIImage>(const PVXResources&,
                                                        UIControlState)>;
  struct Colour {
    const char* name;
    Lookup lookup;
    RGBA8 plain, highlighted;  // Their centre pixels.
  };
  const Colour kColours[] = {
      {"blue",
       blueButtonBackgroundImageForState,
       {76, 144, 249, 255},
       {51, 103, 214, 255}},
      {"red",
       redButtonBackgroundImageForState,
       {225, 76, 65, 255},
       {183, 28, 28, 255}},
      {"light",
       lightButtonBackgroundImageForState,
       {250, 250, 250, 255},
       {224, 224, 224, 255}},
      {"dark",
       darkButtonBackgroundImageForState,
       {66, 66, 66, 255},
       {33, 33, 33, 255}},
  };
  for (const Colour& colour : kColours) {
    SCOPED_TRACE(colour.name);
    const std::shared_ptr<UIImage> plain =
        colour.lookup(resources_, UIControlStateNormal);
    ASSERT_NE(plain, nullptr);
    // With caps of 4 on the left and 5 at the top, (4, 5) is the first pixel past both, so the
    // sample shows the fill and not the border.
    EXPECT_TRUE(SameRGBA(plain->PixelAt(4, 5), colour.plain));
    EXPECT_TRUE(SameInsets(plain->capInsets(), UIEdgeInsetsMake(5, 4, 5, 4)));
    EXPECT_EQ(plain->resizingMode(), UIImageResizingModeStretch);
    // The second state also carries the selected bit, which must not hide the highlighted one; an
    // equality test on the state would return null here.
    for (UIControlState state :
         {UIControlStateHighlighted,
          UIControlStateHighlighted | UIControlStateSelected}) {
      const std::shared_ptr<UIImage> pressed = colour.lookup(resources_, state);
      ASSERT_NE(pressed, nullptr);
      EXPECT_TRUE(SameRGBA(pressed->PixelAt(4, 5), colour.highlighted));
    }
    EXPECT_EQ(colour.lookup(resources_, UIControlStateSelected), nullptr);
    EXPECT_EQ(colour.lookup(resources_, UIControlStateDisabled), nullptr);
  }
}

TEST_F(CoreResourcesTest, BeforeVersion6ButtonBackgroundsAreStretchable) {
  // Without resizing modes an image is made stretchable in its middle: the
  // caps are half its width and half its height, rounded down.
  PlatformSettings::Current().system_version = "5.1";
  const std::shared_ptr<UIImage> image =
      blueButtonBackgroundImageForState(resources_, UIControlStateNormal);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->leftCapWidth(),
            static_cast<NSInteger>(std::floor(image->size().width / 2)));
  EXPECT_EQ(image->topCapHeight(),
            static_cast<NSInteger>(std::floor(image->size().height / 2)));
  EXPECT_TRUE(SameRGBA(image->PixelAt(4, 5), {76, 144, 249, 255}));

  PlatformSettings::Current().system_version = "6.0";
  const std::shared_ptr<UIImage> resizable =
      blueButtonBackgroundImageForState(resources_, UIControlStateNormal);
  EXPECT_EQ(resizable->leftCapWidth(), 0);
  EXPECT_TRUE(SameInsets(resizable->capInsets(), UIEdgeInsetsMake(5, 4, 5, 4)));
}

TEST_F(CoreResourcesTest, CellImagesComeStretchableOrAsTheyAre) {
  for (const auto& stretchable : {cellBackgroundSelectedDarkImage(resources_),
                                  fadedVerticalDividerImage(resources_)}) {
    ASSERT_NE(stretchable, nullptr);
    // Only checks that some cap is nonzero, since the insets are chosen by the stretching helper
    // and not by the methods under test.
    EXPECT_FALSE(SameInsets(stretchable->capInsets(), UIEdgeInsetsZero));
  }
  for (const auto& plain :
       {cellDividerImage(resources_), cellDisclosureAccessoryImage(resources_),
        checkmarkImage(resources_)}) {
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(SameInsets(plain->capInsets(), UIEdgeInsetsZero));
  }
  EXPECT_EQ(cellDisclosureAccessoryImage(resources_)->size(),
            CGSizeMake(8, 13));
}

TEST_F(CoreResourcesTest, MissingBundleGivesNoImages) {
  // Replaces the root set by the fixture before the first lookup. The three calls cover the ways
  // an image is returned: with button caps, through the stretching helper and as it is; each must
  // pass a missing image on as null.
  PlatformSettings::Current().resources_root = "testdata/no_resources";
  EXPECT_EQ(blueButtonBackgroundImageForState(resources_, UIControlStateNormal),
            nullptr);
  EXPECT_EQ(cellBackgroundSelectedDarkImage(resources_), nullptr);
  EXPECT_EQ(checkboxImageForState(resources_, UIControlStateNormal), nullptr);
}

TEST_F(CoreResourcesTest, HighlightBackgroundsShareOneImagePerWholePoint) {
  const std::shared_ptr<UIImage> first =
      highlightedBackgroundForHeight(resources_, 44.7);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->size().width, 1);
  // The tolerance leaves room for rounding to whole pixels yet still rules out the truncated
  // height: 44 is 0.7 away from 44.7.
  EXPECT_NEAR(first->size().height, 44.7, 0.5);  // The first request's.
  // Compares pointers, so an equal image drawn a second time would fail. Both heights truncate to
  // 44, and the request for 44.0 gets the image made for 44.7.
  EXPECT_EQ(highlightedBackgroundForHeight(resources_, 44.0), first);
  EXPECT_EQ(UTLImageCache::sharedCache().imageForKey(
                "highlightedBackgroundForHeight:44"),
            first);

  // Truncates to 45, hence a key and an image of its own.
  const std::shared_ptr<UIImage> taller =
      highlightedBackgroundForHeight(resources_, 45.0);
  EXPECT_NE(taller, first);
  EXPECT_EQ(taller->size(), CGSizeMake(1, 45));
  // Filled with the highlight colour.
  const std::shared_ptr<UIColor> highlight =
      resources_.colorForHighlightState();
  // Alpha runs from 0 to 1 in the colour and from 0 to 255 in the pixel; the margin of 1 absorbs
  // rounding. A context created opaque would give 255 for a translucent colour.
  EXPECT_NEAR(taller->PixelAt(0, 40).a, highlight->alpha() * 255, 1);
}

TEST_F(CoreResourcesTest, FontsAreTheTypographyFaces) {
  struct Case {
    const char* name;
    std::shared_ptr<UIFont> font;
    std::shared_ptr<UIFont> want;
  };
  const Case kCases[] = {
      {"action button", actionButtonFont(resources_),
       PVXTypography::sarvilMediumWithSize(14)},
      {"card text", cardTextFont(resources_),
       PVXTypography::sarvilLightWithSize(16)},
      {"card detail", cardDetailTextFont(resources_),
       PVXTypography::sarvilRegularWithSize(13)},
      {"card header", cardHeaderFont(resources_),
       PVXTypography::sarvilLightWithSize(20)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Name, size and weight are compared instead of pointers, so the test holds whether or not the
    // typography hands out shared font objects.
    EXPECT_EQ(c.font->fontName(), c.want->fontName());
    EXPECT_EQ(c.font->pointSize(), c.want->pointSize());
    EXPECT_EQ(c.font->weight(), c.want->weight());
  }
  EXPECT_EQ(minimumCardHeaderFontSize(resources_), 14.0);
}

TEST_F(CoreResourcesTest, ColoursAreOpaqueEighthBitTones) {
  using Lookup = std::function<std::shared_ptr<UIColor>(const PVXResources&)>;
  struct Case {
    const char* name;
    Lookup lookup;
    int red, green, blue;
  };
  const Case kCases[] = {
      {"background", backgroundColor, 238, 238, 238},
      {"dark text", darkTextColor, 33, 33, 33},
      {"medium text", mediumTextColor, 85, 85, 85},
      {"light text", lightTextColor, 153, 153, 153},
      {"action", actionColor, 76, 144, 249},
      {"editable text", editableTextColor, 76, 144, 249},
      {"destructive label", destructiveLabelColor, 225, 76, 65},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::shared_ptr<UIColor> colour = c.lookup(resources_);
    // n / 255 in single precision.
    EXPECT_EQ(colour->red(), static_cast<float>(c.red) / 255.0f);
    EXPECT_EQ(colour->green(), static_cast<float>(c.green) / 255.0f);
    EXPECT_EQ(colour->blue(), static_cast<float>(c.blue) / 255.0f);
    EXPECT_EQ(colour->alpha(), 1);
  }
  EXPECT_EQ(highlightedTextColor(resources_), nullptr);
}

TEST_F(CoreResourcesTest, CardPaddingIsWiderOnAnIPad) {
  EXPECT_TRUE(SameInsets(cardContentPadding(resources_),
                         UIEdgeInsetsMake(15, 15, 15, 15)));
  // The first check relies on the default idiom not being the iPad. The second shows that the
  // padding is worked out on each call and not remembered.
  PlatformSettings::Current().idiom = UIUserInterfaceIdiomPad;
  EXPECT_TRUE(SameInsets(cardContentPadding(resources_),
                         UIEdgeInsetsMake(20, 20, 20, 20)));
}

}  // namespace

// Snapshots: any layer or view tree rendered to an image or a PNG file, and
// the comparison of an image with a stored golden PNG.
//
//   std::shared_ptr<UIImage> shot = SnapshotView(window, 2);
//   EXPECT_EQ(MatchGoldenImage(shot, "testdata/hud.png"), "");
//
// With the environment variable CORVALA_UPDATE_GOLDEN=1, MatchGoldenImage
// writes the image as the new golden file instead of comparing.
//
// Thread safety: main thread only (it renders the toolkit's tree).
#ifndef PLATFORM_UIKIT_SNAPSHOT_H_
#define PLATFORM_UIKIT_SNAPSHOT_H_

#include <memory>
#include <string>

#include "platform/uikit/ca_layer.h"
#include "platform/uikit/ui_image.h"
#include "platform/uikit/ui_view.h"

// Renders `layer` and its sublayers over its bounds at `scale` pixels per
// point (0: the main screen's scale) on a transparent background. The root
// is drawn even when it is hidden.
std::shared_ptr<UIImage> SnapshotLayer(const std::shared_ptr<CALayer>& layer,
                                       CGFloat scale);
// Lays `view` out where needed, then renders its layer.
std::shared_ptr<UIImage> SnapshotView(const std::shared_ptr<UIView>& view,
                                      CGFloat scale);
// Writes `image` as the PNG file `path`, whole or not at all: `path` keeps
// what it held until the new file is complete. Returns false iff that failed,
// with the reason in `*why` when `why` is not null.
bool WritePNG(const std::shared_ptr<UIImage>& image, const std::string& path,
              std::string* why = nullptr);

struct ImageTolerance {
  int channel = 8;  // Largest difference that still counts as equal.
  double differing_share = 0.002;  // Share of pixels allowed to differ more.
};

// Returns an empty string when `image` matches the PNG at `golden_path`
// within `tolerance`, else what differs (size, or how many pixels by how
// much). A failed match also writes the image beside the golden file with
// the suffix ".actual.png", for a look.
std::string MatchGoldenImage(const std::shared_ptr<UIImage>& image,
                             const std::string& golden_path,
                             ImageTolerance tolerance = {});

#endif  // PLATFORM_UIKIT_SNAPSHOT_H_

// The tiled panorama as the driver draws it: panoramas whose pixels encode
// their own position, looked at along chosen directions, the seams
// included; the eyes of a stereo panorama; the fade-in of a new tile; a
// tile the driver cannot hold; the renderer's resources over a run of
// panoramas.
#include <GLES2/gl2.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "display/composite_hmd.h"
#include "gtest/gtest.h"
#include "pano/image_splitter_tile_provider.h"
#include "pano/tiled_pano_renderable.h"
#include "platform/kit/hmd/color_channel_distortion.h"
#include "platform/kit/image/image_source.h"
#include "platform/kit/image/testing/test_images.h"
#include "platform/kit/session/offscreen_framebuffer.h"
#include "platform/kit/session/stereo_view.h"
#include "platform/nacre/base/logging.h"
#include "platform/nacre/gfx/testing/headless_renderer.h"
#include "platform/nacre/math/angle.h"
#include "platform/nacre/math/rotation.h"
#include "platform/nacre/scene/shader_manager.h"

namespace vr {
namespace {

constexpr double kPi = 3.14159265358979323846;

// A panorama renderable whose fades run on a clock the test sets.
class ClockedPano : public TiledPanoRenderable {
 public:
  using TiledPanoRenderable::TiledPanoRenderable;
  lumo::Clock::time_point GetTimeNow() const override { return now; }
  lumo::Clock::time_point now{};
};

class SuccessFlag : public TiledPanoCallback {
 public:
  void onSuccess() override { shown = true; }
  bool shown = false;
};

// Hands out one tile of `width` x `height` pixels of one colour per eye.
class SolidTileProvider : public TileProvider {
 public:
  SolidTileProvider(int type, std::array<uint8_t, 3> left,
                    std::array<uint8_t, 3> right, int width = 16,
                    int height = 8)
      : left_(left), right_(right) {
    config_.num_tiles_x = 1;
    config_.num_tiles_y = 1;
    config_.tile_type = type;
    config_.tile_width = config_.image_width = width;
    config_.tile_height = config_.image_height = height;
  }
  bool Init() override { return true; }
  const TileConfig &GetTileConfig() const override { return config_; }
  bool GetTile(const TileCoord &coord, Tile *tile) const override {
    tile->coord = coord;
    tile->tile_type = config_.tile_type;
    tile->left_image = MakeImage(left_);
    if (config_.tile_type == kStereo) tile->right_image = MakeImage(right_);
    return true;
  }

 private:
  nacre::ImagePtr MakeImage(const std::array<uint8_t, 3> &rgb) const {
    const size_t count = static_cast<size_t>(config_.tile_width) *
                         static_cast<size_t>(config_.tile_height);
    auto *pixels = new uint8_t[count * 3];
    for (size_t i = 0; i < count; ++i)
      std::copy(rgb.begin(), rgb.end(), pixels + i * 3);
    nacre::ImagePtr image(new nacre::Image);
    image->Set(nacre::Image::kRgb888, static_cast<uint32_t>(config_.tile_width),
               static_cast<uint32_t>(config_.tile_height),
               nacre::DataContainer::Create<uint8_t>(
                   pixels, nacre::DataContainer::ArrayDeleter<uint8_t>, true,
                   image->GetAllocator()));
    return image;
  }

  TileConfig config_;
  const std::array<uint8_t, 3> left_;
  const std::array<uint8_t, 3> right_;
};

// The colour of a position on a circle: red 128 + 127 cos 2 pi w and blue
// 128 + 127 sin 2 pi w, continuous where w wraps from 1 to 0.
void EncodeOnCircle(double w, uint8_t *rgb) {
  rgb[0] = static_cast<uint8_t>(std::lround(128 + 127 * std::cos(2 * kPi * w)));
  rgb[2] = static_cast<uint8_t>(std::lround(128 + 127 * std::sin(2 * kPi * w)));
}

// Returns the position in [0, 1) that the red and blue of `pixel` give on
// the circle of EncodeOnCircle, and in `*radius` their distance from its
// centre (127 on it; a pixel blended with black or with a far position lies
// inside).
double DecodeOnCircle(const std::array<int, 3> &pixel, double *radius) {
  *radius = std::hypot(pixel[0] - 128.0, pixel[2] - 128.0);
  const double w = std::atan2(pixel[2] - 128.0, pixel[0] - 128.0) / (2 * kPi);
  return w < 0 ? w + 1 : w;
}

// Returns the distance of a and b on a circle of circumference 1.
double CircularDistance(double a, double b) {
  const double d = std::fabs(a - b);
  return std::min(d, 1 - d);
}

// What a test panorama's pixels encode, by the normalised position (u, v)
// of their centre (u to the right, v down).
enum class Encoding {
  kUOnCircle,          // u on the circle, green 255 v.
  kVOnCircle,          // v on the circle, green 255 u.
  kUPlusHalfOnCircle,  // u + 1/2 on the circle, green 255 v.
};

// Encodes the pixel at (u, v) into `rgb`.
void Encode(Encoding encoding, double u, double v, uint8_t *rgb) {
  switch (encoding) {
    case Encoding::kUOnCircle:
      EncodeOnCircle(u, rgb);
      rgb[1] = static_cast<uint8_t>(std::lround(255 * v));
      break;
    case Encoding::kVOnCircle:
      EncodeOnCircle(v, rgb);
      rgb[1] = static_cast<uint8_t>(std::lround(255 * u));
      break;
    case Encoding::kUPlusHalfOnCircle:
      EncodeOnCircle(u + 0.5, rgb);
      rgb[1] = static_cast<uint8_t>(std::lround(255 * v));
      break;
  }
}

// Returns a PNG of an equirectangular panorama of `width` x `height` pixels
// per eye; a second encoding makes a stereo image, its eye below the first.
std::vector<uint8_t> EncodePanorama(int width, int height,
                                    const std::vector<Encoding> &eyes) {
  const size_t eye_bytes =
      static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
  std::vector<uint8_t> pixels(eye_bytes * eyes.size());
  for (size_t eye = 0; eye < eyes.size(); ++eye) {
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        Encode(eyes[eye], (x + 0.5) / width, (y + 0.5) / height,
               &pixels[eye * eye_bytes +
                       (static_cast<size_t>(y) * static_cast<size_t>(width) +
                        static_cast<size_t>(x)) *
                           3]);
      }
    }
  }
  return image_testing::EncodePng(pixels, width,
                                  height * static_cast<int>(eyes.size()), 3);
}

// Returns the direction of the panorama position (u, v): u grows to the
// right from straight ahead (u = 0), v down from the top.
nacre::Vector<3, double> Direction(double u, double v) {
  const double azimuth = 2 * kPi * u;
  const double latitude = kPi * (0.5 - v);
  return nacre::Vector<3, double>(std::cos(latitude) * std::sin(azimuth),
                                  std::sin(latitude),
                                  -std::cos(latitude) * std::cos(azimuth));
}

// Returns the head pose that looks along `direction` (unit length).
lumo::HeadPose LookAlong(const nacre::Vector<3, double> &direction) {
  // The shortest turn from straight ahead (-z) to the direction.
  const nacre::Vector<3, double> ahead(0, 0, -1);
  nacre::Vector<3, double> axis(
      ahead[1] * direction[2] - ahead[2] * direction[1],
      ahead[2] * direction[0] - ahead[0] * direction[2],
      ahead[0] * direction[1] - ahead[1] * direction[0]);
  const double angle =
      std::acos(std::max(-1.0, std::min(1.0, Dot(ahead, direction))));
  if (!Normalize(&axis)) axis = nacre::Vector<3, double>(0, 1, 0);
  const auto rotation = nacre::Rotation<double>::FromAxisAndAngle(
      axis, nacre::Angle<double>::FromRadians(angle));
  lumo::HeadPose pose;
  for (int i = 0; i < 4; ++i)
    pose.orientation[i] = static_cast<float>(rotation.GetQuaternion()[i]);
  return pose;
}

class TiledPanoPixelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    renderer_ = nacre::gfx_testing::MakeHeadlessRenderer(&error);
    ASSERT_TRUE(renderer_) << error;
  }

  // Makes the panorama of `provider` and waits until its every tile is in
  // the scene (the renderable reports success), the clock standing at 0.
  void ShowAllTiles(std::unique_ptr<TileProvider> provider) {
    pano_ = std::make_unique<ClockedPano>(shader_manager_, std::move(provider));
    auto callback = std::make_unique<SuccessFlag>();
    const bool *const shown = &callback->shown;
    pano_->SetCallBack(std::move(callback));
    pano_->Init();
    view_ = std::make_unique<lumo::StereoSceneView>(pano_->GetScene());
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!*shown && std::chrono::steady_clock::now() < deadline) {
      pano_->Update();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(*shown);
  }

  // Sets the clock to `seconds` after the start and updates the panorama.
  void AdvanceTo(double seconds) {
    pano_->now = lumo::Clock::time_point() +
                 std::chrono::duration_cast<lumo::Clock::duration>(
                     std::chrono::duration<double>(seconds));
    pano_->Update();
  }

  // Draws the panorama seen with `pose` by eye `eye_index` (0 left, 1
  // right) through a square 10-degree view into a 33 x 33 framebuffer and
  // returns its centre pixel.
  std::array<int, 3> CentrePixel(const lumo::HeadPose &pose,
                                 int eye_index = 0) {
    lumo::OffscreenFramebuffer framebuffer(renderer_,
                                           nacre::Vector<2, int>(33, 33));
    framebuffer.Bind(renderer_);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const auto five = nacre::Angle<float>::FromDegrees(5.f);
    view_->DrawView(
        renderer_,
        lumo::ProjectionFromFov(
            nacre::FieldOfView<float>(five, five, five, five), 0.1f, 10.f),
        lumo::HeadFromWorld(pose), eye_index);
    const nacre::ImagePtr image = renderer_->ReadPixels(nacre::Range<2, int>(
        nacre::Point<2, int>(16, 16), nacre::Point<2, int>(17, 17)));
    const uint8_t *p = image->GetData()->GetData<uint8_t>();
    return {p[0], p[1], p[2]};
  }

  nacre::SharedPtr<nacre::Renderer> renderer_;
  nacre::ShaderManagerPtr shader_manager_{new nacre::ShaderManager};
  std::unique_ptr<ClockedPano> pano_;
  std::unique_ptr<lumo::StereoSceneView> view_;
};

// How far, in panorama pixels, a probe may show from its position. The
// circle's 8-bit encoding is good to a quarter of a pixel. At a pixel's
// centre the probe shows that pixel, so a tile shifted or cut short by a
// pixel is caught; at a seam between two tiles, which of them is drawn is
// the rasterizer's tie-break, and the texels next to the seam lie half a
// pixel off it.
constexpr double kPixelTolerance = 0.5;
constexpr double kSeamPixelTolerance = 0.5 + kPixelTolerance;

// 200 x 100 in 80-pixel tiles: 3 x 2 tiles, the last column 40 pixels wide
// and the last row 20 high, the rest of their images beyond the panorama.
constexpr int kWidth = 200;
constexpr int kHeight = 100;
constexpr int kTileSize = 80;

// Returns the normalised position of the centre of pixel `i` of `n`.
double Centre(int i, int n) { return (i + 0.5) / n; }

// A view direction and the panorama position it must show.
struct Probe {
  const char *name;
  double u, v;
  bool seam = false;  // On a seam between tiles.
  // Near a pole u changes too fast across a pixel to be checked.
  bool check_u = true;
};

// Returns the largest distance, in panorama pixels, at which `probe` may
// show.
double Tolerance(const Probe &probe) {
  return probe.seam ? kSeamPixelTolerance : kPixelTolerance;
}

TEST_F(TiledPanoPixelsTest, EachDirectionShowsThePanoramaPixelThere) {
  const double px = 1.0 / kWidth, py = 1.0 / kHeight;
  const double column_seam = 1.0 * kTileSize / kWidth;
  const double row_seam = 1.0 * kTileSize / kHeight;
  const Probe kProbes[] = {
      // Every tile at a pixel's centre, the last column and row at their
      // last pixel.
      {"tile (0, 0)", Centre(40, kWidth), Centre(40, kHeight)},
      {"tile (1, 0)", Centre(120, kWidth), Centre(40, kHeight)},
      {"tile (2, 0)", Centre(180, kWidth), Centre(40, kHeight)},
      {"tile (0, 1)", Centre(40, kWidth), Centre(90, kHeight)},
      {"tile (1, 1)", Centre(120, kWidth), Centre(90, kHeight)},
      {"tile (2, 1)", Centre(180, kWidth), Centre(90, kHeight)},
      {"the last column", Centre(kWidth - 1, kWidth), 0.3},
      {"the first column", Centre(0, kWidth), 0.3},
      {"the last row", 0.3, Centre(kHeight - 1, kHeight), false, false},
      {"the corner", Centre(kWidth - 1, kWidth), Centre(kHeight - 1, kHeight),
       false, false},
      // The wrap: the seam itself, where the last column's tile ends at its
      // overhang and the first tile starts, and a quarter pixel either side.
      {"the wrap", 0, 0.5, true},
      {"just left of the wrap", 1 - 0.25 * px, 0.5, true},
      {"just right of the wrap", 0.25 * px, 0.5, true},
      {"the wrap in the last row", 0, 1 - 4 * py, true},
      {"a column seam", column_seam, 0.5, true},
      {"the last column's seam", 2 * column_seam, 0.3, true},
      {"a row seam", 0.6, row_seam, true},
      {"a row seam at the wrap", 0, row_seam, true},
      // The bottom edge of the last row and a quarter pixel above it.
      {"the bottom edge", 0.3, 1 - 0.25 * py, true, false},
      {"the corner tile's bottom", 0.9, 1 - 0.25 * py, true, false},
      {"looking straight down", 0.5, 1, true, false},
  };
  // u is read finely from the first panorama and v from the second.
  for (const Encoding encoding : {Encoding::kUOnCircle, Encoding::kVOnCircle}) {
    const bool fine_u = encoding == Encoding::kUOnCircle;
    SCOPED_TRACE(fine_u ? "u on the circle" : "v on the circle");
    ShowAllTiles(std::make_unique<ImageSplitterTileProvider>(
        ImageSource::FromBytes(EncodePanorama(kWidth, kHeight, {encoding}),
                               ImageSourceOptions()),
        kTileSize, ImageInputType::kMono));
    AdvanceTo(1.0);  // Every fade is over.
    for (const Probe &c : kProbes) {
      SCOPED_TRACE(c.name);
      const std::array<int, 3> pixel =
          CentrePixel(LookAlong(Direction(c.u, c.v)));
      double radius = 0;
      const double on_circle = DecodeOnCircle(pixel, &radius);
      // Black, or a far position, blended in pulls the colour off the
      // circle.
      EXPECT_NEAR(radius, 127, 2.5)
          << pixel[0] << " " << pixel[1] << " " << pixel[2];
      if (fine_u && c.check_u) {
        EXPECT_LT(CircularDistance(on_circle, c.u) * kWidth, Tolerance(c))
            << "u " << on_circle;
      } else if (!fine_u) {
        EXPECT_LT(CircularDistance(on_circle, c.v) * kHeight, Tolerance(c))
            << "v " << on_circle;
      }
      // The other coordinate, coarsely.
      const double coarse = fine_u ? c.v : c.u;
      if (fine_u || c.check_u) {
        EXPECT_LT(CircularDistance(pixel[1] / 255.0, coarse), 1.5 / 255)
            << "green " << pixel[1];
      }
    }
  }
}

// A stereo panorama, one eye above the other, through the splitter, the
// renderable and each eye's view: each eye shows its own image, at the
// wrap and the last row too, where the left eye's tiles run on into the
// right eye's rows.
TEST_F(TiledPanoPixelsTest, EachEyeShowsItsOwnHalfOfAStereoPanorama) {
  // Each eye 200 x 100; 160-pixel tiles are 160 x 80: 2 x 2 tiles, the
  // last column 40 pixels wide, the last row 20 high.
  ShowAllTiles(std::make_unique<ImageSplitterTileProvider>(
      ImageSource::FromBytes(
          EncodePanorama(kWidth, kHeight,
                         {Encoding::kUOnCircle, Encoding::kUPlusHalfOnCircle}),
          ImageSourceOptions()),
      2 * kTileSize, ImageInputType::kStereoOverUnder));
  AdvanceTo(1.0);
  const double px = 1.0 / kWidth, py = 1.0 / kHeight;
  const Probe kProbes[] = {
      {"tile (0, 0)", Centre(60, kWidth), Centre(40, kHeight)},
      {"tile (1, 0)", Centre(180, kWidth), Centre(40, kHeight)},
      {"tile (0, 1)", Centre(60, kWidth), Centre(90, kHeight)},
      {"tile (1, 1)", Centre(180, kWidth), Centre(90, kHeight)},
      {"the last column", Centre(kWidth - 1, kWidth), 0.4},
      {"the last row", 0.3, Centre(kHeight - 1, kHeight), false, false},
      {"the wrap", 0, 0.5, true},
      {"just left of the wrap", 1 - 0.25 * px, 0.5, true},
      {"a column seam", 2.0 * kTileSize * px, 0.5, true},
      {"a row seam", 0.5, kTileSize * py, true},
      {"the bottom edge", 0.3, 1 - 0.25 * py, true, false},
      {"the corner tile's bottom", 0.95, 1 - 0.25 * py, true, false},
  };
  for (int eye = 0; eye < 2; ++eye) {
    SCOPED_TRACE(eye == 0 ? "left eye" : "right eye");
    for (const Probe &c : kProbes) {
      SCOPED_TRACE(c.name);
      const std::array<int, 3> pixel =
          CentrePixel(LookAlong(Direction(c.u, c.v)), eye);
      double radius = 0;
      const double on_circle = DecodeOnCircle(pixel, &radius);
      EXPECT_NEAR(radius, 127, 2.5)
          << pixel[0] << " " << pixel[1] << " " << pixel[2];
      // The right eye's circle is half a turn on: the other eye's image is
      // as far off as can be.
      if (c.check_u) {
        EXPECT_LT(CircularDistance(on_circle, c.u + 0.5 * eye) * kWidth,
                  Tolerance(c))
            << "u " << on_circle;
        EXPECT_NEAR(pixel[1] / 255.0, c.v, 1.5 / 255);
      }
    }
  }
}

TEST_F(TiledPanoPixelsTest, EachEyeShowsItsOwnImageOfAStereoTile) {
  ShowAllTiles(std::make_unique<SolidTileProvider>(
      kStereo, std::array<uint8_t, 3>{220, 0, 0},
      std::array<uint8_t, 3>{0, 0, 230}));
  AdvanceTo(1.0);
  const auto identity = std::make_shared<lumo::IdentityDistortion>();
  const auto wide = nacre::FieldOfView<float>::FromTangents(1.f, 1.f, 1.f, 1.f);
  const lumo::CompositeHmd hmd(
      lumo::HeadMountMetrics(0.064f, 0.035f, 0.042f, 0.032f,
                             lumo::HeadMountMetrics::kCenter, {wide, wide},
                             {0, 0}, {identity, identity, identity}),
      lumo::DisplayMetrics(nacre::Vector<2, int>(160, 90),
                           nacre::Vector<2, float>(7e-4f, 7e-4f), 0.003f));
  lumo::OffscreenFramebuffer framebuffer(renderer_,
                                         hmd.GetRecommendedRenderTargetSize());
  framebuffer.Bind(renderer_);
  view_->Draw(renderer_, hmd, lumo::HeadPose());
  for (lumo::EyeType eye : {lumo::kLeftEye, lumo::kRightEye}) {
    SCOPED_TRACE(eye);
    const nacre::Range<2, int> viewport = hmd.GetEyeViewportBounds(eye);
    const nacre::ImagePtr image = renderer_->ReadPixels(viewport);
    const uint8_t *p = image->GetData()->GetData<uint8_t>();
    const size_t count = size_t{image->GetWidth()} * image->GetHeight();
    for (size_t i = 0; i < count; i += 7) {
      ASSERT_EQ(p[i * 4], eye == lumo::kLeftEye ? 220 : 0) << "pixel " << i;
      ASSERT_EQ(p[i * 4 + 2], eye == lumo::kLeftEye ? 0 : 230) << "pixel " << i;
    }
  }
}

TEST_F(TiledPanoPixelsTest, NewTileBrightensLinearlyOverTheFade) {
  // Each eye of the stereo tile has its own colour; the mono tile shows the
  // left one to both.
  const std::array<int, 3> kLeft = {200, 120, 40};
  const std::array<int, 3> kRight = {60, 150, 230};
  for (const int type : {kMono, kStereo}) {
    SCOPED_TRACE(type == kMono ? "mono" : "stereo");
    ShowAllTiles(std::make_unique<SolidTileProvider>(
        type, std::array<uint8_t, 3>{200, 120, 40},
        std::array<uint8_t, 3>{60, 150, 230}));
    // The tile entered at time 0; its brightness rises from 0 to 1 in 0.4 s.
    for (double seconds : {0.0, 0.1, 0.2, 0.3, 0.4, 0.6}) {
      SCOPED_TRACE(seconds);
      AdvanceTo(seconds);
      const double brightness = std::min(seconds / 0.4, 1.0);
      for (int eye = 0; eye < 2; ++eye) {
        SCOPED_TRACE(eye);
        const std::array<int, 3> &colour =
            type == kStereo && eye == 1 ? kRight : kLeft;
        const std::array<int, 3> pixel = CentrePixel(lumo::HeadPose(), eye);
        for (int c = 0; c < 3; ++c)
          EXPECT_NEAR(pixel[c], colour[c] * brightness, 1.5) << "channel " << c;
      }
    }
  }
}

class FailureMessage : public TiledPanoCallback {
 public:
  void onSuccess() override { succeeded = true; }
  void onFailure(const std::string &message) override {
    messages.push_back(message);
  }
  bool succeeded = false;
  std::vector<std::string> messages;
};

// A tile wider than the driver's largest texture would draw black: it stays
// out of the scene and the callback hears why, once.
TEST_F(TiledPanoPixelsTest, TileBeyondTheDriversLargestTextureIsReported) {
  GLint limit = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
  ASSERT_GT(limit, 0);
  nacre::ScopedLogCapture log;
  auto pano = std::make_unique<ClockedPano>(
      shader_manager_, std::make_unique<SolidTileProvider>(
                           kMono, std::array<uint8_t, 3>{200, 0, 0},
                           std::array<uint8_t, 3>{}, limit + 1, 2));
  auto callback = std::make_unique<FailureMessage>();
  const FailureMessage *const told = callback.get();
  pano->SetCallBack(std::move(callback));
  pano->Init();
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (told->messages.empty() &&
         std::chrono::steady_clock::now() < deadline) {
    pano->Update();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  for (int frame = 0; frame < 3; ++frame) pano->Update();
  const std::string expected =
      "Could not show tile at 0 0: its image of " + std::to_string(limit + 1) +
      " x 2 pixels is larger than the driver's largest texture, " +
      std::to_string(limit) + " x " + std::to_string(limit) + " pixels";
  ASSERT_EQ(told->messages.size(), 1u);
  EXPECT_EQ(told->messages[0], expected);
  EXPECT_TRUE(log.Contains(nacre::LogSeverity::kError, expected));
  EXPECT_FALSE(told->succeeded);
  EXPECT_TRUE(pano->GetScene()->GetChildren().empty());
}

// One panorama after another on one renderer: what each showed is freed
// once it is destroyed, and no tile's pixels stay in memory once uploaded.
TEST_F(TiledPanoPixelsTest, PanoramasShownOneAfterAnotherLeaveNothingBehind) {
  // 256 x 128 in 64-pixel tiles: 4 x 2 tiles.
  const std::vector<uint8_t> png =
      EncodePanorama(256, 128, {Encoding::kUOnCircle});
  std::vector<nacre::Renderer::ResourceCounts> shown;
  for (int panorama = 0; panorama < 6; ++panorama) {
    SCOPED_TRACE(panorama);
    ShowAllTiles(std::make_unique<ImageSplitterTileProvider>(
        ImageSource::FromBytes(png, ImageSourceOptions()), 64,
        ImageInputType::kMono));
    AdvanceTo(1.0);
    // Draws every tile (and the framebuffer's colour texture).
    const std::array<int, 3> pixel = CentrePixel(lumo::HeadPose());
    EXPECT_GT(pixel[0], 0);
    shown.push_back(renderer_->GetResourceCounts());
    EXPECT_EQ(shown.back().textures, 8u + 1u);
    EXPECT_EQ(shown.back().programs, 1u);
    EXPECT_EQ(shown.back().image_bytes, 0u);
    EXPECT_EQ(shown.back().buffers, shown.front().buffers);
    view_.reset();
    pano_.reset();
    renderer_->DrawScene(nacre::NodePtr());
    const nacre::Renderer::ResourceCounts left = renderer_->GetResourceCounts();
    EXPECT_EQ(left.textures, 0u);
    EXPECT_EQ(left.buffers, 0u);
    EXPECT_EQ(left.programs, 0u);
    EXPECT_EQ(left.image_bytes, 0u);
  }
}

}  // namespace
}  // namespace vr

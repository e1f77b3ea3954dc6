// The tiled panorama as the driver draws it: a panorama whose pixels encode
// their own position, looked at along chosen directions; the eyes of a
// stereo panorama; the fade-in of a new tile.
#include <GLES2/gl2.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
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
                    std::array<uint8_t, 3> right)
      : left_(left), right_(right) {
    config_.num_tiles_x = 1;
    config_.num_tiles_y = 1;
    config_.tile_type = type;
    config_.tile_width = config_.image_width = 16;
    config_.tile_height = config_.image_height = 8;
  }
  bool Init() override { return true; }
  const TileConfig& GetTileConfig() const override { return config_; }
  bool GetTile(const TileCoord& coord, Tile* tile) const override {
    tile->coord = coord;
    tile->tile_type = config_.tile_type;
    tile->left_image = MakeImage(left_);
    if (config_.tile_type == kStereo) tile->right_image = MakeImage(right_);
    return true;
  }

 private:
  nacre::ImagePtr MakeImage(const std::array<uint8_t, 3>& rgb) const {
    const size_t count = static_cast<size_t>(config_.tile_width) *
                         static_cast<size_t>(config_.tile_height);
    auto* pixels = new uint8_t[count * 3];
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

// An equirectangular panorama of width x height whose pixel at (u, v), the
// normalised position of its centre, encodes u as red 128 + 127 cos 2 pi u
// and blue 128 + 127 sin 2 pi u (continuous across the wrap) and v as green
// 255 v.
std::vector<uint8_t> EncodePositionPanorama(int width, int height) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) *
                              static_cast<size_t>(height) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double u = (x + 0.5) / width;
      const double v = (y + 0.5) / height;
      uint8_t* p =
          &pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) +
                   static_cast<size_t>(x)) *
                  3];
      p[0] =
          static_cast<uint8_t>(std::lround(128 + 127 * std::cos(2 * kPi * u)));
      p[1] = static_cast<uint8_t>(std::lround(255 * v));
      p[2] =
          static_cast<uint8_t>(std::lround(128 + 127 * std::sin(2 * kPi * u)));
    }
  }
  return image_testing::EncodePng(pixels, width, height, 3);
}

// Returns the head pose that looks along `direction` (unit length).
lumo::HeadPose LookAlong(const nacre::Vector<3, double>& direction) {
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
    const bool* const shown = &callback->shown;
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

  // Draws the panorama seen with `pose` through a square 10-degree view into
  // a 33 x 33 framebuffer and returns its centre pixel.
  std::array<int, 3> CentrePixel(const lumo::HeadPose& pose) {
    lumo::OffscreenFramebuffer framebuffer(renderer_,
                                           nacre::Vector<2, int>(33, 33));
    framebuffer.Bind(renderer_);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const auto five = nacre::Angle<float>::FromDegrees(5.f);
    view_->DrawView(
        renderer_,
        lumo::ProjectionFromFov(
            nacre::FieldOfView<float>(five, five, five, five), 0.1f, 10.f),
        lumo::HeadFromWorld(pose), 0);
    const nacre::ImagePtr image = renderer_->ReadPixels(nacre::Range<2, int>(
        nacre::Point<2, int>(16, 16), nacre::Point<2, int>(17, 17)));
    const uint8_t* p = image->GetData()->GetData<uint8_t>();
    return {p[0], p[1], p[2]};
  }

  nacre::SharedPtr<nacre::Renderer> renderer_;
  nacre::ShaderManagerPtr shader_manager_{new nacre::ShaderManager};
  std::unique_ptr<ClockedPano> pano_;
  std::unique_ptr<lumo::StereoSceneView> view_;
};

TEST_F(TiledPanoPixelsTest, EachDirectionShowsThePanoramaPixelThere) {
  // 600 x 300 in 256-pixel tiles: 3 x 2 tiles, the last column 88 pixels
  // wide and the last row 44 high, the rest of their images blank.
  ShowAllTiles(std::make_unique<ImageSplitterTileProvider>(
      ImageSource::FromBytes(EncodePositionPanorama(600, 300),
                             ImageSourceOptions()),
      256, ImageInputType::kMono));
  AdvanceTo(1.0);  // Every fade is over.

  // Directions by the panorama position they look at: u grows to the right
  // from straight ahead (u = 0), v down from the top.
  struct Case {
    const char* name;
    double u, v;
  };
  const Case kCases[] = {
      // Half a pixel right of straight ahead: u = 0 itself is where the
      // last column's tile ends at its blank overhang, and which of the two
      // tiles covers that seam is the rasterizer's tie-break.
      {"straight ahead", 0.5 / 600, 0.5},
      {"turned right", 30.0 / 360, 0.45},
      {"up", 0.2, 1.0 / 6},
      {"a column seam", 256.0 / 600, 0.5},
      {"a row seam", 0.6, 256.0 / 300},
      {"inside the narrow last column", 0.95, 0.3},
      {"inside the short last row", 0.3, 0.93},
      {"the corner tile", 0.9, 0.95},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const double azimuth = 2 * kPi * c.u;
    const double latitude = kPi * (0.5 - c.v);
    const nacre::Vector<3, double> direction(
        std::cos(latitude) * std::sin(azimuth), std::sin(latitude),
        -std::cos(latitude) * std::cos(azimuth));
    const std::array<int, 3> pixel = CentrePixel(LookAlong(direction));
    double u = std::atan2(pixel[2] - 128.0, pixel[0] - 128.0) / (2 * kPi);
    if (u < 0) u += 1;
    double du = std::fabs(u - c.u);
    du = std::min(du, 1 - du);
    EXPECT_LT(du, 1.5 / 360)
        << "u " << u << " from " << pixel[0] << ", " << pixel[2];
    EXPECT_NEAR(pixel[1] / 255.0, c.v, 1.5 / 255);
    // A blank overhang would show as black, far from the circle the
    // encoding keeps red and blue on.
    EXPECT_NEAR(std::hypot(pixel[0] - 128.0, pixel[2] - 128.0), 127, 3);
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
    const uint8_t* p = image->GetData()->GetData<uint8_t>();
    const size_t count = size_t{image->GetWidth()} * image->GetHeight();
    for (size_t i = 0; i < count; i += 7) {
      ASSERT_EQ(p[i * 4], eye == lumo::kLeftEye ? 220 : 0) << "pixel " << i;
      ASSERT_EQ(p[i * 4 + 2], eye == lumo::kLeftEye ? 0 : 230) << "pixel " << i;
    }
  }
}

TEST_F(TiledPanoPixelsTest, NewTileBrightensLinearlyOverTheFade) {
  ShowAllTiles(std::make_unique<SolidTileProvider>(
      kMono, std::array<uint8_t, 3>{200, 120, 40}, std::array<uint8_t, 3>{}));
  // The tile entered at time 0; its brightness rises from 0 to 1 in 0.4 s.
  for (double seconds : {0.0, 0.1, 0.2, 0.3, 0.4, 0.6}) {
    SCOPED_TRACE(seconds);
    AdvanceTo(seconds);
    const double brightness = std::min(seconds / 0.4, 1.0);
    const std::array<int, 3> pixel = CentrePixel(lumo::HeadPose());
    EXPECT_NEAR(pixel[0], 200 * brightness, 1.5);
    EXPECT_NEAR(pixel[1], 120 * brightness, 1.5);
    EXPECT_NEAR(pixel[2], 40 * brightness, 1.5);
  }
}

}  // namespace
}  // namespace vr

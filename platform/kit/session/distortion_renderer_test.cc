#include "platform/kit/session/distortion_renderer.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "platform/kit/hmd/color_channel_distortion.h"
#include "platform/kit/hmd/display_metrics.h"
#include "platform/kit/hmd/head_mount_metrics.h"
#include "platform/kit/session/offscreen_framebuffer.h"
#include "platform/nacre/gfx/testing/headless_renderer.h"
#include "platform/nacre/math/angle.h"

namespace lumo {
namespace {

using nacre::FieldOfView;
using nacre::Vector;

// A 200 x 100 pixel screen, 0.1 mm pixels, seen from 10 mm with each lens
// centred on its half of the screen: each half spans tangents -0.5 to 0.5
// across and up, and the lenses see wider than that.
constexpr int kWidth = 200;
constexpr int kHeight = 100;

CompositeHmd MakeHmd(HeadMountMetrics::Distortions distortions) {
  const auto wide = FieldOfView<float>::FromTangents(2.f, 2.f, 2.f, 2.f);
  const HeadMountMetrics viewer(0.01f, 0.f, 0.01f, 0.005f,
                                HeadMountMetrics::kCenter, {wide, wide}, {0, 0},
                                std::move(distortions));
  const DisplayMetrics screen(Vector<2, int>(kWidth, kHeight),
                              Vector<2, float>(1e-4f, 1e-4f), 0.f);
  return CompositeHmd(viewer, screen);
}

// The sampler of the render target the eye texture is: linear, clamped.
nacre::SamplerPtr MakeEyeSampler() {
  const lumo::OffscreenFramebuffer target(
      nacre::SharedPtr<nacre::Renderer>(
          new nacre::Renderer(nacre::SharedPtr<nacre::GraphicsManager>(
              new nacre::GraphicsManager))),
      Vector<2, int>(1, 1));
  return target.GetColorTexture()->GetSampler();
}

// Wraps the RGB `pixels` (new[]) of `size` as a texture sampled as the eye
// texture is.
nacre::TexturePtr WrapEyeTexture(const Vector<2, int>& size, uint8_t* pixels) {
  nacre::ImagePtr image(new nacre::Image);
  image->Set(nacre::Image::kRgb888, static_cast<uint32_t>(size[0]),
             static_cast<uint32_t>(size[1]),
             nacre::DataContainer::Create<uint8_t>(
                 pixels, nacre::DataContainer::ArrayDeleter<uint8_t>, true,
                 image->GetAllocator()));
  nacre::TexturePtr texture(new nacre::Texture);
  texture->SetImage(0, image);
  texture->SetSampler(MakeEyeSampler());
  return texture;
}

// Returns the eye texture of `hmd`'s render target: in GL row `row` (0 the
// bottom) and column `x` of eye e's viewport, red is 255 s, green 255 t and
// blue 255 s for the left eye and 255 (1 - s) for the right, (s, t) the
// pixel centre's position in the viewport, normalised.
nacre::TexturePtr MakeEyeTexture(const CompositeHmd& hmd) {
  const Vector<2, int> size = hmd.GetRecommendedRenderTargetSize();
  auto* pixels = new uint8_t[static_cast<size_t>(size[0] * size[1] * 3)];
  for (EyeType eye : {kLeftEye, kRightEye}) {
    const nacre::Range<2, int> viewport = hmd.GetEyeViewportBounds(eye);
    const Vector<2, int> extent = viewport.GetSize();
    for (int row = 0; row < extent[1]; ++row) {
      for (int x = 0; x < extent[0]; ++x) {
        const float s = (static_cast<float>(x) + 0.5f) / extent[0];
        const float t = (static_cast<float>(row) + 0.5f) / extent[1];
        uint8_t* p = pixels + ((viewport.GetMinPoint()[1] + row) * size[0] +
                               viewport.GetMinPoint()[0] + x) *
                                  3;
        p[0] = static_cast<uint8_t>(std::lround(255 * s));
        p[1] = static_cast<uint8_t>(std::lround(255 * t));
        p[2] = static_cast<uint8_t>(
            std::lround(255 * (eye == kLeftEye ? s : 1.f - s)));
      }
    }
  }
  return WrapEyeTexture(size, pixels);
}

// Returns an eye texture of `hmd` that is white in `lit`'s viewport and
// black in the other's.
nacre::TexturePtr MakeOneEyeLitTexture(const CompositeHmd& hmd, EyeType lit) {
  const Vector<2, int> size = hmd.GetRecommendedRenderTargetSize();
  const size_t bytes =
      static_cast<size_t>(size[0]) * static_cast<size_t>(size[1]) * 3;
  auto* pixels = new uint8_t[bytes]();
  const nacre::Range<2, int> viewport = hmd.GetEyeViewportBounds(lit);
  for (int row = viewport.GetMinPoint()[1]; row < viewport.GetMaxPoint()[1];
       ++row) {
    uint8_t* first = pixels + (row * size[0] + viewport.GetMinPoint()[0]) * 3;
    std::fill(first, first + viewport.GetSize()[0] * 3, uint8_t{255});
  }
  return WrapEyeTexture(size, pixels);
}

class DistortionRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    renderer_ = nacre::gfx_testing::MakeHeadlessRenderer(&error);
    ASSERT_TRUE(renderer_) << error;
  }

  // Draws the screen image of `hmd` from `eye_texture` (by default its
  // MakeEyeTexture); returns it, RGBA, top row first.
  nacre::ImagePtr DrawScreen(const CompositeHmd& hmd,
                             nacre::TexturePtr eye_texture = {}) {
    DistortionRenderer screen(renderer_, hmd);
    EXPECT_EQ(screen.GetScreenSize(), (Vector<2, int>(kWidth, kHeight)));
    if (!eye_texture) eye_texture = MakeEyeTexture(hmd);
    screen.Draw(renderer_->GetResourceGlId(eye_texture.Get()));
    return screen.ReadScreen();
  }

  nacre::SharedPtr<nacre::Renderer> renderer_;
};

// Returns channel c of screen pixel (x, y), y = 0 the bottom row.
int At(const nacre::ImagePtr& image, int x, int y, int c) {
  const int row = static_cast<int>(image->GetHeight()) - 1 - y;
  return image->GetData()
      ->GetData<uint8_t>()[(row * static_cast<int>(image->GetWidth()) + x) * 4 +
                           c];
}

TEST_F(DistortionRendererTest, IdentityLensShowsTheEyeTexturesUnchanged) {
  const auto identity = std::make_shared<IdentityDistortion>();
  const CompositeHmd hmd = MakeHmd({identity, identity, identity});
  // With these optics each eye's viewport is its half of the screen.
  ASSERT_EQ(hmd.GetRecommendedRenderTargetSize(),
            (Vector<2, int>(kWidth, kHeight)));
  const nacre::ImagePtr screen = DrawScreen(hmd);
  ASSERT_TRUE(screen);
  const nacre::TexturePtr want = MakeEyeTexture(hmd);
  const uint8_t* texels = want->GetImage(0)->GetData()->GetData<uint8_t>();
  int worst = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      for (int c = 0; c < 3; ++c) {
        const int expected = texels[(y * kWidth + x) * 3 + c];
        worst = std::max(worst, std::abs(At(screen, x, y, c) - expected));
      }
    }
  }
  EXPECT_LE(worst, 1);
}

TEST_F(DistortionRendererTest, RadialLensPullsEachChannelByItsOwnModel) {
  // Red and blue through radial lenses of their own, green undistorted: the
  // eye's field of view follows green, so each half of the screen spans the
  // eye texture's tangents -0.5 to 0.5, and a screen point at tangent q from
  // the lens centre shows, in channel c, the texture at 0.5 + q (1 + k_c
  // |q|^2).
  const float k_red = 0.3f, k_blue = 0.15f;
  const CompositeHmd hmd =
      MakeHmd({std::make_shared<PolynomialRadialDistortion>(k_red, 0.f),
               std::make_shared<IdentityDistortion>(),
               std::make_shared<PolynomialRadialDistortion>(k_blue, 0.f)});
  const nacre::ImagePtr screen = DrawScreen(hmd);
  ASSERT_TRUE(screen);
  struct Case {
    EyeType eye;
    int x, y;  // Pixel in the eye's half; (50, 50) holds the lens centre.
  };
  const Case kCases[] = {
      {kLeftEye, 50, 50},  {kLeftEye, 15, 50},  {kLeftEye, 85, 50},
      {kLeftEye, 50, 18},  {kLeftEye, 78, 78},  {kLeftEye, 22, 30},
      {kRightEye, 50, 50}, {kRightEye, 80, 30}, {kRightEye, 20, 75},
  };
  const float tolerance = 1.5f / 255.f;
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message()
                 << "eye " << c.eye << " at " << c.x << ", " << c.y);
    const float qx = (c.x + 0.5f) / 100.f - 0.5f;
    const float qy = (c.y + 0.5f) / 100.f - 0.5f;
    const float r2 = qx * qx + qy * qy;
    const int x = c.x + (c.eye == kRightEye ? 100 : 0);
    const float red_s = At(screen, x, c.y, 0) / 255.f;
    const float green_t = At(screen, x, c.y, 1) / 255.f;
    float blue_s = At(screen, x, c.y, 2) / 255.f;
    if (c.eye == kRightEye) blue_s = 1.f - blue_s;
    EXPECT_NEAR(red_s, 0.5f + qx * (1.f + k_red * r2), tolerance);
    EXPECT_NEAR(green_t, 0.5f + qy, tolerance);
    EXPECT_NEAR(blue_s, 0.5f + qx * (1.f + k_blue * r2), tolerance);
  }
  // Near the outer corner the red lens reaches past the eye's viewport:
  // black there, never the other eye's pixels.
  EXPECT_EQ(At(screen, 0, 0, 0), 0);
  EXPECT_EQ(At(screen, kWidth - 1, kHeight - 1, 0), 0);
}

// Where a lens reaches up to the middle of the eye texture, the linear
// filter must not blend in the other eye's texels: every pixel of the dark
// eye's half of the screen stays black, the boundary included.
TEST_F(DistortionRendererTest, NeitherEyeShowsTheOtherEyesPixels) {
  const auto identity = std::make_shared<IdentityDistortion>();
  struct Case {
    const char* name;
    HeadMountMetrics::Distortions lenses;
  };
  const Case kCases[] = {
      {"red and blue radial",
       {std::make_shared<PolynomialRadialDistortion>(0.3f, 0.f), identity,
        std::make_shared<PolynomialRadialDistortion>(0.15f, 0.f)}},
      {"all radial",
       {std::make_shared<PolynomialRadialDistortion>(0.2f, 0.05f),
        std::make_shared<PolynomialRadialDistortion>(0.2f, 0.05f),
        std::make_shared<PolynomialRadialDistortion>(0.2f, 0.05f)}},
  };
  for (const Case& c : kCases) {
    const CompositeHmd hmd = MakeHmd(c.lenses);
    for (EyeType lit : {kLeftEye, kRightEye}) {
      SCOPED_TRACE(testing::Message() << c.name << ", lit eye " << lit);
      const nacre::ImagePtr screen =
          DrawScreen(hmd, MakeOneEyeLitTexture(hmd, lit));
      ASSERT_TRUE(screen);
      const int dark_x0 = lit == kLeftEye ? kWidth / 2 : 0;
      int lit_pixels = 0, brightest = 0, lit_in_own_half = 0;
      for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
          const bool dark_half = x >= dark_x0 && x < dark_x0 + kWidth / 2;
          for (int channel = 0; channel < 3; ++channel) {
            const int value = At(screen, x, y, channel);
            if (!dark_half) {
              lit_in_own_half += value > 0;
            } else if (value > 0) {
              ++lit_pixels;
              brightest = std::max(brightest, value);
            }
          }
        }
      }
      EXPECT_EQ(lit_pixels, 0) << "up to " << brightest;
      EXPECT_GT(lit_in_own_half, kWidth * kHeight / 2);  // It drew.
    }
  }
}

TEST_F(DistortionRendererTest, OffscreenFramebufferIsARenderTargetOfItsSize) {
  const auto identity = std::make_shared<IdentityDistortion>();
  const CompositeHmd hmd = MakeHmd({identity, identity, identity});
  const Vector<2, int> size = hmd.GetRecommendedRenderTargetSize();
  OffscreenFramebuffer framebuffer(renderer_, size);
  ASSERT_NE(framebuffer.GetFramebufferId(), 0u);
  EXPECT_EQ(framebuffer.GetSize(), size);
  framebuffer.Bind(renderer_);
  GLint attached = 0;
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                        GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME,
                                        &attached);
  EXPECT_EQ(static_cast<unsigned>(attached),
            renderer_->GetResourceGlId(framebuffer.GetColorTexture().Get()));
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], size[0]);
  EXPECT_EQ(viewport[3], size[1]);
  glClearColor(0.f, 1.f, 0.f, 1.f);
  glClear(GL_COLOR_BUFFER_BIT);
  const nacre::ImagePtr pixels = renderer_->ReadPixels(nacre::Range<2, int>(
      nacre::Point<2, int>(0, 0), nacre::Point<2, int>(size[0], size[1])));
  ASSERT_TRUE(pixels);
  EXPECT_EQ(pixels->GetWidth(), static_cast<uint32_t>(size[0]));
  EXPECT_EQ(At(pixels, size[0] - 1, 0, 1), 255);
  OffscreenFramebuffer::BindDefaultFramebuffer(renderer_);
}

}  // namespace
}  // namespace lumo

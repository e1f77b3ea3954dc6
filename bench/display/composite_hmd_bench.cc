// Speed of the composite head-mounted display: building it from a common
// viewer on a 5.5-inch 1920x1080 phone, and mapping a 40x40 distortion mesh
// per eye through ComputeDistortedPoint.
#include <cmath>
#include <memory>

#include "benchmark/benchmark.h"
#include "display/composite_hmd.h"
#include "platform/kit/hmd/color_channel_distortion.h"
#include "platform/nacre/math/angle.h"

namespace lumo {
namespace {

// Times the CompositeHmd constructor and its point mapping on one fixed viewer and screen. Both
// are made before the timed loops, so their cost is not counted. The mapping benchmark keeps a
// single const CompositeHmd and walks a grid of this many points per side for each eye.
constexpr int kMeshSize = 40;

HeadMountMetrics CommonViewer() {
  using A = nacre::Angle<float>;
  const nacre::FieldOfView<float> left(
      A::FromDegrees(40.f), A::FromDegrees(45.f), A::FromDegrees(45.f),
      A::FromDegrees(50.f));
  // Mirrors the left eye: the first two angles swap, 40 and 45 degrees becoming 45 and 40, while
  // 45 and 50 stay as they are.
  const nacre::FieldOfView<float> right(left.GetRight(), left.GetLeft(),
                                        left.GetBottom(), left.GetTop());
  return HeadMountMetrics(
      0.064f, 0.035f, 0.042f, 0.032f, HeadMountMetrics::kBottom, {left, right},
      {0, 0},
      {std::make_shared<PolynomialRadialDistortion>(0.43f, 0.15f),
       std::make_shared<PolynomialRadialDistortion>(0.441f, 0.156f),
       std::make_shared<PolynomialRadialDistortion>(0.45f, 0.16f)});
}

DisplayMetrics Phone55() {
  // Pixel pitch in metres, the diagonal length over the diagonal in pixels: 0.1397 / 2202.9 is
  // about 0.0000634. Pixels are taken as square, so one value serves both axes.
  const float pixel = 5.5f * 0.0254f / std::hypot(1920.f, 1080.f);
  return DisplayMetrics(nacre::Vector<2, int>(1920, 1080),
                        nacre::Vector<2, float>(pixel, pixel), 0.003f);
}

void BM_Construct(benchmark::State& state) {
  const HeadMountMetrics viewer = CommonViewer();
  const DisplayMetrics screen = Phone55();
  for (auto _ : state) {
    CompositeHmd hmd(viewer, screen);
    benchmark::DoNotOptimize(hmd);
  }
}
BENCHMARK(BM_Construct);

// One iteration maps the whole mesh of both eyes; items are single calls.
void BM_ComputeDistortedPointMesh(benchmark::State& state) {
  const CompositeHmd hmd(CommonViewer(), Phone55());
  nacre::Point<2, float> out[3];
  for (auto _ : state) {
    for (const EyeType eye : {kLeftEye, kRightEye}) {
      for (int j = 0; j < kMeshSize; ++j) {
        for (int i = 0; i < kMeshSize; ++i) {
          // Dividing by kMeshSize - 1 makes the grid reach both edges: i = 0 gives 0 and i = 39
          // gives 1. The cast comes first, as integer division would give 0 for every i below 39.
          const nacre::Point<2, float> p(
              static_cast<float>(i) / (kMeshSize - 1),
              static_cast<float>(j) / (kMeshSize - 1));
          hmd.ComputeDistortedPoint(eye, p, out);
          benchmark::DoNotOptimize(out);
        }
      }
    }
  }
  // Each iteration makes 2 * 40 * 40 = 3200 calls.
  state.SetItemsProcessed(state.iterations() * 2 * kMeshSize * kMeshSize);
}
BENCHMARK(BM_ComputeDistortedPointMesh);

}  // namespace
}  // namespace lumo

BENCHMARK_MAIN();

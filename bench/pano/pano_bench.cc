// Speed of cutting a decoded 8192 x 4096 JPEG panorama into 512-pixel tiles,
// beside the decode alone, a hand-written decode-and-copy baseline and
// libvips, and of meshing every tile of a 4096 x 2048 panorama.
//
// Each case reports, per iteration, the minor page faults ("minflt") it
// caused; run one case per process (--benchmark_filter) under
// `/usr/bin/time -v` for its peak memory.
#include <sys/resource.h>
#include <turbojpeg.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "benchmark/benchmark.h"
#include "pano/image_splitter_tile_provider.h"
#include "pano/tiled_pano_renderable.h"
#include "platform/kit/image/image_source.h"
#include "platform/kit/image/testing/test_images.h"
#include "platform/nacre/scene/ellipsoid.h"

#ifdef PANO_BENCH_WITH_VIPS
#include <vips/vips.h>
#endif

namespace vr {
namespace {

constexpr int kWidth = 8192;
constexpr int kHeight = 4096;
constexpr int kTile = 512;
constexpr int kTilesX = kWidth / kTile;
constexpr int kTilesY = kHeight / kTile;

const std::vector<uint8_t>& Panorama() {
  static const std::vector<uint8_t>* const jpeg =
      new std::vector<uint8_t>(image_testing::EncodeJpeg(
          image_testing::MakePattern(kWidth, kHeight, 3), kWidth, kHeight, 90));
  return *jpeg;
}

long MinorFaults() {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// Adds the page faults of the timed loop as a per-iteration counter.
class FaultCounter {
 public:
  explicit FaultCounter(benchmark::State* state)
      : state_(state), start_(MinorFaults()) {}
  ~FaultCounter() {
    state_->counters["minflt"] =
        benchmark::Counter(static_cast<double>(MinorFaults() - start_),
                           benchmark::Counter::kAvgIterations);
  }

 private:
  benchmark::State* const state_;
  const long start_;
};

// The kit's path: Init (decode) and every GetTile; all tiles live until the
// end of the iteration, as they do in a scene.
void BM_SplitterDecodeAndCut(benchmark::State& state) {
  const std::vector<uint8_t>& jpeg = Panorama();
  FaultCounter faults(&state);
  for (auto _ : state) {
    ImageSplitterTileProvider provider(
        ImageSource::FromBytes(jpeg, ImageSourceOptions()), kTile,
        ImageInputType::kMono);
    if (!provider.Init()) {
      state.SkipWithError("decode failed");
      break;
    }
    std::vector<Tile> tiles(kTilesX * kTilesY);
    for (int x = 0; x < kTilesX; ++x) {
      for (int y = 0; y < kTilesY; ++y)
        provider.GetTile(TileCoord(x, y), &tiles[x * kTilesY + y]);
    }
    benchmark::DoNotOptimize(tiles.data());
  }
}
BENCHMARK(BM_SplitterDecodeAndCut)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// (a) The TurboJPEG decode alone, into a fresh buffer.
void BM_TurboJpegDecodeOnly(benchmark::State& state) {
  const std::vector<uint8_t>& jpeg = Panorama();
  tjhandle handle = tjInitDecompress();
  FaultCounter faults(&state);
  for (auto _ : state) {
    std::unique_ptr<uint8_t[]> pixels(
        new uint8_t[static_cast<size_t>(kWidth) * kHeight * 3]);
    if (tjDecompress2(handle, jpeg.data(), jpeg.size(), pixels.get(), kWidth, 0,
                      kHeight, TJPF_RGB, 0) != 0) {
      state.SkipWithError("decode failed");
      break;
    }
    benchmark::DoNotOptimize(pixels.get());
  }
  tjDestroy(handle);
}
BENCHMARK(BM_TurboJpegDecodeOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// (b) The naive baseline: decode, then one memcpy per tile row into freshly
// allocated tile buffers.
void BM_NaiveDecodeAndCopy(benchmark::State& state) {
  const std::vector<uint8_t>& jpeg = Panorama();
  tjhandle handle = tjInitDecompress();
  constexpr size_t kRowBytes = static_cast<size_t>(kWidth) * 3;
  constexpr size_t kTileRowBytes = static_cast<size_t>(kTile) * 3;
  FaultCounter faults(&state);
  for (auto _ : state) {
    std::unique_ptr<uint8_t[]> pixels(new uint8_t[kRowBytes * kHeight]);
    if (tjDecompress2(handle, jpeg.data(), jpeg.size(), pixels.get(), kWidth, 0,
                      kHeight, TJPF_RGB, 0) != 0) {
      state.SkipWithError("decode failed");
      break;
    }
    std::vector<std::unique_ptr<uint8_t[]>> tiles;
    tiles.reserve(kTilesX * kTilesY);
    for (int x = 0; x < kTilesX; ++x) {
      for (int y = 0; y < kTilesY; ++y) {
        tiles.emplace_back(new uint8_t[kTileRowBytes * kTile]);
        const uint8_t* source = pixels.get() +
                                (static_cast<size_t>(y) * kTile) * kRowBytes +
                                static_cast<size_t>(x) * kTileRowBytes;
        for (int row = 0; row < kTile; ++row) {
          std::memcpy(tiles.back().get() + row * kTileRowBytes,
                      source + row * kRowBytes, kTileRowBytes);
        }
      }
    }
    benchmark::DoNotOptimize(tiles.data());
  }
  tjDestroy(handle);
}
BENCHMARK(BM_NaiveDecodeAndCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef PANO_BENCH_WITH_VIPS
// (c) libvips: load the JPEG for random access and write every tile's crop
// to memory.
void BM_VipsCropEveryTile(benchmark::State& state) {
  const std::vector<uint8_t>& jpeg = Panorama();
  FaultCounter faults(&state);
  for (auto _ : state) {
    VipsImage* image = vips_image_new_from_buffer(
        jpeg.data(), jpeg.size(), "", "access", VIPS_ACCESS_RANDOM, nullptr);
    if (!image) {
      state.SkipWithError("vips load failed");
      break;
    }
    std::vector<void*> tiles;
    tiles.reserve(kTilesX * kTilesY);
    for (int x = 0; x < kTilesX; ++x) {
      for (int y = 0; y < kTilesY; ++y) {
        VipsImage* crop = nullptr;
        vips_crop(image, &crop, x * kTile, y * kTile, kTile, kTile, nullptr);
        size_t size = 0;
        tiles.push_back(vips_image_write_to_memory(crop, &size));
        g_object_unref(crop);
      }
    }
    benchmark::DoNotOptimize(tiles.data());
    for (void* tile : tiles) g_free(tile);
    g_object_unref(image);
  }
}
BENCHMARK(BM_VipsCropEveryTile)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

// The meshes of all 32 tiles of a 4096 x 2048 panorama in 512-pixel tiles.
void BM_BuildEllipsoidShapesOf32Tiles(benchmark::State& state) {
  TileConfig config;
  config.num_tiles_x = 8;
  config.num_tiles_y = 4;
  config.tile_width = config.tile_height = 512;
  config.image_width = 4096;
  config.image_height = 2048;
  FaultCounter faults(&state);
  for (auto _ : state) {
    for (int x = 0; x < 8; ++x) {
      for (int y = 0; y < 4; ++y) {
        nacre::ShapePtr shape = nacre::BuildEllipsoidShape(
            TiledPanoRenderable::BuildTileShapeSpec(config, TileCoord(x, y)));
        benchmark::DoNotOptimize(shape.Get());
      }
    }
  }
}
BENCHMARK(BM_BuildEllipsoidShapesOf32Tiles)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vr

int main(int argc, char** argv) {
#ifdef PANO_BENCH_WITH_VIPS
  if (VIPS_INIT(argv[0])) return 1;
  // One thread, like the kit's worker; the cache would hand back earlier
  // results instead of doing the work.
  vips_concurrency_set(1);
  vips_cache_set_max(0);
#endif
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  vr::Panorama();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

/*
 * Drives a TiledPanoRenderable through whole tile fetches and checks its scene, uniforms, log
 * lines and callback. A fake provider answers Init and GetTile and writes each call, with the
 * thread it came from, into a Journal that outlives it. Tests usually call Init on the renderable,
 * wait on a Journal notification or a child count, and call Update themselves as the render
 * thread. The fake's tiles are one-pixel images, so expected sizes come from the TileConfig; the
 * last test uses the real image splitter on a JPEG file instead.
 */
#include "pano/tiled_pano_renderable.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "pano/image_splitter_tile_provider.h"
#include "platform/kit/image/image_source.h"
#include "platform/kit/image/testing/test_images.h"
#include "platform/nacre/base/data_container.h"
#include "platform/nacre/base/logging.h"
#include "platform/nacre/base/mutex.h"
#include "platform/nacre/base/testing/scoped_temp_dir.h"
#include "platform/nacre/scene/asset_composer.h"
#include "platform/nacre/scene/testing/asset_registrations.h"
#include "platform/nacre/scene/texture.h"
#include "runtime/testing/notification.h"

namespace vr {
namespace {

using lumo::runtime_testing::Notification;
using nacre::LogSeverity;
using nacre::NodePtr;
using nacre::ScopedLogCapture;
using nacre::TexturePtr;

constexpr auto kPatience = Notification::kPatience;
// Matched as a prefix, because the quad count follows it on the same line.
constexpr char kSuccessLine[] =
    "All tiles have been fetched successfully. Number of quads: ";

// What a FakeTileProvider saw, kept beyond its life.
class Journal {
 public:
  // Takes the id of the thread that will call Update. Record labels a call "render " when it comes
  // from that thread and "worker " from any other.
  explicit Journal(std::thread::id render_thread)
      : render_thread_(render_thread) {}

  // One lock covers both threads, so calls_ holds a single order in which worker and render calls
  // can be compared.
  void Record(const std::string& call) {
    nacre::MutexLock lock(&mu_);
    const bool on_worker = std::this_thread::get_id() != render_thread_;
    calls_.push_back((on_worker ? "worker " : "render ") + call);
  }
  void SetDestroyed() {
    nacre::MutexLock lock(&mu_);
    destroyed_ = true;
  }
  bool destroyed() {
    nacre::MutexLock lock(&mu_);
    return destroyed_;
  }
  // Returns a copy, so a test can walk the list without the lock while a fetch may still be adding
  // to it.
  std::vector<std::string> calls() {
    nacre::MutexLock lock(&mu_);
    return calls_;
  }

  // Both notifications are raised from inside provider calls, before those calls return. A waiter
  // therefore knows that the call has begun, not that the renderable has acted on its result.
  Notification init_done;
  Notification last_tile_started;

 private:
  const std::thread::id render_thread_;
  nacre::Mutex mu_;
  std::vector<std::string> calls_ GUARDED_BY(mu_);
  bool destroyed_ GUARDED_BY(mu_) = false;
};

// A provider of `config`'s tiles, each a small image of its own, that can
// fail its Init or single tiles, and reports to a Journal.
class FakeTileProvider : public TileProvider {
 public:
  // The journal is borrowed and is written to even by the destructor, so it has to be declared
  // before the renderable that ends up owning this provider.
  FakeTileProvider(const TileConfig& config, Journal* journal)
      : config_(config), journal_(journal) {}
  ~FakeTileProvider() override { journal_->SetDestroyed(); }

  // Call FailInit and FailTile before handing the provider over: the fields they set have no lock
  // and are read during the fetch.
  void FailInit() { fail_init_ = true; }
  void FailTile(int x, int y) { failing_.insert({x, y}); }

  bool Init() override {
    journal_->Record("Init");
    journal_->init_done.Notify();
    return !fail_init_;
  }
  const TileConfig& GetTileConfig() const override {
    journal_->Record("GetTileConfig");
    return config_;
  }
  bool GetTile(const TileCoord& coord, Tile* tile) const override {
    journal_->Record("GetTile " + std::to_string(coord.x) + " " +
                     std::to_string(coord.y));
    // The last tile is the far corner, (7, 3) in an 8 x 4 grid, which relies on the fetch going up
    // column by column. This comes before the failure check so that a last tile set to fail still
    // wakes the waiter.
    if (coord.x == config_.num_tiles_x - 1 &&
        coord.y == config_.num_tiles_y - 1) {
      journal_->last_tile_started.Notify();
    }
    if (failing_.count({coord.x, coord.y})) return false;
    tile->tile_type = config_.tile_type;
    tile->coord = coord;
    tile->left_image = MakeImage();
    if (config_.tile_type == kStereo) tile->right_image = MakeImage();
    return true;
  }

 private:
  // Builds a new 1 x 1 image on each call: three zeroed bytes, one per RGB channel. The left and
  // right images of a stereo tile are thus distinct objects, which the stereo test relies on.
  static nacre::ImagePtr MakeImage() {
    nacre::ImagePtr image(new nacre::Image);
    image->Set(
        nacre::Image::kRgb888, 1, 1,
        nacre::DataContainer::Create<uint8_t>(
            new uint8_t[3](), nacre::DataContainer::ArrayDeleter<uint8_t>, true,
            image->GetAllocator()));
    return image;
  }

  const TileConfig config_;
  Journal* const journal_;
  bool fail_init_ = false;
  std::set<std::pair<int, int>> failing_;
};

// A grid of `x` x `y` tiles of 512 pixels.
TileConfig Grid(int x, int y, int tile_type = kMono) {
  TileConfig config;
  config.num_tiles_x = x;
  config.num_tiles_y = y;
  config.tile_type = tile_type;
  config.tile_width = config.tile_height = 512;
  // The image is an exact multiple of the tile size, so no tile is partly empty and the texture
  // scales come out as 1. A test of partial edge tiles has to fill in its own config.
  config.image_width = 512 * x;
  config.image_height = 512 * y;
  return config;
}

// Counts successes and whether the provider was gone by then.
class RecordingCallback : public TiledPanoCallback {
 public:
  // The pointers are borrowed. `deleted` is written by the destructor, so its target must outlive
  // the renderable holding the callback; the other two targets are written in onSuccess alone.
  RecordingCallback(Journal* journal, int* successes, bool* provider_gone,
                    bool* deleted = nullptr)
      : journal_(journal),
        successes_(successes),
        provider_gone_(provider_gone),
        deleted_(deleted) {}
  ~RecordingCallback() override {
    if (deleted_) *deleted_ = true;
  }
  // Samples the journal at the moment of the call, so a provider released just after onSuccess
  // would still be recorded as present.
  void onSuccess() override {
    ++*successes_;
    *provider_gone_ = journal_->destroyed();
  }

 private:
  Journal* const journal_;
  int* const successes_;
  bool* const provider_gone_;
  bool* const deleted_;
};

// The renderable with the fade clock in the test's hand.
class ManualClockRenderable : public TiledPanoRenderable {
 public:
  using TiledPanoRenderable::TiledPanoRenderable;
  lumo::Clock::time_point GetTimeNow() const override { return now_; }
  void AdvanceMs(int64_t ms) { now_ += std::chrono::milliseconds(ms); }

 private:
  // Starts at one hour so that a test can step the clock back and stay above zero. The fade test
  // ends 350 ms before this start.
  lumo::Clock::time_point now_ = lumo::Clock::time_point(std::chrono::hours(1));
};

// Needs a renderable whose Init has run, since GetScene is null until then.
size_t ChildCount(const TiledPanoRenderable& renderable) {
  return renderable.GetScene()->GetChildren().size();
}

// Calls Update, frame by frame, until the root has `count` children; returns
// false iff that takes longer than kPatience.
bool UpdateUntilChildren(TiledPanoRenderable* renderable, size_t count) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  // The count is tested before the deadline and before Update, so nothing is updated when the
  // children are already there, and children that arrive with the final Update still count as
  // success.
  while (ChildCount(*renderable) < count) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    renderable->Update();
    std::this_thread::yield();
  }
  return true;
}

// Gives null for a uniform the node lacks; the mono case uses that to show that there is no right
// texture. Callers that dereference the result at once need the uniform to exist.
const nacre::Uniform* Find(const NodePtr& node, const char* name) {
  return node->FindUniform(name);
}

float Brightness(const NodePtr& node) {
  return *Find(node, "uBrightness")->GetValue<float>();
}

// Calls of the shader-asset registration: each registers the vertex
// program once.
int RegisterAssetsCalls() {
  return nacre::scene_testing::CountAssetRegistrations("skyquilt.vp");
}

// Each test gets a fresh fixture, built on the thread that runs the test body, so journal_ takes
// that thread as the render thread. Renderables local to a test die before journal_, as the
// provider's destructor needs.
class TiledPanoRenderableTest : public ::testing::Test {
 protected:
  // Ownership of the provider goes to the renderable. From here on a test learns about the
  // provider through the Journal, and any failures must already have been set.
  std::unique_ptr<ManualClockRenderable> Make(
      std::unique_ptr<FakeTileProvider> provider) {
    return std::make_unique<ManualClockRenderable>(shader_manager_,
                                                   std::move(provider));
  }

  nacre::ShaderManagerPtr shader_manager_{new nacre::ShaderManager};
  Journal journal_{std::this_thread::get_id()};
};

TEST_F(TiledPanoRenderableTest, AddsOneTilePerUpdateAndSucceedsOnce) {
  ScopedLogCapture log;
  auto pano = Make(std::make_unique<FakeTileProvider>(Grid(8, 4), &journal_));
  int successes = 0;
  bool provider_gone_at_success = false;
  pano->SetCallBack(std::make_unique<RecordingCallback>(
      &journal_, &successes, &provider_gone_at_success));
  EXPECT_FALSE(pano->GetScene());
  pano->Init();
  ASSERT_TRUE(pano->GetScene());
  EXPECT_EQ(pano->GetScene()->GetLabel(), "PanoMeshRoot");

  // Once the last tile is being cut, the 31 before it are queued: 31 frames
  // add them one by one.
  ASSERT_TRUE(journal_.last_tile_started.WaitFor());
  // The exact count after each frame shows that an Update adds one tile even when many are
  // waiting.
  for (size_t frame = 1; frame <= 31; ++frame) {
    pano->Update();
    ASSERT_EQ(ChildCount(*pano), frame);
  }
  // Tile indexes run along rows: (3, 1) in 8 columns is 1 * 8 + 3 = 11. Children are ordered by
  // column instead, so the same tile is child 3 * 4 + 1 = 13.
  EXPECT_EQ(pano->GetTileIndex(TileCoord(3, 1)), 11);
  EXPECT_EQ(successes, 0);
  ASSERT_TRUE(UpdateUntilChildren(pano.get(), 32));
  EXPECT_EQ(successes, 1);
  EXPECT_TRUE(provider_gone_at_success);
  // Further frames after completion must neither repeat the callback nor add children.
  for (int frame = 0; frame < 5; ++frame) pano->Update();
  EXPECT_EQ(successes, 1);
  EXPECT_EQ(ChildCount(*pano), 32u);

  // Column by column, labelled by coordinate.
  const std::vector<NodePtr>& children = pano->GetScene()->GetChildren();
  // With four rows per column, child 11 is column 11 / 4 = 2, row 11 % 4 = 3, labelled
  // "Ellipsoid_2_3".
  for (int i = 0; i < 32; ++i) {
    EXPECT_EQ(children[i]->GetLabel(), "Ellipsoid_" + std::to_string(i / 4) +
                                           "_" + std::to_string(i % 4));
  }
  int success_lines = 0;
  for (const auto& entry : log.entries()) {
    // rfind with position 0 can match at the start of the message and nowhere else, which makes it
    // a starts-with test.
    if (entry.message.rfind(kSuccessLine, 0) == 0) ++success_lines;
  }
  EXPECT_EQ(success_lines, 1);
  // 512-pixel tiles of a 4096 x 2048 panorama.
  EXPECT_TRUE(
      log.Contains(LogSeverity::kInfo, std::string(kSuccessLine) + "2700"));
}

TEST_F(TiledPanoRenderableTest, WorkerLeavesTheProviderAloneAfterTheLastTile) {
  auto pano = Make(std::make_unique<FakeTileProvider>(Grid(3, 2), &journal_));
  pano->Init();
  ASSERT_TRUE(UpdateUntilChildren(pano.get(), 6));
  ASSERT_TRUE(journal_.destroyed());
  // Everything the worker asked of the provider came before the last tile
  // was handed over; nothing after.
  const std::vector<std::string> calls = journal_.calls();
  // Render-thread calls may be mixed in or come later, so the search keeps the index of the last
  // entry with the worker label and ignores the rest.
  size_t last_worker_call = 0;
  for (size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].rfind("worker ", 0) == 0) last_worker_call = i;
  }
  EXPECT_EQ(calls[last_worker_call], "worker GetTile 2 1");
}

// Many renderables finishing while the render thread updates as fast as it
// can: the release of the provider on success must not race the end of the
// fetch (ThreadSanitizer and AddressSanitizer builds check this).
TEST_F(TiledPanoRenderableTest, ReleaseOnSuccessDoesNotRaceTheFetch) {
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    // A journal per round keeps one round's destroyed flag from satisfying the next. It is
    // declared before pano because the provider reports to it while being destroyed.
    Journal journal(std::this_thread::get_id());
    int successes = 0;
    bool provider_gone = false;
    // Cycles through 1, 2 and 3 tiles. With a single tile the first one handed over is also the
    // last, so success follows the start of the fetch as closely as it can.
    const int columns = 1 + round % 3;
    auto pano =
        Make(std::make_unique<FakeTileProvider>(Grid(columns, 1), &journal));
    pano->SetCallBack(std::make_unique<RecordingCallback>(&journal, &successes,
                                                          &provider_gone));
    pano->Init();
    ASSERT_TRUE(UpdateUntilChildren(pano.get(), columns));
    EXPECT_EQ(successes, 1);
    EXPECT_TRUE(provider_gone);
  }
}

TEST_F(TiledPanoRenderableTest, FadesEachNewTileInOverFourHundredMilliseconds) {
  auto pano = Make(std::make_unique<FakeTileProvider>(Grid(2, 1), &journal_));
  pano->Init();
  // Once tile (1, 0) has been started, tile (0, 0) is already queued, so the single Update below
  // is certain to find it.
  ASSERT_TRUE(journal_.last_tile_started.WaitFor());
  pano->Update();
  ASSERT_EQ(ChildCount(*pano), 1u);
  const NodePtr first = pano->GetScene()->GetChildren()[0];
  EXPECT_EQ(Brightness(first), 0.f);

  pano->AdvanceMs(200);
  // The second tile may not be queued yet, so this may take several Updates. The clock stands
  // still meanwhile, so the extra frames do not move the first fade on from 200 / 400 = 0.5.
  ASSERT_TRUE(UpdateUntilChildren(pano.get(), 2));
  const NodePtr second = pano->GetScene()->GetChildren()[1];
  EXPECT_NEAR(Brightness(first), 0.5f, 1e-6f);
  EXPECT_EQ(Brightness(second), 0.f);

  pano->AdvanceMs(200);
  pano->Update();
  EXPECT_EQ(Brightness(first), 1.f);
  EXPECT_NEAR(Brightness(second), 0.5f, 1e-6f);

  // Takes the second tile to 450 ms after it was added, past the 400 ms fade, so its brightness
  // must stop at 1 and not reach 1.125.
  pano->AdvanceMs(250);
  pano->Update();
  EXPECT_EQ(Brightness(second), 1.f);
  // Both fades are over and gone: an earlier clock changes nothing.
  pano->AdvanceMs(-1000);
  pano->Update();
  EXPECT_EQ(Brightness(first), 1.f);
  EXPECT_EQ(Brightness(second), 1.f);
}

TEST_F(TiledPanoRenderableTest, IncompleteFetchesNeverSucceed) {
  struct Case {
    const char* name;
    TileConfig grid;
    bool fail_init;
    bool fail_tile_2_1;
    size_t want_children;
    const char* want_error;
  };
  // Tiles are fetched by column, so (2, 1) is the sixth and last of the 3 x 2 grid and the five
  // before it still appear. An empty grid is no error, hence the null message, but it does not
  // count as success either.
  const Case kCases[] = {
      {"provider init fails", Grid(2, 2), true, false, 0,
       "Could not initialize tile provider, aborting tile fetching"},
      {"tile (2, 1) fails", Grid(3, 2), false, true, 5,
       "Could not fetch tile at 2 1"},
      {"no tiles", Grid(0, 0), false, false, 0, nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ScopedLogCapture log;
    Journal journal(std::this_thread::get_id());
    auto provider = std::make_unique<FakeTileProvider>(c.grid, &journal);
    if (c.fail_init) provider->FailInit();
    if (c.fail_tile_2_1) provider->FailTile(2, 1);
    auto pano = Make(std::move(provider));
    int successes = 0;
    bool provider_gone = false;
    pano->SetCallBack(std::make_unique<RecordingCallback>(&journal, &successes,
                                                          &provider_gone));
    pano->Init();
    // The provider's last call of the fetch has started; whatever the fetch
    // queued before it is there.
    ASSERT_TRUE(c.fail_tile_2_1 ? journal.last_tile_started.WaitFor()
                                : journal.init_done.WaitFor());
    // Ten frames at one tile each are more than the five tiles that the largest case can show.
    for (int frame = 0; frame < 10; ++frame) pano->Update();
    EXPECT_EQ(ChildCount(*pano), c.want_children);
    // Without success the provider is kept until the renderable itself goes.
    EXPECT_FALSE(journal.destroyed());
    pano.reset();  // Waits for the fetch task.
    EXPECT_TRUE(journal.destroyed());
    EXPECT_EQ(successes, 0);
    // Checked after the reset because the notification fires before the failing call returns, so
    // the error may be logged later than the wait. The destructor's wait for the fetch task
    // ensures that the line is there.
    if (c.want_error) {
      EXPECT_TRUE(log.Contains(LogSeverity::kError, c.want_error));
    }
  }
}

TEST_F(TiledPanoRenderableTest, BuildsMonoAndStereoProgramsAndTextures) {
  struct Case {
    const char* name;
    int tile_type;
    const char* fragment_asset;
  };
  const Case kCases[] = {{"mono", kMono, "skyquilt.fp"},
                         {"stereo", kStereo, "skyquilt_stereo.fp"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Journal journal(std::this_thread::get_id());
    // Eleven columns give a two-digit x, so the labels are checked with "10_2". That tile is child
    // 10 * 3 + 2 = 32, the last of 33.
    auto pano = Make(
        std::make_unique<FakeTileProvider>(Grid(11, 3, c.tile_type), &journal));
    pano->Init();
    const NodePtr& root = pano->GetScene();

    const nacre::ShaderProgramPtr& program = root->GetShaderProgram();
    ASSERT_TRUE(program);
    EXPECT_EQ(program->GetLabel(), "PanoProgram");
    std::string vertex, fragment;
    ASSERT_TRUE(nacre::ZipAssetManager::GetFileData("skyquilt.vp", &vertex));
    ASSERT_TRUE(
        nacre::ZipAssetManager::GetFileData(c.fragment_asset, &fragment));
    EXPECT_EQ(program->GetVertexSource(), vertex);
    EXPECT_EQ(program->GetFragmentSource(), fragment);

    const nacre::StateTablePtr& state = root->GetStateTable();
    ASSERT_TRUE(state);
    // IsSet together with !IsEnabled demands that the capability be switched off explicitly; one
    // merely left unset would fail.
    EXPECT_TRUE(state->IsSet(1) && !state->IsEnabled(1));
    EXPECT_TRUE(state->IsEnabled(3));
    EXPECT_TRUE(state->IsSet(9) && !state->IsEnabled(9));
    using M = nacre::Matrix<4, float>;
    EXPECT_EQ(*Find(root, "uStartFromModelMatrix")->GetValue<M>(),
              M::Identity());
    EXPECT_EQ(*Find(root, "uModelFromStartMatrix")->GetValue<M>(),
              M::Identity());

    ASSERT_TRUE(UpdateUntilChildren(pano.get(), 33));
    const NodePtr& tile = root->GetChildren()[10 * 3 + 2];
    EXPECT_EQ(tile->GetLabel(), "Ellipsoid_10_2");
    ASSERT_EQ(tile->GetShapes().size(), 1u);
    EXPECT_EQ(tile->GetShapes()[0]->GetVertexType(),
              nacre::VertexType::kPositionTexCoords);
    const TexturePtr& left =
        *Find(tile, "uTextureLeft")->GetValue<TexturePtr>();
    EXPECT_EQ(left->GetLabel(), "TexImageLeft 10_2");
    ASSERT_TRUE(left->GetImage(0));
    ASSERT_TRUE(left->GetSampler());
    EXPECT_EQ(left->GetSampler()->GetMinFilter(), nacre::Sampler::kLinear);
    EXPECT_EQ(left->GetSampler()->GetMagFilter(), nacre::Sampler::kLinear);
    EXPECT_EQ(left->GetSampler()->GetWrapS(), nacre::Sampler::kClampToEdge);
    EXPECT_EQ(left->GetSampler()->GetWrapT(), nacre::Sampler::kClampToEdge);
    EXPECT_EQ(*Find(tile, "uTextureScaleX")->GetValue<float>(), 1.f);
    EXPECT_EQ(*Find(tile, "uTextureScaleY")->GetValue<float>(), 1.f);
    const nacre::Uniform* right = Find(tile, "uTextureRight");
    if (c.tile_type == kStereo) {
      ASSERT_NE(right, nullptr);
      const TexturePtr& texture = *right->GetValue<TexturePtr>();
      EXPECT_EQ(texture->GetLabel(), "TexImageRight 10_2");
      // Both eyes share one sampler object but must have separate images; equal image pointers
      // would mean that one eye's picture is shown to both.
      EXPECT_EQ(texture->GetSampler(), left->GetSampler());
      EXPECT_TRUE(texture->GetImage(0));
      EXPECT_NE(texture->GetImage(0), left->GetImage(0));
    } else {
      EXPECT_EQ(right, nullptr);
    }
  }
}

TEST_F(TiledPanoRenderableTest, RegistersTheShaderAssetsOnceForAllRenderables) {
  // Opened before the first Init so that it captures what both renderables log.
  ScopedLogCapture log;
  Journal other(std::this_thread::get_id());
  auto first = Make(std::make_unique<FakeTileProvider>(Grid(1, 1), &journal_));
  auto second = Make(std::make_unique<FakeTileProvider>(Grid(1, 1), &other));
  first->Init();
  second->Init();
  // Once in the whole process, whichever test ran first.
  EXPECT_EQ(RegisterAssetsCalls(), 1);
  // A second registration would be refused and logged by the once-flag.
  EXPECT_FALSE(log.Contains(
      LogSeverity::kError, "Call to function registered with OnceFlag failed"));
  EXPECT_TRUE(first->GetScene()->GetShaderProgram());
  EXPECT_TRUE(second->GetScene()->GetShaderProgram());
}

// The tiles of the last column and row of a panorama that is not a whole
// number of tiles show only the part of their image that holds pixels.
TEST_F(TiledPanoRenderableTest, EdgeTilesGetTheirTextureScales) {
  // The remainders are 3000 - 2 * 1024 = 952 pixels across and 1500 - 1024 = 476 down. The fake
  // images are 1 x 1, so these scales can come from the config's sizes alone.
  TileConfig config;  // 3000 x 1500 in 1024-pixel tiles: 3 x 2 tiles.
  config.num_tiles_x = 3;
  config.num_tiles_y = 2;
  config.tile_width = config.tile_height = 1024;
  config.image_width = 3000;
  config.image_height = 1500;
  auto pano = Make(std::make_unique<FakeTileProvider>(config, &journal_));
  pano->Init();
  ASSERT_TRUE(UpdateUntilChildren(pano.get(), 6));
  struct Case {
    int x, y;
    float scale_x, scale_y;  // (image - start) / tile, where it is below 1.
  };
  const Case kCases[] = {{0, 0, 1.f, 1.f},
                         {1, 0, 1.f, 1.f},
                         {2, 0, 952.f / 1024, 1.f},
                         {0, 1, 1.f, 476.f / 1024},
                         {2, 1, 0.9296875f, 0.46484375f}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.x << " " << c.y);
    // Two rows per column: tile (2, 1) is child 2 * 2 + 1 = 5. The label check below guards this
    // arithmetic before the scales are compared.
    const NodePtr& tile = pano->GetScene()->GetChildren()[c.x * 2 + c.y];
    ASSERT_EQ(tile->GetLabel(),
              "Ellipsoid_" + std::to_string(c.x) + "_" + std::to_string(c.y));
    EXPECT_FLOAT_EQ(*Find(tile, "uTextureScaleX")->GetValue<float>(),
                    c.scale_x);
    EXPECT_FLOAT_EQ(*Find(tile, "uTextureScaleY")->GetValue<float>(),
                    c.scale_y);
  }
}

TEST_F(TiledPanoRenderableTest, SetCallBackDeletesTheOldCallbackAtOnce) {
  int first_successes = 0, second_successes = 0;
  bool first_deleted = false, gone = false;
  auto pano = Make(std::make_unique<FakeTileProvider>(Grid(1, 1), &journal_));
  pano->SetCallBack(std::make_unique<RecordingCallback>(
      &journal_, &first_successes, &gone, &first_deleted));
  pano->SetCallBack(
      std::make_unique<RecordingCallback>(&journal_, &second_successes, &gone));
  // Checked before Init, so the replacement itself must delete the old callback, not the end of
  // the fetch or of the renderable.
  EXPECT_TRUE(first_deleted);
  pano->SetOptions(TiledPanoOptions());
  pano->Init();
  ASSERT_TRUE(UpdateUntilChildren(pano.get(), 1));
  EXPECT_EQ(first_successes, 0);
  EXPECT_EQ(second_successes, 1);
}

TEST_F(TiledPanoRenderableTest, DestroyedBeforeInitWaitsForNothing) {
  auto pano = Make(std::make_unique<FakeTileProvider>(Grid(2, 2), &journal_));
  // Update before Init has to be accepted and must leave the scene null. The empty call list at
  // the end shows that the provider was released without ever being asked for anything.
  pano->Update();
  EXPECT_FALSE(pano->GetScene());
  pano.reset();
  EXPECT_TRUE(journal_.destroyed());
  EXPECT_TRUE(journal_.calls().empty());
}

TEST_F(TiledPanoRenderableTest, SetStartFromModelMatrixSetsItsInverseToo) {
  auto pano = Make(std::make_unique<FakeTileProvider>(Grid(1, 1), &journal_));
  pano->Init();
  // Rows are listed one after another: scales 2, 4, 8 and translation (1, 2, 3). The inverse has
  // scales 1/2, 1/4, 1/8 and translation -1/2, -2/4, -3/8. Powers of two keep these values exact
  // in float, so the test can compare with EXPECT_EQ.
  const nacre::Matrix<4, float> start_from_model(2.f, 0.f, 0.f, 1.f, 0.f, 4.f,
                                                 0.f, 2.f, 0.f, 0.f, 8.f, 3.f,
                                                 0.f, 0.f, 0.f, 1.f);
  pano->SetStartFromModelMatrix(start_from_model);
  const NodePtr& root = pano->GetScene();
  using M = nacre::Matrix<4, float>;
  EXPECT_EQ(*Find(root, "uStartFromModelMatrix")->GetValue<M>(),
            start_from_model);
  EXPECT_EQ(*Find(root, "uModelFromStartMatrix")->GetValue<M>(),
            M(0.5f, 0.f, 0.f, -0.5f, 0.f, 0.25f, 0.f, -0.5f, 0.f, 0.f, 0.125f,
              -0.375f, 0.f, 0.f, 0.f, 1.f));
}

// A real panorama: a JPEG written to a file at test time, decoded and cut by
// the image splitter, shown tile by tile until success.
TEST_F(TiledPanoRenderableTest, ShowsAJpegPanoramaFromAFile) {
  constexpr int kWidth = 2048, kHeight = 1024, kTile = 512;
  const std::vector<uint8_t> jpeg = image_testing::EncodeJpeg(
      image_testing::MakePattern(kWidth, kHeight, 3), kWidth, kHeight, 90);
  ASSERT_FALSE(jpeg.empty());
  const nacre::base_testing::ScopedTempDir dir("pano_test_");
  ASSERT_TRUE(dir.ok());
  const std::string path = dir.path() + "/pano.jpg";
  // O_EXCL makes the open fail if the file already exists, so the test cannot read back older
  // contents. The file is written in full and closed before the provider is given its path.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, jpeg.data(), jpeg.size()),
            static_cast<ssize_t>(jpeg.size()));
  close(fd);

  // JPEG is lossy, so the expected pixels come from decoding the same bytes with the same default
  // options, not from the pattern that was encoded.
  const nacre::ImagePtr source =
      DecodeImageBytes(jpeg.data(), jpeg.size(), ImageSourceOptions());
  ASSERT_TRUE(source);
  int successes = 0;
  {
    auto provider = std::make_unique<ImageSplitterTileProvider>(
        ImageSource::FromFile(path, ImageSourceOptions()), kTile,
        ImageInputType::kMono);
    TiledPanoRenderable pano(shader_manager_, std::move(provider));
    // Needed by the callback's constructor but not checked: the real provider does not report to
    // journal_, so this stays false.
    bool provider_gone = false;
    pano.SetCallBack(std::make_unique<RecordingCallback>(&journal_, &successes,
                                                         &provider_gone));
    pano.Init();
    // 2048 / 512 = 4 columns by 1024 / 512 = 2 rows make 8 tiles.
    ASSERT_TRUE(UpdateUntilChildren(&pano, 8));
    EXPECT_EQ(successes, 1);

    const uint8_t* pixels = source->GetData()->GetData<uint8_t>();
    const std::vector<NodePtr>& children = pano.GetScene()->GetChildren();
    for (int i = 0; i < 8; ++i) {
      const int x = i / 2, y = i % 2;
      SCOPED_TRACE(children[i]->GetLabel());
      const TexturePtr& texture =
          *Find(children[i], "uTextureLeft")->GetValue<TexturePtr>();
      const nacre::ImagePtr tile = texture->GetImage(0);
      // The sizes are asserted first because the comparison below reads kTile rows of kTile * 3
      // bytes from the tile.
      ASSERT_EQ(tile->GetWidth(), static_cast<uint32_t>(kTile));
      ASSERT_EQ(tile->GetHeight(), static_cast<uint32_t>(kTile));
      const uint8_t* got = tile->GetData()->GetData<uint8_t>();
      // Counting the bad rows gives one failure per tile with its extent, instead of up to 512
      // separate ones.
      int mismatched_rows = 0;
      for (int row = 0; row < kTile; ++row) {
        // Finds the tile's row in the whole image, at 3 bytes per pixel. For tile (2, 1), row 0,
        // that is (512 * 2048 + 1024) * 3 = 3148800 bytes in. Source rows are kWidth pixels apart,
        // tile rows kTile pixels.
        const uint8_t* want =
            pixels +
            (static_cast<size_t>(y * kTile + row) * kWidth + x * kTile) * 3;
        if (std::memcmp(got + static_cast<size_t>(row) * kTile * 3, want,
                        kTile * 3) != 0) {
          ++mismatched_rows;
        }
      }
      EXPECT_EQ(mismatched_rows, 0);
    }
  }
}

}  // namespace
}  // namespace vr

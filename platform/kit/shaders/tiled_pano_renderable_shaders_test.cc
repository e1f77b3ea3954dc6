/*
 * Checks that the panorama shader assets register once and that their text compiles with the
 * external GLSL validator. Both tests share the process-wide asset store, so registrations made by
 * one are visible to the other.
 */
#include "platform/kit/shaders/tiled_pano_renderable_shaders.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "gtest/gtest.h"
#include "platform/nacre/base/testing/scoped_temp_dir.h"
#include "platform/nacre/scene/asset_composer.h"

namespace vr {
namespace {

// The first expectation needs a store without these assets, so nothing in the same process may
// register them earlier.
TEST(TiledPanoRenderableShaders, RegistersTheThreeAssetsOnce) {
  EXPECT_TRUE(TiledPanoRenderableShaders::RegisterAssets());
  EXPECT_FALSE(TiledPanoRenderableShaders::RegisterAssets());
  for (const char* name :
       {"skyquilt.vp", "skyquilt.fp", "skyquilt_stereo.fp"}) {
    SCOPED_TRACE(name);
    std::string source;
    ASSERT_TRUE(nacre::ZipAssetManager::GetFileData(name, &source));
    EXPECT_NE(source.find("void main()"), std::string::npos);
  }
}

// Compiles `source` as GLSL ES 1.00 of `stage` ("vert" or "frag"); returns
// the compiler's exit status and fills `*output` with what it printed.
int Compile(const std::string& source, const std::string& stage,
            std::string* output) {
  const nacre::base_testing::ScopedTempDir dir("skyquilt_shaders_");
  if (!dir.ok()) return -1;
  const std::string path = dir.path() + "/shader." + stage;
  // The temporary stream closes at the end of this statement, which flushes the source before the
  // validator opens it.
  std::ofstream(path) << source;
  const std::string log = dir.path() + "/log.txt";
  const std::string command = std::string(GLSLANG_VALIDATOR) + " -S " + stage +
                              " " + path + " > " + log + " 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream in(log);
  output->assign(std::istreambuf_iterator<char>(in),
                 std::istreambuf_iterator<char>());
  // A validator ended by a signal has no exit status; -1 keeps that distinct from success.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(TiledPanoRenderableShaders, SourcesCompileAsGlslEs) {
  // GLSLANG_VALIDATOR must be a string; an empty one skips the test.
  if (std::string(GLSLANG_VALIDATOR).empty())
    GTEST_SKIP() << "glslangValidator is not installed";
  // The result is ignored because false merely means an earlier test already stored an asset.
  TiledPanoRenderableShaders::RegisterAssets();
  struct Case {
    const char* asset;
    const char* stage;
  };
  const Case kCases[] = {{"skyquilt.vp", "vert"},
                         {"skyquilt.fp", "frag"},
                         {"skyquilt_stereo.fp", "frag"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.asset);
    std::string source;
    ASSERT_TRUE(nacre::ZipAssetManager::GetFileData(c.asset, &source));
    std::string output;
    EXPECT_EQ(Compile(source, c.stage, &output), 0) << output;
  }
}

}  // namespace
}  // namespace vr

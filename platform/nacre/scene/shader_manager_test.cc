/*
 * Follows shader text from ZipAssetManager, where it is registered under a file name, through a
 * ZipAssetComposer that reads it, into a program built by ShaderManager. The asset table is static
 * and keeps the first registration, so it is shared by the tests of one process; each test
 * therefore uses file names of its own.
 */
#include "platform/nacre/scene/shader_manager.h"

#include "gtest/gtest.h"
#include "platform/nacre/base/logging.h"

namespace nacre {
namespace {

TEST(ZipAssetManager, KeepsTheFirstRegistration) {
  EXPECT_TRUE(ZipAssetManager::RegisterAssetData("keep.txt", "one"));
  EXPECT_FALSE(ZipAssetManager::RegisterAssetData("keep.txt", "two"));
  std::string data = "untouched";
  EXPECT_TRUE(ZipAssetManager::GetFileData("keep.txt", &data));
  EXPECT_EQ(data, "one");
  // A failed lookup must leave the output alone, so `data` still holds the text of the previous
  // read.
  EXPECT_FALSE(ZipAssetManager::GetFileData("missing.txt", &data));
  EXPECT_EQ(data, "one");
  EXPECT_TRUE(ZipAssetManager::ContainsFile("keep.txt"));
}

TEST(ZipAssetComposer, ReadsOnceUnlessTrackingChanges) {
  // Both composers are made before the asset exists; the name is looked up on GetSource, not on
  // construction.
  SharedPtr<ZipAssetComposer> once(new ZipAssetComposer("late.vp", false));
  SharedPtr<ZipAssetComposer> tracking(new ZipAssetComposer("late.vp", true));
  // Not yet registered: nothing to read, nothing kept.
  EXPECT_EQ(once->GetSource(), "");
  ASSERT_TRUE(ZipAssetManager::RegisterAssetData("late.vp", "void main() {}"));
  EXPECT_EQ(once->GetSource(), "void main() {}");
  EXPECT_EQ(tracking->GetSource(), "void main() {}");
}

TEST(ShaderManager, BuildsProgramsFromComposedSources) {
  ASSERT_TRUE(ZipAssetManager::RegisterAssetData("m.vp", "vertex"));
  ASSERT_TRUE(ZipAssetManager::RegisterAssetData("m.fp", "fragment"));
  SharedPtr<ShaderManager> manager(new ShaderManager);
  SharedPtr<ShaderInputRegistry> registry(new ShaderInputRegistry);
  ShaderSourceComposerPtr vertex(new ZipAssetComposer("m.vp", false));
  ShaderSourceComposerPtr fragment(new ZipAssetComposer("m.fp", false));

  ShaderProgramPtr program =
      manager->CreateShaderProgram("Prog", registry, vertex, fragment);
  ASSERT_TRUE(program);
  EXPECT_EQ(program->GetLabel(), "Prog");
  EXPECT_EQ(program->GetRegistry(), registry);
  EXPECT_EQ(program->GetVertexSource(), "vertex");
  EXPECT_EQ(program->GetFragmentSource(), "fragment");

  ScopedLogCapture log;
  // The composer itself exists but its file was never registered, so this covers the empty source
  // rather than the empty pointer.
  ShaderSourceComposerPtr missing(new ZipAssetComposer("none.fp", false));
  EXPECT_FALSE(manager->CreateShaderProgram("Prog", registry, vertex, missing));
  EXPECT_TRUE(log.Contains(
      LogSeverity::kError,
      "Cannot create shader program \"Prog\": no fragment source"));
}

}  // namespace
}  // namespace nacre

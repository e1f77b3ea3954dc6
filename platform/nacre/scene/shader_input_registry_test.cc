/*
 * Checks that the first Create of a name fixes its type, that lookups follow includes in one
 * direction only, and that Include refuses cycles even when two threads race. The last test covers
 * the same type rule in SetValue. Each test builds its own registries and adds no name to the
 * global one, so the tests do not depend on their order.
 */
#include "platform/nacre/scene/shader_input_registry.h"

#include <atomic>
#include <thread>

#include "gtest/gtest.h"
#include "platform/nacre/base/logging.h"

namespace nacre {
namespace {

using RegistryPtr = SharedPtr<ShaderInputRegistry>;

TEST(ShaderInputRegistry, RegistersTheTypeOnFirstUseAndRefusesAnother) {
  RegistryPtr registry(new ShaderInputRegistry);
  EXPECT_EQ(registry->GetType("uBrightness"), UniformType::kInvalid);

  Uniform first = registry->Create<Uniform>("uBrightness", 0.25f);
  ASSERT_TRUE(first.IsValid());
  EXPECT_EQ(first.GetName(), "uBrightness");
  ASSERT_NE(first.GetValue<float>(), nullptr);
  EXPECT_EQ(*first.GetValue<float>(), 0.25f);
  EXPECT_EQ(registry->GetType("uBrightness"), UniformType::kFloat);

  EXPECT_TRUE(registry->Create<Uniform>("uBrightness", 1.f).IsValid());

  ScopedLogCapture log;
  // The literal 3 makes T an int, hence type 2 (kInt) in the message against the stored 1
  // (kFloat).
  Uniform wrong = registry->Create<Uniform>("uBrightness", 3);
  EXPECT_FALSE(wrong.IsValid());
  EXPECT_TRUE(log.Contains(LogSeverity::kError,
                           "Cannot create uniform \"uBrightness\": its type 2 "
                           "differs from the registered 1"));
  EXPECT_EQ(registry->GetType("uBrightness"), UniformType::kFloat);
}

TEST(ShaderInputRegistry, KnowsTheNamesOfIncludedRegistries) {
  RegistryPtr base(new ShaderInputRegistry);
  RegistryPtr derived(new ShaderInputRegistry);
  ASSERT_TRUE(derived->Include(base));
  // Registered after the Include, so `derived` can know the name only by following the link, not
  // from a copy of names taken at Include.
  ASSERT_TRUE(base->Create<Uniform>("uModel", Matrix<4, float>()).IsValid());

  EXPECT_EQ(derived->GetType("uModel"), UniformType::kMatrix4x4);
  ScopedLogCapture log;
  EXPECT_FALSE(derived->Create<Uniform>("uModel", 1.f).IsValid());
  // A name first used in the including registry stays there.
  ASSERT_TRUE(derived->Create<Uniform>("uScale", 1.f).IsValid());
  EXPECT_EQ(base->GetType("uScale"), UniformType::kInvalid);
}

TEST(ShaderInputRegistry, RefusesIncludesThatAddNothingOrMakeACycle) {
  RegistryPtr a(new ShaderInputRegistry);
  RegistryPtr b(new ShaderInputRegistry);
  EXPECT_FALSE(a->Include(RegistryPtr()));
  EXPECT_FALSE(a->Include(a));
  EXPECT_TRUE(a->Include(b));
  EXPECT_FALSE(a->Include(b));
  // `a` already reaches `b`, so this link would close a loop.
  EXPECT_FALSE(b->Include(a));
  EXPECT_TRUE(a->Include(ShaderInputRegistry::GetGlobalRegistry()));
}

TEST(ShaderInputRegistry, ConcurrentCrossIncludesNeverMakeACycle) {
  for (int round = 0; round < 200; ++round) {
    RegistryPtr a(new ShaderInputRegistry);
    RegistryPtr b(new ShaderInputRegistry);
    std::atomic<int> ready{0};
    std::atomic<int> included{0};
    auto include = [&](const RegistryPtr& from, const RegistryPtr& to) {
      ready.fetch_add(1);
      // Each thread spins until the other has arrived, so that the two Include calls overlap as
      // closely as possible.
      while (ready.load() < 2) {
      }
      if (from->Include(to)) included.fetch_add(1);
    };
    std::thread first(include, a, b);
    std::thread second(include, b, a);
    first.join();
    second.join();
    // Whichever call links first turns the other into a cycle: 2 would mean a loop, 0 that both
    // were refused.
    ASSERT_EQ(included.load(), 1) << "round " << round;
    EXPECT_EQ(a->GetType("uMissing"), UniformType::kInvalid);
  }
}

TEST(Uniform, SetValueKeepsTheType) {
  RegistryPtr registry(new ShaderInputRegistry);
  Uniform u = registry->Create<Uniform>("uCount", 1);
  EXPECT_TRUE(u.SetValue(7));
  // Equal in number but a float, so it is refused and the int 7 stays.
  EXPECT_FALSE(u.SetValue(7.f));
  EXPECT_EQ(*u.GetValue<int>(), 7);
  EXPECT_EQ(u.GetValue<float>(), nullptr);
  EXPECT_FALSE(Uniform().SetValue(1));
}

}  // namespace
}  // namespace nacre

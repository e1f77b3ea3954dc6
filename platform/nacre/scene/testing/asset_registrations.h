// How often assets were registered, for tests that check that a module
// registers its assets once.
//
//   const int before = nacre::scene_testing::CountAssetRegistrations("a.vp");
//   ...
//   EXPECT_EQ(nacre::scene_testing::CountAssetRegistrations("a.vp"),
//             before + 1);
//
// Thread safety: may be called from any thread.
#ifndef PLATFORM_NACRE_SCENE_TESTING_ASSET_REGISTRATIONS_H_
#define PLATFORM_NACRE_SCENE_TESTING_ASSET_REGISTRATIONS_H_

#include <string>

namespace nacre {
namespace scene_testing {

// Returns the number of ZipAssetManager::RegisterAssetData calls for `name`
// so far in this process, refused ones included.
int CountAssetRegistrations(const std::string& name);

}  // namespace scene_testing
}  // namespace nacre

#endif  // PLATFORM_NACRE_SCENE_TESTING_ASSET_REGISTRATIONS_H_

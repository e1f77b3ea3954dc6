/*
 * Exercises Node together with the state table, texture, image and sampler types used around it.
 * Uniforms are created through a ShaderInputRegistry, and the indices that AddUniform returns are
 * then used to change their values.
 */
#include "platform/nacre/scene/node.h"

#include "gtest/gtest.h"
#include "platform/nacre/scene/texture.h"

namespace nacre {
namespace {

TEST(Node, AddUniformReturnsIndicesThatSetUniformValueUses) {
  SharedPtr<ShaderInputRegistry> registry(new ShaderInputRegistry);
  NodePtr node(new Node);
  const size_t scale = node->AddUniform(registry->Create<Uniform>("uS", 1.f));
  const size_t texture = node->AddUniform(
      registry->Create<Uniform>("uT", TexturePtr(new Texture)));
  EXPECT_EQ(scale, 0u);
  EXPECT_EQ(texture, 1u);
  // A default-made Uniform is invalid, so the list stays at two entries and index 2 is out of
  // range below.
  EXPECT_EQ(node->AddUniform(Uniform()), Node::kInvalidIndex);

  EXPECT_TRUE(node->SetUniformValue(scale, 0.5f));
  // "uS" was created from a float, so an int is refused, and the 0.5 set just before must still be
  // there when it is read back.
  EXPECT_FALSE(node->SetUniformValue(scale, 2));
  EXPECT_FALSE(node->SetUniformValue(2, 0.5f));
  ASSERT_NE(node->FindUniform("uS"), nullptr);
  EXPECT_EQ(*node->FindUniform("uS")->GetValue<float>(), 0.5f);
  EXPECT_EQ(node->FindUniform("uX"), nullptr);
}

TEST(Node, KeepsChildrenShapesAndRenderState) {
  NodePtr root(new Node);
  root->SetLabel("root");
  root->AddChild(NodePtr(new Node));
  // Neither this empty pointer nor the node itself is added, which leaves one child.
  root->AddChild(NodePtr());
  root->AddChild(root);
  EXPECT_EQ(root->GetChildren().size(), 1u);
  EXPECT_EQ(root->GetLabel(), "root");

  StateTablePtr table(new StateTable);
  EXPECT_TRUE(table->Enable(StateTable::kDepthTest, true));
  // Disabling counts as setting: kBlend ends up set but not enabled, while kCullFace, which is not
  // touched, is not set.
  EXPECT_TRUE(table->Enable(StateTable::kBlend, false));
  EXPECT_FALSE(table->Enable(StateTable::kCapabilityCount, true));
  root->SetStateTable(table);
  EXPECT_TRUE(root->GetStateTable()->IsEnabled(StateTable::kDepthTest));
  EXPECT_TRUE(root->GetStateTable()->IsSet(StateTable::kBlend));
  EXPECT_FALSE(root->GetStateTable()->IsEnabled(StateTable::kBlend));
  EXPECT_FALSE(root->GetStateTable()->IsSet(StateTable::kCullFace));
}

TEST(Texture, HoldsImagesPerLevelAndASharedSampler) {
  TexturePtr texture(new Texture);
  ImagePtr image(new Image);
  EXPECT_TRUE(texture->SetImage(0, image));
  // kMaxLevels is not a level itself: storing there fails, and reading there gives an empty
  // pointer, just as level 1 does without an image.
  EXPECT_FALSE(texture->SetImage(Texture::kMaxLevels, image));
  EXPECT_EQ(texture->GetImage(0), image);
  EXPECT_FALSE(texture->GetImage(1));
  EXPECT_FALSE(texture->GetImage(Texture::kMaxLevels));

  SamplerPtr sampler(new Sampler);
  // The mag filter is left alone, so it must still read as the default, kNearest.
  sampler->SetMinFilter(Sampler::kLinear);
  sampler->SetWrapT(Sampler::kClampToEdge);
  texture->SetSampler(sampler);
  EXPECT_EQ(texture->GetSampler()->GetMinFilter(), Sampler::kLinear);
  EXPECT_EQ(texture->GetSampler()->GetMagFilter(), Sampler::kNearest);
  EXPECT_EQ(texture->GetSampler()->GetWrapT(), Sampler::kClampToEdge);
}

}  // namespace
}  // namespace nacre

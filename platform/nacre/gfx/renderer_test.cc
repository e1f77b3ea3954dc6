#include "platform/nacre/gfx/renderer.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <string>

#include "gtest/gtest.h"
#include "platform/nacre/base/logging.h"
#include "platform/nacre/gfx/testing/headless_renderer.h"
#include "platform/nacre/scene/asset_composer.h"
#include "platform/nacre/scene/shader_manager.h"
#include "platform/nacre/scene/state_table.h"

namespace nacre {
namespace {

constexpr char kVertex[] = R"glsl(#version 100
attribute vec3 aVertex;
attribute vec2 aTexCoords;
varying vec2 vTexCoords;
void main() {
  vTexCoords = aTexCoords;
  gl_Position = vec4(aVertex, 1.0);
}
)glsl";

constexpr char kFragment[] = R"glsl(#version 100
precision mediump float;
uniform sampler2D uTexture;
uniform float uScale;
varying vec2 vTexCoords;
void main() {
  gl_FragColor = vec4(texture2D(uTexture, vTexCoords).rgb * uScale, 1.0);
}
)glsl";

// A composer of a fixed text.
class TextComposer : public ShaderSourceComposer {
 public:
  explicit TextComposer(std::string text) : text_(std::move(text)) {}
  std::string GetSource() override { return text_; }

 private:
  std::string text_;
};

ShaderProgramPtr MakeProgram(const std::string& name, const std::string& vertex,
                             const std::string& fragment) {
  SharedPtr<ShaderManager> manager(new ShaderManager);
  return manager->CreateShaderProgram(
      name, ShaderInputRegistry::GetGlobalRegistry(),
      ShaderSourceComposerPtr(new TextComposer(vertex)),
      ShaderSourceComposerPtr(new TextComposer(fragment)));
}

// A rectangle in normalised device coordinates from x0 to x1, full height,
// its texture spanning it with t = 0 at the top.
ShapePtr MakeRectangle(float x0, float x1) {
  Shape::Mesh mesh;
  mesh.positions = {
      Point<3, float>(x0, 1.f, 0.f), Point<3, float>(x1, 1.f, 0.f),
      Point<3, float>(x0, -1.f, 0.f), Point<3, float>(x1, -1.f, 0.f)};
  mesh.tex_coords = {Point<2, float>(0.f, 0.f), Point<2, float>(1.f, 0.f),
                     Point<2, float>(0.f, 1.f), Point<2, float>(1.f, 1.f)};
  mesh.indices = {0, 2, 1, 1, 2, 3};
  return ShapePtr(new Shape(VertexType::kPositionTexCoords,
                            UsageMode::kStaticDraw, std::move(mesh)));
}

// An RGB image of width x height whose pixel (x, y) is `colours`[y][x].
ImagePtr MakeImage(uint32_t width, uint32_t height, const uint8_t* rgb) {
  const size_t size = Image::ComputeDataSize(Image::kRgb888, width, height);
  auto* pixels = new uint8_t[size];
  std::copy(rgb, rgb + size, pixels);
  ImagePtr image(new Image);
  image->Set(Image::kRgb888, width, height,
             DataContainer::Create<uint8_t>(
                 pixels, DataContainer::ArrayDeleter<uint8_t>, true,
                 image->GetAllocator()));
  return image;
}

class RendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    renderer_ = gfx_testing::MakeHeadlessRenderer(&error);
    ASSERT_TRUE(renderer_) << error;
    // A framebuffer of kSize x kSize pixels to draw into.
    glGenTextures(1, &target_);
    glBindTexture(GL_TEXTURE_2D, target_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSize, kSize, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &framebuffer_);
    renderer_->GetGraphicsManager()->BindFramebuffer(framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                           target_, 0);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER),
              static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    glViewport(0, 0, kSize, kSize);
    glClearColor(0.f, 0.f, 0.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  void TearDown() override {
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteTextures(1, &target_);
  }

  // Returns channel `c` of the pixel at column x, row y (row 0 the top) of
  // the framebuffer.
  int Pixel(int x, int y, int c) {
    ImagePtr image = renderer_->ReadPixels(
        Range<2, int>(Point<2, int>(0, 0), Point<2, int>(kSize, kSize)));
    return image->GetData()->GetData<uint8_t>()[(y * kSize + x) * 4 + c];
  }

  static constexpr int kSize = 8;
  SharedPtr<Renderer> renderer_;
  GLuint target_ = 0;
  GLuint framebuffer_ = 0;
};

TEST_F(RendererTest, DrawsTexturedShapesWithInheritedAndOwnUniforms) {
  // Two texels side by side: red on the left, blue on the right (nearest).
  const uint8_t texels[] = {200, 0, 0, 0, 0, 240};
  TexturePtr texture(new Texture);
  texture->SetImage(0, MakeImage(2, 1, texels));

  NodePtr root(new Node);
  StateTablePtr state(new StateTable);
  state->Enable(StateTable::kDepthTest, false);
  root->SetStateTable(state);
  root->SetShaderProgram(MakeProgram("Textured", kVertex, kFragment));
  const ShaderInputRegistryPtr& registry =
      ShaderInputRegistry::GetGlobalRegistry();
  root->AddUniform(registry->Create<Uniform>("uTexture", texture));
  root->AddUniform(registry->Create<Uniform>("uScale", 1.f));
  NodePtr left(new Node);
  left->AddShape(MakeRectangle(-1.f, 0.f));
  NodePtr right(new Node);
  right->AddShape(MakeRectangle(0.f, 1.f));
  right->AddUniform(registry->Create<Uniform>("uScale", 0.5f));
  root->AddChild(left);
  root->AddChild(right);
  renderer_->DrawScene(root);

  // The left half shows the whole texture at full scale; the right half
  // the whole texture at half scale, its own uniform over the root's.
  struct Case {
    int x, r, b;
  };
  const Case kCases[] = {{0, 200, 0}, {3, 0, 240}, {4, 100, 0}, {7, 0, 120}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.x);
    EXPECT_NEAR(Pixel(c.x, 4, 0), c.r, 1);
    EXPECT_NEAR(Pixel(c.x, 4, 2), c.b, 1);
  }
  const unsigned id = renderer_->GetResourceGlId(texture.Get());
  EXPECT_EQ(glIsTexture(id), GL_TRUE);
  EXPECT_EQ(renderer_->GetResourceGlId(texture.Get()), id);
}

TEST_F(RendererTest, ShaderManagerReportsTheDriversCompileError) {
  ScopedLogCapture log;
  const std::string broken = "#version 100\nvoid main() { gl_FragColor = ; }\n";
  ShaderProgramPtr program = MakeProgram("Broken", kVertex, broken);
  ASSERT_TRUE(program);
  // Reported where the program is made, with the driver's message, which
  // names the line of the fault.
  EXPECT_NE(program->GetInfoLog().find("0:2"), std::string::npos)
      << program->GetInfoLog();
  EXPECT_TRUE(log.Contains(
      LogSeverity::kError,
      "Cannot compile the fragment shader of program \"Broken\": " +
          program->GetInfoLog()));
  EXPECT_EQ(program->GetGlId(), 0u);

  // A program that draws nothing leaves the framebuffer as it was.
  NodePtr node(new Node);
  node->SetShaderProgram(program);
  node->AddShape(MakeRectangle(-1.f, 1.f));
  renderer_->DrawScene(node);
  EXPECT_EQ(Pixel(4, 4, 0), 0);

  EXPECT_NE(MakeProgram("Fine", kVertex, kFragment)->GetGlId(), 0u);
}

// A node sees its own and its ancestors' values; a uniform that neither
// sets has the GL default (zero; a sampler reads no texture), whatever a
// sibling drawn before it set.
TEST_F(RendererTest, UniformWithoutValueIsZeroNotTheSiblingsValue) {
  const uint8_t red[] = {250, 0, 0};
  TexturePtr texture(new Texture);
  texture->SetImage(0, MakeImage(1, 1, red));
  const ShaderInputRegistryPtr& registry =
      ShaderInputRegistry::GetGlobalRegistry();
  NodePtr root(new Node);
  root->SetShaderProgram(MakeProgram("Textured", kVertex, kFragment));
  struct Case {
    const char* name;
    bool texture, scale;  // Which uniforms the second child sets itself.
    int red;              // What the second child shows.
  };
  const Case kCases[] = {{"own texture and scale", true, true, 125},
                         {"own texture, no scale", true, false, 0},
                         {"own scale, no texture", false, true, 0},
                         {"neither", false, false, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    NodePtr first(new Node);
    first->AddShape(MakeRectangle(-1.f, 0.f));
    first->AddUniform(registry->Create<Uniform>("uTexture", texture));
    first->AddUniform(registry->Create<Uniform>("uScale", 0.8f));
    NodePtr second(new Node);
    second->AddShape(MakeRectangle(0.f, 1.f));
    if (c.texture)
      second->AddUniform(registry->Create<Uniform>("uTexture", texture));
    if (c.scale) second->AddUniform(registry->Create<Uniform>("uScale", 0.5f));
    NodePtr scene(new Node);
    scene->AddChild(first);
    scene->AddChild(second);
    root->AddChild(scene);
    glClear(GL_COLOR_BUFFER_BIT);
    renderer_->DrawScene(root);
    EXPECT_NEAR(Pixel(1, 4, 0), 200, 1);
    EXPECT_NEAR(Pixel(6, 4, 0), c.red, 1);
    root.Reset(new Node);
    root->SetShaderProgram(MakeProgram("Textured", kVertex, kFragment));
  }
}

// Returns an RGB image of `width` x `height` black pixels whose data is
// wipeable or not.
ImagePtr MakeBlankImage(uint32_t width, uint32_t height, bool wipeable) {
  const size_t size = Image::ComputeDataSize(Image::kRgb888, width, height);
  ImagePtr image(new Image);
  image->Set(Image::kRgb888, width, height,
             DataContainer::Create<uint8_t>(
                 new uint8_t[size](), DataContainer::ArrayDeleter<uint8_t>,
                 wipeable, image->GetAllocator()));
  return image;
}

// A node of its own rectangle and texture.
NodePtr MakeTexturedNode(const ImagePtr& image) {
  TexturePtr texture(new Texture);
  texture->SetImage(0, image);
  NodePtr node(new Node);
  node->AddShape(MakeRectangle(-1.f, 1.f));
  node->AddUniform(ShaderInputRegistry::GetGlobalRegistry()->Create<Uniform>(
      "uTexture", texture));
  return node;
}

// What a scene no longer refers to is freed at the next draw; a wipeable
// image's pixels go once the driver holds them.
TEST_F(RendererTest, FreesWhatTheSceneDropsAndUploadedWipeablePixels) {
  NodePtr root(new Node);
  root->SetShaderProgram(MakeProgram("Textured", kVertex, kFragment));
  root->AddUniform(
      ShaderInputRegistry::GetGlobalRegistry()->Create<Uniform>("uScale", 1.f));
  const ImagePtr wipeable = MakeBlankImage(4, 2, true);
  const ImagePtr kept = MakeBlankImage(2, 2, false);
  root->AddChild(MakeTexturedNode(wipeable));
  root->AddChild(MakeTexturedNode(kept));
  renderer_->DrawScene(root);
  Renderer::ResourceCounts counts = renderer_->GetResourceCounts();
  EXPECT_EQ(counts.textures, 2u);
  EXPECT_EQ(counts.buffers, 6u);  // Positions, texture coordinates, indices.
  EXPECT_EQ(counts.programs, 1u);
  EXPECT_EQ(counts.image_bytes, 2u * 2u * 3u);  // Only the one not wipeable.
  EXPECT_EQ(wipeable->GetData()->GetData(), nullptr);
  EXPECT_NE(kept->GetData()->GetData(), nullptr);

  // A second draw of the same scene keeps everything.
  renderer_->DrawScene(root);
  EXPECT_EQ(renderer_->GetResourceCounts().textures, 2u);

  NodePtr program_only(new Node);
  program_only->SetShaderProgram(root->GetShaderProgram());
  root.Reset();
  renderer_->DrawScene(program_only);
  counts = renderer_->GetResourceCounts();
  EXPECT_EQ(counts.textures, 0u);
  EXPECT_EQ(counts.buffers, 0u);
  EXPECT_EQ(counts.programs, 1u);  // Still referred to.
  EXPECT_EQ(counts.image_bytes, 0u);
  program_only.Reset();
  renderer_->DrawScene(NodePtr());
  EXPECT_EQ(renderer_->GetResourceCounts().programs, 0u);
}

// A texture the driver cannot hold is not drawn and is reported with the
// driver's limit; so is one the driver refuses.
TEST_F(RendererTest, ReportsTexturesTheDriverCannotHold) {
  GLint limit = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
  ASSERT_GT(limit, 0);
  const std::string size =
      std::to_string(limit) + " x " + std::to_string(limit);
  struct Case {
    const char* name;
    size_t level;
    uint32_t width, height;
    std::string message;
  };
  const std::string wide = std::to_string(limit + 1);
  const std::string too_large =
      " pixels is larger than the driver's largest texture, " + size +
      " pixels";
  const Case kCases[] = {
      {"too wide", 0, static_cast<uint32_t>(limit) + 1, 1,
       "Cannot make texture \"Big\": its level 0 image of " + wide + " x 1" +
           too_large},
      {"too high", 0, 1, static_cast<uint32_t>(limit) + 1,
       "Cannot make texture \"Big\": its level 0 image of 1 x " + wide +
           too_large},
      // No texture has that many levels: GL_INVALID_VALUE.
      {"refused level", Texture::kMaxLevels - 1, 1, 1,
       "The driver refused texture \"Big\" (its level 15 image of 1 x 1 "
       "pixels; largest texture " +
           size + " pixels): GL error 0x501"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ScopedLogCapture log;
    TexturePtr texture(new Texture);
    texture->SetLabel("Big");
    texture->SetImage(c.level, MakeBlankImage(c.width, c.height, true));
    EXPECT_EQ(renderer_->GetResourceGlId(texture.Get()), 0u);
    EXPECT_TRUE(log.Contains(LogSeverity::kError, c.message));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(renderer_->GetResourceCounts().textures, 0u);
    // Refused once: asking again neither retries nor logs again.
    EXPECT_EQ(renderer_->GetResourceGlId(texture.Get()), 0u);
    EXPECT_EQ(log.entries().size(), 1u);
    // The pixels that were not uploaded are kept.
    EXPECT_NE(texture->GetImage(c.level)->GetData()->GetData(), nullptr);
  }
}

TEST(RendererWithoutContext, NamesTexturesInOrderAndDrawsNothing) {
  SharedPtr<Renderer> renderer(
      new Renderer(SharedPtr<GraphicsManager>(new GraphicsManager)));
  TexturePtr a(new Texture);
  TexturePtr b(new Texture);
  EXPECT_EQ(renderer->GetResourceGlId(a.Get()), 1u);
  EXPECT_EQ(renderer->GetResourceGlId(b.Get()), 2u);
  EXPECT_EQ(renderer->GetResourceGlId(a.Get()), 1u);
  EXPECT_EQ(renderer->GetResourceGlId(nullptr), 0u);
  EXPECT_FALSE(renderer->ReadPixels(
      Range<2, int>(Point<2, int>(0, 0), Point<2, int>(1, 1))));
}

}  // namespace
}  // namespace nacre

// Test and benchmark helper: a Mesh as the scene that the independent
// reader and writer of the interoperability tests and benchmarks take.
// Thread safety: a pure function.
#ifndef MESH_TESTING_INDEPENDENT_SCENE_H_
#define MESH_TESTING_INDEPENDENT_SCENE_H_

#include <assimp/scene.h>

#include <memory>

#include "platform/kit/mesh/mesh.h"

namespace mesh_testing {

// Returns a scene of one mesh with one material, as the writers expect,
// holding the positions and whole triangles of `mesh`. It has no normals:
// that COLLADA writer gives normals the offset of the positions, and the
// mesh reader walks one index list entry per input.
inline std::unique_ptr<aiScene> SceneOf(const Mesh& mesh) {
  auto scene = std::make_unique<aiScene>();
  scene->mNumMaterials = 1;
  scene->mMaterials = new aiMaterial* [1] { new aiMaterial() };
  auto* out = new aiMesh();
  out->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
  out->mMaterialIndex = 0;
  out->mNumVertices = static_cast<unsigned>(mesh.vertices.size());
  out->mVertices = new aiVector3D[out->mNumVertices];
  for (unsigned i = 0; i < out->mNumVertices; ++i) {
    const Vector3& v = mesh.vertices[i];
    out->mVertices[i] = aiVector3D(v.x, v.y, v.z);
  }
  out->mNumFaces = static_cast<unsigned>(mesh.indices.size() / 3);
  out->mFaces = new aiFace[out->mNumFaces];
  for (unsigned f = 0; f < out->mNumFaces; ++f) {
    out->mFaces[f].mNumIndices = 3;
    out->mFaces[f].mIndices = new unsigned[3];
    for (unsigned c = 0; c < 3; ++c) {
      out->mFaces[f].mIndices[c] =
          static_cast<unsigned>(mesh.indices[3 * f + c]);
    }
  }
  scene->mNumMeshes = 1;
  scene->mMeshes = new aiMesh* [1] { out };
  scene->mRootNode = new aiNode();
  scene->mRootNode->mNumMeshes = 1;
  scene->mRootNode->mMeshes = new unsigned[1]{0};
  return scene;
}

}  // namespace mesh_testing

#endif  // MESH_TESTING_INDEPENDENT_SCENE_H_

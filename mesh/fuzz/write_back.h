// Fuzz helper: writes a mesh that a reader produced back through the stream
// writers, which must cope with whatever the reader let through (indices
// outside the vertices, partial triangles, any float).
// Thread safety: a plain function; the mesh belongs to the caller.
#ifndef MESH_FUZZ_WRITE_BACK_H_
#define MESH_FUZZ_WRITE_BACK_H_

#include <sstream>
#include <stdexcept>

#include "mesh/collada_io.h"
#include "mesh/stl_io.h"
#include "platform/kit/mesh/mesh.h"

// Writes `mesh` as COLLADA and as STL into memory. The STL writer's refusal
// of an index outside the vertices is an expected outcome, not a finding.
inline void WriteBack(Mesh* mesh) {
  Options options;
  std::ostringstream dae;
  Export_DAE(dae, mesh, options);
  std::ostringstream stl;
  try {
    Export_STL(stl, mesh, options);
  } catch (const std::runtime_error&) {
  }
}

#endif  // MESH_FUZZ_WRITE_BACK_H_

// Facet corners of the STL reader and the sort that orders them for merging.
// Thread safety: plain values and a pure function.
#ifndef MESH_INTERNAL_SORT_VERTEX_H_
#define MESH_INTERNAL_SORT_VERTEX_H_

#include <vector>

// One facet corner: its position and its number in file order
// (3 x facet + corner).
struct SortVertex {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  int slot = 0;

  // Orders by x, then y, then z, each with the float less-than.
  bool operator<(const SortVertex& other) const {
    if (x != other.x) return x < other.x;
    if (y != other.y) return y < other.y;
    return z < other.z;
  }
};

// Sorts `corners` into the order of SortVertex::operator< (0.0 and -0.0 are
// equal), keeping corners of equal position in their given order. `scratch`
// is working space of the same size that the sort may reuse across calls.
// NaN coordinates, which operator< does not order, end up grouped by sign
// beyond the infinities.
void SortCorners(std::vector<SortVertex>* corners,
                 std::vector<SortVertex>* scratch);

#endif  // MESH_INTERNAL_SORT_VERTEX_H_

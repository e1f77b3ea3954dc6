/*
 * Converts between the binary STL byte layout and an indexed Mesh. The path overloads open the
 * file and hand the stream to the stream overloads, which do the work. Import checks the stream's
 * length against the announced facet count before it allocates per facet, loads the corners, sorts
 * them so that equal positions are neighbours, and merges each run; the slot kept in each corner
 * leads its vertex number back to file order. Export checks the indices first, then encodes facets
 * block by block. Numbers are built and split with shifts, so host byte order has no effect.
 */
#include "mesh/stl_io.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "mesh/internal/sort_vertex.h"

namespace {

constexpr char kInvalidFormat[] = "Invalid format - not a valid STL file.";
// A file export whose data did not all reach the file (a full disk, say).
constexpr char kCouldNotWrite[] = "Could not write output file.";
constexpr size_t kHeaderBytes = 80;
// Normal and three corners are 12 floats, and a 2-byte attribute field follows: 12 x 4 + 2 = 50.
constexpr size_t kFacetBytes = 50;
// Facets read or written per buffered block.
constexpr size_t kFacetsPerBlock = 8192;

uint32_t ReadInt32(const unsigned char* bytes) {
  // Each byte is widened before its shift; otherwise it would promote to signed int, and 0x80 or
  // more shifted by 24 would reach the sign bit.
  return static_cast<uint32_t>(bytes[0]) |
         (static_cast<uint32_t>(bytes[1]) << 8) |
         (static_cast<uint32_t>(bytes[2]) << 16) |
         (static_cast<uint32_t>(bytes[3]) << 24);
}

float ReadFloat(const unsigned char* bytes) {
  const uint32_t bits = ReadInt32(bytes);
  float value;
  // Copying the bits keeps -0.0 and NaN patterns and avoids reading a float through an integer
  // pointer.
  std::memcpy(&value, &bits, sizeof(value));
  return value;
}

// Reads three little-endian float bit patterns (x, y, z) into `corner`.
void ReadVector3(const unsigned char* bytes, SortVertex* corner) {
  corner->x = ReadFloat(bytes);
  corner->y = ReadFloat(bytes + 4);
  corner->z = ReadFloat(bytes + 8);
}

// Returns the position just past the bytes written, so that calls can be chained; the caller
// provides the room.
unsigned char* WriteInt32(uint32_t value, unsigned char* out) {
  out[0] = static_cast<unsigned char>(value);
  out[1] = static_cast<unsigned char>(value >> 8);
  out[2] = static_cast<unsigned char>(value >> 16);
  out[3] = static_cast<unsigned char>(value >> 24);
  return out + 4;
}

unsigned char* WriteFloat(float value, unsigned char* out) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof(bits));
  return WriteInt32(bits, out);
}

unsigned char* WriteVector3(const Vector3& v, unsigned char* out) {
  out = WriteFloat(v.x, out);
  out = WriteFloat(v.y, out);
  return WriteFloat(v.z, out);
}

// Returns the stream's length, or -1 when it cannot be determined. Leaves
// the stream at position 0.
int64_t StreamLength(std::istream& in) {
  in.seekg(0, std::ios::end);
  if (!in) return -1;
  const std::streamoff length = in.tellg();
  in.seekg(0, std::ios::beg);
  // tellg reports failure as -1, and a failed seek back would make the header read start at the
  // wrong place.
  if (!in || length < 0) return -1;
  return length;
}

// Reads `facet_count` facets from `in` into corner records with slots in
// file order. Returns false iff the stream ends early.
bool ReadCorners(std::istream& in, size_t facet_count,
                 std::vector<SortVertex>* corners) {
  corners->resize(3 * facet_count);
  std::vector<unsigned char> block(kFacetsPerBlock * kFacetBytes);
  SortVertex* corner = corners->data();
  // Counts corners over the whole file; the caller has checked that 3 x facet_count fits in 32
  // signed bits.
  int slot = 0;
  for (size_t done = 0; done < facet_count;) {
    // The last block may be partial: 10000 facets are read as 8192 and then 1808.
    const size_t facets = std::min(kFacetsPerBlock, facet_count - done);
    in.read(reinterpret_cast<char*>(block.data()),
            static_cast<std::streamsize>(facets * kFacetBytes));
    // A short read sets failbit as well as eofbit, so a partly filled block is not decoded.
    if (!in) return false;
    const unsigned char* facet = block.data();
    for (size_t k = 0; k < facets; ++k, facet += kFacetBytes) {
      // The facet normal (12 bytes) and the attribute field are skipped.
      for (int c = 0; c < 3; ++c, ++corner) {
        // The corners start at bytes 12, 24 and 36 of the facet.
        ReadVector3(facet + 12 + 12 * c, corner);
        corner->slot = slot++;
      }
    }
    done += facets;
  }
  return true;
}

// Fills `mesh` from corners sorted by position: each run of equal positions
// becomes one vertex, numbered in sorted order.
void MergeCorners(const std::vector<SortVertex>& sorted, Mesh* mesh) {
  // Sized for the case where no corners merge, and trimmed once the count is known.
  mesh->vertices.resize(sorted.size());
  mesh->indices.resize(sorted.size());
  Vector3* vertices = mesh->vertices.data();
  int32_t* indices = mesh->indices.data();
  int32_t count = 0;
  const SortVertex* start = nullptr;
  for (const SortVertex& corner : sorted) {
    // A NaN compares unequal even to itself, so a corner holding one starts a new run each time.
    // The null test covers the first corner.
    if (start == nullptr || corner.x != start->x || corner.y != start->y ||
        corner.z != start->z) {
      start = &corner;
      vertices[count] = Vector3(corner.x, corner.y, corner.z);
      ++count;
    }
    // Corners (1,0,0), (0,0,0), (0,1,0) sort to slots 1, 2, 0, which receive 0, 1, 2; the indices
    // in file order become 2, 0, 1.
    indices[corner.slot] = count - 1;
  }
  mesh->vertices.resize(static_cast<size_t>(count));
  mesh->vertices.shrink_to_fit();
}

}  // namespace

void Import_STL(const char* path, Mesh* mesh) {
  std::ifstream in(path, std::ios::in | std::ios::binary);
  // A directory opens as a stream on some systems, yet holds no bytes.
  struct stat info;
  // If stat itself fails, the state of the opened stream alone decides.
  if (!in.good() || (stat(path, &info) == 0 && S_ISDIR(info.st_mode))) {
    throw std::runtime_error("Could not open input file.");
  }
  Import_STL(in, mesh);
}

void Import_STL(std::istream& in, Mesh* mesh) {
  // Clearing comes before the checks, so a rejected stream leaves no old geometry behind.
  mesh->Clear();
  const int64_t length = StreamLength(in);
  if (length < static_cast<int64_t>(kHeaderBytes + 4)) {
    throw std::runtime_error(kInvalidFormat);
  }

  unsigned char header[kHeaderBytes + 4];
  in.read(reinterpret_cast<char*>(header), sizeof(header));
  if (!in) throw std::runtime_error(kInvalidFormat);
  // Without a zero byte, find returns the end of the field and all 80 bytes become the comment.
  const unsigned char* end =
      std::find(header, header + kHeaderBytes, static_cast<unsigned char>(0));
  mesh->comment.assign(reinterpret_cast<const char*>(header),
                       static_cast<size_t>(end - header));

  // 64-bit arithmetic: a small file cannot announce a huge facet count.
  const uint64_t facet_count = ReadInt32(header + kHeaderBytes);
  // The match must be exact: two facets need 184 bytes, and both 183 and 185 are refused.
  if (static_cast<uint64_t>(length) !=
      kHeaderBytes + 4 + kFacetBytes * facet_count) {
    throw std::runtime_error(kInvalidFormat);
  }
  if (facet_count == 0) return;
  // Slots and indices are signed 32-bit, so 715827882 facets (2147483646 corners) is the most that
  // passes.
  if (3 * facet_count >
      static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
    throw std::runtime_error("STL file too large.");
  }

  std::vector<SortVertex> corners;
  if (!ReadCorners(in, facet_count, &corners)) {
    throw std::runtime_error(kInvalidFormat);
  }
  std::vector<SortVertex> scratch;
  SortCorners(&corners, &scratch);
  // Assigning an empty vector releases the storage before MergeCorners allocates; clear() would
  // keep the capacity.
  scratch = std::vector<SortVertex>();
  MergeCorners(corners, mesh);
}

void Export_STL(const char* path, Mesh* mesh, Options& options) {
  std::ofstream out(path, std::ios::out | std::ios::binary | std::ios::trunc);
  if (!out.good()) throw std::runtime_error("Could not open output file.");
  Export_STL(out, mesh, options);
  out.close();
  // Tested after close, because buffered bytes may reach the file only then.
  if (out.fail()) throw std::runtime_error(kCouldNotWrite);
}

void Export_STL(std::ostream& out, Mesh* mesh, Options& /*options*/) {
  const size_t triangles = mesh->indices.size() / 3;
  const size_t vertex_count = mesh->vertices.size();
  // A full pass before the first write; leftover indices beyond the last whole triangle are not
  // looked at.
  for (size_t i = 0; i < 3 * triangles; ++i) {
    const int32_t index = mesh->indices[i];
    if (index < 0 || static_cast<size_t>(index) >= vertex_count) {
      throw std::runtime_error("Invalid mesh - vertex index out of range.");
    }
  }

  // Zero filling pads a short comment; one of 80 bytes or more leaves no terminator.
  unsigned char header[kHeaderBytes + 4] = {};
  std::copy_n(mesh->comment.begin(),
              std::min(mesh->comment.size(), kHeaderBytes), header);
  WriteInt32(static_cast<uint32_t>(triangles), header + kHeaderBytes);
  out.write(reinterpret_cast<const char*>(header), sizeof(header));

  std::vector<unsigned char> block(kFacetsPerBlock * kFacetBytes);
  const int32_t* indices = mesh->indices.data();
  const Vector3* vertices = mesh->vertices.data();
  for (size_t done = 0; done < triangles;) {
    const size_t facets = std::min(kFacetsPerBlock, triangles - done);
    unsigned char* cursor = block.data();
    for (size_t k = done; k < done + facets; ++k) {
      const Vector3& a = vertices[indices[3 * k]];
      const Vector3& b = vertices[indices[3 * k + 1]];
      const Vector3& c = vertices[indices[3 * k + 2]];
      // Both edges start at a, so swapping b and c would flip the normal.
      Vector3 ab = b - a;
      Vector3 ac = c - a;
      cursor = WriteVector3(Normalize(Cross(ab, ac)), cursor);
      cursor = WriteVector3(a, cursor);
      cursor = WriteVector3(b, cursor);
      cursor = WriteVector3(c, cursor);
      *cursor++ = 0;
      *cursor++ = 0;
    }
    // The cursor gives the length, since the last block may be only partly filled.
    out.write(reinterpret_cast<const char*>(block.data()),
              static_cast<std::streamsize>(cursor - block.data()));
    done += facets;
  }
}

/*
 * Reads PLY files into a Mesh through rply callbacks and writes a Mesh as ASCII PLY text. Import
 * registers a callback for each known property, checks the announced counts against the file size,
 * sizes the mesh's vectors and only then lets ply_read run the callbacks. These share one context,
 * whose counters say which entry is filled next, and a callback that returns 0 stops the read,
 * which import reports as an exception. Export gathers header and body in one string that it hands
 * to the stream in blocks.
 */
#include "mesh/ply_io.h"

#include <sys/stat.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "mesh/internal/file_errors.h"
#include "mesh/internal/float_text.h"
#include "platform/rply/rply.h"

namespace {

constexpr char kUnableToLoad[] = "Unable to load PLY file.";

// State shared by the callbacks during one ply_read. Each counter is the index of the entry being
// filled, and so also the number of entries completed. rply holds only a pointer to this struct,
// so it must outlive the read.
struct PlyReadContext {
  Mesh* mesh = nullptr;
  size_t faces = 0;
  size_t vertices = 0;
  size_t normals = 0;
  size_t texCoords = 0;
  size_t colors = 0;
};

// Fetches the context, the registration index and the value of `argument`.
PlyReadContext* Arguments(p_ply_argument argument, long* index, double* value) {
  void* data = nullptr;
  ply_get_argument_user_data(argument, &data, index);
  *value = ply_get_argument_value(argument);
  // The cast is right only because each registration passes the address of a PlyReadContext as its
  // user data.
  return static_cast<PlyReadContext*>(data);
}

// rply calls this once with the length of a list and then once for each value in it. Returning 0
// makes ply_read fail.
int PLYFaceCallback(p_ply_argument argument) {
  long index;
  double value;
  PlyReadContext* context = Arguments(argument, &index, &value);
  long value_index;
  ply_get_argument_property(argument, nullptr, nullptr, &value_index);
  if (value_index == -1) return 1;  // The list length.
  // Value index 3 is a fourth corner, so a quad fails here, after its first three corners have
  // been stored.
  if (value_index < 0 || value_index > 2) return 0;
  std::vector<int32_t>& indices = context->mesh->indices;
  if (context->faces >= indices.size() / 3) return 0;
  // A corner that no int can number names no vertex.
  if (!(value > -2147483649.0 && value < 2147483648.0)) return 0;
  indices[3 * context->faces + static_cast<size_t>(value_index)] =
      static_cast<int32_t>(value);
  // Only the third corner completes a face. A list of one or two corners leaves the counter where
  // it was, so the next face overwrites it, and slots at the end that no face reaches keep the
  // zero from the resize.
  if (value_index == 2) ++context->faces;
  return 1;
}

float& Component(Vector2& v, long index) { return index == 0 ? v.x : v.y; }

float& Component(Vector3& v, long index) {
  return index == 0 ? v.x : (index == 1 ? v.y : v.z);
}

// Red, green and blue; alpha is never read from a file.
float& Component(Vector4& v, long index) {
  return index == 0 ? v.x : (index == 1 ? v.y : v.z);
}

// Stores component `index` of the entry at `*counter` and advances the
// counter after the last component, `last`. Returns 0 when no entry is free.
template <typename T>
int StoreComponent(std::vector<T>& entries, size_t* counter, long index,
                   long last, float value) {
  if (*counter >= entries.size()) return 0;
  Component(entries[*counter], index) = value;
  // The counter moves only when the last component arrives, so a file has to list that component
  // after the others of its kind. With z ahead of x and y, those two land in the next vertex.
  if (index == last) ++*counter;
  return 1;
}

int PLYVertexCallback(p_ply_argument argument) {
  long index;
  double value;
  PlyReadContext* context = Arguments(argument, &index, &value);
  return StoreComponent(context->mesh->vertices, &context->vertices, index, 2,
                        static_cast<float>(value));
}

int PLYNormalCallback(p_ply_argument argument) {
  long index;
  double value;
  PlyReadContext* context = Arguments(argument, &index, &value);
  return StoreComponent(context->mesh->normals, &context->normals, index, 2,
                        static_cast<float>(value));
}

int PLYTexCoordCallback(p_ply_argument argument) {
  long index;
  double value;
  PlyReadContext* context = Arguments(argument, &index, &value);
  return StoreComponent(context->mesh->texCoords, &context->texCoords, index, 1,
                        static_cast<float>(value));
}

int PLYColorCallback(p_ply_argument argument) {
  long index;
  double value;
  PlyReadContext* context = Arguments(argument, &index, &value);
  // Maps a byte to the range 0 to 1: 255 becomes 1 and 51 becomes 0.2. The division is applied
  // whatever type the file declares for the property.
  return StoreComponent(context->mesh->colors, &context->colors, index, 2,
                        static_cast<float>(value) / 255.0f);
}

// Closes the reader on every path out of the import.
class PlyCloser {
 public:
  // Takes over a handle that must not be null. Copying is deleted because two owners would close
  // the same handle twice.
  explicit PlyCloser(p_ply ply) : ply_(ply) {}
  PlyCloser(const PlyCloser&) = delete;
  PlyCloser& operator=(const PlyCloser&) = delete;
  ~PlyCloser() { ply_close(ply_); }

 private:
  p_ply ply_;
};

// Returns the size of the file at `path`, or 0 when it cannot be told.
uint64_t FileSize(const char* path) {
  struct stat info;
  // A result of 0 makes Fits refuse any count of at least 1, so a file of unknown size ends in the
  // load failure.
  if (stat(path, &info) != 0 || info.st_size < 0) return 0;
  return static_cast<uint64_t>(info.st_size);
}

// Returns true iff `instances` instances of at least `values` values each
// fit in `file_size` bytes; every value takes at least one byte.
bool Fits(long instances, int values, uint64_t file_size) {
  // The overflow check matters: 2^62 instances of 4 values make 2^64, which would wrap to 0 bytes
  // and seem to fit. Instances must not be negative, or the cast turns them into a huge count.
  uint64_t bytes;
  return !__builtin_mul_overflow(static_cast<uint64_t>(instances),
                                 static_cast<uint64_t>(values), &bytes) &&
         bytes <= file_size;
}

// Sizes `entries` to `count`, or throws the load failure when no vector
// of them can be that long.
template <typename T>
void SizeTo(uint64_t count, std::vector<T>* entries) {
  // The comparison is made in 64 bits, before the cast below could cut the count down to a
  // narrower size_t.
  if (count > entries->max_size()) throw std::runtime_error(kUnableToLoad);
  entries->resize(static_cast<size_t>(count));
}

struct VertexProperty {
  const char* name;
  p_ply_read_cb callback;
  long index;
  long* count;  // Set from the first property of its kind.
};

void AppendInt(int64_t value, std::string* out) {
  // The longest int64_t takes 20 characters, so to_chars cannot run out of room. It writes no
  // terminator, hence the append up to result.ptr.
  char text[24];
  const std::to_chars_result result =
      std::to_chars(text, text + sizeof(text), value);
  out->append(text, result.ptr);
}

// Appends the colour component `c` as the integer floor(c x 255 + 0.5),
// computed in single precision and not clamped.
void AppendColor(float c, std::string* out) {
  const float scaled = std::floor(c * 255.0f + 0.5f);
  // Below 2^31 in magnitude the cast is exact: 0.5 gives 128 and 1.2 gives 306. Larger values,
  // infinities and NaN, for which the comparison is false, take the path below; the longest finite
  // float has 39 digits and a sign, which fits the 64 characters.
  if (std::fabs(scaled) < 2147483648.0f) {
    AppendInt(static_cast<int64_t>(scaled), out);
    return;
  }
  char text[64];
  const std::to_chars_result result = std::to_chars(
      text, text + sizeof(text), scaled, std::chars_format::fixed, 0);
  out->append(text, result.ptr);
}

// A line break inside a comment would end the header line, so each line gets its own comment
// entry. Lines that are blank after trimming are dropped.
void AppendCommentLines(const std::string& comment, std::string* out) {
  size_t start = 0;
  while (start <= comment.size()) {
    size_t end = comment.find('\n', start);
    if (end == std::string::npos) end = comment.size();
    const std::string line = TrimString(comment.substr(start, end - start));
    if (!line.empty()) {
      out->append("comment ");
      out->append(line);
      out->push_back('\n');
    }
    // Steps past the line break. After the last line this is size + 1, which ends the loop: for
    // "a\nb" start takes the values 0, 2 and 4.
    start = end + 1;
  }
}

}  // namespace

void Import_PLY(const char* path, Mesh* mesh) {
  std::setlocale(LC_NUMERIC, "C");
  // Clearing comes before the file is opened, so even a failed open leaves an empty mesh.
  mesh->Clear();
  PlyReadContext context;
  context.mesh = mesh;

  p_ply ply = ply_open(path, nullptr);
  if (ply == nullptr) throw std::runtime_error("Unable to open PLY file.");
  PlyCloser closer(ply);
  if (!ply_read_header(ply)) throw std::runtime_error("Invalid PLY file.");

  // Every comment after the first is joined with one space, even to an
  // empty one.
  const char* first = ply_get_next_comment(ply, nullptr);
  for (const char* comment = first; comment != nullptr;
       comment = ply_get_next_comment(ply, comment)) {
    if (comment != first) mesh->comment.push_back(' ');
    mesh->comment.append(comment);
  }

  // The result is the number of instances the header announces, or 0 when the element or property
  // is absent, which is what leads to the second name.
  long faces = ply_set_read_cb(ply, "face", "vertex_indices", PLYFaceCallback,
                               &context, 0);
  if (faces == 0) {
    faces = ply_set_read_cb(ply, "face", "vertex_index", PLYFaceCallback,
                            &context, 0);
  }
  long vertices = 0;
  long normals = 0;
  long texCoords = 0;
  long colors = 0;
  long ignored = 0;
  // The index of each row must agree with the last index its callback passes to StoreComponent: 2
  // for three components, 1 for s and t. Only the first property of a kind sets its size, so a
  // file with ny but no nx has no normals to fill and the read fails.
  const VertexProperty kProperties[] = {
      {"x", PLYVertexCallback, 0, &vertices},
      {"y", PLYVertexCallback, 1, &ignored},
      {"z", PLYVertexCallback, 2, &ignored},
      {"nx", PLYNormalCallback, 0, &normals},
      {"ny", PLYNormalCallback, 1, &ignored},
      {"nz", PLYNormalCallback, 2, &ignored},
      {"s", PLYTexCoordCallback, 0, &texCoords},
      {"t", PLYTexCoordCallback, 1, &ignored},
      {"red", PLYColorCallback, 0, &colors},
      {"green", PLYColorCallback, 1, &ignored},
      {"blue", PLYColorCallback, 2, &ignored},
  };
  // Counts the known properties that are present. Each takes at least one byte per vertex, so the
  // product in Fits is a lower bound for the body, even when the file has further properties.
  int vertex_values = 0;
  for (const VertexProperty& p : kProperties) {
    const long count =
        ply_set_read_cb(ply, "vertex", p.name, p.callback, &context, p.index);
    *p.count = count;
    if (count > 0) ++vertex_values;
  }

  if (faces < 1 || vertices < 1) {
    throw std::runtime_error("Empty PLY mesh - invalid file format?");
  }
  // Counts that the file cannot hold fail before anything is sized by them.
  const uint64_t file_size = FileSize(path);
  if (!Fits(faces, 1, file_size) || !Fits(vertices, vertex_values, file_size)) {
    throw std::runtime_error(kUnableToLoad);
  }

  // Three corners a face, counted in 64 bits: 3 x faces passes a 32-bit
  // size_t from 1,431,655,766 faces on.
  SizeTo(3 * static_cast<uint64_t>(faces), &mesh->indices);
  SizeTo(static_cast<uint64_t>(vertices), &mesh->vertices);
  SizeTo(static_cast<uint64_t>(normals), &mesh->normals);
  SizeTo(static_cast<uint64_t>(texCoords), &mesh->texCoords);
  SizeTo(static_cast<uint64_t>(colors), &mesh->colors);

  if (!ply_read(ply)) throw std::runtime_error(kUnableToLoad);
}

void Export_PLY(const char* path, Mesh* mesh, Options& options) {
  std::setlocale(LC_NUMERIC, "C");
  // The vertex loop indexes the attributes by vertex number, so a flag may be true only when there
  // is an entry for each vertex.
  const bool write_texcoords = mesh->HasTexCoords() && !options.dropTexCoords;
  const bool write_normals = mesh->HasNormals() && !options.dropNormals;
  const bool write_colors = mesh->HasColors() && !options.dropColors;

  std::ofstream out(path, std::ios::out | std::ios::binary | std::ios::trunc);
  if (!out.good()) throw std::runtime_error(kCouldNotOpenOutput);

  const size_t vertex_count = mesh->vertices.size();
  // Division drops an incomplete triangle at the end: 4 indices give 1 face.
  const size_t triangles = mesh->indices.size() / 3;
  std::string text = "ply\nformat ascii 1.0\n";
  if (!mesh->comment.empty()) AppendCommentLines(mesh->comment, &text);
  text += "element vertex " + std::to_string(vertex_count) + "\n";
  // The order of the property lines must match the order in which the vertex loop writes its
  // values: position, texture coordinates, normal, colour.
  text += "property float x\nproperty float y\nproperty float z\n";
  if (write_texcoords) text += "property float s\nproperty float t\n";
  if (write_normals) {
    text += "property float nx\nproperty float ny\nproperty float nz\n";
  }
  if (write_colors) {
    text += "property uchar red\nproperty uchar green\nproperty uchar blue\n";
  }
  text += "element face " + std::to_string(triangles) + "\n";
  text += "property list uchar int vertex_indices\nend_header\n";

  // The body goes out in blocks of about this many bytes.
  constexpr size_t kBlockBytes = 1 << 20;
  const auto flush_if_full = [&] {
    // Called after whole lines, so a block can exceed the limit by part of a line. The header
    // leaves with the first block.
    if (text.size() < kBlockBytes) return;
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    text.clear();
  };
  for (size_t i = 0; i < vertex_count; ++i) {
    const Vector3& v = mesh->vertices[i];
    AppendFloat(v.x, &text);
    text.push_back(' ');
    AppendFloat(v.y, &text);
    text.push_back(' ');
    AppendFloat(v.z, &text);
    if (write_texcoords) {
      const Vector2& t = mesh->texCoords[i];
      text.push_back(' ');
      AppendFloat(t.x, &text);
      text.push_back(' ');
      AppendFloat(t.y, &text);
    }
    if (write_normals) {
      const Vector3& n = mesh->normals[i];
      text.push_back(' ');
      AppendFloat(n.x, &text);
      text.push_back(' ');
      AppendFloat(n.y, &text);
      text.push_back(' ');
      AppendFloat(n.z, &text);
    }
    if (write_colors) {
      const Vector4& c = mesh->colors[i];
      text.push_back(' ');
      AppendColor(c.x, &text);
      text.push_back(' ');
      AppendColor(c.y, &text);
      text.push_back(' ');
      AppendColor(c.z, &text);
    }
    text.push_back('\n');
    flush_if_full();
  }
  for (size_t k = 0; k < triangles; ++k) {
    text.append("3 ");
    AppendInt(mesh->indices[3 * k], &text);
    text.push_back(' ');
    AppendInt(mesh->indices[3 * k + 1], &text);
    text.push_back(' ');
    AppendInt(mesh->indices[3 * k + 2], &text);
    text.push_back('\n');
    flush_if_full();
  }
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Closing pushes out what the stream still buffers, so an error such as a full disk may appear
  // only here. Stream errors persist, so the one check afterwards also covers the earlier writes.
  out.close();
  if (out.fail()) throw std::runtime_error(kCouldNotWrite);
}

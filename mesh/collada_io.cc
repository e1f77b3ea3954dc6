#include "mesh/collada_io.h"

#include <locale.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <limits>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "mesh/internal/file_errors.h"
#include "mesh/internal/float_text.h"
#include "mesh/internal/xml_depth.h"

namespace {

// ---------------------------------------------------------------------------
// Import

enum InputSemantic {
  kVertex = 0,
  kNormal = 1,
  kTexCoord = 2,
  kPositions = 3,
  kIgnored = 4,
};

struct Source {
  std::vector<float> values;
  int stride = 0;
  int count = 0;  // Read, never used.
  int offset = 0;
  std::vector<std::string> strings;  // Never filled.
};

struct Input {
  std::string source;  // Without its first character.
  int semantic = kIgnored;
  unsigned int offset = 0;
};

using SourceTable = std::unordered_map<std::string, Source>;
using VertexEntries = std::map<std::string, std::vector<Input>>;

InputSemantic ToSemantic(const std::string& text) {
  if (text == "VERTEX") return kVertex;
  if (text == "NORMAL") return kNormal;
  if (text == "TEXCOORD") return kTexCoord;
  if (text == "POSITIONS") return kPositions;
  return kIgnored;
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' ||
         c == '\f';
}

// Returns the attribute's text, empty when it is absent.
std::string AttributeText(const TiXmlElement* element, const char* name) {
  const char* value = element->Attribute(name);
  return value != nullptr ? std::string(value) : std::string();
}

// Converts leading white space, a sign and digits as a decimal integer; no
// digits give 0, and magnitudes beyond 2^63 saturate.
int64_t ParseInteger(const char* text, const char** end) {
  const char* p = text;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  uint64_t magnitude = 0;
  constexpr uint64_t kLimit = uint64_t{1} << 63;
  for (; *p >= '0' && *p <= '9'; ++p) {
    const uint64_t digit = static_cast<uint64_t>(*p - '0');
    magnitude =
        magnitude > (kLimit - digit) / 10 ? kLimit : magnitude * 10 + digit;
  }
  if (end != nullptr) *end = p;
  if (negative) {
    return magnitude == kLimit ? std::numeric_limits<int64_t>::min()
                               : -static_cast<int64_t>(magnitude);
  }
  return magnitude >= kLimit ? std::numeric_limits<int64_t>::max()
                             : static_cast<int64_t>(magnitude);
}

// Returns the attribute as an int (clamped), 0 when absent.
int IntAttribute(const TiXmlElement* element, const char* name) {
  const char* value = element->Attribute(name);
  if (value == nullptr) return 0;
  while (IsSpace(*value)) ++value;
  const int64_t number = ParseInteger(value, nullptr);
  if (number < std::numeric_limits<int>::min()) {
    return std::numeric_limits<int>::min();
  }
  if (number > std::numeric_limits<int>::max()) {
    return std::numeric_limits<int>::max();
  }
  return static_cast<int>(number);
}

// Calls `visit(first, last)` for every whitespace-separated token of `text`.
template <typename Visit>
void ForEachToken(const char* text, Visit visit) {
  if (text == nullptr) return;
  const char* p = text;
  for (;;) {
    while (IsSpace(*p)) ++p;
    if (*p == '\0') return;
    const char* start = p;
    while (*p != '\0' && !IsSpace(*p)) ++p;
    visit(start, p);
  }
}

// Converts a plain decimal token ("-12.5", "3e-4") exactly as the C library
// would when its digits fit 53 bits and its power of ten is at most 10^22:
// both numbers are then exact doubles, and one division or product rounds
// correctly. Returns false for any other token.
bool ParseSimpleDouble(const char* first, const char* last, double* value) {
  static constexpr double kPowers[] = {
      1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
      1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const char* p = first;
  const bool negative = p < last && *p == '-';
  if (negative) ++p;
  uint64_t mantissa = 0;
  int digits = 0;
  int exponent = 0;
  bool any_digit = false;
  for (; p < last && *p >= '0' && *p <= '9'; ++p) {
    any_digit = true;
    if (mantissa != 0 || *p != '0') ++digits;
    mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
    if (digits > 15) return false;
  }
  if (p < last && *p == '.') {
    for (++p; p < last && *p >= '0' && *p <= '9'; ++p) {
      any_digit = true;
      if (mantissa != 0 || *p != '0') ++digits;
      mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
      --exponent;
      if (digits > 15) return false;
    }
  }
  if (!any_digit) return false;
  if (p < last && (*p == 'e' || *p == 'E')) {
    ++p;
    const bool negative_exponent = p < last && *p == '-';
    if (p < last && (*p == '-' || *p == '+')) ++p;
    int written = 0;
    int count = 0;
    for (; p < last && *p >= '0' && *p <= '9' && count < 4; ++p, ++count) {
      written = written * 10 + (*p - '0');
    }
    if (count == 0 || count == 4) return false;
    exponent += negative_exponent ? -written : written;
  }
  if (p != last || exponent < -22 || exponent > 22) return false;
  double result = static_cast<double>(mantissa);
  result =
      exponent < 0 ? result / kPowers[-exponent] : result * kPowers[exponent];
  *value = negative ? -result : result;
  return true;
}

// Converts the longest valid prefix of a token with C conventions; a token
// without one gives 0. REQUIRES: the token ends at white space or at the end
// of the text, and the numeric locale is "C".
float ParseFloat(const char* first, const char* last) {
  double value = 0.0;
  if (ParseSimpleDouble(first, last, &value)) return static_cast<float>(value);
  return static_cast<float>(std::strtod(first, nullptr));
}

// Makes room for the tokens expected in `text` after what `values` holds.
// Numbers in these lists take at least two characters with their separator;
// reserving for one per four characters spares most regrowth. Room grows at
// least geometrically, since a repeated source appends text after text.
template <typename T>
void ReserveForTokens(const char* text, std::vector<T>* values) {
  if (text == nullptr) return;
  const size_t wanted = values->size() + std::strlen(text) / 4;
  if (wanted > values->capacity()) {
    values->reserve(std::max(wanted, 2 * values->capacity()));
  }
}

void ReadFloatArray(const char* text, std::vector<float>* values) {
  ReserveForTokens(text, values);
  ForEachToken(text, [values](const char* first, const char* last) {
    values->push_back(ParseFloat(first, last));
  });
}

void ReadIndexArray(const char* text, std::vector<uint32_t>* indices) {
  if (text == nullptr) return;
  ReserveForTokens(text, indices);
  const char* p = text;
  for (;;) {
    while (IsSpace(*p)) ++p;
    if (*p == '\0') return;
    // Up to 18 digits cannot overflow; longer numbers take the saturating
    // path.
    const char* start = p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    const char* digits = p;
    uint64_t magnitude = 0;  // Wraps past 19 digits; redone below then.
    for (unsigned d; (d = static_cast<unsigned char>(*p) - '0') < 10; ++p) {
      magnitude = magnitude * 10 + d;
    }
    if (p - digits > 18) {
      magnitude = static_cast<uint64_t>(ParseInteger(start, &p));
    } else if (negative) {
      magnitude = 0 - magnitude;
    }
    indices->push_back(static_cast<uint32_t>(magnitude));
    while (*p != '\0' && !IsSpace(*p)) ++p;  // The rest of the token.
  }
}

void ReadSource(const TiXmlElement* element, SourceTable* sources) {
  Source& source = (*sources)[AttributeText(element, "id")];
  const TiXmlElement* accessor = TiXmlHandle(const_cast<TiXmlElement*>(element))
                                     .FirstChildElement("technique_common")
                                     .FirstChildElement("accessor")
                                     .ToElement();
  if (accessor != nullptr) {
    source.stride = IntAttribute(accessor, "stride");
    source.count = IntAttribute(accessor, "count");
    if (accessor->Attribute("offset") != nullptr) {
      source.offset = IntAttribute(accessor, "offset");
    }
  }
  const TiXmlElement* floats = element->FirstChildElement("float_array");
  if (floats != nullptr) ReadFloatArray(floats->GetText(), &source.values);
}

Input MakeInput(const TiXmlElement* element) {
  Input input;
  const std::string source = AttributeText(element, "source");
  if (!source.empty()) input.source = source.substr(1);
  input.semantic = ToSemantic(AttributeText(element, "semantic"));
  return input;
}

// Maps (position, normal, texture) index triples to vertex numbers, which
// are filed densely from 0. Triples are chained under their position index
// in a direct table while position indices stay below a bound proportional
// to the corners walked so far; larger ones go to a tree.
class CornerTable {
 public:
  // Returns the number filed under the triple, or files `next` (the count of
  // numbers filed so far) under it and returns `next`.
  uint32_t FindOrInsert(uint32_t position, uint32_t normal, uint32_t texture,
                        uint32_t next) {
    ++corners_;
    if (position < heads_.size()) {
      for (uint32_t n = heads_[position]; n != 0; n = entries_[n - 1].next) {
        const Entry& entry = entries_[n - 1];
        if (entry.normal == normal && entry.texture == texture) return n - 1;
      }
    }
    // A triple filed in the tree while the limit was lower stays there.
    const std::array<uint32_t, 3> key = {position, normal, texture};
    if (!others_.empty()) {
      const auto found = others_.find(key);
      if (found != others_.end()) return found->second;
    }
    if (position < DirectLimit()) {
      if (position >= heads_.size()) {
        heads_.resize(std::max<size_t>(position + 1, 2 * heads_.size()), 0);
      }
      entries_.push_back({normal, texture, heads_[position]});
      heads_[position] = next + 1;
    } else {
      others_.emplace(key, next);
      entries_.push_back({});  // Keeps numbers dense.
    }
    return next;
  }

 private:
  struct Entry {
    uint32_t normal = 0;
    uint32_t texture = 0;
    uint32_t next = 0;  // 1 + number of the next entry in the chain, or 0.
  };

  size_t DirectLimit() const { return 4 * corners_ + 4096; }

  std::vector<uint32_t> heads_;  // 1 + number of the chain's first entry.
  std::vector<Entry> entries_;   // Indexed by vertex number.
  std::map<std::array<uint32_t, 3>, uint32_t> others_;
  size_t corners_ = 0;
};

// The attributes of one geometry, before they join the mesh.
struct GeometryData {
  std::vector<Vector3> positions;
  std::vector<Vector3> normals;
  std::vector<Vector2> texCoords;
  std::vector<uint32_t> corners;
};

// Resolves source ids of one geometry's triangle inputs.
class SourceResolver {
 public:
  SourceResolver(SourceTable* sources, const VertexEntries* entries)
      : sources_(sources), entries_(entries) {}

  // Returns the source named `id`, or the first known source that the
  // vertex entry `id` names. Throws std::string "Error" when there is none.
  const Source& GetSource(const std::string& id) const {
    const auto source = sources_->find(id);
    if (source != sources_->end()) return source->second;
    const auto entry = entries_->find(id);
    if (entry != entries_->end()) {
      for (const Input& input : entry->second) {
        const auto named = sources_->find(input.source);
        if (named != sources_->end()) return named->second;
      }
    }
    throw std::string("Error");
  }

 private:
  SourceTable* sources_;
  const VertexEntries* entries_;
};

// Returns component `j` of entry `index` of `source`, 0 when the stride has
// no such component or the position lies outside the values.
float Component(const Source& source, uint32_t index, int j) {
  if (source.stride <= j) return 0.0f;
  // 64 bits hold offset + index x stride + j for any int offset and stride.
  const int64_t position = static_cast<int64_t>(source.offset) +
                           static_cast<int64_t>(index) * source.stride + j;
  if (position < 0 || position >= static_cast<int64_t>(source.values.size())) {
    return 0.0f;
  }
  return source.values[static_cast<size_t>(position)];
}

// One attribute of a triangle corner: where its source is and whether the
// triangles have it.
struct Attribute {
  bool present = false;
  std::string id;
  const Source* source = nullptr;  // Resolved on first use.

  const Source& Get(const SourceResolver& resolver) {
    if (source == nullptr) source = &resolver.GetSource(id);
    return *source;
  }
};

void InsertVertNormalTexcoord(const SourceResolver& resolver, uint32_t position,
                              uint32_t normal, uint32_t texture,
                              Attribute* positions, Attribute* normals,
                              Attribute* texCoords, GeometryData* data) {
  if (positions->present) {
    const Source& s = positions->Get(resolver);
    data->positions.emplace_back(Component(s, position, 0),
                                 Component(s, position, 1),
                                 Component(s, position, 2));
  }
  if (normals->present) {
    const Source& s = normals->Get(resolver);
    data->normals.emplace_back(Component(s, normal, 0), Component(s, normal, 1),
                               Component(s, normal, 2));
  }
  if (texCoords->present) {
    const Source& s = texCoords->Get(resolver);
    data->texCoords.emplace_back(Component(s, texture, 0),
                                 Component(s, texture, 1));
  }
}

void ReadInputs(const TiXmlElement* triangles, std::vector<Input>* inputs,
                Attribute* positions, Attribute* normals,
                Attribute* texCoords) {
  for (const TiXmlElement* element = triangles->FirstChildElement("input");
       element != nullptr; element = element->NextSiblingElement("input")) {
    Input input = MakeInput(element);
    input.offset = static_cast<unsigned int>(IntAttribute(element, "offset"));
    Attribute* attribute = input.semantic == kVertex     ? positions
                           : input.semantic == kNormal   ? normals
                           : input.semantic == kTexCoord ? texCoords
                                                         : nullptr;
    if (attribute != nullptr) {
      attribute->present = true;
      attribute->id = input.source;
    }
    inputs->push_back(std::move(input));
  }
}

// Appends `data` to the mesh; its corners are renumbered past the vertices
// that the mesh already has.
void AppendGeometry(const GeometryData& data, Mesh* mesh) {
  const size_t vertex_total = mesh->vertices.size();
  const size_t index_total = mesh->indices.size();
  mesh->indices.resize(index_total + data.corners.size());
  int32_t* indices = mesh->indices.data() + index_total;
  for (uint32_t corner : data.corners) {
    *indices++ = static_cast<int32_t>(corner + vertex_total);
  }
  mesh->vertices.insert(mesh->vertices.end(), data.positions.begin(),
                        data.positions.end());
  mesh->normals.insert(mesh->normals.end(), data.normals.begin(),
                       data.normals.end());
  mesh->texCoords.insert(mesh->texCoords.end(), data.texCoords.begin(),
                         data.texCoords.end());
}

void ImportGeometry(const TiXmlElement* geometry, SourceTable* sources,
                    Mesh* mesh) {
  const TiXmlElement* mesh_element = geometry->FirstChildElement("mesh");
  if (mesh_element == nullptr) return;

  for (const TiXmlElement* element = mesh_element->FirstChildElement("source");
       element != nullptr; element = element->NextSiblingElement()) {
    if (element->ValueStr() == "source") ReadSource(element, sources);
  }

  VertexEntries entries;
  const TiXmlElement* vertices = mesh_element->FirstChildElement("vertices");
  if (vertices != nullptr) {
    std::vector<Input>& list = entries[AttributeText(vertices, "id")];
    for (const TiXmlElement* element = vertices->FirstChildElement("input");
         element != nullptr; element = element->NextSiblingElement()) {
      if (element->ValueStr() == "input") list.push_back(MakeInput(element));
    }
  }

  const TiXmlElement* triangles = mesh_element->FirstChildElement("triangles");
  if (triangles == nullptr) return;
  std::vector<Input> inputs;
  Attribute positions, normals, texCoords;
  ReadInputs(triangles, &inputs, &positions, &normals, &texCoords);
  std::vector<uint32_t> list;
  const TiXmlElement* p = triangles->FirstChildElement("p");
  if (p != nullptr) ReadIndexArray(p->GetText(), &list);

  // Without inputs there are no corners to walk.
  GeometryData data;
  const size_t k = inputs.size();
  if (k > 0) {
    const SourceResolver resolver(sources, &entries);
    CornerTable table;
    data.corners.reserve((list.size() + k - 1) / k);
    uint32_t made = 0;
    for (size_t i = 0; i < list.size(); i += k) {
      uint32_t index[3] = {0, 0, 0};  // Position, normal, texture.
      for (const Input& input : inputs) {
        if (input.semantic > kTexCoord) continue;
        const uint64_t at = uint64_t{i} + input.offset;
        index[input.semantic] = at < list.size() ? list[at] : 0;
      }
      const uint32_t number =
          table.FindOrInsert(index[0], index[1], index[2], made);
      data.corners.push_back(number);
      if (number == made) {
        ++made;
        InsertVertNormalTexcoord(resolver, index[0], index[1], index[2],
                                 &positions, &normals, &texCoords, &data);
      }
    }
  }
  AppendGeometry(data, mesh);
}

// ---------------------------------------------------------------------------
// Export

constexpr char kColladaNamespace[] =
    "http://www.collada.org/2005/11/COLLADASchema";

std::string MakeISO8601DateTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local = {};
  localtime_r(&now, &local);
  char text[64];
  std::snprintf(text, sizeof(text), "%i-%02i-%02iT%02i:%02i:%02i",
                local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

// Returns `count` floats, each as AppendFloat writes it and followed by one
// space.
std::string FloatArrayToXML(const float* values, size_t count) {
  std::string text;
  text.reserve(count * 10);
  for (size_t i = 0; i < count; ++i) {
    AppendFloat(values[i], &text);
    text.push_back(' ');
  }
  return text;
}

TiXmlElement* AddElement(TiXmlNode* parent, const char* name) {
  return parent->LinkEndChild(new TiXmlElement(name))->ToElement();
}

void AddText(TiXmlElement* element, const std::string& text) {
  element->LinkEndChild(new TiXmlText(text));
}

struct SourceLayout {
  const char* id;
  const char* name;
  const char* array_id;
  const char* array_ref;
  const char* params;  // One letter per component.
};

std::vector<float> Flatten(const std::vector<Vector3>& values) {
  std::vector<float> out;
  out.reserve(3 * values.size());
  for (const Vector3& v : values) out.insert(out.end(), {v.x, v.y, v.z});
  return out;
}

std::vector<float> Flatten(const std::vector<Vector2>& values) {
  std::vector<float> out;
  out.reserve(2 * values.size());
  for (const Vector2& v : values) out.insert(out.end(), {v.x, v.y});
  return out;
}

// Adds a `source` whose float array holds `values`, `params` of them per
// vertex.
void AddSource(TiXmlElement* mesh, const SourceLayout& layout,
               const std::vector<float>& values, int vertex_count) {
  const int stride =
      static_cast<int>(std::char_traits<char>::length(layout.params));
  TiXmlElement* source = AddElement(mesh, "source");
  source->SetAttribute("id", layout.id);
  source->SetAttribute("name", layout.name);
  TiXmlElement* floats = AddElement(source, "float_array");
  floats->SetAttribute("id", layout.array_id);
  floats->SetAttribute("count", stride * vertex_count);
  AddText(floats, FloatArrayToXML(values.data(), values.size()));
  TiXmlElement* accessor =
      AddElement(AddElement(source, "technique_common"), "accessor");
  accessor->SetAttribute("count", vertex_count);
  accessor->SetAttribute("offset", 0);
  accessor->SetAttribute("source", layout.array_ref);
  accessor->SetAttribute("stride", stride);
  for (const char* param = layout.params; *param != '\0'; ++param) {
    TiXmlElement* element = AddElement(accessor, "param");
    element->SetAttribute("name", std::string(1, *param));
    element->SetAttribute("type", "float");
  }
}

std::string IndexListText(const std::vector<int32_t>& indices, int inputs) {
  std::string text;
  text.reserve(indices.size() * static_cast<size_t>(inputs) * 7);
  char number[16];
  for (int32_t index : indices) {
    const std::to_chars_result result =
        std::to_chars(number, number + sizeof(number), index);
    for (int i = 0; i < inputs; ++i) {
      text.append(number, result.ptr);
      text.push_back(' ');
    }
  }
  return text;
}

// ---------------------------------------------------------------------------
// Reading text

// Reads the regular file at `path` into `text`. Returns false when it
// cannot be opened or read, is no regular file (a directory, or a device
// such as /dev/zero, which would never end) or is empty: as the library's
// file loading, which takes the length from the end of the file.
bool ReadFile(const char* path, std::string* text) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  struct stat info;
  const bool regular =
      fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode) &&
      info.st_size > 0 &&
      static_cast<uint64_t>(info.st_size) < std::numeric_limits<size_t>::max();
  bool read = false;
  if (regular) {
    text->resize(static_cast<size_t>(info.st_size));
    read = std::fread(text->data(), 1, text->size(), file) == text->size();
  }
  std::fclose(file);
  return read;
}

// Turns "\r\n" and a lone "\r" into "\n", as the library's file loading
// does.
void NormalizeLineEnds(std::string* text) {
  size_t out = text->find('\r');
  if (out == std::string::npos) return;
  for (size_t in = out; in < text->size(); ++in) {
    char c = (*text)[in];
    if (c == '\r') {
      c = '\n';
      if (in + 1 < text->size() && (*text)[in + 1] == '\n') ++in;
    }
    (*text)[out++] = c;
  }
  text->resize(out);
}

// Gives the calling thread the character classes of the "C" locale while
// it lives, whatever the host app's locale: the library decides upper and
// lower case, white space and letters by them, and the nesting scan by
// ASCII. Other threads keep theirs.
class ClassicCharacterClasses {
 public:
  ClassicCharacterClasses()
      : classic_(newlocale(LC_CTYPE_MASK, "C", locale_t{})),
        previous_(classic_ != locale_t{} ? uselocale(classic_) : nullptr) {}
  ClassicCharacterClasses(const ClassicCharacterClasses&) = delete;
  ClassicCharacterClasses& operator=(const ClassicCharacterClasses&) = delete;
  ~ClassicCharacterClasses() {
    if (!active()) return;
    uselocale(previous_);
    freelocale(classic_);
  }

  bool active() const { return classic_ != locale_t{}; }

 private:
  locale_t classic_;
  locale_t previous_;
};

// Parses `text` into `doc` unless the library would take too long or need
// too much stack: it parses recursively, one level of the call stack per
// open element, and walks up to the document for every node it makes.
// The text is cut at its first NUL byte, and the library reads it in the
// encoding that the nesting scan reads it in, with the "C" locale's
// character classes, so that both read the same characters and markup.
// Returns false when the text nests deeper than kDaeMaxNesting or costs
// more than kDaeMaxWorkPerByte, or when the library returns null with an
// error (it also returns null for a document that ends right after its
// root element). `text` gets NUL bytes appended, since the library steps
// over a multi-byte character by its lead byte alone, up to three bytes
// past the text's terminator.
bool ParseBounded(std::string* text, TiXmlDocument* doc) {
  text->resize(std::strlen(text->c_str()));
  constexpr size_t kMaxDepth = kDaeMaxNesting;
  // A small document may nest to the limit, whatever its size.
  const uint64_t max_work = kDaeMaxWorkPerByte * uint64_t{text->size()} +
                            2 * uint64_t{kMaxDepth} * kMaxDepth;
  const XmlEncoding encoding = DetectXmlEncoding(*text);
  const XmlNesting nesting =
      ScanXmlNesting(*text, encoding, kMaxDepth, max_work);
  if (nesting.depth > kMaxDepth || nesting.work > max_work) return false;
  text->append(3, '\0');
  const ClassicCharacterClasses classic;
  if (!classic.active()) return false;
  const TiXmlEncoding as_scanned = encoding == XmlEncoding::kUtf8
                                       ? TIXML_ENCODING_UTF8
                                       : TIXML_ENCODING_LEGACY;
  return doc->Parse(text->c_str(), nullptr, as_scanned) != nullptr ||
         !doc->Error();
}

}  // namespace

void Import_DAE(const char* path, Mesh* mesh) {
  std::setlocale(LC_NUMERIC, "C");
  std::string text;
  if (!ReadFile(path, &text)) {
    throw std::runtime_error(kCouldNotOpenInput);
  }
  NormalizeLineEnds(&text);
  TiXmlDocument doc(path);
  if (!ParseBounded(&text, &doc) || doc.Error()) {
    throw std::runtime_error(kCouldNotOpenInput);
  }
  Import_DAE(doc, mesh);
}

void Import_DAE(std::istream& in, Mesh* mesh) {
  std::setlocale(LC_NUMERIC, "C");
  std::string text((std::istreambuf_iterator<char>(in)),
                   std::istreambuf_iterator<char>());
  TiXmlDocument doc("model");
  if (!ParseBounded(&text, &doc)) return;
  Import_DAE(doc, mesh);
}

void Import_DAE(TiXmlDocument& doc, Mesh* mesh) {
  std::setlocale(LC_NUMERIC, "C");
  mesh->Clear();
  SourceTable sources;  // Shared by every geometry of the document.
  const TiXmlElement* geometry = TiXmlHandle(&doc)
                                     .FirstChildElement()
                                     .FirstChildElement("library_geometries")
                                     .FirstChildElement("geometry")
                                     .ToElement();
  for (; geometry != nullptr; geometry = geometry->NextSiblingElement()) {
    ImportGeometry(geometry, &sources, mesh);
  }
}

void Export_DAE(const char* path, Mesh* mesh, Options& options) {
  std::setlocale(LC_NUMERIC, "C");
  TiXmlDocument doc;
  Export_DAE(doc, mesh, options);
  // The library's own SaveFile(path) ignores the result of closing the file,
  // so a write that the system refuses late would pass for a whole file.
  std::FILE* file = std::fopen(path, "w");
  if (file == nullptr) throw std::runtime_error(kCouldNotOpenOutput);
  const bool printed = doc.SaveFile(file);
  const bool closed = std::fclose(file) == 0;
  if (doc.Error()) throw std::runtime_error(doc.ErrorDesc());
  if (!printed || !closed) {
    throw std::runtime_error(kCouldNotWrite);
  }
}

void Export_DAE(std::ostream& out, Mesh* mesh, Options& options) {
  TiXmlDocument doc("model");
  Export_DAE(doc, mesh, options);
  TiXmlPrinter printer;
  printer.SetIndent("    ");
  doc.Accept(&printer);
  out.write(printer.Str().data(),
            static_cast<std::streamsize>(printer.Str().size()));
}

void Export_DAE(TiXmlDocument& doc, Mesh* mesh, Options& options) {
  const int vertex_count = static_cast<int>(mesh->vertices.size());
  const int triangle_count = static_cast<int>(mesh->indices.size() / 3);
  const bool write_normals = mesh->HasNormals() && !options.dropNormals;
  const bool write_texcoords = mesh->HasTexCoords() && !options.dropTexCoords;
  const std::string stamp = MakeISO8601DateTime();

  doc.LinkEndChild(new TiXmlDeclaration("1.0", "utf-8", ""));
  TiXmlElement* collada = AddElement(&doc, "COLLADA");
  collada->SetAttribute("xmlns", kColladaNamespace);
  collada->SetAttribute("version", "1.4.1");

  TiXmlElement* asset = AddElement(collada, "asset");
  TiXmlElement* contributor = AddElement(asset, "contributor");
  AddText(AddElement(contributor, "authoring_tool"), "polyxo");
  AddText(AddElement(contributor, "comments"), mesh->comment);
  AddText(AddElement(asset, "created"), stamp);
  AddText(AddElement(asset, "modified"), stamp);

  TiXmlElement* geometry =
      AddElement(AddElement(collada, "library_geometries"), "geometry");
  geometry->SetAttribute("id", "Mesh-1");
  geometry->SetAttribute("name", "Mesh-1");
  TiXmlElement* mesh_element = AddElement(geometry, "mesh");
  AddSource(mesh_element,
            {"Mesh-1-positions", "position", "Mesh-1-positions-array",
             "#Mesh-1-positions-array", "XYZ"},
            Flatten(mesh->vertices), vertex_count);
  if (write_normals) {
    AddSource(mesh_element,
              {"Mesh-1-normals", "normal", "Mesh-1-normals-array",
               "#Mesh-1-normals-array", "XYZ"},
              Flatten(mesh->normals), vertex_count);
  }
  if (write_texcoords) {
    AddSource(mesh_element,
              {"Mesh-1-map1", "map1", "Mesh-1-map1-array", "#Mesh-1-map1-array",
               "ST"},
              Flatten(mesh->texCoords), vertex_count);
  }
  TiXmlElement* vertices = AddElement(mesh_element, "vertices");
  vertices->SetAttribute("id", "Mesh-1-vertices");
  TiXmlElement* position_input = AddElement(vertices, "input");
  position_input->SetAttribute("semantic", "POSITION");
  position_input->SetAttribute("source", "#Mesh-1-positions");

  TiXmlElement* triangles = AddElement(mesh_element, "triangles");
  triangles->SetAttribute("count", triangle_count);
  int inputs = 0;
  TiXmlElement* vertex_input = AddElement(triangles, "input");
  vertex_input->SetAttribute("offset", inputs++);
  vertex_input->SetAttribute("semantic", "VERTEX");
  vertex_input->SetAttribute("source", "#Mesh-1-vertices");
  if (write_normals) {
    TiXmlElement* input = AddElement(triangles, "input");
    input->SetAttribute("offset", inputs++);
    input->SetAttribute("semantic", "NORMAL");
    input->SetAttribute("source", "#Mesh-1-normals");
  }
  if (write_texcoords) {
    TiXmlElement* input = AddElement(triangles, "input");
    input->SetAttribute("offset", inputs++);
    input->SetAttribute("semantic", "TEXCOORD");
    input->SetAttribute("source", "#Mesh-1-map1");
    input->SetAttribute("set", 0);
  }
  AddText(AddElement(triangles, "p"), IndexListText(mesh->indices, inputs));

  TiXmlElement* scene =
      AddElement(AddElement(collada, "library_visual_scenes"), "visual_scene");
  scene->SetAttribute("id", "Scene-1");
  scene->SetAttribute("name", "Scene-1");
  TiXmlElement* node = AddElement(scene, "node");
  node->SetAttribute("id", "Object-1");
  node->SetAttribute("name", "Object-1");
  AddElement(node, "instance_geometry")->SetAttribute("url", "#Mesh-1");
  AddElement(AddElement(collada, "scene"), "instance_visual_scene")
      ->SetAttribute("url", "#Scene-1");
}

// Feeds arbitrary bytes to the COLLADA stream reader and writes back what it
// read, also after a failure. It also checks the nesting bound against the
// XML library: whatever text the bound lets through, the library's tree is
// never deeper than the scan said. Besides libFuzzer's own mutations, it
// puts pieces of XML that steer the library's reading (mesh/testing/
// xml_pieces.h) into inputs, or makes a new input of them: coverage alone
// seldom strings together a declaration, a lead byte and an end tag.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>

#include "mesh/collada_io.h"
#include "mesh/fuzz/write_back.h"
#include "mesh/internal/xml_depth.h"
#include "mesh/testing/xml_pieces.h"
#include "mesh/testing/xml_tree_depth.h"

namespace {

using mesh_testing::RandomXmlDocument;
using mesh_testing::XmlPiece;
using mesh_testing::XmlTreeDepth;

void CheckDepthBound(const std::string& text) {
  const size_t limit = kDaeMaxNesting;
  const XmlEncoding encoding = DetectXmlEncoding(text);
  const size_t scanned =
      ScanXmlNesting(text, encoding, limit, UINT64_MAX).depth;
  if (scanned > limit) return;
  bool error;
  const size_t depth = XmlTreeDepth(text, encoding, &error);
  if (depth > scanned) {
    std::fprintf(stderr, "tree depth %zu, scan %zu\n", depth, scanned);
    std::abort();
  }
}

}  // namespace

// libFuzzer's own mutation; absent where the corpus is only replayed, which
// never mutates.
extern "C" [[gnu::weak]] size_t LLVMFuzzerMutate(uint8_t* data, size_t size,
                                                 size_t max_size);

// Mutates an input one of three ways, chosen by `random_value`: libFuzzer's
// own mutation, a piece of XML put in at a random place, or a new document
// of pieces.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size,
                                          size_t max_size,
                                          unsigned int random_value) {
  std::minstd_rand random(random_value);
  std::string text;
  switch (random() % 3) {
    case 0:
      return LLVMFuzzerMutate(data, size, max_size);
    case 1: {
      text.assign(reinterpret_cast<const char*>(data), size);
      text.insert(random() % (size + 1), XmlPiece(random()));
      break;
    }
    default:
      text = RandomXmlDocument(random, 24);
      break;
  }
  if (text.size() > max_size) return LLVMFuzzerMutate(data, size, max_size);
  std::copy(text.begin(), text.end(), data);
  return text.size();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CheckDepthBound(text);
  std::istringstream in(text);
  Mesh mesh;
  try {
    Import_DAE(in, &mesh);
  } catch (const std::runtime_error&) {
  } catch (const std::string&) {
  }
  WriteBack(&mesh);
  return 0;
}

#include "mesh/internal/sort_vertex.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {

// Maps a float to an unsigned key whose integer order is the float order,
// with -0.0 folded into 0.0.
inline uint32_t OrderedKey(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof(bits));
  if (bits == 0x80000000u) bits = 0;
  return (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
}

// The 96-bit key (x most significant) is sorted in nine passes of 11, 11 and
// 10 bits per coordinate, least significant first.
constexpr int kPasses = 9;
constexpr int kBuckets = 2048;

struct Digit {
  int coordinate;  // 0 = x, 1 = y, 2 = z.
  int shift;
  uint32_t mask;
};

constexpr std::array<Digit, kPasses> kDigits = {{
    {2, 0, 0x7ff},
    {2, 11, 0x7ff},
    {2, 22, 0x3ff},
    {1, 0, 0x7ff},
    {1, 11, 0x7ff},
    {1, 22, 0x3ff},
    {0, 0, 0x7ff},
    {0, 11, 0x7ff},
    {0, 22, 0x3ff},
}};

template <int kCoordinate>
inline uint32_t CoordinateKey(const SortVertex& v) {
  if constexpr (kCoordinate == 0) return OrderedKey(v.x);
  if constexpr (kCoordinate == 1) return OrderedKey(v.y);
  return OrderedKey(v.z);
}

// Moves every corner of `source` to `target` in the bucket order of one digit;
// `offsets` holds each bucket's first position and is used up.
template <int kCoordinate>
void Scatter(const SortVertex* source, size_t n, const Digit& digit,
             uint32_t* offsets, SortVertex* target) {
  for (size_t i = 0; i < n; ++i) {
    const SortVertex& v = source[i];
    const uint32_t d =
        (CoordinateKey<kCoordinate>(v) >> digit.shift) & digit.mask;
    target[offsets[d]++] = v;
  }
}

uint32_t DigitOf(const SortVertex& v, const Digit& digit) {
  const uint32_t key = digit.coordinate == 0   ? CoordinateKey<0>(v)
                       : digit.coordinate == 1 ? CoordinateKey<1>(v)
                                               : CoordinateKey<2>(v);
  return (key >> digit.shift) & digit.mask;
}

}  // namespace

void SortCorners(std::vector<SortVertex>* corners,
                 std::vector<SortVertex>* scratch) {
  const size_t n = corners->size();
  if (n < 2) return;
  scratch->resize(n);

  // One read of the data gives the bucket counts of every pass.
  std::vector<std::array<uint32_t, kBuckets>> counts(kPasses);
  for (auto& pass : counts) pass.fill(0);
  for (const SortVertex& v : *corners) {
    const uint32_t kx = OrderedKey(v.x);
    const uint32_t ky = OrderedKey(v.y);
    const uint32_t kz = OrderedKey(v.z);
    ++counts[0][kz & 0x7ff];
    ++counts[1][(kz >> 11) & 0x7ff];
    ++counts[2][kz >> 22];
    ++counts[3][ky & 0x7ff];
    ++counts[4][(ky >> 11) & 0x7ff];
    ++counts[5][ky >> 22];
    ++counts[6][kx & 0x7ff];
    ++counts[7][(kx >> 11) & 0x7ff];
    ++counts[8][kx >> 22];
  }

  SortVertex* source = corners->data();
  SortVertex* target = scratch->data();
  for (int pass = 0; pass < kPasses; ++pass) {
    const Digit& digit = kDigits[pass];
    std::array<uint32_t, kBuckets>& count = counts[pass];
    // A digit that all keys share leaves the order as it is.
    if (count[DigitOf(source[0], digit)] == n) continue;

    uint32_t next = 0;
    for (uint32_t& c : count) {
      const uint32_t here = c;
      c = next;
      next += here;
    }
    if (digit.coordinate == 0) {
      Scatter<0>(source, n, digit, count.data(), target);
    } else if (digit.coordinate == 1) {
      Scatter<1>(source, n, digit, count.data(), target);
    } else {
      Scatter<2>(source, n, digit, count.data(), target);
    }
    std::swap(source, target);
  }
  if (source != corners->data()) corners->swap(*scratch);
}

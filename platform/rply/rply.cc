/*
 * Reads PLY files, in ASCII or either binary byte order, and hands their values one at a time to
 * callbacks. The calls go in order: ply_open, ply_read_header, ply_set_read_cb for the properties
 * wanted, ply_read, ply_close. The header yields a list of elements with their properties, and
 * ply_read walks that list to know what the next bytes mean. Both phases draw on one buffer, whose
 * unread range moves forward as lines, words or binary values are taken. Values reach the
 * callbacks as double, whatever their type in the file.
 */
#include "platform/rply/rply.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>
#include <vector>

namespace {

enum class Encoding { kAscii, kBinaryLittleEndian, kBinaryBigEndian };

enum class Type {
  kInt8,
  kUint8,
  kInt16,
  kUint16,
  kInt32,
  kUint32,
  kFloat32,
  kFloat64
};

struct TypeName {
  const char* name;
  Type type;
};

// Each type has two spellings, so "int" and "int32" give the same Type. Matching is exact, case
// included.
constexpr TypeName kTypeNames[] = {
    {"char", Type::kInt8},      {"int8", Type::kInt8},
    {"uchar", Type::kUint8},    {"uint8", Type::kUint8},
    {"short", Type::kInt16},    {"int16", Type::kInt16},
    {"ushort", Type::kUint16},  {"uint16", Type::kUint16},
    {"int", Type::kInt32},      {"int32", Type::kInt32},
    {"uint", Type::kUint32},    {"uint32", Type::kUint32},
    {"float", Type::kFloat32},  {"float32", Type::kFloat32},
    {"double", Type::kFloat64}, {"float64", Type::kFloat64},
};

bool ParseType(const std::string& word, Type* type) {
  for (const TypeName& t : kTypeNames) {
    if (word == t.name) {
      *type = t.type;
      return true;
    }
  }
  return false;
}

// Gives the bytes a value takes in a binary body. ReadBinaryValue copies that many into an 8-byte
// array, so a wider type would need a larger array there.
size_t SizeOf(Type type) {
  switch (type) {
    case Type::kInt8:
    case Type::kUint8:
      return 1;
    case Type::kInt16:
    case Type::kUint16:
      return 2;
    case Type::kInt32:
    case Type::kUint32:
    case Type::kFloat32:
      return 4;
    case Type::kFloat64:
      return 8;
  }
  return 0;
}

// Decides which types may serve as list lengths, and which parser an ASCII value goes through.
bool IsInteger(Type type) {
  return type != Type::kFloat32 && type != Type::kFloat64;
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' ||
         c == '\f';
}

// A run of whitespace is one separator and yields no empty words: "element  vertex 8 " gives
// "element", "vertex" and "8". A blank line gives an empty vector.
std::vector<std::string> SplitWords(const std::string& line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsSpace(line[i])) ++i;
    const size_t start = i;
    while (i < line.size() && !IsSpace(line[i])) ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// Parses the whole of [first, last) as a decimal floating-point number, an
// infinity or a NaN, as std::from_chars does (no sign '+', no hexadecimal),
// whatever the C locale's decimal point: libc++ has no floating-point
// from_chars. A value out of a double's range becomes strtod's: an infinity,
// or the value rounded towards zero.
bool ParseDouble(const char* first, const char* last, double* value) {
  std::string word(first, last);
  if (word.empty() || word[0] == '+' ||
      word.find_first_of("xX") != std::string::npos) {
    return false;
  }
  // strtod expects the locale's own decimal point, so the dot is swapped for it: under a comma
  // locale "1.5" is parsed as "1,5". A word that already holds the comma is refused first;
  // otherwise "1,5" would be accepted or not depending on the locale.
  const std::string point = std::localeconv()->decimal_point;
  if (point != ".") {
    if (word.find(point) != std::string::npos) return false;
    const size_t dot = word.find('.');
    if (dot != std::string::npos) word.replace(dot, 1, point);
  }
  char* end = nullptr;
  *value = std::strtod(word.c_str(), &end);
  // Leftover characters stop strtod short of the end, so "1.5abc" is refused.
  return end == word.c_str() + word.size();
}

// Parses a whole word as a non-negative count that fits a long.
bool ParseCount(const std::string& word, long* count) {
  const char* end = word.data() + word.size();
  const std::from_chars_result result =
      std::from_chars(word.data(), end, *count);
  // Overflow shows in `ec` and leftover text in `ptr`, so both are checked: "12x" stops at the x
  // and fails, and "-1" parses but fails the sign check.
  return result.ec == std::errc() && result.ptr == end && *count >= 0;
}

}  // namespace

// One property declared in the header, with the callback set for it. With a null `read_cb` its
// values are still read, to get past them, but not reported.
struct t_ply_property_ {
  std::string name;
  bool is_list = false;
  Type type = Type::kUint8;         // The value type (of entries for a list).
  Type length_type = Type::kUint8;  // Lists only.
  p_ply_read_cb read_cb = nullptr;
  void* pdata = nullptr;
  long idata = 0;
};

// Properties keep their header order, which is the order in which ply_read expects their values
// within an instance.
struct t_ply_element_ {
  std::string name;
  long instances = 0;
  std::vector<t_ply_property_> properties;
};

// What a callback sees through the ply_get_argument functions. ply_read reuses one object for the
// whole body, so a callback must copy what it wants to keep.
struct t_ply_argument_ {
  t_ply_property_* property = nullptr;
  long length = 0;
  long value_index = 0;
  double value = 0.0;
};

// The state of one open file: the stream, what the header declared and the input buffer. ply_open
// creates it and ply_close frees it, together with the strings ply_get_next_comment returns.
struct t_ply_ {
  FILE* file = nullptr;
  p_ply_error_cb error_cb = nullptr;
  Encoding encoding = Encoding::kAscii;
  bool header_read = false;
  std::vector<t_ply_element_> elements;
  std::vector<std::string> comments;
  std::vector<std::string> obj_infos;

  // Buffered input: bytes [pos, end) of `buffer` are not consumed yet.
  std::vector<char> buffer;
  size_t pos = 0;
  size_t end = 0;
  // Set by the first read that adds nothing, whether from end of file or a read error, and not
  // cleared again.
  bool at_eof = false;

  void Error(const char* message) {
    if (error_cb != nullptr) error_cb(this, message);
  }

  // Moves the unread bytes to the front and reads more, growing the buffer
  // when it is full. Returns false iff no byte could be added.
  bool Refill() {
    if (at_eof) return false;
    // Reclaiming consumed space first means the buffer doubles only when unread bytes alone fill
    // it, as with an ASCII word longer than the initial 65536 bytes. Both the move and the resize
    // invalidate pointers into the buffer.
    if (pos > 0) {
      std::memmove(buffer.data(), buffer.data() + pos, end - pos);
      end -= pos;
      pos = 0;
    }
    if (end == buffer.size()) buffer.resize(buffer.size() * 2);
    const size_t got =
        std::fread(buffer.data() + end, 1, buffer.size() - end, file);
    if (got == 0) {
      at_eof = true;
      return false;
    }
    end += got;
    return true;
  }

  // Makes at least `bytes` unread bytes available; false at end of file.
  bool Ensure(size_t bytes) {
    // Loops because one read may add fewer bytes than are needed.
    while (end - pos < bytes) {
      if (!Refill()) return false;
    }
    return true;
  }

  // Reads one header line without its line ending and adds the bytes it
  // took, line feed included, to `*taken`. False at end of file, and when
  // the line with its line feed would take more than `max_bytes`.
  bool ReadLine(std::string* line, size_t max_bytes, size_t* taken) {
    line->clear();
    for (;;) {
      const char* start = buffer.data() + pos;
      const void* newline = std::memchr(start, '\n', end - pos);
      const size_t length = newline != nullptr
                                ? static_cast<const char*>(newline) - start
                                : end - pos;
      // The line feed needs a byte too, hence >=: with `max_bytes` 10, nine characters and the
      // line feed pass, ten characters do not. The test runs before the append, so an endless line
      // cannot grow `line` past the limit.
      if (line->size() + length >= max_bytes) return false;
      line->append(start, length);
      if (newline != nullptr) {
        pos += length + 1;
        *taken += line->size() + 1;
        // Dropped after the count above, so a carriage return still uses up header bytes.
        if (!line->empty() && line->back() == '\r') line->pop_back();
        return true;
      }
      // The partial line is already saved in `line`, so its bytes count as consumed and Refill can
      // reuse their space.
      pos = end;
      if (!Refill()) return false;
    }
  }

  // Reads the next whitespace-separated word of an ASCII body into
  // [*first, *last). The word stays valid until the next read.
  bool NextWord(const char** first, const char** last) {
    for (;;) {
      while (pos < end && IsSpace(buffer[pos])) ++pos;
      if (pos < end) break;
      if (!Refill()) return false;
    }
    size_t i = pos;
    for (;;) {
      while (i < end && !IsSpace(buffer[i])) ++i;
      // A word that touches the end of the buffer may go on in the next read; it is complete only
      // at whitespace or at end of file.
      if (i < end || at_eof) break;
      const size_t offset = i - pos;
      const bool more = Refill();  // May move the unread bytes to the front.
      // Restored before the break because Refill can move the bytes even when it then reads
      // nothing.
      i = pos + offset;
      if (!more) break;
    }
    *first = buffer.data() + pos;
    *last = buffer.data() + i;
    pos = i;
    return true;
  }

  bool ReadAsciiValue(Type type, double* value) {
    const char* first;
    const char* last;
    if (!NextWord(&first, &last)) return false;
    // std::from_chars and ParseDouble both refuse a leading plus, so it is skipped here: "+7"
    // reads as 7.
    if (first < last && *first == '+') ++first;
    if (IsInteger(type)) {
      long long number;
      const std::from_chars_result result =
          std::from_chars(first, last, number);
      if (result.ec != std::errc() || result.ptr != last) return false;
      // The text is parsed wide and then checked against the declared type, so "300" for a uchar
      // fails instead of wrapping to 44.
      if (!FitsInteger(type, number)) return false;
      *value = static_cast<double>(number);
      return true;
    }
    if (!ParseDouble(first, last, value)) return false;
    // A float property holds what its binary form would hold.
    if (type == Type::kFloat32) *value = static_cast<float>(*value);
    return true;
  }

  static bool FitsInteger(Type type, long long number) {
    switch (type) {
      case Type::kInt8:
        return number >= -128 && number <= 127;
      case Type::kUint8:
        return number >= 0 && number <= 255;
      case Type::kInt16:
        return number >= -32768 && number <= 32767;
      case Type::kUint16:
        return number >= 0 && number <= 65535;
      case Type::kInt32:
        return number >= std::numeric_limits<int32_t>::min() &&
               number <= std::numeric_limits<int32_t>::max();
      case Type::kUint32:
        return number >= 0 && number <= std::numeric_limits<uint32_t>::max();
      default:
        return true;
    }
  }

  bool ReadBinaryValue(Type type, double* value) {
    const size_t size = SizeOf(type);
    // The inline comparison skips the call to Ensure when the bytes are already buffered.
    if (end - pos < size && !Ensure(size)) return false;
    unsigned char bytes[8];
    std::memcpy(bytes, buffer.data() + pos, size);
    pos += size;
    if (encoding == Encoding::kBinaryBigEndian) {
      for (size_t i = 0; i < size / 2; ++i) {
        std::swap(bytes[i], bytes[size - 1 - i]);
      }
    }
    // `bytes` now holds the value in little-endian order.
    uint64_t bits = 0;
    // Shifts build the number the same way on any host byte order. For a big-endian int16 stored
    // as FF FE, the swap gives FE FF and the loop gives 0xFFFE, which the int16_t cast below turns
    // into -2.
    for (size_t i = 0; i < size; ++i) {
      bits |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    }
    switch (type) {
      case Type::kInt8:
        *value = static_cast<int8_t>(bits);
        break;
      case Type::kUint8:
        *value = static_cast<uint8_t>(bits);
        break;
      case Type::kInt16:
        *value = static_cast<int16_t>(bits);
        break;
      case Type::kUint16:
        *value = static_cast<uint16_t>(bits);
        break;
      case Type::kInt32:
        *value = static_cast<int32_t>(bits);
        break;
      case Type::kUint32:
        *value = static_cast<uint32_t>(bits);
        break;
      case Type::kFloat32: {
        // The bit pattern is copied, not converted: a numeric cast would turn 0x3F800000 into
        // 1065353216 instead of 1.0.
        const uint32_t word = static_cast<uint32_t>(bits);
        float f;
        std::memcpy(&f, &word, sizeof(f));
        *value = f;
        break;
      }
      case Type::kFloat64:
        std::memcpy(value, &bits, sizeof(*value));
        break;
    }
    return true;
  }

  bool ReadValue(Type type, double* value) {
    return encoding == Encoding::kAscii ? ReadAsciiValue(type, value)
                                        : ReadBinaryValue(type, value);
  }

  bool ParseHeaderLine(const std::string& line, bool* done, bool* has_format);
  bool ReadProperty(t_ply_property_* property, t_ply_argument_* argument);
};

// Applies one header line to this object; false means malformed. `*has_format` is carried from
// line to line by ply_read_header, so a second format line is refused. Blank lines are accepted
// and unknown keywords are not.
bool t_ply_::ParseHeaderLine(const std::string& line, bool* done,
                             bool* has_format) {
  const std::vector<std::string> words = SplitWords(line);
  if (words.empty()) return true;
  const std::string& keyword = words[0];
  if (keyword == "comment" || keyword == "obj_info") {
    // The text is the rest of the line after the keyword and one separator.
    const size_t start = line.find(keyword) + keyword.size();
    // Only one separator is dropped, so "comment  two" keeps a leading space in " two". A bare
    // "comment" has nothing after the keyword and stores an empty string, which the bounds test
    // allows for.
    std::string text = start < line.size() ? line.substr(start + 1) : "";
    (keyword == "comment" ? comments : obj_infos).push_back(std::move(text));
    return true;
  }
  if (keyword == "format") {
    if (*has_format || words.size() != 3 || words[2] != "1.0") return false;
    if (words[1] == "ascii") {
      encoding = Encoding::kAscii;
    } else if (words[1] == "binary_little_endian") {
      encoding = Encoding::kBinaryLittleEndian;
    } else if (words[1] == "binary_big_endian") {
      encoding = Encoding::kBinaryBigEndian;
    } else {
      return false;
    }
    *has_format = true;
    return true;
  }
  if (keyword == "element") {
    t_ply_element_ element;
    if (words.size() != 3 || !ParseCount(words[2], &element.instances)) {
      return false;
    }
    element.name = words[1];
    elements.push_back(std::move(element));
    return true;
  }
  if (keyword == "property") {
    // A property belongs to the element declared last, so one that comes before any element has no
    // owner.
    if (elements.empty()) return false;
    t_ply_property_ property;
    // The list form is "property list uchar int name", with the length type before the entry type;
    // the plain form is "property float x". The length type must be an integer type, since it
    // counts entries.
    if (words.size() == 5 && words[1] == "list") {
      property.is_list = true;
      if (!ParseType(words[2], &property.length_type) ||
          !IsInteger(property.length_type) ||
          !ParseType(words[3], &property.type)) {
        return false;
      }
      property.name = words[4];
    } else if (words.size() == 3) {
      if (!ParseType(words[1], &property.type)) return false;
      property.name = words[2];
    } else {
      return false;
    }
    elements.back().properties.push_back(std::move(property));
    return true;
  }
  if (keyword == "end_header" && words.size() == 1) {
    *done = true;
    // Without a format line the encoding of the body is unknown, so the header is refused.
    return *has_format;
  }
  return false;
}

// Reads one property of one instance and reports it to its callback, if set. False means either
// that a value could not be read or that the callback returned 0 to stop.
bool t_ply_::ReadProperty(t_ply_property_* property,
                          t_ply_argument_* argument) {
  argument->property = property;
  if (!property->is_list) {
    if (!ReadValue(property->type, &argument->value)) return false;
    if (property->read_cb == nullptr) return true;
    argument->length = 1;
    argument->value_index = 0;
    return property->read_cb(argument) != 0;
  }
  double length;
  if (!ReadValue(property->length_type, &length)) return false;
  // A length that a long cannot hold (2^31 and more on 32-bit targets) is
  // no list this reader can walk.
  if (length < 0 ||
      length >= std::ldexp(1.0, std::numeric_limits<long>::digits)) {
    return false;
  }
  argument->length = static_cast<long>(length);
  // Index -1 marks the call that announces the list length, before any entry. A list stored as "3
  // 10 11 12" makes four calls: value 3 at index -1, then 10, 11 and 12 at indices 0 to 2. An
  // empty list makes just the first.
  argument->value_index = -1;
  argument->value = length;
  if (property->read_cb != nullptr && property->read_cb(argument) == 0) {
    return false;
  }
  for (long i = 0; i < argument->length; ++i) {
    if (!ReadValue(property->type, &argument->value)) return false;
    // The entry was read anyway, because the next property starts right after the last one.
    if (property->read_cb == nullptr) continue;
    argument->value_index = i;
    if (property->read_cb(argument) == 0) return false;
  }
  return true;
}

p_ply ply_open(const char* name, p_ply_error_cb error_cb) {
  FILE* file = std::fopen(name, "rb");
  // A directory opens as a stream on some systems, yet holds no bytes.
  struct stat info;
  if (file != nullptr &&
      (fstat(fileno(file), &info) != 0 || S_ISDIR(info.st_mode))) {
    std::fclose(file);
    file = nullptr;
  }
  if (file == nullptr) {
    // No handle exists yet, so this callback receives null as its handle, unlike later errors.
    if (error_cb != nullptr) error_cb(nullptr, "Unable to open file");
    return nullptr;
  }
  p_ply ply = new t_ply_;
  ply->file = file;
  ply->error_cb = error_cb;
  // Must not be empty: Refill grows the buffer by doubling, and twice zero is still zero.
  ply->buffer.resize(1 << 16);
  return ply;
}

int ply_read_header(p_ply ply) {
  if (ply->header_read) return 0;
  // Set before parsing, so a second call returns 0 even if the first one failed.
  ply->header_read = true;
  std::string line;
  size_t taken = 0;  // Bytes of the header read so far.
  const auto next_line = [&] {
    // A line may use the per-line limit or what is left of the whole header's limit, whichever is
    // smaller. ReadLine never takes more than it is given, so `taken` cannot pass the total and
    // the subtraction cannot wrap.
    return ply->ReadLine(
        &line, std::min(kPlyMaxHeaderBytes - taken, kPlyMaxHeaderLineBytes),
        &taken);
  };
  if (!next_line() || line != "ply") {
    ply->Error("Not a PLY file");
    return 0;
  }
  bool done = false;
  bool has_format = false;
  while (!done) {
    if (!next_line()) {
      ply->Error("Header ends early or is too long");
      return 0;
    }
    if (!ply->ParseHeaderLine(line, &done, &has_format)) {
      ply->Error("Malformed header line");
      return 0;
    }
  }
  return 1;
}

// Walks the comments in file order: pass null for the first, then the pointer last returned, until
// null comes back. The pointers stay good after the header is read, as nothing is added to the
// list from then on.
const char* ply_get_next_comment(p_ply ply, const char* last) {
  size_t next = 0;
  if (last != nullptr) {
    // Compares addresses, not text, so two comments with equal text are told apart. A pointer that
    // is not from this list runs to the end and yields null.
    while (next < ply->comments.size() && ply->comments[next].c_str() != last) {
      ++next;
    }
    ++next;
  }
  return next < ply->comments.size() ? ply->comments[next].c_str() : nullptr;
}

// Attaches a callback to a property and returns how many instances its element has, so callers can
// size their storage. It needs a header already read, as it searches the declared elements. A
// result of 0 means an unknown name or an element with no instances. Setting a property again
// replaces its callback and data.
long ply_set_read_cb(p_ply ply, const char* element_name,
                     const char* property_name, p_ply_read_cb read_cb,
                     void* pdata, long idata) {
  for (t_ply_element_& element : ply->elements) {
    if (element.name != element_name) continue;
    for (t_ply_property_& property : element.properties) {
      if (property.name != property_name) continue;
      property.read_cb = read_cb;
      property.pdata = pdata;
      property.idata = idata;
      return element.instances;
    }
    // Only the first element with the name is searched; a later one with the same name is not
    // tried.
    return 0;
  }
  return 0;
}

// Walks the body in header order: elements, their instances, then the properties of each instance.
// The first failure ends the walk, and callbacks made before it are not undone.
int ply_read(p_ply ply) {
  if (!ply->header_read) return 0;
  t_ply_argument_ argument;
  for (t_ply_element_& element : ply->elements) {
    // Instances without properties take no bytes, however many there are.
    if (element.properties.empty()) continue;
    for (long i = 0; i < element.instances; ++i) {
      for (t_ply_property_& property : element.properties) {
        // A callback that returns 0 ends up here too and is reported with the same message as bad
        // data.
        if (!ply->ReadProperty(&property, &argument)) {
          ply->Error("Error reading the body");
          return 0;
        }
      }
    }
  }
  return 1;
}

// Frees the handle whether or not closing the stream succeeds, so neither the handle nor strings
// and properties obtained from it may be used afterwards.
int ply_close(p_ply ply) {
  const int closed = std::fclose(ply->file) == 0;
  delete ply;
  return closed;
}

// Hands back the pointer and number given to ply_set_read_cb, so one callback can serve several
// properties. Either output may be null if it is not wanted.
int ply_get_argument_user_data(p_ply_argument argument, void** pdata,
                               long* idata) {
  if (pdata != nullptr) *pdata = argument->property->pdata;
  if (idata != nullptr) *idata = argument->property->idata;
  return 1;
}

double ply_get_argument_value(p_ply_argument argument) {
  return argument->value;
}

// For a plain property the length is 1 and the index 0; for a list the index is -1 on the length
// call and the entry's position after that. Null outputs are skipped.
int ply_get_argument_property(p_ply_argument argument, p_ply_property* property,
                              long* length, long* value_index) {
  if (property != nullptr) *property = argument->property;
  if (length != nullptr) *length = argument->length;
  if (value_index != nullptr) *value_index = argument->value_index;
  return 1;
}

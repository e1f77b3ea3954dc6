// The text of a float in the mesh writers' files.
// Thread safety: a pure function.
#ifndef MESH_INTERNAL_FLOAT_TEXT_H_
#define MESH_INTERNAL_FLOAT_TEXT_H_

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

// Appends `value` as the standard stream writes a float by default (printf's
// "%g": at most six significant digits). Infinities and NaNs, whose spelling
// the C and C++ libraries choose, are always "inf", "-inf", "nan" and "-nan",
// so a file reads the same whichever library wrote it.
inline void AppendFloat(float value, std::string* out) {
  if (!std::isfinite(value)) {
    if (std::signbit(value)) out->push_back('-');
    out->append(std::isnan(value) ? "nan" : "inf");
    return;
  }
  char text[32];
  const std::to_chars_result result = std::to_chars(
      text, text + sizeof(text), value, std::chars_format::general, 6);
  out->append(text, result.ptr);
}

#endif  // MESH_INTERNAL_FLOAT_TEXT_H_

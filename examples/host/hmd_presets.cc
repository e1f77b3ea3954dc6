#include "examples/host/hmd_presets.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include "display/composite_hmd.h"
#include "examples/host/panorama_file.h"
#include "platform/kit/hmd/color_channel_distortion.h"
#include "platform/nacre/math/angle.h"
#include "platform/nacre/math/field_of_view.h"
#include "platform/nacre/math/vector.h"

namespace host {
namespace {

// The value is kept as trimmed text, since its type is known only when a SectionReader asks for
// it. The line lets that later step still point at the source.
struct Entry {
  std::string value;
  int line = 0;
};

// The line is that of the header, which is where a missing key is reported.
struct Section {
  int line = 0;
  std::map<std::string, Entry> entries;
};

// Sections by their header text ("viewer standard").
using Sections = std::map<std::string, Section>;

// Carriage return counts as blank so that files with CRLF line ends parse the same; getline has
// already removed the newline.
std::string Trim(const std::string& text) {
  const char* const kBlanks = " \t\r";
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// Reports failures as "<source>:<line>: <what>".
class ErrorSink {
 public:
  ErrorSink(const std::string& source, std::string* error)
      : source_(source), error_(error) {}

  void At(int line, const std::string& what) const {
    *error_ =
        source_ + (line > 0 ? ":" + std::to_string(line) : "") + ": " + what;
  }

 private:
  // Held by reference, so the source name and the error string must outlive the sink.
  const std::string& source_;
  std::string* const error_;
};

// Fills `sections` and returns false at the first malformed line, in which case the map holds just
// what was read before it.
bool ReadSections(std::istream& in, const ErrorSink& errors,
                  Sections* sections) {
  Section* current = nullptr;
  std::string raw;
  for (int line = 1; std::getline(in, raw); ++line) {
    // Without a "#", find returns npos and substr keeps the whole line. A "#" inside a value
    // starts a comment too.
    const std::string text = Trim(raw.substr(0, raw.find('#')));
    if (text.empty()) continue;
    if (text.front() == '[') {
      // Drops the first and last characters before the closing bracket is checked. For a lone "["
      // the length wraps to a huge number, substr yields an empty string, and the check below
      // rejects the line.
      std::istringstream header(text.substr(1, text.size() - 2));
      std::string kind, name, rest;
      // Exactly two words are required: "[viewer]" fails on the name, and "[viewer v x]" fails
      // because a third word can be read.
      if (text.back() != ']' || !(header >> kind >> name) || header >> rest) {
        errors.At(line, "expected a section header such as [viewer name]");
        return false;
      }
      // Joining the words with one space makes "[viewer   v]" and "[viewer v]" the same key, so
      // the duplicate check catches both spellings.
      const std::string key = kind.append(" ").append(name);
      if (sections->count(key) != 0) {
        errors.At(line, "section [" + key + "] appears twice");
        return false;
      }
      // The pointer stays good while later sections are added, because std::map does not move its
      // elements on insertion.
      current = &(*sections)[key];
      current->line = line;
      continue;
    }
    // The first "=" splits the line, so a value may itself contain one.
    const size_t equals = text.find('=');
    if (equals == std::string::npos) {
      errors.At(line, "expected \"key = value\"");
      return false;
    }
    if (current == nullptr) {
      errors.At(line, "a setting before the first section header");
      return false;
    }
    const std::string key = Trim(text.substr(0, equals));
    // emplace leaves an existing entry untouched and reports false, which is how a repeated key is
    // noticed.
    if (!current->entries
             .emplace(key, Entry{Trim(text.substr(equals + 1)), line})
             .second) {
      errors.At(line, "\"" + key + "\" is set twice");
      return false;
    }
  }
  return true;
}

// The values a setting may take: from `low` to `high`, each end included
// unless it is marked open. NaN and infinities are never inside.
struct Limits {
  double low;
  double high;
  bool low_open = false;
  bool high_open = false;

  bool Contains(double value) const {
    return std::isfinite(value) && (low_open ? value > low : value >= low) &&
           (high_open ? value < high : value <= high);
  }

  // "from 1 to 16384", "greater than 0 and less than 90", ...
  std::string Describe() const {
    std::ostringstream text;
    text << (low_open ? "greater than " : "from ") << low
         << (low_open ? " and " : " to ")
         << (low_open ? (high_open ? "less than " : "at most ") : "") << high;
    return text.str();
  }
};

// Reads the typed values of one section; the first failure is kept.
class SectionReader {
 public:
  // The section and the sink are held by reference and must outlive the reader.
  SectionReader(std::string name, const Section& section,
                const ErrorSink& errors)
      : name_(std::move(name)), section_(section), errors_(errors) {}

  // Reads `count` blank-separated numbers of `key` into `out`, each of which
  // must lie within `limits`.
  template <typename T>
  void Numbers(const std::string& key, size_t count, const Limits& limits,
               T* out) {
    const Entry* entry = Find(key);
    if (entry == nullptr) return;
    std::istringstream values(entry->value);
    std::vector<std::string> words;
    for (std::string word; values >> word;) words.push_back(word);
    // Each word is read as a T and, for the limits, as the double it
    // writes: "1e-6" is within "from 1e-06", though the float nearest to it
    // is not.
    std::vector<double> exact(count);
    bool parsed = words.size() == count;
    for (size_t i = 0; parsed && i < count; ++i) {
      std::istringstream word(words[i]), again(words[i]);
      char extra = 0;
      parsed = (word >> out[i]) && !(word >> extra) && (again >> exact[i]);
    }
    if (!parsed) {
      Fail(entry->line, "\"" + key + "\" needs " + std::to_string(count) +
                            (count == 1 ? " number" : " numbers"));
      return;
    }
    for (size_t i = 0; i < count; ++i) {
      if (!limits.Contains(exact[i])) {
        Fail(entry->line, "\"" + key + "\" must be " + limits.Describe() +
                              ", not " + words[i]);
        return;
      }
    }
  }

  // Returns the word of `key`, which must be one of `choices`.
  std::string Choice(const std::string& key,
                     const std::vector<std::string>& choices) {
    // An empty result means failure, already recorded; callers learn of it from Done. The match is
    // exact, including case.
    const Entry* entry = Find(key);
    if (entry == nullptr) return "";
    for (const std::string& choice : choices) {
      if (entry->value == choice) return choice;
    }
    std::string list;
    for (const std::string& choice : choices) {
      list += (list.empty() ? "" : ", ") + choice;
    }
    Fail(entry->line, "\"" + key + "\" must be one of " + list);
    return "";
  }

  // Returns true iff every read succeeded and the section holds no key that
  // was not read.
  bool Done() {
    // Must come after the last read, because a key not yet asked for counts as unknown. Keys are
    // visited in sorted order, so of several unknown ones the first by name is reported, not the
    // first in the file.
    for (const auto& [key, entry] : section_.entries) {
      if (read_.count(key) == 0) {
        Fail(entry.line, "unknown setting \"" + key + "\" in [" + name_ + "]");
      }
    }
    return ok_;
  }

 private:
  // Marks the key as read before looking it up, so a key whose value later fails to parse is not
  // also treated as unknown.
  const Entry* Find(const std::string& key) {
    read_.insert(key);
    const auto it = section_.entries.find(key);
    if (it != section_.entries.end()) return &it->second;
    Fail(section_.line, "[" + name_ + "] lacks \"" + key + "\"");
    return nullptr;
  }

  // Later failures are dropped, which lets callers issue their reads in a row without checking
  // each one.
  void Fail(int line, const std::string& what) {
    if (!ok_) return;
    ok_ = false;
    errors_.At(line, what);
  }

  const std::string name_;
  const Section& section_;
  const ErrorSink& errors_;
  std::set<std::string> read_;
  bool ok_ = true;
};

// What each setting may hold: the range in which the display geometry's
// results mean something for a phone in a head-mounted viewer.
// Distances in metres: within a metre of the screen.
const Limits kDistance{0, 1};
const Limits kPositiveDistance{0, 1, /*low_open=*/true};
// Each side of a lens's field of view, degrees: its tangent must be finite.
const Limits kFovDegrees{0, 90, /*low_open=*/true, /*high_open=*/true};
const Limits kDistortionCoefficient{-10, 10};
// Bits 0 and 1 quarter turns, bit 2 a mirror.
const Limits kEyeOrientation{0, 7};
const Limits kScreenPixels{1, 16384};
// A pixel between a micrometre and a millimetre wide.
const Limits kPixelMeters{1e-6, 1e-3};
const Limits kBorderMeters{0, 0.1};

// Returns "" iff the radial lens r' = r (1 + k1 r^2 + k2 r^4), which takes
// the screen's tangents to the eye's, grows until it reaches the corner of
// the field of view `fov_degrees` (left, right, bottom, top): past a fold
// two places on the screen show one direction and the geometry means
// nothing. Otherwise says where it folds.
std::string CheckLensGrows(double k1, double k2, const float fov_degrees[4]) {
  using Angle = nacre::Angle<double>;
  const auto tangent = [](double degrees) {
    return std::tan(Angle::FromDegrees(degrees).Radians());
  };
  const auto degrees = [](double tangent) {
    return Angle::FromRadians(std::atan(tangent)).Degrees();
  };
  const double corner =
      std::hypot(tangent(std::max(fov_degrees[0], fov_degrees[1])),
                 tangent(std::max(fov_degrees[2], fov_degrees[3])));
  // The lens stops growing where 1 + 3 k1 u + 5 k2 u^2 = 0, u = r^2: at the
  // smallest positive root, if there is one.
  double fold_u = std::numeric_limits<double>::infinity();
  if (k2 == 0) {
    if (k1 < 0) fold_u = -1 / (3 * k1);
  } else if (const double discriminant = 9 * k1 * k1 - 20 * k2;
             discriminant >= 0) {
    for (const double sign : {-1.0, 1.0}) {
      const double u = (-3 * k1 + sign * std::sqrt(discriminant)) / (10 * k2);
      if (u > 0) fold_u = std::min(fold_u, u);
    }
  }
  if (std::isinf(fold_u)) return "";
  const double r = std::sqrt(fold_u);
  const double widest = r * (1 + k1 * fold_u + k2 * fold_u * fold_u);
  if (widest > corner) return "";
  std::ostringstream text;
  text << std::fixed << std::setprecision(1) << "it turns back at "
       << degrees(widest) << " degrees from its centre, inside "
       << degrees(corner);
  return text.str();
}

// Returns "" iff `hmd` gives each eye a field of view with every side
// positive, and viewports and a render target of positive size; otherwise
// says which is not so.
std::string CheckGeometry(const lumo::CompositeHmd& hmd) {
  std::ostringstream text;
  text << std::fixed << std::setprecision(2);
  for (const lumo::EyeType eye : {lumo::kLeftEye, lumo::kRightEye}) {
    const char* const name = eye == lumo::kLeftEye ? "left" : "right";
    const nacre::FieldOfView<float> fov = hmd.GetEyeFov(eye);
    const float sides[4] = {fov.GetLeft().Degrees(), fov.GetRight().Degrees(),
                            fov.GetBottom().Degrees(), fov.GetTop().Degrees()};
    if (!std::all_of(std::begin(sides), std::end(sides),
                     [](float side) { return side > 0; })) {
      text << "the " << name << " eye's field of view comes out empty (left "
           << sides[0] << " right " << sides[1] << " bottom " << sides[2]
           << " top " << sides[3] << " degrees)";
      return text.str();
    }
    const nacre::Vector<2, int> size = hmd.GetEyeViewportBounds(eye).GetSize();
    if (size[0] <= 0 || size[1] <= 0) {
      text << "the " << name << " eye's viewport comes out empty (" << size[0]
           << " x " << size[1] << " pixels)";
      return text.str();
    }
  }
  const nacre::Vector<2, int> target = hmd.GetRecommendedRenderTargetSize();
  if (target[0] <= 0 || target[1] <= 0) {
    text << "the render target comes out empty (" << target[0] << " x "
         << target[1] << " pixels)";
    return text.str();
  }
  return "";
}

// On a miss the message lists the names of the same kind. For kind "phone" the first 6 characters
// of a key must be "phone ", and the name starts at position 6.
const Section* FindPreset(const Sections& sections, const std::string& kind,
                          const std::string& name, const ErrorSink& errors) {
  const auto it = sections.find(kind + " " + name);
  if (it != sections.end()) return &it->second;
  std::string known;
  for (const auto& [key, section] : sections) {
    if (key.compare(0, kind.size() + 1, kind + " ") == 0) {
      known += (known.empty() ? "" : ", ") + key.substr(kind.size() + 1);
    }
  }
  errors.At(0, "no " + kind + " preset \"" + name +
                   "\" (there are: " + (known.empty() ? "none" : known) + ")");
  return nullptr;
}

std::optional<lumo::HeadMountMetrics> ReadViewer(const std::string& name,
                                                 const Section& section,
                                                 const ErrorSink& errors) {
  SectionReader reader("viewer " + name, section, errors);
  float inter_lens = 0, tray_to_lens = 0, eye_to_screen = 0, center_to_lens = 0;
  reader.Numbers("inter_lens_distance", 1, kPositiveDistance, &inter_lens);
  reader.Numbers("tray_to_lens_distance", 1, kDistance, &tray_to_lens);
  reader.Numbers("virtual_eye_to_screen_distance", 1, kPositiveDistance,
                 &eye_to_screen);
  reader.Numbers("screen_center_to_lens_distance", 1, kDistance,
                 &center_to_lens);
  const std::string alignment =
      reader.Choice("vertical_alignment", {"bottom", "center", "top"});
  float fov[4] = {};
  reader.Numbers("max_fov", 4, kFovDegrees, fov);
  float k[2] = {};
  reader.Numbers("distortion", 2, kDistortionCoefficient, k);
  int orientation[2] = {};
  reader.Numbers("eye_orientation", 2, kEyeOrientation, orientation);
  if (!reader.Done()) return std::nullopt;
  if (const std::string fold = CheckLensGrows(k[0], k[1], fov); !fold.empty()) {
    const Entry& entry = section.entries.at("distortion");
    errors.At(entry.line,
              "\"distortion\" must make a lens that grows over "
              "its widest field of view, not " +
                  entry.value + " (" + fold + ")");
    return std::nullopt;
  }

  const auto degrees = [](float value) {
    return nacre::Angle<float>::FromDegrees(value);
  };
  // The right lens mirrors the left one about the screen's centre line.
  const std::array<nacre::FieldOfView<float>, 2> max_fov = {
      nacre::FieldOfView<float>(degrees(fov[0]), degrees(fov[1]),
                                degrees(fov[2]), degrees(fov[3])),
      nacre::FieldOfView<float>(degrees(fov[1]), degrees(fov[0]),
                                degrees(fov[2]), degrees(fov[3]))};
  const auto lens =
      std::make_shared<lumo::PolynomialRadialDistortion>(k[0], k[1]);
  const lumo::HeadMountMetrics::VerticalAlignment vertical =
      alignment == "top"      ? lumo::HeadMountMetrics::kTop
      : alignment == "center" ? lumo::HeadMountMetrics::kCenter
                              : lumo::HeadMountMetrics::kBottom;
  return lumo::HeadMountMetrics(
      inter_lens, tray_to_lens, eye_to_screen, center_to_lens, vertical,
      max_fov, {orientation[0], orientation[1]}, {lens, lens, lens});
}

std::optional<lumo::DisplayMetrics> ReadPhone(const std::string& name,
                                              const Section& section,
                                              const ErrorSink& errors) {
  SectionReader reader("phone " + name, section, errors);
  int size[2] = {};
  reader.Numbers("size_pixels", 2, kScreenPixels, size);
  float meters_per_pixel[2] = {};
  reader.Numbers("meters_per_pixel", 2, kPixelMeters, meters_per_pixel);
  float border = 0;
  reader.Numbers("border", 1, kBorderMeters, &border);
  if (!reader.Done()) return std::nullopt;
  return lumo::DisplayMetrics(
      nacre::Vector<2, int>(size[0], size[1]),
      nacre::Vector<2, float>(meters_per_pixel[0], meters_per_pixel[1]),
      border);
}

}  // namespace

std::optional<HmdPreset> ParseHmdPreset(std::istream& in,
                                        const std::string& source_name,
                                        const std::string& viewer_name,
                                        const std::string& phone_name,
                                        std::string* error) {
  const ErrorSink errors(source_name, error);
  Sections sections;
  if (!ReadSections(in, errors, &sections)) return std::nullopt;
  const Section* viewer_section =
      FindPreset(sections, "viewer", viewer_name, errors);
  if (viewer_section == nullptr) return std::nullopt;
  const Section* phone_section =
      FindPreset(sections, "phone", phone_name, errors);
  if (phone_section == nullptr) return std::nullopt;
  std::optional<lumo::HeadMountMetrics> viewer =
      ReadViewer(viewer_name, *viewer_section, errors);
  if (!viewer) return std::nullopt;
  std::optional<lumo::DisplayMetrics> phone =
      ReadPhone(phone_name, *phone_section, errors);
  if (!phone) return std::nullopt;
  if (const std::string empty =
          CheckGeometry(lumo::CompositeHmd(*viewer, *phone));
      !empty.empty()) {
    errors.At(viewer_section->line, "[viewer " + viewer_name + "] on [phone " +
                                        phone_name + "]: " + empty);
    return std::nullopt;
  }
  return HmdPreset{*std::move(viewer), *phone};
}

std::optional<HmdPreset> LoadHmdPreset(const std::string& path,
                                       const std::string& viewer_name,
                                       const std::string& phone_name,
                                       std::string* error) {
  if (!CheckReadable(path, error)) return std::nullopt;
  std::ifstream in(path);
  if (!in) {
    *error = path + ": cannot open the settings file";
    return std::nullopt;
  }
  return ParseHmdPreset(in, path, viewer_name, phone_name, error);
}

}  // namespace host

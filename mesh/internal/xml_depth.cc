#include "mesh/internal/xml_depth.h"

#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

namespace {

bool IsXmlSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' ||
         c == '\f';
}

bool IsAsciiAlpha(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The library takes every byte from 127 up as a letter of a name.
bool IsNameStart(unsigned char c) {
  return IsAsciiAlpha(c) || c == '_' || c >= 127;
}

bool IsNameChar(unsigned char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == ':';
}

char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (AsciiLower(text[i]) != prefix[i]) return false;
  }
  return true;
}

// Returns the value of a decimal or (when `hex`) hexadecimal digit, or -1.
int DigitValue(char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (hex && c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (hex && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Returns the first byte of [p, end) that is an '&' or from 0x80 up, or
// `end`: the bytes before it are characters of one byte in any encoding.
// Reads eight bytes at a time, since most of a COLLADA file is such text.
const char* SkipPlain(const char* p, const char* end) {
  constexpr uint64_t kOnes = 0x0101010101010101u;
  constexpr uint64_t kHigh = 0x8080808080808080u;
  constexpr uint64_t kAmpersands = 0x2626262626262626u;
  while (end - p >= 8) {
    uint64_t word;
    std::memcpy(&word, p, sizeof(word));
    // A zero byte of `x` is an '&' of `word`.
    const uint64_t x = word ^ kAmpersands;
    if (((word | ((x - kOnes) & ~x)) & kHigh) != 0) break;
    p += 8;
  }
  while (p < end && static_cast<unsigned char>(*p) < 0x80 && *p != '&') ++p;
  return p;
}

// The bytes that one character of text takes when the library reads UTF-8:
// its lead byte decides, whatever the bytes after it are.
size_t Utf8Length(unsigned char lead) {
  if (lead < 0xc2) return 1;
  if (lead < 0xe0) return 2;
  if (lead < 0xf0) return 3;
  if (lead < 0xf5) return 4;
  return 1;
}

// The end of `text` as the library reads it: at its first NUL byte.
const char* UpToNul(std::string_view text) {
  if (text.empty()) return text.data();
  const void* nul = std::memchr(text.data(), '\0', text.size());
  return nul != nullptr ? static_cast<const char*>(nul)
                        : text.data() + text.size();
}

class Scanner {
 public:
  Scanner(std::string_view text, XmlEncoding encoding, size_t max_depth,
          uint64_t max_work)
      : p_(text.data()),
        last_(UpToNul(text)),
        max_depth_(max_depth),
        max_work_(max_work),
        utf8_(encoding == XmlEncoding::kUtf8) {}

  // Reads the declaration that the text starts with, after white space,
  // and stores its encoding in `*encoding`. Returns false when there is
  // none or the library gives up in it.
  bool LeadingDeclaration(std::string* encoding) {
    SkipSpace();
    return AtNoCase("<?xml") && Declaration(encoding);
  }

  XmlNesting Run() {
    while (nesting_.depth <= max_depth_ && nesting_.work <= max_work_) {
      if (!FindMarkup()) break;
      nesting_.work += depth_ + 1;
      if (At("</")) {
        if (depth_ > 0) --depth_;
        SkipPast('>');
      } else if (AtNoCase("<?xml")) {
        if (!Declaration(nullptr)) break;
      } else if (At("<!--")) {
        p_ += 4;
        SkipPast("-->");
      } else if (At("<![CDATA[")) {
        p_ += 9;
        SkipPast("]]>");
      } else if (last_ - p_ > 1 &&
                 IsNameStart(static_cast<unsigned char>(p_[1]))) {
        StartTag();
      } else {
        SkipPast('>');  // Other markup, read up to its first '>'.
      }
    }
    return nesting_;
  }

 private:
  std::string_view Rest() const {
    return std::string_view(p_, static_cast<size_t>(last_ - p_));
  }

  bool At(std::string_view prefix) const {
    return Rest().substr(0, prefix.size()) == prefix;
  }

  bool AtNoCase(std::string_view prefix) const {
    return StartsWithNoCase(Rest(), prefix);
  }

  // Steps over one character of text or of a quoted value, whose text goes
  // to `*decoded` when that is not null. The library decodes a numeric
  // entity from its "&#" to the first ';' after it, and takes it when the
  // digits that end right before the ';' start right after an 'x' (hex) or
  // a '#': "&#x" may so carry any text along, '<' and quotes included.
  // Returns false where the library gives up.
  bool NextChar(std::string* decoded = nullptr) {
    const char* start = p_;
    if (*p_ == '&' && last_ - p_ > 2 && p_[1] == '#') {
      const bool hex = p_[2] == 'x';
      if (hex && last_ - p_ < 4) return false;
      const char* q = p_ + (hex ? 3 : 2);
      while (q < last_ && *q != ';') ++q;
      if (q == last_) return false;
      uint32_t number = 0;  // Only its low byte is kept.
      uint32_t scale = 1;
      const char* r = q - 1;
      for (; *r != (hex ? 'x' : '#'); --r, scale *= hex ? 16 : 10) {
        const int digit = DigitValue(*r, hex);
        if (digit < 0) return false;
        number += scale * static_cast<uint32_t>(digit);
      }
      p_ = q + 1;
      if (decoded != nullptr) decoded->push_back(static_cast<char>(number));
      return true;
    }
    const size_t length =
        utf8_ ? Utf8Length(static_cast<unsigned char>(*p_)) : 1;
    p_ = static_cast<size_t>(last_ - p_) > length ? p_ + length : last_;
    if (decoded != nullptr) decoded->append(start, p_);
    return true;
  }

  // Moves to the next '<' of text that starts a character and returns true,
  // or returns false at the end of the text or where the library gives up.
  bool FindMarkup() {
    for (;;) {
      const void* found = std::memchr(p_, '<', static_cast<size_t>(last_ - p_));
      if (found == nullptr) return false;
      const char* markup = static_cast<const char*>(found);
      if (!utf8_) {
        // Entities are the only characters of more than one byte here.
        while (p_ <= markup) {
          const void* amp =
              std::memchr(p_, '&', static_cast<size_t>(markup - p_));
          if (amp == nullptr) {
            p_ = markup;
            return true;
          }
          p_ = static_cast<const char*>(amp);
          if (!NextChar()) return false;
        }
        continue;  // An entity carried the '<' along.
      }
      while (p_ < markup) {
        p_ = SkipPlain(p_, markup);
        if (p_ < markup && !NextChar()) return false;
      }
      if (p_ == markup) return true;
    }
  }

  void SkipPast(char c) {
    const void* found = std::memchr(p_, c, static_cast<size_t>(last_ - p_));
    p_ = found != nullptr ? static_cast<const char*>(found) + 1 : last_;
  }

  void SkipPast(std::string_view end) {
    const size_t at = Rest().find(end);
    p_ = at == std::string_view::npos ? last_ : p_ + at + end.size();
  }

  // Skips a quoted value from its opening quote past its closing one; its
  // decoded text goes to `*decoded` when that is not null. Returns false
  // when the text ends first or the library gives up.
  bool QuotedValue(std::string* decoded = nullptr) {
    const char quote = *p_++;
    while (p_ < last_ && *p_ != quote) {
      if (!NextChar(decoded)) return false;
    }
    if (p_ == last_) return false;
    ++p_;
    return true;
  }

  // Skips white space; reading UTF-8 the library also skips byte-order
  // marks there.
  void SkipSpace() {
    while (p_ < last_) {
      if (utf8_ &&
          (At("\xef\xbb\xbf") || At("\xef\xbf\xbe") || At("\xef\xbf\xbf"))) {
        p_ += 3;
      } else if (IsXmlSpace(*p_)) {
        ++p_;
      } else {
        return;
      }
    }
  }

  // An element's start tag, from its '<': everything up to the first '>'
  // outside quotes. The library keeps the element in its tree from there,
  // also when the tag never ends. An empty element ("/>") is as deep as one
  // with content but leaves nothing open.
  void StartTag() {
    ++p_;
    if (depth_ + 1 > nesting_.depth) nesting_.depth = depth_ + 1;
    uint64_t attributes = 0;
    while (p_ < last_) {
      const char c = *p_;
      if (c == '>') {
        ++p_;
        ++depth_;
        return;
      }
      if (c == '/' && last_ - p_ > 1 && p_[1] == '>') {
        p_ += 2;
        return;
      }
      if (c == '"' || c == '\'') {
        if (!QuotedValue()) {
          p_ = last_;
          return;
        }
      } else {
        if (c == '=') nesting_.work += attributes++;
        ++p_;
      }
    }
  }

  // One attribute of a declaration: a name, '=' and a quoted or bare value,
  // stored in `*value`. Returns false where the library gives up.
  bool DeclarationAttribute(std::string* value) {
    while (p_ < last_ && IsNameChar(static_cast<unsigned char>(*p_))) ++p_;
    SkipSpace();
    if (p_ == last_ || *p_ != '=') return false;
    ++p_;
    SkipSpace();
    if (p_ == last_) return false;
    if (*p_ == '"' || *p_ == '\'') {
      value->clear();
      return QuotedValue(value);
    }
    const char* start = p_;
    while (p_ < last_ && !IsXmlSpace(*p_) && *p_ != '/' && *p_ != '>') {
      if (*p_ == '"' || *p_ == '\'') return false;
      ++p_;
    }
    value->assign(start, static_cast<size_t>(p_ - start));
    return true;
  }

  // A declaration, from its "<?xml": only its version, encoding and
  // standalone attributes are read as attributes, anything else up to a
  // '>' or white space. Its encoding goes to `*encoding` when that is not
  // null. Returns false where the library gives up.
  bool Declaration(std::string* encoding) {
    p_ += 5;
    while (p_ < last_) {
      if (*p_ == '>') {
        ++p_;
        return true;
      }
      SkipSpace();
      std::string value;
      if (AtNoCase("version") || AtNoCase("standalone")) {
        if (!DeclarationAttribute(&value)) return false;
      } else if (AtNoCase("encoding")) {
        if (!DeclarationAttribute(&value)) return false;
        if (encoding != nullptr) *encoding = std::move(value);
      } else {
        while (p_ < last_ && *p_ != '>' && !IsXmlSpace(*p_)) ++p_;
      }
    }
    return false;
  }

  const char* p_;
  const char* const last_;
  const size_t max_depth_;
  const uint64_t max_work_;
  const bool utf8_;
  size_t depth_ = 0;
  XmlNesting nesting_;
};

}  // namespace

XmlEncoding DetectXmlEncoding(std::string_view text) {
  if (text.substr(0, 3) == "\xef\xbb\xbf") return XmlEncoding::kUtf8;
  std::string encoding;
  if (!Scanner(text, XmlEncoding::kSingleByte, 0, 0)
           .LeadingDeclaration(&encoding)) {
    return XmlEncoding::kSingleByte;
  }
  // The library reads the value as a C string.
  const std::string_view name(encoding.c_str());
  return name.empty() || StartsWithNoCase(name, "utf-8") ||
                 StartsWithNoCase(name, "utf8")
             ? XmlEncoding::kUtf8
             : XmlEncoding::kSingleByte;
}

XmlNesting ScanXmlNesting(std::string_view text, XmlEncoding encoding,
                          size_t max_depth, uint64_t max_work) {
  return Scanner(text, encoding, max_depth, max_work).Run();
}

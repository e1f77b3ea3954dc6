/*
 * Finds resource files in a folder and looks up texts in string tables parsed from it. A lookup
 * takes the mutex, gets the table from the bundle's cache or parses its file, then falls back to
 * the given value or the key. The parser moves one shared position forward through the text with
 * two helpers, one for quoted strings and one for the gaps between tokens.
 */
#include "platform/uikit/ns_bundle.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "platform/uikit/platform_settings.h"

namespace {

// Reads a quoted string starting at text[*pos] == '"'; advances past it.
bool ReadQuoted(const std::string& text, size_t* pos, std::string* out) {
  // On failure the position is left where it was, though the output may already hold part of the
  // text.
  if (*pos >= text.size() || text[*pos] != '"') return false;
  out->clear();
  for (size_t i = *pos + 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      *pos = i + 1;
      return true;
    }
    // The character after a backslash is consumed here, so an escaped quote doesn't end the
    // string; apart from n and t it stands for itself.
    if (c == '\\' && i + 1 < text.size()) {
      const char next = text[++i];
      *out += next == 'n' ? '\n' : next == 't' ? '\t' : next;
    } else {
      *out += c;
    }
  }
  return false;
}

void SkipSpaceAndComments(const std::string& text, size_t* pos) {
  while (*pos < text.size()) {
    const char c = text[*pos];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      ++*pos;
    } else if (text.compare(*pos, 2, "/*") == 0) {
      // The search starts after the opening mark, so its star can't also close the comment; an
      // unclosed comment swallows the rest of the text.
      const size_t end = text.find("*/", *pos + 2);
      *pos = end == std::string::npos ? text.size() : end + 2;
    } else if (text.compare(*pos, 2, "//") == 0) {
      const size_t end = text.find('\n', *pos);
      *pos = end == std::string::npos ? text.size() : end + 1;
    } else {
      return;
    }
  }
}

}  // namespace

std::map<std::string, std::string> ParseStringTable(const std::string& text) {
  std::map<std::string, std::string> table;
  size_t pos = 0;
  while (true) {
    SkipSpaceAndComments(text, &pos);
    if (pos >= text.size()) break;
    std::string key, value;
    // The flag carries the first failure through the remaining steps. For "a" "b"; "c" = "d"; the
    // missing equals sign clears it, the text up to the first semicolon is dropped, and only c is
    // stored.
    bool ok = ReadQuoted(text, &pos, &key);
    SkipSpaceAndComments(text, &pos);
    ok = ok && pos < text.size() && text[pos] == '=';
    if (ok) {
      ++pos;
      SkipSpaceAndComments(text, &pos);
      ok = ReadQuoted(text, &pos, &value);
    }
    SkipSpaceAndComments(text, &pos);
    ok = ok && pos < text.size() && text[pos] == ';';
    if (ok) {
      // A key that occurs twice keeps its last value.
      table[key] = value;
      ++pos;
      continue;
    }
    // Skip the malformed entry up to its end.
    const size_t end = text.find(';', pos);
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return table;
}

// Each call makes a new bundle with an empty table cache, so tables read through one are not
// shared with the next.
std::shared_ptr<NSBundle> NSBundle::mainBundle() {
  auto bundle = std::make_shared<NSBundle>();
  bundle->path_ = ResolvedResourcesRoot();
  return bundle;
}

std::shared_ptr<NSBundle> NSBundle::bundleWithPath(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    return nullptr;
  }
  auto bundle = std::make_shared<NSBundle>();
  bundle->path_ = path;
  return bundle;
}

std::string NSBundle::pathForResource(const std::string& name,
                                      const std::string& type) const {
  const std::string path =
      path_ + "/" + name + (type.empty() ? "" : "." + type);
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? path : "";
}

const NSBundle::Table& NSBundle::TableNamed(const std::string& table) const {
  auto it = tables_.find(table);
  if (it != tables_.end()) return it->second;
  // A file that can't be opened gives an empty text and so an empty table, which is cached too;
  // this bundle won't try the file again.
  std::ifstream in(path_ + "/" + table + ".strings");
  std::stringstream text;
  text << in.rdbuf();
  // The reference stays valid after later insertions, because map nodes don't move and no table is
  // erased.
  return tables_.emplace(table, ParseStringTable(text.str())).first->second;
}

std::string NSBundle::localizedStringForKey(const std::string& key,
                                            const std::string& value,
                                            const std::string& table) const {
  // Held during the file read as well, so a second thread asking for the same table waits and then
  // finds it cached.
  nacre::MutexLock lock(&mu_);
  const Table& strings = TableNamed(table.empty() ? "Localizable" : table);
  auto it = strings.find(key);
  // A key present with an empty text returns that empty text; the fallback is for missing keys
  // only.
  if (it != strings.end()) return it->second;
  return value.empty() ? key : value;
}

/*
 * Turns the target of a web request into a file under one folder, with the type, size, encoding
 * and ETag to send with it. PageFolder::Open resolves the folder's real path once and insists on
 * an index.html. Find then takes a target apart segment by segment, and Inside resolves each
 * candidate on disk and drops what ends up outside the folder. Find also looks for .br and .gz
 * files beside the plain one and lets ChooseEncoding pick by the Accept-Encoding header. Nothing
 * is cached: each lookup asks the file system again.
 */
#include "relay/page_folder.h"

#include <sys/stat.h>

#include <boost/beast/http/rfc7230.hpp>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "machine/utf8.h"
#include "relay/limits.h"

namespace moonbarr {

namespace {

struct Type {
  std::string_view extension;
  std::string_view type;
};

// application/wasm lets a browser compile the program while it downloads.
constexpr Type kTypes[] = {
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".wasm", "application/wasm"},
    {".webmanifest", "application/manifest+json"},
    {".json", "application/json"},
    {".png", "image/png"},
    {".svg", "image/svg+xml"},
    {".ico", "image/x-icon"},
    {".txt", "text/plain; charset=utf-8"},
};

std::string_view View(boost::beast::string_view text) {
  return {text.data(), text.size()};
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A segment of a path with its escapes undone; nothing for a malformed escape or one that
// makes a NUL.
std::optional<std::string> Unescaped(std::string_view segment) {
  std::string out;
  for (std::size_t i = 0; i < segment.size(); ++i) {
    if (segment[i] != '%') {
      out += segment[i];
      continue;
    }
    // Both digits have to be there: "%4" has i + 2 equal to its size, 2, and is malformed, while
    // "%41" gives 'A'.
    if (i + 2 >= segment.size()) return std::nullopt;
    const int high = HexDigit(segment[i + 1]);
    const int low = HexDigit(segment[i + 2]);
    if (high < 0 || low < 0 || (high == 0 && low == 0)) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

// False for text that does not decode and for text with a control character. NextCharacter moves
// `at` on, so the loop has no step of its own. Empty text passes, as the empty segments of "//"
// need.
bool IsText(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto ch = NextCharacter(text, at);
    if (!ch || IsControlCharacter(*ch)) return false;
  }
  return true;
}

// A q value of 0 (0, 0.0, 0.000) refuses; anything else, or none, accepts with that weight.
double Weight(const boost::beast::http::param_list& params) {
  for (const auto& param : params) {
    if (View(param.first) != "q" && View(param.first) != "Q") continue;
    const std::string_view value = View(param.second);
    double q = 1;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), q);
    // The whole value has to be a number from 0 to 1: "0.5x" and "2" count as 0, so that coding is
    // refused.
    if (error != std::errc{} || end != value.data() + value.size() || q < 0 || q > 1) return 0;
    return q;
  }
  return 1;
}

bool SameToken(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string Hex(std::uint64_t value) {
  char digits[17];
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value, 16);
  return std::string(digits, end);
}

}  // namespace

std::string_view PageType(std::string_view name) {
  const auto slash = name.rfind('/');
  const auto dot = name.rfind('.');
  // A dot before the last slash belongs to a folder: "v1.2/readme" has no extension.
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
    const std::string_view extension = name.substr(dot);
    for (const Type& type : kTypes) {
      if (SameToken(type.extension, extension)) return type.type;
    }
  }
  return "application/octet-stream";
}

// Returns "br", "gzip" or, for the plain file, an empty string. A coding named outright beats "*",
// in whatever order they come: "br;q=0, *" with both files there gives gzip. On equal weights
// brotli wins; "br;q=0.5, gzip" gives gzip, 1 against 0.5. A coding neither named nor covered by
// "*" weighs 0, so an empty header gets the plain file.
std::string ChooseEncoding(std::string_view acceptEncoding, bool haveBrotli, bool haveGzip) {
  std::optional<double> brotli;
  std::optional<double> gzip;
  std::optional<double> any;
  // Codings and their parameters hold no commas. (Beast's ext_list, which would read the
  // list whole, hands a coding without parameters those of the coding before it.)
  std::size_t at = 0;
  while (at < acceptEncoding.size()) {
    auto comma = acceptEncoding.find(',', at);
    if (comma == std::string_view::npos) comma = acceptEncoding.size();
    std::string_view coding = acceptEncoding.substr(at, comma - at);
    at = comma + 1;
    const auto semicolon = coding.find(';');
    const std::string_view params =
        semicolon == std::string_view::npos ? std::string_view() : coding.substr(semicolon);
    std::string_view name = coding.substr(0, semicolon);
    while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
    const double weight = Weight(
        boost::beast::http::param_list(boost::beast::string_view(params.data(), params.size())));
    if (SameToken(name, "br")) brotli = weight;
    if (SameToken(name, "gzip") || SameToken(name, "x-gzip")) gzip = weight;
    if (name == "*") any = weight;
  }
  const double brotliWeight = haveBrotli ? brotli.value_or(any.value_or(0)) : 0;
  const double gzipWeight = haveGzip ? gzip.value_or(any.value_or(0)) : 0;
  if (brotliWeight > 0 && brotliWeight >= gzipWeight) return "br";
  if (gzipWeight > 0) return "gzip";
  return "";
}

// Compares weakly: a W/ prefix is dropped from each listed tag, and `etag` is expected with its
// quotes and without that prefix. "*" matches whatever the tag is.
bool EtagMatches(std::string_view ifNoneMatch, std::string_view etag) {
  std::size_t at = 0;
  while (at <= ifNoneMatch.size()) {
    auto comma = ifNoneMatch.find(',', at);
    if (comma == std::string_view::npos) comma = ifNoneMatch.size();
    std::string_view tag = ifNoneMatch.substr(at, comma - at);
    while (!tag.empty() && (tag.front() == ' ' || tag.front() == '\t')) tag.remove_prefix(1);
    while (!tag.empty() && (tag.back() == ' ' || tag.back() == '\t')) tag.remove_suffix(1);
    if (tag.substr(0, 2) == "W/") tag.remove_prefix(2);
    if (tag == "*" || tag == etag) return true;
    at = comma + 1;
  }
  return false;
}

std::optional<PageFolder> PageFolder::Open(const std::string& folder, std::string& error) {
  char real[PATH_MAX];
  if (!realpath(folder.c_str(), real)) {
    error = "cannot read the page's folder " + Quoted(folder) + ": " + std::strerror(errno);
    return std::nullopt;
  }
  // For "/" the root is kept as an empty string, since Inside adds a slash after it; other real
  // paths do not end in one.
  PageFolder page{std::string(real) == "/" ? std::string() : std::string(real)};
  std::uint64_t size = 0;
  std::string version;
  if (!page.Inside("index.html", size, version)) {
    error = "the folder " + Quoted(folder) + " holds no index.html: give the built page's folder";
    return std::nullopt;
  }
  return page;
}

// Resolves a name below the root, following links, and accepts only a regular file whose real path
// is still below the root. On success it fills `size` and `version`; on failure both are left as
// they were.
std::optional<std::string> PageFolder::Inside(const std::string& relative, std::uint64_t& size,
                                              std::string& version) const {
  const std::string named = root_ + "/" + relative;
  char real[PATH_MAX];
  if (!realpath(named.c_str(), real)) return std::nullopt;
  const std::string path(real);
  // The slash is checked as well as the prefix: with the root /srv/page, /srv/page2/x begins the
  // same but has '2' at index 9. The length check also drops the root itself and keeps that index
  // in range.
  if (path.size() <= root_.size() + 1 || path.compare(0, root_.size(), root_) != 0 ||
      path[root_.size()] != '/') {
    return std::nullopt;
  }
  struct stat status {};
  if (stat(real, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  size = static_cast<std::uint64_t>(status.st_size);
  // Size and modification time in nanoseconds, both in hex, so a change to either gives a new ETag
  // without the contents being read: 4096 bytes give "1000-" and then the time.
  version = Hex(size) + "-" +
            Hex(static_cast<std::uint64_t>(status.st_mtim.tv_sec) * 1'000'000'000U +
                static_cast<std::uint64_t>(status.st_mtim.tv_nsec));
  return path;
}

PageLookup PageFolder::Find(std::string_view target, std::string_view acceptEncoding) const {
  PageLookup lookup;
  if (target.size() > kMaxTargetBytes) {
    lookup.status = 414;
    return lookup;
  }
  std::string_view path = target.substr(0, target.find('?'));
  if (path.empty() || path.front() != '/') {
    lookup.status = 400;
    return lookup;
  }
  // Each segment is unescaped on its own, so that an escaped slash never separates.
  std::vector<std::string> segments;
  bool climbs = false;
  std::size_t at = 1;
  while (at <= path.size()) {
    auto slash = path.find('/', at);
    if (slash == std::string_view::npos) slash = path.size();
    const auto segment = Unescaped(path.substr(at, slash - at));
    if (!segment || !IsText(*segment)) {
      lookup.status = 400;
      return lookup;
    }
    // Recorded, not returned at once, so that a malformed segment further on still gets 400.
    if (*segment == ".." || segment->find('/') != std::string::npos) climbs = true;
    if (!segment->empty() && *segment != "." && *segment != "..") segments.push_back(*segment);
    at = slash + 1;
  }
  if (climbs) return lookup;
  // "/docs/" asks for docs/index.html, while "/docs" names the folder itself, which Inside rejects
  // as no regular file.
  if (path.back() == '/') segments.emplace_back("index.html");
  std::string relative;
  for (const std::string& segment : segments) relative += (relative.empty() ? "" : "/") + segment;

  PageFile& file = lookup.file;
  std::string version;
  const auto found = Inside(relative, file.size, version);
  if (!found) return lookup;
  file.path = *found;
  // The type comes from the name asked for, so app.js is still JavaScript when app.js.br is what
  // gets sent.
  file.type = PageType(relative);
  std::uint64_t brotliSize = 0;
  std::uint64_t gzipSize = 0;
  std::string brotliVersion;
  std::string gzipVersion;
  const auto brotli = Inside(relative + ".br", brotliSize, brotliVersion);
  const auto gzip = Inside(relative + ".gz", gzipSize, gzipVersion);
  file.encoding = ChooseEncoding(acceptEncoding, brotli.has_value(), gzip.has_value());
  if (file.encoding == "br") {
    file.path = *brotli;
    file.size = brotliSize;
    // The suffix keeps the ETags of the plain and compressed forms apart even if size and time are
    // the same.
    version = brotliVersion + "-br";
  } else if (file.encoding == "gzip") {
    file.path = *gzip;
    file.size = gzipSize;
    version = gzipVersion + "-gz";
  }
  file.etag = "\"" + version + "\"";
  lookup.status = 200;
  return lookup;
}

}  // namespace moonbarr

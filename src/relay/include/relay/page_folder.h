// The web page's files as the relay serves them from one folder: what a request's address
// names (never a file outside the folder), its type, and the precompressed copy to send
// where the browser takes one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace moonbarr {

// Every file is revalidated before use (a conditional request, answered 304 while the file
// is unchanged): the page's names carry no version, so a cached copy must never outlive
// the file, least of all the service worker's script and index.html.
inline constexpr std::string_view kPageCacheControl = "no-cache";

// The file a request names, ready to send.
struct PageFile {
  std::string path;      // the file to send: the one named, or its .br or .gz copy
  std::string type;      // Content-Type of the file named
  std::string encoding;  // Content-Encoding: "br", "gzip" or "" for the file as it is
  std::uint64_t size = 0;
  std::string etag;  // quoted, different for each encoding and each version of the file
};

struct PageLookup {
  // 200 with the file, or the status to answer: 400 for an address that cannot be read
  // (a malformed or NUL escape, a control character, bytes that are not UTF-8), 404 for
  // one that names nothing in the folder, 414 for one longer than kMaxTargetBytes.
  int status = 404;
  PageFile file;
};

// The Content-Type of a file by its name's extension; application/octet-stream for one
// the table does not know.
std::string_view PageType(std::string_view name);

// Which of the precompressed copies to send, from a request's Accept-Encoding: "br",
// "gzip" or "" (the file as it is). Brotli wins a tie; a q of 0 refuses an encoding and
// "*" stands for those not named.
std::string ChooseEncoding(std::string_view acceptEncoding, bool haveBrotli, bool haveGzip);

// Whether an If-None-Match header names the etag (or is "*"), weakly compared.
bool EtagMatches(std::string_view ifNoneMatch, std::string_view etag);

class PageFolder {
 public:
  // The folder of a built page: it must hold index.html. On failure returns nothing and
  // says why in one line.
  static std::optional<PageFolder> Open(const std::string& folder, std::string& error);

  // The file a GET or HEAD request's target names (its path; a query is ignored), and the
  // copy of it that the Accept-Encoding takes. A path ending in / names its index.html.
  PageLookup Find(std::string_view target, std::string_view acceptEncoding) const;

  const std::string& root() const { return root_; }

 private:
  explicit PageFolder(std::string root) : root_(std::move(root)) {}
  // The real path of root/relative when it is a regular file inside the folder.
  std::optional<std::string> Inside(const std::string& relative, std::uint64_t& size,
                                    std::string& version) const;

  std::string root_;  // the folder's real path, without a slash at the end
};

}  // namespace moonbarr

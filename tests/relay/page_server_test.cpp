// The relay as the page's server: each file with its type and cache rule, the precompressed
// copies, and hostile requests answered without harm, over the loopback address.
#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
// GCC 12 takes a boost::optional in Beast's response parser for uninitialized under the
// sanitizers, which it is not.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/beast/http.hpp>
#pragma GCC diagnostic pop
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "relay/page_folder.h"
#include "relay_process.h"
#include "support/files.h"

namespace moonbarr {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
namespace fs = std::filesystem;
using tcp = net::ip::tcp;

// Ask stores the names in lower case, so Header must be asked in lower case too. A header that is
// absent and one that is empty both read as empty text.
struct Answer {
  int status = 0;
  std::map<std::string, std::string> headers;  // by lower-case name
  std::string body;
  std::string Header(const std::string& name) const {
    const auto found = headers.find(name);
    return found == headers.end() ? "" : found->second;
  }
};

// Sends the bytes, as they are, to the relay and reads its answer (its head alone for a
// HEAD); nothing when none comes within a minute.
std::optional<Answer> Ask(std::uint16_t port, const std::string& bytes, bool head = false) {
  // This context serves one exchange only. run() returns when no handler is left, so the locals
  // that the handlers capture by reference outlive them.
  net::io_context io;
  beast::tcp_stream stream(io);
  stream.expires_after(std::chrono::minutes(1));
  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  // The answer to a HEAD may name a Content-Length with no body behind it; unless told to skip the
  // body, the parser would wait for bytes that never come.
  parser.skip(head);
  bool answered = false;
  stream.async_connect(
      tcp::endpoint(net::ip::make_address("127.0.0.1"), port), [&](beast::error_code error) {
        if (error) return;
        // The answer may come before the whole request is sent.
        net::async_write(stream.socket(), net::buffer(bytes),
                         [](beast::error_code, std::size_t) {});
        // The read runs beside the write, whose own error is ignored: the relay may answer and
        // close while a long request is still on its way. Only the read decides whether there was
        // an answer.
        http::async_read(stream, buffer, parser,
                         [&](beast::error_code read, std::size_t) { answered = !read; });
      });
  io.run();
  if (!answered) return std::nullopt;
  Answer answer;
  const auto& response = parser.get();
  answer.status = static_cast<int>(response.result_int());
  for (const auto& field : response) {
    std::string name(field.name_string());
    // tolower is defined only for unsigned char values and EOF, so a byte above 127 needs the
    // cast.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // If a header is repeated, the last value replaces the earlier ones.
    answer.headers[name] = std::string(field.value());
  }
  answer.body = response.body();
  return answer;
}

std::string Get(const std::string& target, const std::string& more = "") {
  // The text in more must be whole header lines, each with its own CRLF, because the blank line
  // that ends the head follows directly.
  return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + more + "\r\n";
}

// A built page's folder, with a file outside it and links that lead out.
class PageServer : public test::FolderTest {
 protected:
  void SetUp() override {
    FolderTest::SetUp();
    const fs::path page = dir_ / "page";
    fs::create_directories(page / "sub");
    fs::create_directories(dir_ / "elsewhere");
    // The folders must exist by now, since opening an output stream does not create them.
    for (const auto& [name, bytes] : kFiles) Write(page / name, bytes);
    Write(dir_ / "secret.txt", "not the page's");
    Write(dir_ / "elsewhere" / "secret.txt", "not the page's either");
    // The first two links lead out of the page's folder and must be answered with 404. The third
    // stays inside it and is served like a file.
    fs::create_symlink(dir_ / "secret.txt", page / "secret.txt");
    fs::create_symlink(dir_ / "elsewhere", page / "elsewhere");
    fs::create_symlink(page / "style.css", page / "linked.css");
    // The files come first because the relay exits with status 1 when its page folder holds no
    // index.html.
    relay_.emplace(std::vector<std::string>{"--page", page.string()}, In("relay.log"));
    ASSERT_TRUE(relay_->ok()) << relay_->said();
  }
  void TearDown() override {
    // Stopping comes before the base class's teardown, and an exit status other than 0 fails the
    // test that has just run.
    EXPECT_EQ(relay_->Stop(), 0);
    FolderTest::TearDown();
  }
  static void Write(const fs::path& path, const std::string& bytes) {
    // Binary mode keeps the bytes as given, and the temporary stream closes at the end of the
    // statement, so the file is complete on return.
    std::ofstream(path, std::ios::binary) << bytes;
  }
  std::optional<Answer> Ask(const std::string& bytes, bool head = false) {
    // Inside the class the member hides the free function of the same name, so the call has to be
    // qualified.
    return moonbarr::Ask(relay_->port(), bytes, head);
  }

  // Serves both as the files on disk and as the expected bodies. The precompressed copies are not
  // really compressed: each has a text of its own, so a body tells which copy was sent.
  static inline const std::map<std::string, std::string> kFiles = {
      {"index.html", "<!doctype html><title>Moonbarr</title>"},
      {"page.js", "the script"},
      {"page.js.br", "the script, brotli"},
      {"page.js.gz", "the script, gzip"},
      {"style.css", "the style"},
      {"style.css.gz", "the style, gzip"},
      {"moonbarr.wasm", "\0asm the program"},
      {"app.webmanifest", "{}"},
      {"icon.png", "\x89PNG"},
      {"icon.svg", "<svg/>"},
      {"data.bin", "bytes"},
      {"sub/index.html", "the folder's page"},
  };
  // Optional because the process can start only after SetUp has filled the folder.
  std::optional<test::RelayProcess> relay_;
};

TEST_F(PageServer, ServesEachFileWithItsTypeForRevalidation) {
  // A path that ends in a slash gives that folder's index.html, a query does not count as part of
  // the file name, and .bin falls to the general type application/octet-stream.
  const std::pair<std::string, std::string> cases[] = {
      {"/", "text/html; charset=utf-8"},
      {"/index.html", "text/html; charset=utf-8"},
      {"/page.js", "text/javascript; charset=utf-8"},
      {"/style.css", "text/css; charset=utf-8"},
      {"/linked.css", "text/css; charset=utf-8"},
      {"/moonbarr.wasm", "application/wasm"},
      {"/app.webmanifest", "application/manifest+json"},
      {"/icon.png", "image/png"},
      {"/icon.svg", "image/svg+xml"},
      {"/data.bin", "application/octet-stream"},
      {"/sub/", "text/html; charset=utf-8"},
      {"/page.js?version=2", "text/javascript; charset=utf-8"},
  };
  for (const auto& [target, type] : cases) {
    const auto answer = Ask(Get(target));
    ASSERT_TRUE(answer) << target;
    EXPECT_EQ(answer->status, 200) << target;
    EXPECT_EQ(answer->Header("content-type"), type) << target;
    // With no-cache a browser may keep the file but must ask again before using it, which the
    // conditional requests below answer with 304.
    EXPECT_EQ(answer->Header("cache-control"), "no-cache") << target;
    // These requests send no Accept-Encoding, so the plain file must come even where .br and .gz
    // copies lie beside it.
    EXPECT_EQ(answer->Header("content-encoding"), "") << target;
  }
  EXPECT_EQ(Ask(Get("/"))->body, kFiles.at("index.html"));
  EXPECT_EQ(Ask(Get("/sub/"))->body, kFiles.at("sub/index.html"));
  EXPECT_EQ(Ask(Get("/moonbarr.wasm"))->body, kFiles.at("moonbarr.wasm"));
}

TEST_F(PageServer, SendsThePrecompressedCopyTheBrowserTakes) {
  struct Case {
    std::string file;
    std::string accept;
    std::string encoding;  // "" for the file as it is
  };
  // Brotli wins when the weights are equal, and a weight of 0 rules a coding out. A coding without
  // a copy on disk is passed over: style.css has only .gz, so a browser that takes only br gets
  // the plain file.
  const Case cases[] = {
      {"page.js", "gzip, deflate, br", "br"},
      {"page.js", "gzip", "gzip"},
      {"page.js", "br;q=0, gzip", "gzip"},
      {"page.js", "gzip;q=0.9, br;q=0.5", "gzip"},
      {"page.js", "*", "br"},
      {"page.js", "identity", ""},
      {"page.js", "", ""},
      {"style.css", "gzip, deflate, br", "gzip"},
      {"style.css", "br", ""},
      {"index.html", "gzip, br", ""},
  };
  std::set<std::string> etags;
  for (const Case& c : cases) {
    const std::string what = c.file + " for '" + c.accept + "'";
    const auto answer = Ask(Get("/" + c.file, "Accept-Encoding: " + c.accept + "\r\n"));
    ASSERT_TRUE(answer) << what;
    ASSERT_EQ(answer->status, 200) << what;
    const std::string copy = c.encoding == "br" ? ".br" : c.encoding == "gzip" ? ".gz" : "";
    EXPECT_EQ(answer->body, kFiles.at(c.file + copy)) << what;
    EXPECT_EQ(answer->Header("content-encoding"), c.encoding) << what;
    // Expected on plain answers too, even for index.html, which has no copies. It keeps a shared
    // cache from handing a stored answer to a browser that accepts other encodings.
    EXPECT_EQ(answer->Header("vary"), "Accept-Encoding") << what;
    EXPECT_EQ(answer->Header("content-type"), std::string(PageType(c.file))) << what;
    etags.insert(c.file + " " + answer->Header("etag"));
  }
  // One tag for each copy of each file.
  EXPECT_EQ(etags.size(), 6U);
}

TEST_F(PageServer, AnswersHeadAndConditionalRequests) {
  const auto whole = Ask(Get("/page.js", "Accept-Encoding: br\r\n"));
  ASSERT_TRUE(whole);
  const std::string etag = whole->Header("etag");
  ASSERT_FALSE(etag.empty());

  const auto head =
      Ask("HEAD /page.js HTTP/1.1\r\nHost: x\r\nAccept-Encoding: br\r\nConnection: close\r\n\r\n",
          true);
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  // The length is that of the brotli copy, which a GET with the same Accept-Encoding sends.
  EXPECT_EQ(head->Header("content-length"), std::to_string(whole->body.size()));
  EXPECT_EQ(head->Header("etag"), etag);
  EXPECT_EQ(head->body, "");

  // The exact tag, its weak form inside a list, and the star must all match; If-None-Match
  // compares weakly, so the W/ prefix makes no difference.
  for (const std::string& tags : {etag, "\"other\", W/" + etag, std::string("*")}) {
    const auto again =
        Ask(Get("/page.js", "Accept-Encoding: br\r\nIf-None-Match: " + tags + "\r\n"));
    ASSERT_TRUE(again) << tags;
    EXPECT_EQ(again->status, 304) << tags;
    EXPECT_EQ(again->Header("etag"), etag) << tags;
    EXPECT_EQ(again->body, "") << tags;
  }
  // Another copy of the file is another version.
  EXPECT_EQ(Ask(Get("/page.js", "If-None-Match: " + etag + "\r\n"))->status, 200);
}

TEST_F(PageServer, AnswersHostileRequestsAndServesOn) {
  struct Case {
    std::string name;
    std::string request;
    int status;
  };
  // A target that cannot be decoded, or that decodes to a control character, gives 400. A
  // well-formed path that leads outside gives 404, just as a missing file does, so the status does
  // not tell whether something exists there.
  const Case cases[] = {
      {"a truncated escape", Get("/%E0%A4%A"), 400},
      {"an escape of no hex digits", Get("/%zz"), 400},
      {"a lone percent sign", Get("/%"), 400},
      {"an escaped NUL", Get("/%00"), 400},
      {"a NUL inside a name", Get("/page%00.js"), 400},
      {"an escaped line feed", Get("/page%0a.js"), 400},
      {"an escape that is not UTF-8", Get("/%C0%AE%C0%AE/secret.txt"), 400},
      {"a raw control character", Get("/pa\x01ge.js"), 400},
      {"climbing out", Get("/../secret.txt"), 404},
      {"climbing out, escaped", Get("/%2e%2e/%2E%2E/secret.txt"), 404},
      {"an escaped slash", Get("/sub%2f..%2f..%2fsecret.txt"), 404},
      {"a link to a file outside", Get("/secret.txt"), 404},
      {"a link to a folder outside", Get("/elsewhere/secret.txt"), 404},
      {"a folder without its slash", Get("/sub"), 404},
      {"a file that is not there", Get("/nothing.js"), 404},
      {"an absolute address", Get("http://127.0.0.1/index.html"), 400},
      {"a long address", Get("/" + std::string(3000, 'a')), 414},
      {"a very long address", Get("/" + std::string(100'000, 'a')), 414},
      {"a very long header", Get("/", "X-Long: " + std::string(20'000, 'a') + "\r\n"), 431},
      {"a request line of garbage", "\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n\r\n", 400},
      {"words that are not HTTP", "hello there\r\n\r\n", 400},
      {"another version", "GET / HTTP/7.5\r\n\r\n", 400},
      {"a method it does not take", "DELETE / HTTP/1.1\r\nHost: x\r\n\r\n", 405},
      {"a body it does not take", "GET / HTTP/1.1\r\nHost: x\r\nContent-Length: 4\r\n\r\nbody",
       400},
  };
  for (const Case& c : cases) {
    // Each case opens a connection of its own, so a relay brought down by one request would leave
    // the next without an answer.
    const auto answer = Ask(c.request);
    ASSERT_TRUE(answer) << c.name << ": no answer";
    EXPECT_EQ(answer->status, c.status) << c.name;
    // Both files outside the page begin with these words, so one search covers them, whatever the
    // status.
    EXPECT_EQ(answer->body.find("not the page's"), std::string::npos) << c.name;
  }
  const auto head = Ask("HEAD / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", true);
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  // Still serving, and still running.
  const auto page = Ask(Get("/"));
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->body, kFiles.at("index.html"));
  EXPECT_TRUE(relay_->Running());
}

TEST(PageEncoding, TheBrowsersWeightsChooseTheCopy) {
  struct Case {
    std::string accept;
    bool brotli;
    bool gzip;
    std::string chosen;
  };
  // The star stands for codings not named: in "*;q=0.5, gzip" brotli gets 0.5 and gzip 1, so gzip
  // is chosen. A weight that is no number or lies above 1 does not select its coding, and the rest
  // of the list still counts. Names match in either letter case, and x-gzip means gzip.
  const Case cases[] = {
      {"gzip, deflate, br", true, true, "br"},
      {"gzip, deflate, br", false, true, "gzip"},
      {"gzip, deflate, br", false, false, ""},
      {"BR", true, true, "br"},
      {"br;q=0.0, gzip;q=0.1", true, true, "gzip"},
      {"br;q=0.000", true, false, ""},
      {"gzip;q=1, br;q=1", true, true, "br"},
      {"*;q=0.5, gzip", true, true, "gzip"},
      {"*;q=0", true, true, ""},
      {"br;q=2", true, true, ""},
      {"br;q=nonsense, gzip", true, true, "gzip"},
      {"x-gzip", false, true, "gzip"},
      {",,;;==", true, true, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseEncoding(c.accept, c.brotli, c.gzip), c.chosen) << "'" << c.accept << "'";
  }
}

TEST(RelayProgram, ExitStatusesTellHowItEnded) {
  // A port already taken.
  net::io_context io;
  // Port 0 lets the system pick a free port. The acceptor keeps it until the test ends, so the
  // last case finds it taken.
  tcp::acceptor taken(io, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0));
  const std::string takenPort = std::to_string(taken.local_endpoint().port());
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string says;
  };
  // Status 0 goes with help and version, 2 with a command line that cannot be understood, and 1
  // with well-formed options that fail at the start. 65536 is one above the highest port number.
  const Case cases[] = {
      {{"--help"}, 0, "Usage: moonbarr-relay"},
      {{"--version"}, 0, "moonbarr-relay " MOONBARR_VERSION},
      {{"--lisen", "127.0.0.1:1"}, 2, "unknown option '--lisen'"},
      {{"--listen"}, 2, "--listen needs a value"},
      {{"--listen", "localhost:8600"}, 2, "numeric address"},
      {{"--listen", "127.0.0.1"}, 2, "ADDRESS:PORT"},
      {{"--listen", "::1:8600"}, 2, "[::1]:8600"},
      {{"--listen", "127.0.0.1:65536"}, 2, "ADDRESS:PORT"},
      {{"--page", "/proc/moonbarr-no-such-page"}, 1, "cannot read the page's folder"},
      {{"--page", "/proc"}, 1, "holds no index.html"},
      {{"--listen", "127.0.0.1:" + takenPort}, 1, "cannot listen on 127.0.0.1:" + takenPort},
  };
  for (const Case& c : cases) {
    const auto run = test::RunRelay(c.args);
    EXPECT_EQ(run.status, c.status) << c.args[0];
    // What was asked for comes on standard output, while a failure speaks on standard error and
    // leaves the output empty.
    const std::string& said = c.status == 0 ? run.out : run.errors;
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    if (c.status != 0) {
      EXPECT_EQ(run.out, "") << c.args[0];
      // Exactly one line break: a failure is told in a single, complete line.
      EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }
  }
  // The help fits a terminal of 80 columns.
  std::istringstream help(test::RunRelay({"--help"}).out);
  // A line may have at most 79 characters, which leaves the last column free.
  for (std::string line; std::getline(help, line);) EXPECT_LT(line.size(), 80U) << line;
}

}  // namespace
}  // namespace moonbarr

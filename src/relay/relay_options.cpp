/*
 * Turns the relay's command line into a RelayOptions, and writes its help text and its roff manual
 * page from the same table. Each row of that table pairs an option's name and wording with a
 * function that checks the value and stores it. The parser finds the row for an argument, fetches
 * a value if the row calls for one, and runs the function. A row added to the table is therefore
 * parsed and documented in both places at once.
 */
#include "relay/relay_options.h"

#include <boost/asio/ip/address.hpp>

#include "machine/utf8.h"
#include "machine/whole_number.h"

namespace moonbarr {

namespace {

// Why the value cannot be taken, or an empty string.
using Take = std::string (*)(RelayOptions& options, const std::string& value);

// The value does more than fill the help: the parser takes a following argument only when it is
// not empty.
struct RelayOption {
  std::string_view name;
  std::string_view value;  // what the help calls it; empty for a switch
  std::string help;
  Take take;
};

std::string Listen(RelayOptions& options, const std::string& value) {
  const std::string why =
      "give ADDRESS:PORT with a numeric address, as 127.0.0.1:8600 or [::1]:8600";
  // The last colon is the one before the port, since an IPv6 address has colons of its own:
  // [::1]:8600 splits into [::1] and 8600.
  const auto colon = value.rfind(':');
  if (colon == std::string::npos) return why;
  std::string address = value.substr(0, colon);
  const bool bracketed = address.size() >= 2 && address.front() == '[' && address.back() == ']';
  if (bracketed) address = address.substr(1, address.size() - 2);
  boost::system::error_code error;
  // Only numeric addresses parse here and no name is looked up, so localhost:8600 is refused.
  const auto parsed = boost::asio::ip::make_address(address, error);
  const auto port = WholeNumber(std::string_view(value).substr(colon + 1), 0, 65535);
  if (error || !port || parsed.is_v6() != bracketed) return why;
  // Stored without brackets; FormatListen puts them back.
  options.address = parsed.to_string();
  options.port = static_cast<std::uint16_t>(*port);
  return "";
}

std::string Page(RelayOptions& options, const std::string& value) {
  // Only an empty value is refused here; the folder itself is not looked at while parsing.
  if (value.empty()) return "the value is empty";
  options.page = value;
  return "";
}

std::string ReturnLimit(RelayOptions& options, const std::string& value) {
  const auto seconds = WholeNumber(value, 1, 3600);
  if (!seconds) return "give a whole number of seconds from 1 to 3600";
  options.returnLimit = *seconds;
  return "";
}

std::string Threads(RelayOptions& options, const std::string& value) {
  const auto threads = WholeNumber(value, 1, 256);
  if (!threads) return "give a whole number from 1 to 256";
  options.threads = *threads;
  return "";
}

std::string Proxied(RelayOptions& options, const std::string&) {
  options.proxied = true;
  return "";
}

std::string Help(RelayOptions& options, const std::string&) {
  // Only a flag is set, and parsing goes on, so a wrong argument after --help still fails the
  // whole command line.
  options.help = true;
  return "";
}

std::string Version(RelayOptions& options, const std::string&) {
  options.version = true;
  return "";
}

const std::vector<RelayOption>& Table() {
  // Built once, at the first call, and kept until the program ends, so the parser may hold
  // pointers to its rows.
  static const std::vector<RelayOption> options = {
      {"--listen", "ADDRESS:PORT",
       "listen there (127.0.0.1:8600); [::1]:8600 for IPv6, [::]:8600 or 0.0.0.0:8600 for "
       "every address, port 0 for any free port",
       Listen},
      {"--page", "DIR",
       "also serve the web page's files from DIR, the built page's folder (build-web/page), on "
       "the same port",
       Page},
      {"--proxied", "",
       "connections from the loopback address come through a reverse proxy on this machine "
       "(nginx): each is counted against the client's address, the last one the proxy adds to "
       "X-Forwarded-For",
       Proxied},
      {"--return-limit", "SECONDS",
       "how long a dropped player's seat waits for it to come back before the game ends (" +
           std::to_string(kReturnLimit.count()) + ")",
       ReturnLimit},
      {"--threads", "N",
       "serve the connections on N threads (one for each of the machine's cores, at most " +
           std::to_string(kMaxThreads) + ")",
       Threads},
      {"--help", "", "show this help and exit", Help},
      {"--version", "", "show the version and exit", Version},
  };
  return options;
}

// text folded into lines shorter than width columns, after indent blanks.
std::string Folded(std::string_view text, std::size_t indent, std::size_t width) {
  std::string out;
  std::string line;
  std::size_t at = 0;
  while (at < text.size()) {
    auto blank = text.find(' ', at);
    if (blank == std::string_view::npos) blank = text.size();
    const std::string_view word = text.substr(at, blank - at);
    // The 1 is the blank that would join the word. With indent 8 and width 80, a line of 66 and a
    // word of 5 make 80, so the word starts a new line. A word too long for any line gets one to
    // itself, unbroken.
    if (!line.empty() && indent + line.size() + 1 + word.size() >= width) {
      out += std::string(indent, ' ') + line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + std::string(word);
    // After the last word this passes the end of the text, which ends the loop.
    at = blank + 1;
  }
  if (!line.empty()) out += std::string(indent, ' ') + line + "\n";
  return out;
}

}  // namespace

// Stops at the first fault, with error set and no options returned; on success error is left as it
// was. The arguments must come without the program's name, as the first is already read as an
// option.
std::optional<RelayOptions> ParseRelayOptions(const std::vector<std::string>& args,
                                              std::string& error) {
  // Options not given keep the defaults, and one given twice keeps its last value.
  RelayOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const RelayOption* option = nullptr;
    for (const RelayOption& candidate : Table()) {
      if (candidate.name == args[i]) option = &candidate;
    }
    if (!option) {
      error = "unknown option " + Quoted(args[i], kQuotedPiece) + " (see --help)";
      return std::nullopt;
    }
    std::string value;
    if (!option->value.empty()) {
      if (i + 1 == args.size()) {
        error = std::string(option->name) + " needs a value: " + std::string(option->value);
        return std::nullopt;
      }
      // The next argument is the value whatever it looks like: --page --proxied names a folder
      // called --proxied.
      value = args[++i];
    }
    const std::string why = option->take(options, value);
    if (!why.empty()) {
      error = std::string(option->name) + " " + Quoted(value, kQuotedPiece) + ": " + why;
      return std::nullopt;
    }
  }
  return options;
}

namespace {

// What the relay is, for --help and the manual page alike.
constexpr std::string_view kAbout =
    "Pairs Moonbarr's network games by their codes and carries their lines over WebSocket at "
    "/relay, for players and spectators anywhere, keeping each game's log so that spectators "
    "can join late and a dropped player can come back; with --page it also serves the web "
    "page on the same port. It writes one line to standard output when it listens, and its "
    "log to standard error, one line an event, never a code or a seat token. network.md, "
    "among the game's documentation, describes its conversation and its limits.";
constexpr std::string_view kExitStatus =
    "0 when stopped (Ctrl+C, SIGTERM), 1 when it cannot serve (a port taken, a page folder "
    "without index.html), 2 for a wrong command line.";

// Text for roff: its backslashes and hyphens escaped, and no line beginning with a dot or
// an apostrophe.
std::string Roff(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\\') {
      // A bare backslash would start a roff escape; \e prints one.
      out += "\\e";
    } else if (c == '-') {
      // Roff may set a plain hyphen as a typographic one; \- keeps option names such as --page
      // typed as they must be.
      out += "\\-";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string RelayUsage() {
  std::string text = "Usage: moonbarr-relay [options]\n" + Folded(kAbout, 0, 80) + "\nOptions:\n";
  for (const RelayOption& option : Table()) {
    std::string head = "  " + std::string(option.name);
    if (!option.value.empty()) head += " " + std::string(option.value);
    // Each help text sits 8 columns in, under its option's own line.
    text += head + "\n" + Folded(option.help, 8, 80);
  }
  text += "\n" + Folded("Exit status: " + std::string(kExitStatus), 0, 80);
  return text;
}

std::string RelayManPage(std::string_view version) {
  std::string page = ".TH MOONBARR-RELAY 8 \"\" \"moonbarr " + std::string(version) +
                     "\" \"System Manager's Manual\"\n"
                     ".SH NAME\n"
                     "moonbarr\\-relay \\- pairs Moonbarr's network games and serves its web page\n"
                     ".SH SYNOPSIS\n"
                     ".B moonbarr\\-relay\n"
                     "[\\fIoptions\\fR]\n"
                     ".SH DESCRIPTION\n" +
                     Roff(kAbout) + "\n.SH OPTIONS\n";
  for (const RelayOption& option : Table()) {
    // .TP takes the next line as the tag and what follows as its indented text, so the name and
    // value must share one line.
    page += ".TP\n.B " + Roff(option.name);
    if (!option.value.empty()) page += " \\fI" + Roff(option.value) + "\\fR";
    page += "\n" + Roff(option.help) + "\n";
  }
  page += ".SH EXIT STATUS\n" + Roff(kExitStatus) +
          "\n.SH SEE ALSO\n.BR moonbarr (6),\n.BR nginx (8),\n.BR systemd.exec (5)\n";
  return page;
}

std::string FormatListen(std::string_view address, std::uint16_t port) {
  const bool v6 = address.find(':') != std::string_view::npos;
  return (v6 ? "[" + std::string(address) + "]" : std::string(address)) + ":" +
         std::to_string(port);
}

}  // namespace moonbarr

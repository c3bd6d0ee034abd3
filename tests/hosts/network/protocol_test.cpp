// The lines of a network game, read and written, and the code that lets a guest in.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "hosting/command_line.h"
#include "machine/key_codes.h"
#include "network/connection.h"
#include "network/protocol.h"
#include "peer.h"

namespace moonbarr {
namespace {

using Kind = Message::Kind;

// The table holds the messages that carry plain text or nothing; the seed, the clock and the keys
// land in fields of their own and are checked after it. A bare "tail" is still a message, with
// empty text.
TEST(Protocol, LinesOfTheProtocolAreRead) {
  struct Case {
    std::string line;
    Kind kind;
    std::string text;
  };
  const Case cases[] = {
      {"moonbarr-net 1 behaviour 1", Kind::Greeting, "moonbarr-net 1 behaviour 1"},
      {"moonbarr-net 2 behaviour 7", Kind::Greeting, "moonbarr-net 2 behaviour 7"},
      {"code K7Q2XM", Kind::Code, "K7Q2XM"},
      {"tail S5 x", Kind::Tail, "S5 x"},
      {"tail", Kind::Tail, ""},
      {"tail \xC3\xA9", Kind::Tail, "\xC3\xA9"},
      {"ping", Kind::Ping, ""},
      {"bye", Kind::Bye, ""},
      {"close wrong code", Kind::Close, "wrong code"},
  };
  for (const Case& c : cases) {
    std::string why;
    const auto message = ParseMessage(c.line, why);
    ASSERT_TRUE(message) << c.line << ": " << why;
    EXPECT_EQ(message->kind, c.kind) << c.line;
    EXPECT_EQ(message->text, c.text) << c.line;
  }
  std::string why;
  // The highest seed taken is 2^32 - 1; the next test has 4294967296 refused.
  EXPECT_EQ(ParseMessage("seed 4294967295", why)->seed, 4294967295U);
  EXPECT_EQ(ParseMessage("clock 2001-12-31T23:59:58", why)->clock,
            (CivilTime{2001, 12, 31, 23, 59, 58}));
  // A KeyPress holds a character or a scan code, with 0 in the other field: ";" gives {';', 0},
  // while "scan:120" gives {0, 120}.
  EXPECT_EQ(ParseMessage("keys right", why)->key, (KeyPress{0, kScanRight}));
  EXPECT_EQ(ParseMessage("press ;", why)->key, (KeyPress{';', 0}));
  EXPECT_EQ(ParseMessage("keys scan:120", why)->key, (KeyPress{0, 120}));
}

TEST(Protocol, WhatIsNotInTheProtocolIsNamedInTheGamesWords) {
  struct Case {
    std::string line;
    const char* why;
  };
  // Words count in their exact case, and "ping" and "bye" take nothing after them. The bytes C2 9B
  // are U+009B, a control character beyond ASCII; their literal is split so that the "31" after
  // them is not read as more hex digits. C0 B5 is an overlong form of the digit 5, which UTF-8
  // forbids.
  const Case cases[] = {
      {"", "a line that is not in the protocol"},
      {"hello", "a line that is not in the protocol"},
      {"PING", "a line that is not in the protocol"},
      {"ping now", "a line that is not in the protocol"},
      {"bye bye", "a line that is not in the protocol"},
      {"keys", "a token that names no key"},
      {"keys ", "a token that names no key"},
      {"keys nokey", "a token that names no key"},
      {"keys right left", "a token that names no key"},
      {"press right*2", "a token that names no key"},
      {"press code:256", "a token that names no key"},
      {"seed -1", "a seed that is not a whole number from 0 to 4294967295"},
      {"seed 4294967296", "a seed that is not a whole number"},
      {"clock 1994-02-30T09:05:00", "a clock that is not YYYY-MM-DDTHH:MM:SS"},
      {"tail S5\nseed 1", "a line with a control character"},
      {"ping\r", "a line with a control character"},
      {"close \xC2\x9B"
       "31m",
       "a line with a control character"},
      {"keys \xC0\xB5", "a line that is not UTF-8"},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_FALSE(ParseMessage(c.line, why)) << c.line;
    // The reason need only begin with the expected words, so a case may leave off its end, as the
    // one for 4294967296 does.
    EXPECT_TRUE(why.starts_with(c.why)) << c.line << ": " << why;
  }
}

TEST(Protocol, EveryMessageReadsBackAsWritten) {
  std::vector<Message> messages(10);
  // The order gives the indexes used below: messages[2] is the seed, messages[5] the keys. Ping
  // and Bye, at 7 and 8, are left without a payload.
  const Kind kinds[] = {Kind::Greeting, Kind::Code,  Kind::Seed, Kind::Clock, Kind::Tail,
                        Kind::Keys,     Kind::Press, Kind::Ping, Kind::Bye,   Kind::Close};
  for (std::size_t i = 0; i < messages.size(); ++i) messages[i].kind = kinds[i];
  messages[0].text = Greeting();
  messages[1].text = "ABCDEF";
  messages[2].seed = 123456789;
  messages[3].clock = CivilTime{1994, 3, 1, 9, 5, 0};
  messages[4].text = "/s5 \xC3\xA9";
  messages[5].key = KeyPress{0, kScanF1};
  messages[6].key = KeyPress{' ', 0};
  messages[9].text = "the host left the game";
  for (const Message& message : messages) {
    const std::string line = FormatMessage(message);
    std::string why;
    const auto read = ParseMessage(line, why);
    ASSERT_TRUE(read) << line << ": " << why;
    // All fields are compared whatever the kind, so one that the kind does not use must come back
    // at its default.
    EXPECT_EQ(read->kind, message.kind) << line;
    EXPECT_EQ(read->text, message.text) << line;
    EXPECT_EQ(read->seed, message.seed) << line;
    EXPECT_EQ(read->clock, message.clock) << line;
    EXPECT_EQ(read->key, message.key) << line;
  }
  EXPECT_EQ(Greeting(), "moonbarr-net 1 behaviour 1");
}

TEST(Protocol, CodesAreDrawnFromTheAlphabetAndComparedWhole) {
  std::string error;
  std::set<std::string> codes;
  for (int i = 0; i < 20; ++i) {
    const auto code = MakeCode(error);
    ASSERT_TRUE(code) << error;
    ASSERT_EQ(code->size(), kCodeLength);
    for (const char c : *code) EXPECT_NE(kCodeAlphabet.find(c), std::string_view::npos) << *code;
    codes.insert(*code);
  }
  // A few repeats among the twenty would pass, but a source stuck on one code leaves a set of size
  // 1.
  EXPECT_GT(codes.size(), 15U);  // 2^30 codes: twenty draws hardly ever repeat one

  EXPECT_TRUE(CodesMatch("K7Q2XM", "K7Q2XM"));
  // Wrong in the first character, in the last, one short, one too long, empty, and in lower case.
  for (const char* wrong : {"X7Q2XM", "K7Q2XX", "K7Q2X", "K7Q2XMM", "", "k7q2xm"}) {
    EXPECT_FALSE(CodesMatch(wrong, "K7Q2XM")) << wrong;
  }
}

// Two ends of a connected pair of sockets: one speaks through a Connection, the test writes
// raw bytes into the other.
struct SocketPair {
  SocketPair() {
    auto [ours, theirs] = test::ConnectedPair();
    connection = std::make_unique<Connection>(std::move(ours));
    raw = std::move(theirs);
  }
  // A failed ASSERT returns from Write alone: the test goes on, with the failure recorded.
  void Write(const std::string& bytes) const { ASSERT_TRUE(test::SendRaw(raw.get(), bytes)); }
  std::unique_ptr<Connection> connection;
  Descriptor raw;
};

TEST(Connection, LinesAreReadWithinTheirBoundsHoweverTheBytesArrive) {
  SocketPair pair;
  std::string line;
  // One whole line and the start of the next: the connection must keep "ke" for the read after
  // this one.
  pair.Write("ping\nke");
  ASSERT_EQ(pair.connection->ReadLine(line, test::kCeilingMs), Connection::Read::kLine);
  EXPECT_EQ(line, "ping");
  // Written from a second thread, so that the rest of "keys right" can arrive while ReadLine is
  // already waiting for it.
  std::thread late([&] { pair.Write("ys right\n" + std::string(255, 'x') + "\n"); });
  ASSERT_EQ(pair.connection->ReadLine(line, test::kCeilingMs), Connection::Read::kLine);
  EXPECT_EQ(line, "keys right");
  late.join();
  // 256 bytes with the line feed is the longest line.
  ASSERT_EQ(pair.connection->ReadLine(line, test::kCeilingMs), Connection::Read::kLine);
  EXPECT_EQ(line.size(), 255U);
  // Nothing is left to read, so a short wait is enough to see the timeout.
  EXPECT_EQ(pair.connection->ReadLine(line, 10), Connection::Read::kTimedOut);
  // With its line feed this is 257 bytes, one over the bound.
  pair.Write(std::string(256, 'y') + "\n");
  EXPECT_EQ(pair.connection->ReadLine(line, test::kCeilingMs), Connection::Read::kTooLong);

  // An endless line is cut off at the bound, not read to its end.
  SocketPair endless;
  // No line feed ever comes, so the verdict has to rest on the count of bytes.
  endless.Write(std::string(300, 'z'));
  EXPECT_EQ(endless.connection->ReadLine(line, test::kCeilingMs), Connection::Read::kTooLong);

  SocketPair closing;
  closing.Write("half a li");
  // The other end closes in the middle of a line: the half is reported as a closed connection, not
  // handed over as a line.
  closing.raw = Descriptor();
  EXPECT_EQ(closing.connection->ReadLine(line, test::kCeilingMs), Connection::Read::kClosed);

  SocketPair interrupted;
  // The interrupt may come before ReadLine starts to wait or during the wait; both must end in
  // kInterrupted, so an early one may not be lost.
  std::thread stop([&] { interrupted.connection->Interrupt(); });
  EXPECT_EQ(interrupted.connection->ReadLine(line, test::kCeilingMs),
            Connection::Read::kInterrupted);
  stop.join();
}

TEST(Connection, ASendToAClosedConnectionFailsWithoutKillingTheProgram) {
  SocketPair pair;
  ASSERT_TRUE(pair.connection->Send("keys enter"));
  pair.raw = Descriptor();
  // Without care the second write raises SIGPIPE, which ends the process.
  EXPECT_FALSE(pair.connection->Send("ping") && pair.connection->Send("ping"));
}

}  // namespace
}  // namespace moonbarr

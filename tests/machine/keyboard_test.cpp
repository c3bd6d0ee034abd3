/*
 * Drives the key ring directly and then through the text services, where keys pushed into the
 * shared Keyboard() come back from ReadKey as strings. Each service test builds a TestMachine
 * first, and the last one starts the machine again after setting an observer in its configuration.
 */
#include <gtest/gtest.h>

#include "machine/key_codes.h"
#include "machine/keyboard_buffer.h"
#include "machine/machine.h"
#include "machine/text_services.h"
#include "support/test_machine.h"

namespace moonbarr {
namespace {

TEST(KeyboardBuffer, HoldsFifteenKeysAndDropsTheSixteenth) {
  KeyboardBuffer buffer;
  for (int i = 0; i < 15; ++i) EXPECT_TRUE(buffer.Push({static_cast<std::uint8_t>('a' + i), 0}));
  EXPECT_FALSE(buffer.Push({'z', 0}));
  // The codes come back in the order they were pushed, and the refused 'z' has displaced none of
  // them.
  for (int i = 0; i < 15; ++i) EXPECT_EQ(buffer.Pop()->code, 'a' + i);
  EXPECT_FALSE(buffer.Pop());
  // The ring goes round: after reading, there is room again.
  for (int i = 0; i < 15; ++i) EXPECT_TRUE(buffer.Push({'x', 0}));
  buffer.Flush();
  EXPECT_TRUE(buffer.Empty());
}

TEST(KeyboardServices, ReadKeyGivesOrdinaryAndExtendedKeys) {
  test::TestMachine machine;
  EXPECT_FALSE(KeyWaiting());
  EXPECT_EQ(ReadKey(), "");
  Keyboard().Push({'a', 0});
  Keyboard().Push({0, kScanUp});
  EXPECT_TRUE(KeyWaiting());
  EXPECT_EQ(ReadKey(), "a");
  // The initializer list keeps the leading NUL, at which a plain string literal would end.
  EXPECT_EQ(ReadKey(), std::string({'\0', 'H'}));  // 72, the up arrow's scan code
  Keyboard().Push({kCodeEnter, 0});
  FlushKeyboard();
  EXPECT_FALSE(KeyWaiting());
}

TEST(KeyboardServices, EveryKeyTakenIsReported) {
  test::TestMachine machine;
  std::vector<KeyPress> taken;
  machine.config.keyObserver = [&](KeyPress key) { taken.push_back(key); };
  StartMachine(machine.host, machine.config);
  Keyboard().Push({'q', 0});
  Keyboard().Push({0, kScanF1});
  Keyboard().Push({'w', 0});
  ReadKey();
  ReadKey();
  FlushKeyboard();  // flushed keys were never taken
  EXPECT_EQ(taken, (std::vector<KeyPress>{{'q', 0}, {0, kScanF1}}));
}

}  // namespace
}  // namespace moonbarr

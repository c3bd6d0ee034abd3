/*
 * Pins the rounding and division rules of the number services, and the refusal of results that do
 * not fit.
 */
#include <gtest/gtest.h>

#include "machine/program_exit.h"
#include "machine/text_services.h"
#include "support/test_machine.h"

namespace moonbarr {
namespace {

TEST(Numbers, NearestTakesHalvesToTheEvenNeighbour) {
  const std::pair<double, double> cases[] = {{2.5, 2}, {3.5, 4},    {-2.5, -2}, {0.5, 0},
                                             {1.5, 2}, {2.4999, 2}, {-0.5, -0}, {7.5000001, 8}};
  for (const auto& [value, nearest] : cases) EXPECT_EQ(Nearest(value), nearest) << value;
}

TEST(Numbers, IntegerConversionsAndDivision) {
  EXPECT_EQ(ToInteger(32767.4), 32767);
  // -32768.5 lies halfway between two integers, and its even neighbour is the lowest 16-bit value,
  // so it still converts.
  EXPECT_EQ(ToInteger(-32768.5), -32768);
  EXPECT_EQ(Floor(-0.5), -1);
  EXPECT_EQ(Floor(3.99), 3);
  EXPECT_EQ(IntDivide(7, 2), 3);
  EXPECT_EQ(IntDivide(2.5, 1), 2);
  EXPECT_EQ(IntDivide(-7, 2), -3);
  EXPECT_EQ(IntDivide(137, 2), 68);
}

TEST(Numbers, OverflowAndDivisionByZeroStopTheProgram) {
  test::TestMachine machine;
  // 32768.5 goes to 32768, one above the 16-bit range; the divisor 0.4 is rounded to 0 before the
  // division.
  for (const auto& illegal : std::initializer_list<std::function<void()>>{
           [] { ToInteger(32767.5 + 1); }, [] { IntDivide(1, 0.4); }}) {
    test::ExpectRefused(illegal);
  }
}

}  // namespace
}  // namespace moonbarr

// The decimal text of a number, as the machine's number formatting starts from it.
#pragma once

#include <string>

namespace moonbarr {

// The shortest decimal text of v in fixed notation that reads back as v ("0.1", "11.25",
// "100", "-0"), exactly as std::to_chars writes it when asked for fixed notation.
std::string ShortestFixed(double v);

// The same text without std::to_chars for double, which some standard libraries lack (the
// browser build's): the fewest significant digits that printf rounds to and strtod reads
// back as v. ShortestFixed uses it where std::to_chars is missing.
std::string ShortestFixedByRoundTrip(double v);

}  // namespace moonbarr

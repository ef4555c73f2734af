#include "number_text.h"

#include <gtest/gtest.h>

namespace tavlar {
namespace {

struct number_case {
    double x;
    int decimals;
    const char* text;
};

TEST(FixedPointText, WritesFixedNotationWithTheLimitsOfTheReports) {
    const number_case cases[] = {
        {1234.5678, 2, "1234.57"},
        {0.0, 2, "0.00"},
        {7.0, 0, "7"},
        {0.125, 2, "0.13"},             // exact half: away from zero
        {-2.5, 0, "-3"},
        {1.005, 2, "1.00"},             // the double lies below the half
        {0.0005, 2, "0.00050"},         // small values get 5 decimals
        {0.001, 2, "0.00100"},
        {-0.001, 2, "-0.00100"},
        {1e-7, 3, "0.00000"},
        {0.0011, 2, "0.00"},            // above the small-value limit
        {-0.004, 2, "0.00"},            // no negative zero
        {0.006, 2, "0.01"},
        {99.995, 2, "100.00"},          // the carry adds a digit
        {123456789.456, 2, "123456789.50"}, // ten significant digits at most
        {9999999999.6, 2, "10000000000.00"},
        {2147483647.0, 2, "2147483647.00"},
        {-1.0, 2, "-1.00"},
        {static_cast<double>(12.34f), 2, "12.34"},
    };
    for (const number_case& c : cases)
        EXPECT_EQ(fixed_point_text(c.x, c.decimals), c.text) << c.x << " with " << c.decimals;
}

} // namespace
} // namespace tavlar

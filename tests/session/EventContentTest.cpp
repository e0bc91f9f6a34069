/*
 * Pins down the text in which event content travels: fields joined by semicolons with backslash
 * escapes, real numbers, unsigned integer fields and the board hash report. Writers and readers
 * are checked against literal texts and also fed each other's output, so a change to one side
 * alone shows up here. The readers are given near misses too, which they must refuse instead of
 * reading in part.
 */
#include "TestNames.h"
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "session/EventContent.h"

using namespace kestrova;

namespace {

struct FieldsCase {
    const char* what;
    std::vector<std::string> fields;
    std::string wire;  // what travels
};

class Fields : public ::testing::TestWithParam<FieldsCase> {};

// Both directions are held to the same literal text. Splitting only what joinFields wrote would
// let an error shared by the two functions cancel out. {"Hello", "A;B"} has to become Hello;A\;B,
// and that text has to give two fields again, not three.
TEST_P(Fields, JoinAndSplitRoundTrip) {
    const FieldsCase& c = GetParam();
    SCOPED_TRACE(c.what);
    EXPECT_EQ(joinFields(c.fields), c.wire);
    EXPECT_EQ(splitFields(c.wire), c.fields);
}

INSTANTIATE_TEST_SUITE_P(
    EventContent, Fields,
    ::testing::Values(
        // Plain fields travel exactly as receivers that split at every ";" expect.
        FieldsCase{"move", {"3", "0", "5"}, "3;0;5"},
        FieldsCase{"one field", {"1"}, "1"},
        FieldsCase{"empty content", {""}, ""},
        FieldsCase{"empty fields", {"", "", ""}, ";;"},
        FieldsCase{"phrase with a semicolon", {";D", "Ann"}, "\\;D;Ann"},
        FieldsCase{"name with a semicolon", {"Hello", "A;B"}, "Hello;A\\;B"},
        FieldsCase{"backslash in a name", {"hi", "C:\\x"}, "hi;C:\\\\x"},
        FieldsCase{"backslash before a separator", {"a\\", "b"}, "a\\\\;b"},
        FieldsCase{"only separators", {";;", ";"}, "\\;\\;;\\;"}),
    caseName<::testing::TestParamInfo<FieldsCase>>);

// The round trips above can't reach this input, because joinFields doubles a backslash. One with
// nothing after it escapes nothing and stays in the field.
TEST(EventContent, SplitKeepsALoneTrailingBackslash) {
    EXPECT_EQ(splitFields("a;b\\"), (std::vector<std::string>{"a", "b\\"}));
}

struct RealCase {
    double value;
    const char* text;
};

// Digits are counted from the first significant one, not from the point: 2.1234567 keeps six
// decimals, while 1234567.8 keeps none and rounds up to 1234568. Trailing zeros after the point
// go, and negative zero loses its sign.
TEST(EventContent, FormatRealWritesPlainDecimalsWithAtMostSevenDigits) {
    const RealCase cases[] = {
        {2, "2"},
        {2.25, "2.25"},
        {2.1234567, "2.123457"},
        {0.5, "0.5"},
        {1234567.8, "1234568"},
        {123456789, "123456800"},  // no exponent, still seven significant digits
        {0, "0"},
        {-0.0, "0"},
        {-2.25, "-2.25"},
        {9.9999999, "10"},
        {static_cast<double>(2.1f), "2.1"},  // a float pause keeps its short form
        {static_cast<double>(2.4999998f), "2.5"},
    };
    for (const RealCase& c : cases) EXPECT_EQ(formatReal(c.value), c.text) << c.value;
}

// The reader is stricter than strtof, which would take an exponent, a leading space, a plus sign,
// "nan" and "inf".
TEST(EventContent, ReadRealAcceptsOnlyPlainDecimalsWithAPoint) {
    const std::pair<const char*, float> good[] = {{"2", 2.0f}, {"2.25", 2.25f}, {"0.5", 0.5f}, {"-1.5", -1.5f}};
    for (const auto& [text, expected] : good) {
        // Differs from the expected values, so a reader that returns true without storing a number
        // is caught.
        float v = -99;
        EXPECT_TRUE(readReal(text, v)) << text;
        EXPECT_FLOAT_EQ(v, expected) << text;
    }
    const char* bad[] = {"", "2,5", "1e3", " 2", "2 ", "nan", "inf", "+2", "2.5.1", "x",
                         "10000000000000000000000000000000000000000"};  // beyond a float
    for (const char* text : bad) {
        float v = 0;
        EXPECT_FALSE(readReal(text, v)) << '"' << text << '"';
    }
}

TEST(EventContent, FormattedRealsReadBack) {
    // These values fit in seven significant digits, so formatting loses nothing and the float read
    // back can be compared with the original.
    for (double value : {2.0, 2.25, 2.123457, 0.5, 1234568.0}) {
        float v = 0;
        ASSERT_TRUE(readReal(formatReal(value), v)) << value;
        EXPECT_FLOAT_EQ(v, static_cast<float>(value));
    }
}

// A number that never travels holds exactly what its text would read back as,
// bit for bit: ties at the last place, the powers of ten, values past a float's
// sure digits and a spread of every size.
TEST(EventContent, WireRealIsTheNumberItsTextReadsBackAs) {
    // The reference result, taken the long way through the text. It uses EXPECT_TRUE because
    // ASSERT_TRUE can't stand in a lambda that returns a value.
    const auto carried = [](double value) {
        float v = -1;
        EXPECT_TRUE(readReal(formatReal(value), v)) << value;
        return v;
    };
    std::vector<double> values = {0,         0.5,        2.0078125 /* a tie at six places */,
                                  2.25,      2.4999998f, 9.9999999,
                                  10,        999999.94f, 1234567.8,
                                  9999999.0, 123456789,  -2.25};
    // A fixed start and wrapping unsigned arithmetic give the same values on every run, so a
    // failure can be repeated.
    std::uint64_t bits = 0x9e3779b97f4a7c15ull;
    for (int i = 0; i < 20000; ++i) {
        bits = bits * 6364136223846793005ull + 1442695040888963407ull;
        // The shift leaves 53 bits, and dividing by 2^53 gives a fraction from 0 to below 1. The
        // exponent then runs from -1 to below 7, which spreads the values from 0.1 to about ten
        // million evenly over the magnitudes.
        values.push_back(std::pow(10.0, static_cast<double>(bits >> 11) / 9007199254740992.0 * 8 - 1));
        values.push_back(static_cast<float>(values.back()));
    }
    for (double value : values) {
        const float got = wireReal(value), want = carried(value);
        // Bytes are compared because == would take 0 and -0 for equal.
        EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << value << ": " << got << " != " << want;
    }
}

// The array's size sets how many fields must be there. 2147483647 is the last value that fits an
// int; one more is refused, not wrapped.
TEST(EventContent, ReadIntFieldsTakesExactlyNUnsignedDecimals) {
    std::array<int, 1> one{};
    EXPECT_TRUE(readIntFields("0", one));
    EXPECT_EQ(one[0], 0);
    EXPECT_TRUE(readIntFields("2147483647", one));
    EXPECT_EQ(one[0], 2147483647);
    std::array<int, 3> three{};
    EXPECT_TRUE(readIntFields("3;0;5", three));
    EXPECT_EQ(three, (std::array<int, 3>{3, 0, 5}));

    for (const char* text : {"", "+1", "-1", " 1", "1 ", "1;", ";1", "1;2", "x", "1.5", "99999999999", "2147483648"})
        EXPECT_FALSE(readIntFields(text, one)) << '"' << text << '"';
    for (const char* text : {"3;0", "3;0;5;1", "3;;5", "3;0;", "3,0,5", "3;-1;5"})
        EXPECT_FALSE(readIntFields(text, three)) << '"' << text << '"';
}

}  // namespace

TEST(EventContent, BoardHashTravelsAsTurnSeatAndSixteenHexDigits) {
    EXPECT_EQ(boardHashContent({12, 1, 0x00ab0000000000cdull}), "12;1;00ab0000000000cd");
    BoardHashReport r;
    ASSERT_TRUE(readBoardHash("12;1;00ab0000000000cd", r));
    EXPECT_EQ(r.turn, 12);
    EXPECT_EQ(r.seat, 1);
    EXPECT_EQ(r.hash, 0x00ab0000000000cdull);
    // With all 64 bits set, a reader that went through a signed type or dropped the top bit would
    // fail.
    ASSERT_TRUE(readBoardHash(boardHashContent({0, 3, ~0ull}), r));
    EXPECT_EQ(r.hash, ~0ull);
    // Anything else is not a report: too few fields, short or upper-case hex, a sign, a fourth field.
    for (const char* bad : {"", "12;00ab0000000000cd", "12;1;ab", "12;1;00AB0000000000CD", "-1;1;00ab0000000000cd",
                            "12;1;00ab0000000000cd;", "12;1;00ab0000000000c+", "1;2;3;00ab0000000000cd"})
        EXPECT_FALSE(readBoardHash(bad, r)) << bad;
}

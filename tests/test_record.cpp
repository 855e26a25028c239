// Field decoding, the echo line and the command codes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#include "commands/record.hpp"
#include "driver/dispatch.hpp"
#include "harness.hpp"

namespace plix {
namespace {

using test::rec;
using test::run_text;

// The expected value where an exponent is too large for a double, as in 9e999; the integer decoder
// stops at the e there and gives 9.
constexpr double INF = std::numeric_limits<double>::infinity();

// The text is a std::string and not a C string, because some cases hold a NUL inside and its
// length must still count as the field's width.
struct FieldCase {
    std::string text;
    std::int32_t as_int;
    double as_real;
};

// Each text is a whole field; both decoders read it.
const FieldCase FIELD_CASES[] = {
    {"    ", 0, 0},        {"  12", 12, 12},      {"12  ", 12, 12},
    {"1 2", 1, 1},         {"-5", -5, -5},        {"- 5", 0, 0},
    {"+7", 7, 7},          {"abc", 0, 0},         {"0042", 42, 42},
    {"\t 3", 3, 3},        {"+-1", 0, 0},         {"1.5e2abc", 1, 150},
    {"-.5", 0, -0.5},      {"5.", 5, 5},          {"12,5", 12, 12},
    {".", 0, 0},           {"-.", 0, 0},          {"1e-3", 1, 0.001},
    {"2.5E+1", 2, 25},     {"1.5e", 1, 1.5},      {"1.5e+", 1, 1.5},
    {"1.2.3", 1, 1.2},     {" .5e1", 0, 5},       {"0.1", 0, 0.1},
    {"0.3", 0, 0.3},       {"INF", 0, 0},         {"-INF", 0, 0},
    {"NAN", 0, 0},         {"0x1A", 0, 0},        {"9e999", 9, INF},
    {"-9e999", -9, -INF},  {"1e-400", 1, 0},      {std::string("1\0" "2", 3), 1, 1},
    // A NUL ends the field wherever it stands: before the number, in its
    // blanks, its point, its exponent or after its sign.
    {std::string("\0" "5", 2), 0, 0},              {std::string(" \0" " 5", 4), 0, 0},
    {std::string("1.\0" "5", 4), 1, 1},            {std::string("1e\0" "5", 4), 1, 1},
    {std::string("1e+\0" "5", 5), 1, 1},           {std::string("-\0" "5", 3), 0, 0},
    // No field is wider than nine columns: both read nine digits at most.
    {"99999999999999999999", 999999999, 999999999},
};

// The comparison is exact, so 0.1 must come back as the very double the compiler makes of it. It
// takes 0.0 and -0.0 as equal, which is why the sign of zero has tests of its own below.
TEST(FieldDecoding, IntegerAndRealReadTheSameTexts) {
    for (const FieldCase& c : FIELD_CASES) {
        int width = static_cast<int>(c.text.size());
        EXPECT_EQ(field_int(c.text, width), c.as_int) << '"' << c.text << '"';
        EXPECT_EQ(field_real(c.text, width), c.as_real) << '"' << c.text << '"';
    }
}

// Fields can touch: r3, the colour and r4 have no blank between them, so a decoder that read one
// character too many would take in its neighbour's.
TEST(FieldDecoding, ReadsNoFurtherThanTheFieldWidth) {
    EXPECT_EQ(field_int("12345", 4), 1234);
    EXPECT_EQ(field_real("123456789012", 9), 123456789.0);
    EXPECT_EQ(field_real("1.5e2", 4), 1.5);  // the exponent's digit lies beyond the field
}

// Plain decimals are converted without strtod; the result must still be the
// correctly rounded one, which strtod gives, for every shape of field.
TEST(FieldDecoding, PlainDecimalsRoundAsStrtodDoes) {
    // The seed is fixed, so a text that fails comes up again on the next run.
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> digit(0, 9), point(0, 9), sign(0, 2);
    for (int i = 0; i < 200000; ++i) {
        std::string text;
        if (sign(rng) == 0) text += '-';
        // Index 0 gives ".12345678" and 8 gives a point at the end. After a minus sign index 0 is
        // already taken, so 0 then means no point too.
        int at = point(rng);  // 9: no point
        while (text.size() < 9) text += text.size() == static_cast<std::size_t>(at) ? '.' : static_cast<char>('0' + digit(rng));
        double expected = std::strtod(text.c_str(), nullptr);
        // ASSERT ends the test at the first wrong text, instead of printing up to 200000 of them.
        ASSERT_EQ(field_real(text, 9), expected) << '"' << text << '"';
        // Needed beside the comparison above, since "-00000000" must give -0.0 and that equals
        // 0.0.
        ASSERT_EQ(std::signbit(field_real(text, 9)), std::signbit(expected)) << '"' << text << '"';
    }
}

TEST(FieldDecoding, MinusZeroKeepsItsSign) {
    EXPECT_TRUE(std::signbit(field_real("-0.0", 4)));
}

TEST(RecordDecoding, WorkedExampleDecodesAndEchoes) {
    auto r = run_text("PX    12  -1   0  0    10.500    -3.250     0.000     0.000  \n");
    EXPECT_EQ(r.out,
              " PX   i1=12 i2=-1 i3=0 i4=0 r1= 10.500 r2= -3.250 r3=  0.000 r4=  0.000 col=  \n"
              "  PX=10.500000, PY=-3.250000 \n");
}

// The fields are filled to their edges to pin the columns: counted from 0, r3 is 40 to 48, the W
// stands at 49 and r4 is 50 to 58. A decoder off by one would lose a digit or a sign.
TEST(RecordDecoding, ColourFollowsR3AndR4FollowsColour) {
    std::string line = "XY  -999 999 -99 99  -1234.56 123456789 12345.678W-0.000001  \n";
    DrawingRecord d = decode_record(line);
    EXPECT_EQ(std::string(d.code, 4), "XY  ");
    EXPECT_EQ(d.i1, -999);
    EXPECT_EQ(d.i2, 999);
    EXPECT_EQ(d.i3, -99);
    EXPECT_EQ(d.i4, 99);
    EXPECT_EQ(d.r1, -1234.56);
    EXPECT_EQ(d.r2, 123456789.0);
    EXPECT_EQ(d.r3, 12345.678);
    EXPECT_EQ(d.col, 'W');
    EXPECT_EQ(d.r4, -0.000001);
}

TEST(RecordDecoding, UnreadColumnsChangeNothing) {
    std::string plain = rec("CL", 1, 2, 3, 4, 5, 6, 7, 'x', 8);
    std::string noisy = plain;
    // Counted from 0, these are the single columns after i1, i2, i3, i4, r1 and r2, and the two
    // after r4.
    for (int at : {8, 12, 16, 19, 29, 39, 59, 60}) noisy[at] = '#';
    // The nines start at column 62, where the text begins, so the two records differ in their
    // text, and it is left out of the comparisons below.
    noisy.insert(61, std::string(40, '9'));  // from position 78 on nothing is decoded
    DrawingRecord a = decode_record(plain), b = decode_record(noisy);
    EXPECT_EQ(std::string(a.code, 4), std::string(b.code, 4));
    EXPECT_EQ(a.i1, b.i1);
    EXPECT_EQ(a.i2, b.i2);
    EXPECT_EQ(a.i3, b.i3);
    EXPECT_EQ(a.i4, b.i4);
    EXPECT_EQ(a.r1, b.r1);
    EXPECT_EQ(a.r2, b.r2);
    EXPECT_EQ(a.r3, b.r3);
    EXPECT_EQ(a.r4, b.r4);
    EXPECT_EQ(a.col, b.col);
}

TEST(RecordDecoding, TextRunsFromColumn62WithoutTrailingBlanks) {
    // The newline is cut off again for each case, so that `after` alone decides how the line ends.
    const std::string fields = rec("TX", 1, 2, 3, 4, 5, 6, 7, 'x', 8);  // 61 characters and "\n"
    const struct {
        const char* what;
        std::string after;  // the line from column 62 on, its newline included
        std::string text;
    } cases[] = {
        {"none: the line ends at column 61", "\n", ""},
        {"a word", "12 mm\n", "12 mm"},
        {"leading blanks kept", "  12\n", "  12"},
        {"trailing blanks and tabs dropped", "12 \t  \n", "12"},
        {"only blanks", "   \n", ""},
        {"a NUL ends it, as it ends a field", std::string("ab\0cd\n", 6), "ab"},
        {"UTF-8 kept as it is", "30\xC2\xB0\n", "30\xC2\xB0"},
        {"no newline", "end", "end"},
    };
    for (const auto& c : cases) {
        std::string line = fields.substr(0, 61) + c.after;
        DrawingRecord d = decode_record(line);
        EXPECT_EQ(std::string(d.text), c.text) << c.what;
        EXPECT_EQ(d.r4, 8) << c.what;  // the fields stay as they were
    }
}

// The numbers are padded to seven characters, as "  5.000" is; -123.500 needs eight and is printed
// whole, moving the rest of the line along. XY has no command, so the echo is the whole output.
TEST(EchoLine, WidensForLongNumbersAndPadsShortOnes) {
    auto r = run_text(rec("XY", 0, 0, 0, 0, -123.5, 5));
    EXPECT_EQ(r.out,
              " XY   i1=0 i2=0 i3=0 i4=0 r1=-123.500 r2=  5.000 r3=  0.000 r4=  0.000 col=  \n");
}

TEST(EchoLine, ShowsInfinityFromAnOverflowingField) {
    std::string line = rec("XY", 0, 0, 0, 0);
    // Nine characters replace the nine of r1, so the fields after it keep their columns.
    line.replace(20, 9, "    9e999");
    auto r = run_text(line);
    EXPECT_NE(r.out.find(" r1=    inf "), std::string::npos) << r.out;
}

struct CodeCase {
    const char* code;
    Handler handler;  // nullptr: no command
};

// B, G, J and F are known by their first letter alone, so BX and B9 still reach handle_b. The
// other commands here need two letters: P, L and C alone find nothing, and LIXY is LI, its last
// two characters unread. Capitals and small letters differ, and a leading blank is part of the
// code.
const CodeCase CODE_CASES[] = {
    {"B   ", handle_b},  {"BX  ", handle_b},  {"B9  ", handle_b},  {"G   ", handle_g},
    {"GZ  ", handle_g},  {"PX  ", handle_px}, {"PR  ", handle_pr}, {"P   ", nullptr},
    {"PY  ", nullptr},   {"LI  ", handle_li}, {"LIXY", handle_li}, {"LX  ", nullptr},
    {"L   ", nullptr},   {"J   ", handle_j},  {"Jx  ", handle_j},  {"CL  ", handle_cl},
    {"CZ  ", handle_cz}, {"C   ", nullptr},   {"RA  ", handle_ra}, {"RS  ", handle_rs},
    {"RB  ", nullptr},   {"F   ", handle_f},  {"FF  ", handle_f},  {"b   ", nullptr},
    {"li  ", nullptr},   {"Px  ", nullptr},   {" B  ", nullptr},   {"XY  ", nullptr},
};

TEST(CodeTable, OneLetterAndTwoLetterTests) {
    for (const CodeCase& c : CODE_CASES) {
        // The other fields stay zero, so the code alone can decide the handler.
        DrawingRecord d{};
        std::copy(c.code, c.code + 4, d.code);
        EXPECT_EQ(handler_of(d), c.handler) << '"' << c.code << '"';
    }
}

TEST(CodeTable, UnknownCodeIsEchoedAndWarnedAbout) {
    auto r = run_text("\n\n" + rec(" B", 254, 0, 0, 0), "dial.txt");
    EXPECT_EQ(r.out.rfind("  B   i1=254 ", 0), 0u) << r.out;
    // Had the blank been skipped, this would have run as a B record and moved the stage on.
    EXPECT_EQ(r.st.stage, Stage::nothing);
    EXPECT_EQ(r.err, "dial.txt:3: warning: record ignored: no command has the code \" B  \"\n");
}

}  // namespace
}  // namespace plix

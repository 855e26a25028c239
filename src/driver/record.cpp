#include "driver/record.hpp"

#include <cstdlib>
#include <string>

namespace plix {

namespace {

// The field's own characters: at most `width` of them, ended by a NUL.
std::string_view field_text(std::string_view text, int width) {
    text = text.substr(0, static_cast<std::size_t>(width));
    return text.substr(0, text.find('\0'));
}

bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Skips leading blanks and one sign; returns whether the sign was "-".
bool take_sign(std::string_view text, std::size_t& at) {
    while (at < text.size() && is_blank(text[at])) ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) return text[at++] == '-';
    return false;
}

std::size_t take_digits(std::string_view text, std::size_t& at, std::string& number) {
    std::size_t start = at;
    while (at < text.size() && is_digit(text[at])) number += text[at++];
    return at - start;
}

struct CodeTest {
    char first;
    char second;  // '\0': any second character
    Command command;
};

// Tested in this order; letters compare exactly, so lower case never matches.
constexpr CodeTest CODE_TABLE[] = {
    {'B', '\0', Command::B},  {'G', '\0', Command::G},  {'P', 'X', Command::PX},
    {'P', 'R', Command::PR},  {'L', 'I', Command::LI},  {'J', '\0', Command::J},
    {'C', 'L', Command::CL},  {'C', 'Z', Command::CZ},  {'R', 'A', Command::RA},
    {'R', 'S', Command::RS},  {'F', '\0', Command::F},
};

}  // namespace

std::int32_t field_int(std::string_view text, int width) {
    text = field_text(text, width);
    std::size_t at = 0;
    bool negative = take_sign(text, at);
    std::int64_t value = 0;  // a field has at most four digits
    while (at < text.size() && is_digit(text[at])) value = value * 10 + (text[at++] - '0');
    return static_cast<std::int32_t>(negative ? -value : value);
}

double field_real(std::string_view text, int width) {
    text = field_text(text, width);
    std::size_t at = 0;
    bool negative = take_sign(text, at);
    // Only the digits, one point and the exponent reach strtod, so no other
    // form it knows (INF, NAN, hexadecimal) can be read.
    std::string number;
    std::size_t digits = take_digits(text, at, number);
    if (at < text.size() && text[at] == '.') {
        number += text[at++];
        digits += take_digits(text, at, number);
    }
    if (digits == 0) return 0.0;
    if (at + 1 < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        std::size_t exp_at = at + 1;
        std::string exponent = "e";
        if (text[exp_at] == '+' || text[exp_at] == '-') exponent += text[exp_at++];
        if (take_digits(text, exp_at, exponent) > 0) number += exponent;
    }
    double value = std::strtod(number.c_str(), nullptr);  // correctly rounded; overflow gives inf
    return negative ? -value : value;
}

DrawingRecord decode_record(std::string_view line) {
    DrawingRecord rec{};
    for (int i = 0; i < FIELD_CODE.width; ++i) rec.code[i] = line[FIELD_CODE.offset + i];
    auto from = [&](Field f) { return line.substr(static_cast<std::size_t>(f.offset)); };
    rec.i1 = field_int(from(FIELD_I1), FIELD_I1.width);
    rec.i2 = field_int(from(FIELD_I2), FIELD_I2.width);
    rec.i3 = field_int(from(FIELD_I3), FIELD_I3.width);
    rec.i4 = field_int(from(FIELD_I4), FIELD_I4.width);
    rec.r1 = field_real(from(FIELD_R1), FIELD_R1.width);
    rec.r2 = field_real(from(FIELD_R2), FIELD_R2.width);
    rec.r3 = field_real(from(FIELD_R3), FIELD_R3.width);
    rec.r4 = field_real(from(FIELD_R4), FIELD_R4.width);
    rec.col = line[FIELD_COL.offset];
    return rec;
}

Command command_of(const DrawingRecord& rec) {
    for (const CodeTest& t : CODE_TABLE)
        if (rec.code[0] == t.first && (t.second == '\0' || rec.code[1] == t.second))
            return t.command;
    return Command::none;
}

}  // namespace plix

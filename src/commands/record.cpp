#include "commands/record.hpp"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace plix {

namespace {

// The field's own characters: at most `width` of them. A NUL among them is
// no blank, sign, digit, point or exponent, so a decoder stops at it: it
// ends the field's text without being looked for.
std::string_view field_text(std::string_view text, int width) {
    return text.substr(0, static_cast<std::size_t>(width));
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

void skip_blanks(std::string_view text, std::size_t& at) {
    while (at < text.size() && is_blank(text[at])) ++at;
}

// Skips leading blanks and one sign; returns whether the sign was "-".
bool take_sign(std::string_view text, std::size_t& at) {
    skip_blanks(text, at);
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) return text[at++] == '-';
    return false;
}

// A number as written: its digits, a point and an exponent, as strtod reads
// them; a number's text is never longer than its field.
struct Digits {
    char text[MOST_FIELD_WIDTH + 1];
    std::size_t size = 0;
    std::uint64_t value = 0;  // the digits as one integer, while there are few
    int count = 0;
    int after_point = 0;
    bool exponent = false;
};

std::size_t take_digits(std::string_view text, std::size_t& at, Digits& d, bool mantissa) {
    std::size_t start = at;
    while (at < text.size() && is_digit(text[at])) {
        if (mantissa) {
            d.value = d.value * 10 + static_cast<std::uint64_t>(text[at] - '0');
            ++d.count;
        }
        d.text[d.size++] = text[at];
        ++at;
    }
    return at - start;
}

// Up to 15 digits and a power of ten up to 10^15 are both exact in a
// double, so one division rounds correctly, as strtod would; strtod itself
// is slow.
constexpr double EXACT_POWERS_OF_TEN[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
constexpr int EXACT_DIGITS = 15;

double digits_value(Digits& d) {
    if (!d.exponent && d.count <= EXACT_DIGITS)
        return static_cast<double>(d.value) / EXACT_POWERS_OF_TEN[d.after_point];
    d.text[d.size] = '\0';
    return std::strtod(d.text, nullptr);  // correctly rounded; overflow gives inf
}

// The digits, at most one point and an exponent of a real at `at`, after
// its sign; `at` ends after them. False when it has no digit. Only these
// reach strtod, so no other form it knows (INF, NAN, hexadecimal) can be
// read.
bool take_real(std::string_view text, std::size_t& at, Digits& d) {
    std::size_t digits = take_digits(text, at, d, true);
    if (at < text.size() && text[at] == '.') {
        d.text[d.size++] = text[at++];
        d.after_point = static_cast<int>(take_digits(text, at, d, true));
        digits += static_cast<std::size_t>(d.after_point);
    }
    if (digits == 0) return false;
    if (at + 1 < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        std::size_t exp_at = at + 1, mark = d.size;
        d.text[d.size++] = 'e';
        if (text[exp_at] == '+' || text[exp_at] == '-') d.text[d.size++] = text[exp_at++];
        if (take_digits(text, exp_at, d, false) > 0) {
            d.exponent = true;
            at = exp_at;
        } else {
            d.size = mark;
        }
    }
    return true;
}

// The number at the start of a field's text (at most MOST_FIELD_WIDTH
// characters): its value, and in `span` where it lies.
std::int32_t read_int(std::string_view text, NumberSpan& span) {
    skip_blanks(text, span.begin);
    std::size_t at = span.begin;
    bool negative = take_sign(text, at);
    std::size_t first = at;
    std::int64_t value = 0;  // at most nine digits: far within 32 bits
    while (at < text.size() && is_digit(text[at])) value = value * 10 + (text[at++] - '0');
    span.digits = at > first;
    span.end = span.digits ? at : span.begin;
    return static_cast<std::int32_t>(negative ? -value : value);
}

double read_real(std::string_view text, NumberSpan& span) {
    skip_blanks(text, span.begin);
    std::size_t at = span.begin;
    bool negative = take_sign(text, at);
    Digits d;
    span.digits = take_real(text, at, d);
    span.end = span.digits ? at : span.begin;
    if (!span.digits) return 0.0;
    double value = digits_value(d);
    return negative ? -value : value;
}

std::string_view record_text(std::string_view line) {
    if (line.size() <= static_cast<std::size_t>(TEXT_OFFSET)) return {};
    std::string_view text = line.substr(static_cast<std::size_t>(TEXT_OFFSET));
    text = text.substr(0, text.find('\0'));
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

std::int32_t field_int(std::string_view text, int width) {
    NumberSpan span;
    return read_int(field_text(text, std::min(width, MOST_FIELD_WIDTH)), span);
}

double field_real(std::string_view text, int width) {
    NumberSpan span;
    return read_real(field_text(text, std::min(width, MOST_FIELD_WIDTH)), span);
}

bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view without_blanks(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

std::string_view next_word(std::string_view text, std::size_t& at) {
    skip_blanks(text, at);
    std::size_t start = at;
    while (at < text.size() && !is_blank(text[at])) ++at;
    return text.substr(start, at - start);
}

bool is_space_or_tab(char c) { return c == ' ' || c == '\t'; }

NumberSpan number_span(std::string_view text, bool real) {
    text = text.substr(0, MOST_FIELD_WIDTH);  // as a decoder reads it, and within Digits' room
    NumberSpan span;
    if (real)
        read_real(text, span);
    else
        read_int(text, span);
    return span;
}

Holds field_holds(std::string_view line, const Field& f) {
    std::string_view text = line.substr(std::min(line.size(), static_cast<std::size_t>(f.offset)),
                                        static_cast<std::size_t>(f.width));
    NumberSpan span = number_span(text, f.kind == FieldKind::real);
    std::size_t rest = span.end;
    skip_blanks(text, rest);
    if (rest < text.size()) return Holds::other;
    return span.digits ? Holds::number : Holds::nothing;
}

DrawingRecord decode_record(std::string_view line) {
    RecordSpans spans;
    return decode_record(line, spans);
}

DrawingRecord decode_record(std::string_view line, RecordSpans& spans) {
    DrawingRecord rec{};
    for (int i = 0; i < FIELD_CODE.width; ++i) rec.code[i] = line[FIELD_CODE.offset + i];
    // The number fields in column order: i1 to i4, then r1 to r4.
    std::int32_t* ints[] = {&rec.i1, &rec.i2, &rec.i3, &rec.i4};
    double* reals[] = {&rec.r1, &rec.r2, &rec.r3, &rec.r4};
    std::size_t next_int = 0, next_real = 0;
    for (std::size_t i = 0; i < std::size(RECORD_FIELDS); ++i) {
        const Field& f = RECORD_FIELDS[i];
        std::string_view text = line.substr(static_cast<std::size_t>(f.offset), static_cast<std::size_t>(f.width));
        spans[i] = NumberSpan{};
        if (f.kind == FieldKind::integer) *ints[next_int++] = read_int(text, spans[i]);
        if (f.kind == FieldKind::real) *reals[next_real++] = read_real(text, spans[i]);
    }
    rec.col = line[FIELD_COL.offset];
    rec.text = record_text(line);
    return rec;
}

}  // namespace plix

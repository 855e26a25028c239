#include "driver/dispatch.hpp"

#include <string>

namespace plix {

namespace {

struct CodeTest {
    char first;
    char second;  // '\0': any second character
    Handler handler;
};

// Tested in this order; letters compare exactly, so lower case never matches.
constexpr CodeTest CODE_TABLE[] = {
    {'B', '\0', handle_b},  {'G', '\0', handle_g},  {'P', 'X', handle_px}, {'P', 'R', handle_pr},
    {'L', 'I', handle_li},  {'J', '\0', handle_j},  {'C', 'L', handle_cl}, {'C', 'Z', handle_cz},
    {'R', 'A', handle_ra},  {'R', 'S', handle_rs},  {'F', '\0', handle_f},
    {'T', 'X', handle_tx},  {'T', 'R', handle_tr},
    {'D', 'S', handle_ds},  {'P', 'G', handle_pg},  {'L', 'S', handle_ls},
};

// " %c%c%c%c i1=%d i2=%d i3=%d i4=%d r1=%7.3f r2=%7.3f r3=%7.3f r4=%7.3f col=%c \n"
void print_echo(Console& con, const DrawingRecord& rec) {
    using namespace std::string_view_literals;
    con_text(con, " "sv);
    con_text(con, std::string_view(rec.code, sizeof rec.code));
    const std::int32_t ints[] = {rec.i1, rec.i2, rec.i3, rec.i4};
    constexpr std::string_view int_names[] = {" i1="sv, " i2="sv, " i3="sv, " i4="sv};
    for (int i = 0; i < 4; ++i) {
        con_text(con, int_names[i]);
        con_int(con, ints[i]);
    }
    const double reals[] = {rec.r1, rec.r2, rec.r3, rec.r4};
    constexpr std::string_view real_names[] = {" r1="sv, " r2="sv, " r3="sv, " r4="sv};
    for (int i = 0; i < 4; ++i) {
        con_text(con, real_names[i]);
        con_real(con, reals[i], 7, 3);
    }
    con_text(con, " col="sv);
    con_text(con, std::string_view(&rec.col, 1));
    con_text(con, " \n"sv);
}

// The record's fields in column order; the columns between them are not read.
constexpr Field FIELDS_IN_ORDER[] = {FIELD_CODE, FIELD_I1, FIELD_I2, FIELD_I3, FIELD_I4, FIELD_R1,
                                     FIELD_R2,   FIELD_R3, FIELD_COL, FIELD_R4};

enum class Holds { nothing, number, other };

// What a field's text holds: blanks around one number, an optional sign
// and digits, for a real field also a point and an exponent, or not.
Holds field_holds(std::string_view text, bool real) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    auto digits = [&](std::size_t& at) {
        std::size_t from = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
        return at - from;
    };
    std::size_t at = 0;
    while (at < text.size() && blank(text[at])) ++at;
    if (at == text.size()) return Holds::nothing;
    if (text[at] == '+' || text[at] == '-') ++at;
    std::size_t count = digits(at);
    if (real && at < text.size() && text[at] == '.') count += digits(++at);
    if (count == 0) return Holds::other;
    if (real && at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        if (++at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
        if (digits(at) == 0) return Holds::other;
    }
    while (at < text.size() && blank(text[at])) ++at;
    return at == text.size() ? Holds::number : Holds::other;
}

bool is_real(const Field& f) { return f.offset >= FIELD_R1.offset; }

}  // namespace

bool looks_like_record(std::string_view line) {
    DrawingRecord rec{};
    for (int i = 0; i < FIELD_CODE.width; ++i)
        rec.code[i] = static_cast<std::size_t>(i) < line.size() ? line[static_cast<std::size_t>(i)] : ' ';
    if (!handler_of(rec)) return false;
    bool number = false;
    std::size_t unread_from = FIELD_CODE.offset + FIELD_CODE.width;
    for (const Field& f : FIELDS_IN_ORDER) {
        auto start = static_cast<std::size_t>(f.offset);
        if (start >= line.size()) break;
        for (std::size_t at = unread_from; at < start; ++at)
            if (line[at] != ' ') return false;
        unread_from = start + static_cast<std::size_t>(f.width);
        if (f.offset == FIELD_CODE.offset || f.offset == FIELD_COL.offset) continue;  // any characters
        Holds h = field_holds(line.substr(start, static_cast<std::size_t>(f.width)), is_real(f));
        if (h == Holds::other) return false;
        number = number || h == Holds::number;
    }
    return number;
}

Handler handler_of(const DrawingRecord& rec) {
    for (const CodeTest& t : CODE_TABLE)
        if (rec.code[0] == t.first && (t.second == '\0' || rec.code[1] == t.second)) return t.handler;
    return nullptr;
}

void run_record(std::string_view line, DrawState& st, Console& con) {
    DrawingRecord rec = decode_record(line);
    print_echo(con, rec);
    if (Handler handler = handler_of(rec))
        handler(rec, st, con);
    else
        con_warn(con, "record ignored: no command has the code \"" + shown_bytes(std::string_view(rec.code, sizeof rec.code)) + "\"");
}

}  // namespace plix

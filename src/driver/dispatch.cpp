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

}  // namespace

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

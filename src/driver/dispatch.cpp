#include "driver/dispatch.hpp"

#include <string>

#include "commands/layout.hpp"
#include "commands/misread.hpp"

namespace plix {

namespace {

struct CodeTest {
    char first;
    char second;  // '\0': any second character
    Handler handler;
    Preparer prepare = nullptr;
};

// Tested in this order; letters compare exactly, so lower case never matches.
constexpr CodeTest CODE_TABLE[] = {
    {'B', '\0', handle_b},  {'G', '\0', handle_g},  {'P', 'X', handle_px}, {'P', 'R', handle_pr, prepare_pr},
    {'L', 'I', handle_li},  {'J', '\0', handle_j},  {'C', 'L', handle_cl}, {'C', 'Z', handle_cz},
    {'R', 'A', handle_ra},  {'R', 'S', handle_rs},  {'F', '\0', handle_f},
    {'T', 'X', handle_tx},  {'T', 'R', handle_tr},
    {'D', 'S', handle_ds},  {'P', 'G', handle_pg},  {'L', 'S', handle_ls},
};

// " %c%c%c%c i1=%d i2=%d i3=%d i4=%d r1=%7.3f r2=%7.3f r3=%7.3f r4=%7.3f col=%c \n"
void format_echo(const DrawingRecord& rec, bool to_terminal, FormattedText& echo) {
    using namespace std::string_view_literals;
    begin_piece(echo);
    put_text(echo, " "sv);
    put_drawing_text(echo, std::string_view(rec.code, sizeof rec.code), to_terminal);
    const std::int32_t ints[] = {rec.i1, rec.i2, rec.i3, rec.i4};
    constexpr std::string_view int_names[] = {" i1="sv, " i2="sv, " i3="sv, " i4="sv};
    for (int i = 0; i < 4; ++i) {
        put_text(echo, int_names[i]);
        put_int(echo, ints[i]);
    }
    const double reals[] = {rec.r1, rec.r2, rec.r3, rec.r4};
    constexpr std::string_view real_names[] = {" r1="sv, " r2="sv, " r3="sv, " r4="sv};
    for (int i = 0; i < 4; ++i) {
        put_text(echo, real_names[i]);
        put_real(echo, reals[i], 7, 3);
    }
    put_text(echo, " col="sv);
    put_drawing_text(echo, std::string_view(&rec.col, 1), to_terminal);
    put_text(echo, " \n"sv);
}

// The entry of the code table that a code's first two characters select,
// or nullptr.
const CodeTest* code_test(const char* code) {
    for (const CodeTest& t : CODE_TABLE)
        if (code[0] == t.first && (t.second == '\0' || code[1] == t.second)) return &t;
    return nullptr;
}

// The command a code names, as diagnostics name it ("B", "LI"), or empty.
std::string_view command_of(const char* code) {
    const CodeTest* t = code_test(code);
    return t ? std::string_view(code, t->second == '\0' ? 1 : 2) : std::string_view();
}

}  // namespace

std::string_view command_named(std::string_view code) {
    char padded[4] = {' ', ' ', ' ', ' '};
    code.copy(padded, sizeof padded);
    return code.substr(0, command_of(padded).size());  // a view of `code`, not of the copy
}

bool looks_like_record(std::string_view line) {
    std::string_view code = line.substr(0, static_cast<std::size_t>(FIELD_CODE.width));
    std::string_view command = command_named(code);
    if (command.empty()) return false;
    // Only blanks may stand in the code's last two columns, which no code
    // test reads: "B 254" is a loose B, not a B whose code is "B 25".
    for (std::size_t at = 2; at < code.size(); ++at)
        if (code[at] != ' ') return false;
    bool number = false;
    std::size_t unread_from = FIELD_CODE.offset + FIELD_CODE.width;
    for (const Field& f : RECORD_FIELDS) {
        auto start = static_cast<std::size_t>(f.offset);
        if (start >= line.size()) break;
        for (std::size_t at = unread_from; at < start; ++at)
            if (line[at] != ' ') return false;
        unread_from = start + static_cast<std::size_t>(f.width);
        if (!is_number(f)) continue;  // the code and col may hold any character
        Holds h = field_holds(line, f);
        if (h == Holds::other) return false;
        number = number || h == Holds::number;
    }
    return number;
}

bool looks_loose(std::string_view line) {
    RecordTexts texts;
    std::string problem;
    return loose_texts(line, texts, problem) && !command_named(texts.fields[0]).empty();
}

void judge_short_line(std::string_view line, std::vector<LineWarning>& warnings) {
    if (looks_like_record(line)) {
        warnings.push_back({0, "this line is not read: a record needs " + std::to_string(RECORD_MIN_LENGTH) +
                                   " characters, and it has " + std::to_string(line.size())});
    } else if (looks_loose(line)) {
        std::size_t tab = line.find('\t');
        std::string why = "this line is not read: its fields are not in their columns (plix --tidy puts them there)";
        if (tab == std::string_view::npos)
            warnings.push_back({0, why});
        else
            warnings.push_back({static_cast<int>(tab) + 1, why + "; a tab counts as one column"});
    }
}

Handler handler_of(const DrawingRecord& rec) {
    const CodeTest* t = code_test(rec.code);
    return t ? t->handler : nullptr;
}

Handler prepare_record(std::string_view line, bool to_terminal, DrawingRecord& rec, FormattedText& echo,
                       std::vector<LineWarning>& warnings) {
    RecordSpans spans;
    rec = decode_record(line, spans);
    format_echo(rec, to_terminal, echo);
    find_misread(line, command_of(rec.code), spans, warnings);
    const CodeTest* t = code_test(rec.code);
    if (!t) {
        warnings.push_back({0, "record ignored: no command has the code \"" +
                                   shown_bytes(std::string_view(rec.code, sizeof rec.code)) + "\""});
        return nullptr;
    }
    if (t->prepare) t->prepare(rec);
    return t->handler;
}

}  // namespace plix

#include "commands/misread.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "commands/record.hpp"

namespace plix {

namespace {

// Prose has letters in two fields at least, and across the columns between
// them; a word in one field (INF, ten) is a field's slip.
constexpr int PROSE_FIELDS = 2;

struct Finding {
    std::size_t offset = 0;  // where it stands, from 0
    std::string text;
};

// One finding of each kind at most: characters not read in a field, in a
// column between fields, a tab; or prose and a tab. A record without any
// allocates nothing.
struct Findings {
    std::vector<Finding> found;
    void add(std::size_t offset, std::string text) { found.push_back({offset, std::move(text)}); }
};

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string columns_of(const Field& f) {
    return "columns " + std::to_string(f.offset + 1) + "-" + std::to_string(f.offset + f.width);
}

// The field's columns. A NUL ends the text its decoder reads, so what
// follows it is not read either.
std::string_view field_columns(std::string_view line, const Field& f) {
    return line.substr(static_cast<std::size_t>(f.offset), static_cast<std::size_t>(f.width));
}

// The number a field reads, as written: "9", or "0" where it has none.
std::string read_as(std::string_view line, const Field& f) {
    std::string_view text = field_columns(line, f);
    NumberSpan span = number_span(text, f.kind == FieldKind::real);
    return span.digits ? shown_bytes(text.substr(span.begin, span.end - span.begin)) : "0";
}

// Where in the record a column lies, for a tab's warning.
std::string place_of(std::size_t offset) {
    const Field* before = nullptr;
    for (const Field& f : RECORD_FIELDS) {
        auto start = static_cast<std::size_t>(f.offset);
        if (offset < start) return std::string("between ") + before->name + " and " + f.name;
        if (offset < start + static_cast<std::size_t>(f.width)) return std::string("in ") + f.name;
        before = &f;
    }
    return "after r4";
}

// Digits, signs or points in the code's columns after the letters that name
// the command: a number begun too early, which no rule reads. Whether it
// was told.
bool judge_code(std::string_view line, std::string_view command, Findings& out) {
    std::string_view code = line.substr(0, static_cast<std::size_t>(FIELD_CODE.width));
    for (std::size_t at = command.size(); at < code.size(); ++at) {
        char c = code[at];
        if (!is_digit(c) && c != '+' && c != '-' && c != '.') continue;
        out.add(at, "code " + quoted(code) + ": " + quoted(without_blanks(code.substr(command.size()))) +
                        " is not read; only " + std::string(command) + " names the command, and " +
                        FIELD_I1.name + " begins at column " + std::to_string(FIELD_I1.offset + 1));
        return true;
    }
    return false;
}

// The first number field with characters after its number, or with no
// number at all, unless a finding of this kind was `told` already; returns
// how many fields hold letters that are no part of a number, as prose does.
int judge_numbers(std::string_view line, const RecordSpans& spans, bool told, Findings& out) {
    int wordy = 0;
    for (std::size_t i = 0; i < std::size(RECORD_FIELDS); ++i) {
        const Field& f = RECORD_FIELDS[i];
        if (!is_number(f)) continue;
        std::string_view text = field_columns(line, f);
        bool real = f.kind == FieldKind::real;
        const NumberSpan& span = spans[i];
        std::string_view rest = without_blanks(text.substr(span.end));
        if (rest.empty()) continue;
        if (std::any_of(rest.begin(), rest.end(), is_letter)) ++wordy;
        if (told) continue;
        told = true;
        auto at = static_cast<std::size_t>(f.offset) + static_cast<std::size_t>(rest.data() - text.data());
        std::string said = f.name + std::string(" holds ") + quoted(without_blanks(text));
        if (!span.digits) {
            out.add(at, said + ", which is no number: read as 0");
            continue;
        }
        said += ", read as " + read_as(line, f) + ": " + quoted(rest) + " is not read";
        if (real && rest[0] == ',') said += " (the decimal point is a full stop)";
        if (!real && rest[0] == '.') said += " (an integer field takes no decimals)";
        out.add(at, said);
    }
    return wordy;
}

bool letter_between_fields(std::string_view line) {
    bool found = false;
    for_each_gap([&](std::size_t gap, const Field&, const Field&) { return found = is_letter(line[gap]); });
    return found;
}

bool all_space(std::string_view line, std::size_t from, std::size_t to) {
    for (std::size_t at = from; at < to; ++at)
        if (!is_space_or_tab(line[at])) return false;
    return true;
}

// Whether the character in the gap after a number field would continue
// the number the field ends with.
bool continues_number(std::string_view line, const Field& left, std::size_t gap) {
    std::string_view text = field_columns(line, left);
    NumberSpan span = number_span(text, left.kind == FieldKind::real);
    return span.digits && span.end == static_cast<std::size_t>(left.width) && (is_digit(line[gap]) || line[gap] == '.');
}

// The first column between fields that holds a character. It most likely
// belongs to the field on the left when it continues the number that field
// ends with, or when its word starts in the gap and the field on the right
// holds a number of its own (the left number moved a column too far); else
// to the field on the right, whose number begins a column early.
void judge_gaps(std::string_view line, Findings& out) {
    for_each_gap([&](std::size_t gap, const Field& left, const Field& right) {
        if (is_space_or_tab(line[gap])) return false;
        std::size_t end = gap + 1;
        while (end < line.size() && !is_space_or_tab(line[end])) ++end;
        auto right_end = static_cast<std::size_t>(right.offset + right.width);
        bool left_owns = is_space_or_tab(line[gap - 1]) ? !all_space(line, end, right_end)
                                                        : continues_number(line, left, gap);
        const Field& owner = left_owns ? left : right;
        out.add(gap, quoted(line.substr(gap, 1)) + " in column " + std::to_string(gap + 1) +
                         " is not read: it most likely belongs to " + owner.name + " (" + columns_of(owner) +
                         "), read as " + read_as(line, owner));
        return true;
    });
}

void judge_tabs(std::string_view line, Findings& out) {
    std::size_t tab = line.substr(0, static_cast<std::size_t>(RECORD_MIN_LENGTH)).find('\t');
    if (tab == std::string_view::npos) return;
    out.add(tab, "a tab in column " + std::to_string(tab + 1) + " (" + place_of(tab) +
                     "): columns count characters, and a tab is one");
}

}  // namespace

void find_misread(std::string_view line, std::string_view command, const RecordSpans& spans,
                  std::vector<LineWarning>& warnings) {
    Findings found;
    if (!command.empty()) {
        Findings fields;
        bool told = judge_code(line, command, fields);
        if (judge_numbers(line, spans, told, fields) >= PROSE_FIELDS && letter_between_fields(line)) {
            found.add(0, "this line runs as " + std::string(command) +
                             ", but its fields hold words: a comment must be " +
                             std::to_string(RECORD_MIN_LENGTH - 1) + " characters or fewer");
        } else {
            found = std::move(fields);
            judge_gaps(line, found);
        }
    }
    judge_tabs(line, found);
    std::sort(found.found.begin(), found.found.end(),
              [](const Finding& a, const Finding& b) { return a.offset < b.offset; });
    for (Finding& f : found.found) warnings.push_back({static_cast<int>(f.offset) + 1, std::move(f.text)});
}

}  // namespace plix

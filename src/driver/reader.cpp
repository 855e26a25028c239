#include "driver/reader.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "commands/record.hpp"
#include "driver/dispatch.hpp"

namespace plix {

namespace {

// The fields end at column 59 and a T record's text at column 200: nothing
// from this position on is ever decoded.
constexpr std::size_t KEPT = 200;

std::size_t input_read(TextInput& in, char* block, std::size_t cap) {
    if (in.fd < 0) {
        std::size_t n = std::min(cap, in.text.size() - in.pos);
        if (n > 0) std::memcpy(block, in.text.data() + in.pos, n);  // an empty text may have no data
        in.pos += n;
        return n;
    }
    for (;;) {
        ssize_t n = ::read(in.fd, block, cap);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) break;  // a signal interrupted the read, which goes on
    }
    in.error = errno;
    return 0;
}

// A line read so far: its first KEPT characters, and its length.
struct LineSoFar {
    char text[KEPT];
    std::size_t kept = 0, length = 0;
};

// Adds characters that hold no carriage return and no Ctrl-Z.
void add_plain(LineSoFar& line, const char* chars, std::size_t n) {
    std::size_t take = std::min(n, KEPT - line.kept);
    std::memcpy(line.text + line.kept, chars, take);
    line.kept += take;
    line.length += n;
}

// Adds characters one by one, leaving out carriage returns; false at a
// Ctrl-Z, which ends the input.
bool add_each(LineSoFar& line, const char* chars, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        if (chars[i] == '\r') continue;
        if (chars[i] == CTRL_Z) return false;
        add_plain(line, chars + i, 1);
    }
    return true;
}

// Why a line not read as a B record would be one: a byte-order mark or
// blanks before its code, tabs for the blanks of its columns, or its
// length. Empty when it is no B: after its code, nothing but a number.
std::string why_not_b(std::string_view line, bool is_record) {
    constexpr std::string_view BOM = "\xEF\xBB\xBF";
    bool bom = line.substr(0, BOM.size()) == BOM;
    std::size_t code = bom ? BOM.size() : 0;
    while (code < line.size() && is_space_or_tab(line[code])) ++code;
    if (code >= line.size() || line[code] != 'B' || (is_record && code == 0)) return "";  // a B, read
    std::size_t field = std::min(line.size(), code + static_cast<std::size_t>(FIELD_CODE.width));
    while (field < line.size() && is_space_or_tab(line[field])) ++field;
    if (field < line.size() && (line[field] == '+' || line[field] == '-')) ++field;
    if (field >= line.size() || line[field] < '0' || line[field] > '9') return "";
    if (bom) return "it begins with a byte-order mark";
    if (code > 0) return "its code does not begin in column 1";
    if (line.find('\t') != std::string_view::npos)
        return "it holds tabs, and a record's fields stand in columns of blanks";
    if (!is_record)
        return "it has " + std::to_string(line.size()) + " characters, and a record needs " +
               std::to_string(RECORD_MIN_LENGTH);
    return "";
}

// Notes the first line that would be a B record, while none has been read.
void note_lost_b(std::string_view line, bool is_record, long line_no, DrawState& st) {
    if (st.stage != Stage::nothing || !st.lost_b.empty()) return;
    std::string why = why_not_b(line, is_record);
    if (!why.empty()) st.lost_b = "line " + std::to_string(line_no) + " would be one, but " + why;
}

// Runs a complete line when it is a record. Returns false at a stop line.
// A line that would be a record but for its length or its layout (an
// editor stripped its trailing blanks, its fields stand apart by blanks or
// tabs) is not read, and is warned about.
bool run_line(const LineSoFar& line, DrawState& st, Console& con) {
    if (line.text[0] == '.') return false;
    bool is_record = line.length > RECORD_MIN_LENGTH;
    note_lost_b(std::string_view(line.text, line.kept - 1), is_record, con.line, st);
    if (is_record)
        run_record(std::string_view(line.text, line.kept), st, con);
    else
        judge_short_line(std::string_view(line.text, line.kept - 1), con);
    return true;
}

// The input ends within a line, which is dropped: said unless it holds
// nothing or is a stop line.
void warn_if_cut(const LineSoFar& line, long line_no, Console& con) {
    std::string_view kept(line.text, line.kept);
    if (std::all_of(kept.begin(), kept.end(), is_space_or_tab) || kept[0] == '.') return;
    con.line = line_no;
    con_warn(con, "this line is not read: the input ends before its newline");
}

// Reads lines until the input, a Ctrl-Z or a stop line ends them. Returns
// false when a read failed before that.
bool read_lines(TextInput& in, DrawState& st, Console& con) {
    char block[1 << 16];
    LineSoFar line;
    long line_no = 1;
    for (;;) {
        std::size_t n = input_read(in, block, sizeof block);
        if (n == 0) break;
        for (std::size_t i = 0; i < n;) {
            // Up to the next newline, in one piece unless it holds a carriage
            // return or a Ctrl-Z.
            const char* start = block + i;
            const auto* newline = static_cast<const char*>(std::memchr(start, '\n', n - i));
            std::size_t size = newline ? static_cast<std::size_t>(newline - start) + 1 : n - i;
            i += size;
            if (!std::memchr(start, '\r', size) && !std::memchr(start, CTRL_Z, size))
                add_plain(line, start, size);
            else if (!add_each(line, start, size)) {
                warn_if_cut(line, line_no, con);
                return true;
            }
            if (!newline) continue;
            con.line = line_no++;
            if (!run_line(line, st, con)) return true;
            line = LineSoFar{};
        }
    }
    if (in.error) {
        con.line = line_no;
        return false;
    }
    warn_if_cut(line, line_no, con);
    return true;
}

}  // namespace

bool read_drawing(TextInput& in, DrawState& st, Console& con) {
    bool whole = read_lines(in, st, con);
    flush_figures(st.engine);  // the canvas is complete once the figures still waiting are drawn
    return whole;
}

}  // namespace plix

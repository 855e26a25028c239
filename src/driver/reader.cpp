#include "driver/reader.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "commands/record.hpp"
#include "driver/dispatch.hpp"
#include "driver/lines.hpp"
#include "driver/read_ahead.hpp"

namespace plix {

namespace {

// Workers that prepare lines at most: three prepare them (cutting them
// again where they lie, decoding, the echo line, the warnings) faster than
// the one thread runs them (the handlers, the figures handed to the
// engine), and more would only take the CPUs the figures are drawn on.
constexpr int MOST_READING_WORKERS = 3;

// The threads that prepare lines beside the one that runs them: as many as
// the engine draws with, less that one.
int reading_workers(const DrawState& st) { return std::min(thread_count(st.engine) - 1, MOST_READING_WORKERS); }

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

// Runs the lines of a prepared block: a record's echo line, its warnings and
// its command, a shorter line's warnings. Returns false at a stop line.
bool run_block(const LineBlock& b, DrawState& st, Console& con) {
    for (std::size_t i = 0; i < b.lines.size(); ++i) {
        const KeptLine& line = b.lines[i];
        con.line = b.first_line + static_cast<long>(i);
        if (is_stop(b, line)) return false;
        note_lost_b(without_newline(b, line), is_record(line), con.line, st);
        const PreparedLine& p = b.prepared[i];
        if (is_record(line))
            con_put(con, std::string_view(b.echo.bytes.data() + p.echo_begin, p.echo_end - p.echo_begin), p.echo_reach);
        con_warn_all(con, b.warnings.data() + p.warnings_begin, b.warnings.data() + p.warnings_end);
        if (p.handler) p.handler(p.rec, st, con);
    }
    return true;
}

// The input ends within a line, which is dropped: said unless it holds
// nothing or is a stop line.
void warn_if_cut(std::string_view kept, long line_no, Console& con) {
    if (std::all_of(kept.begin(), kept.end(), is_space_or_tab) || kept[0] == '.') return;
    con.line = line_no;
    con_warn(con, "this line is not read: the input ends before its newline");
}

// The block to cut lines into next, or null: the input is over, every
// block is in flight, or a stream would have to be read while lines already
// read wait to run.
LineBlock* may_fill(const Splitter& sp, ReadAhead& ahead) {
    if (sp.over || (sp.streaming && sp.pos == sp.size && blocks_waiting(ahead))) return nullptr;
    return free_block(ahead);
}

// Whether the input can be read again where a block's lines lie: a text,
// or a regular file, whose offset from where it was opened is then set.
bool can_read_again(TextInput& in) {
    if (in.fd < 0) return true;
    if (may_wait(in.fd)) return false;
    off_t at = ::lseek(in.fd, 0, SEEK_CUR);
    if (at < 0) return false;
    in.pos = static_cast<std::uint64_t>(at);
    return true;
}

// Cuts the next lines into `found`, the reader's own block, and gives `b`
// their span, to be cut again there by the thread that prepares it.
void find_span(Splitter& sp, LineBlock& found, LineBlock& b, std::size_t most) {
    std::uint64_t begin = cut_to(sp);
    fill_block(sp, found, most);
    b.to_cut = true;
    b.first_line = found.first_line;
    b.span = {begin, cut_to(sp), found.lines.size(), sp.over};
}

// A block whose span, read again, gave other lines ends the reading, as a
// failed read.
bool lose_block(const LineBlock& b, TextInput& in, Console& con) {
    in.error = b.lost_error;
    in.changed = b.lost_error == 0;
    con.line = b.first_line;
    return false;
}

// Reads and runs lines until the input, a Ctrl-Z or a stop line ends them,
// the blocks after the one running cut and prepared meanwhile. Returns false
// when a read failed before that.
bool read_lines(TextInput& in, DrawState& st, Console& con, std::size_t block_lines) {
    // With no worker, the one thread cuts each line once, into its block.
    int workers = reading_workers(st);
    bool again = workers > 0 && can_read_again(in);
    Splitter sp(in, CHUNK);
    ReadAhead ahead(workers, con.to_terminal, again ? &in : nullptr);
    LineBlock found;
    bool stopped = false;
    while (!stopped) {
        while (LineBlock* free = may_fill(sp, ahead)) {
            if (again)
                find_span(sp, found, *free, block_lines);
            else
                fill_block(sp, *free, block_lines);
            hand_on(ahead);
        }
        if (!blocks_waiting(ahead)) break;
        const LineBlock& b = next_block(ahead);
        if (b.lost) return lose_block(b, in, con);
        stopped = !run_block(b, st, con);
        done_with(ahead);
    }
    if (stopped) return true;
    if (sp.failed) {
        con.line = sp.line_no;
        return false;
    }
    warn_if_cut(sp.held, sp.line_no, con);
    return true;
}

}  // namespace

bool read_drawing(TextInput& in, DrawState& st, Console& con, std::size_t block_lines) {
    bool whole = read_lines(in, st, con, block_lines);
    flush_figures(st.engine);  // the canvas is complete once the figures still waiting are drawn
    return whole;
}

}  // namespace plix

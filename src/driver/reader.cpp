#include "driver/reader.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "commands/record.hpp"
#include "driver/dispatch.hpp"
#include "driver/read_ahead.hpp"

namespace plix {

namespace {

// The fields end at column 59 and a T record's text at column 200: nothing
// from this position on is ever decoded.
constexpr std::size_t KEPT = 200;
constexpr std::size_t CHUNK = 1 << 16;  // characters asked for in one read
// Workers that prepare lines at most: two prepare them (decoding, the echo
// line, the warnings) faster than the one thread runs them (the handlers,
// the figures handed to the engine), and more would only take the CPUs the
// figures are drawn on.
constexpr int MOST_READING_WORKERS = 2;

// The threads that prepare lines beside the one that runs them: as many as
// the engine draws with, less that one.
int reading_workers(const DrawState& st) { return std::min(thread_count(st.engine) - 1, MOST_READING_WORKERS); }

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

// Whether a read of the file may wait for its characters: all but a
// regular file's may.
bool may_wait(int fd) {
    struct stat s;
    return fd >= 0 && (::fstat(fd, &s) != 0 || !S_ISREG(s.st_mode));
}

// The input, cut into blocks of lines. A line is kept to its first KEPT
// characters.
struct Splitter {
    explicit Splitter(TextInput& input) : in(input), streaming(may_wait(input.fd)) {}
    TextInput& in;
    std::unique_ptr<char[]> chunk{new char[CHUNK]};
    std::size_t size = 0, pos = 0;  // of the chunk read last, and how far it is cut
    // Whether a read may wait: on a pipe or a terminal the lines read are run
    // before more are asked for, as they come.
    bool streaming;
    long line_no = 1;  // of the line being cut
    bool over = false;  // at the end of the input, a Ctrl-Z, a stop line or a failed read
    bool failed = false;
    // A line begun but not ended, as far as kept, and its length: when a
    // block is handed on before its newline comes, carried into the next;
    // once the input is over, the line it ended within.
    std::string held;
    std::size_t held_length = 0;
};

// Adds characters that hold no carriage return and no Ctrl-Z to the line.
void add_plain(LineBlock& b, KeptLine& line, const char* chars, std::size_t n) {
    std::size_t take = std::min(n, KEPT - line.kept);
    b.text.append(chars, take);
    line.kept += take;
    line.length += n;
}

// Adds characters one by one, leaving out carriage returns; false at a
// Ctrl-Z, which ends the input.
bool add_each(LineBlock& b, KeptLine& line, const char* chars, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        if (chars[i] == '\r') continue;
        if (chars[i] == CTRL_Z) return false;
        add_plain(b, line, chars + i, 1);
    }
    return true;
}

// Takes the line begun out of the block, into the splitter.
void hold(Splitter& sp, LineBlock& b, const KeptLine& line) {
    sp.held = kept_text(b, line);
    sp.held_length = line.length;
    b.text.resize(line.at);
}

// The input ends within `line`: it is kept for its warning, not run.
void end_within(Splitter& sp, LineBlock& b, const KeptLine& line) {
    sp.over = true;
    hold(sp, b, line);
}

// Cuts lines into the block, after the line held, until it holds `most`,
// the input, a Ctrl-Z or a stop line ends them, or, on a stream, the
// characters read so far end.
void fill_block(Splitter& sp, LineBlock& b, std::size_t most) {
    b.text = sp.held;
    b.lines.clear();
    b.first_line = sp.line_no;
    KeptLine line{0, sp.held.size(), sp.held_length};
    sp.held.clear();
    sp.held_length = 0;
    for (;;) {
        if (sp.pos == sp.size) {
            if (sp.streaming && !b.lines.empty()) {  // the lines that came run before more are waited for
                hold(sp, b, line);
                return;
            }
            sp.size = input_read(sp.in, sp.chunk.get(), CHUNK);
            sp.pos = 0;
            if (sp.size == 0) {
                sp.failed = sp.in.error != 0;
                end_within(sp, b, line);
                return;
            }
        }
        // Up to the next newline, in one piece unless it holds a carriage
        // return or a Ctrl-Z.
        const char* start = sp.chunk.get() + sp.pos;
        std::size_t left = sp.size - sp.pos;
        const auto* newline = static_cast<const char*>(std::memchr(start, '\n', left));
        std::size_t size = newline ? static_cast<std::size_t>(newline - start) + 1 : left;
        sp.pos += size;
        if (!std::memchr(start, '\r', size) && !std::memchr(start, CTRL_Z, size)) {
            add_plain(b, line, start, size);
        } else if (!add_each(b, line, start, size)) {
            end_within(sp, b, line);
            return;
        }
        if (!newline) continue;
        b.lines.push_back(line);
        ++sp.line_no;
        if (is_stop(b, line)) {
            sp.over = true;
            return;
        }
        if (b.lines.size() == most) return;
        line = KeptLine{b.text.size(), 0, 0};
    }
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

// Reads and runs lines until the input, a Ctrl-Z or a stop line ends them,
// the blocks after the one running cut and prepared meanwhile. Returns false
// when a read failed before that.
bool read_lines(TextInput& in, DrawState& st, Console& con, std::size_t block_lines) {
    Splitter sp(in);
    ReadAhead ahead(reading_workers(st), con.to_terminal);
    bool stopped = false;
    while (!stopped) {
        while (LineBlock* free = may_fill(sp, ahead)) {
            fill_block(sp, *free, block_lines);
            hand_on(ahead);
        }
        if (!blocks_waiting(ahead)) break;
        stopped = !run_block(next_block(ahead), st, con);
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

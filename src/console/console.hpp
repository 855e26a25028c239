// The run's two channels: the console lines on standard output, each in its
// fixed form to the byte, for the scripts that read them, and diagnostics
// on standard error in the FILE:LINE: warning: TEXT form that editors can
// jump to.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace plix {

// Lines not yet handed on: a long drawing prints a line per record, and
// they go out in large blocks of whole lines, each block in one write, so
// that lines of processes sharing a channel never interleave mid-line.
struct PendingOutput {
    static constexpr std::size_t BLOCK = 1 << 16;
    std::unique_ptr<char[]> bytes{new char[BLOCK]};
    std::size_t used = 0;
};

// How diagnostics go out beside the console lines.
enum class Diagnostics {
    in_blocks,   // in blocks of their own: standard error is another place
    with_lines,  // among the console lines, in their blocks: the same place (2>&1), no terminal
    at_once,     // each as it comes, after the console lines before it: a terminal
};

struct Console {
    std::ostream& out;
    std::ostream& err;
    std::string path;      // the drawing file, as diagnostics name it
    long line = 0;         // line of the record being run; 0 once reading is over
    PendingOutput pending;
    bool out_failed = false;  // a write of the console lines failed, and was told
    bool quiet = false;       // the console lines are dropped; diagnostics still go out
    // Only on a terminal does each go out by itself: a drawing that warns
    // on every record would take many times as long.
    Diagnostics diagnostics = Diagnostics::in_blocks;
    PendingOutput pending_diagnostics{};
    // The console lines go to a terminal: the drawing's control characters
    // are shown as \xHH there, not sent to it as they are.
    bool to_terminal = false;
    long told = 0;  // warnings and errors told
};

void con_print(Console& con, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Room for `size` more characters in the pending block: the whole lines
// pending go out first if they would not fit. `size` is at most a block.
inline char* con_room(Console& con, std::size_t size);

// The pieces of the lines printed for every record, as "%s", "%d" and
// "%*.*f" print them: printf itself would cost more than the rest of the
// record.
inline void con_text(Console& con, std::string_view text);
// Characters of the drawing: as they are, but on a terminal every control
// character as \xHH.
void con_drawing_text(Console& con, std::string_view text);
void con_int(Console& con, std::int32_t v);
void con_real(Console& con, double v, int width, int decimals);
// Bytes as a diagnostic shows them: printable ASCII as it is, any other
// byte as \xHH.
std::string shown_bytes(std::string_view bytes);
// The same in double quotes, as diagnostics quote a text of the drawing.
std::string quoted(std::string_view bytes);
// Diagnostics; a text that needs no allocation keeps them working when
// memory has run out.
void con_warn(Console& con, std::string_view text);
// A warning about one column of the record's line: FILE:LINE:COLUMN.
void con_warn_at(Console& con, int column, std::string_view text);
void con_error(Console& con, std::string_view text);
// "plix: TEXT" on the error channel: what concerns the run as a whole
// rather than a line of the drawing.
void tool_error(std::ostream& err, std::string_view text);

// Console text formatted away from the console, on any thread, to be put
// among its lines later: the bytes, and for the piece since `mark` the most
// room its parts asked for on the way (an int or a real asks for its widest
// form), so that putting it in hands on the pending lines exactly where
// printing it part by part would have.
struct FormattedText {
    std::vector<char> bytes;  // the first `size` of them hold the text
    std::size_t size = 0;
    std::size_t mark = 0;   // where the piece being formatted begins
    std::size_t reach = 0;  // ... and the room it asked for, from there
};

// Begins a piece; the parts after it as con_text, con_drawing_text, con_int
// and con_real print them.
void begin_piece(FormattedText& t);
inline void put_text(FormattedText& t, std::string_view text);
void put_drawing_text(FormattedText& t, std::string_view text, bool to_terminal);
void put_int(FormattedText& t, std::int32_t v);
void put_real(FormattedText& t, double v, int width, int decimals);
// Prints a piece formatted earlier, `reach` the room it asked for (at most
// a block).
void con_put(Console& con, std::string_view piece, std::size_t reach);

// A warning about a line found before the line is run, to be told then:
// `column` from 1, or 0 when it concerns the whole line.
struct LineWarning {
    int column;
    std::string text;
};
void con_warn_all(Console& con, const LineWarning* first, const LineWarning* end);

// Hands the pending lines and diagnostics on; the first failure to write
// the lines is told on the error channel.
void con_flush(Console& con);

// Hands on the whole lines pending, so that `size` more characters fit.
void con_make_room(Console& con, std::size_t size);

// Room at the end of the piece for a part of `most` characters at most, for
// which the console would ask as much room.
inline char* room_in(FormattedText& t, std::size_t most) {
    t.reach = std::max(t.reach, t.size - t.mark + most);
    if (t.size + most > t.bytes.size()) t.bytes.resize(std::max(2 * t.bytes.size(), t.size + most));
    return t.bytes.data() + t.size;
}

inline void put_text(FormattedText& t, std::string_view text) {
    char* room = room_in(t, text.size());
    if (!text.empty()) std::memcpy(room, text.data(), text.size());
    t.size += text.size();
}

inline char* con_room(Console& con, std::size_t size) {
    if (con.pending.used + size > PendingOutput::BLOCK) con_make_room(con, size);
    return con.pending.bytes.get() + con.pending.used;
}

inline void con_text(Console& con, std::string_view text) {
    if (text.size() > PendingOutput::BLOCK) {  // a long name: straight out, in order
        con_flush(con);
        if (!con.quiet) con.out.write(text.data(), static_cast<std::streamsize>(text.size()));
        return;
    }
    std::memcpy(con_room(con, text.size()), text.data(), text.size());
    con.pending.used += text.size();
}

}  // namespace plix

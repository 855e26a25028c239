// The run's two channels: the console lines on standard output, exactly as
// the tool has always printed them, and diagnostics on standard error in the
// FILE:LINE: warning: TEXT form that editors can jump to.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace plix {

// Standard output not yet handed on: a long drawing prints a line per
// record, and they go out in large blocks.
struct PendingOutput {
    static constexpr std::size_t BLOCK = 1 << 16;
    std::unique_ptr<char[]> bytes{new char[BLOCK]};
    std::size_t used = 0;
};

struct Console {
    std::ostream& out;
    std::ostream& err;
    std::string path;      // the drawing file, as diagnostics name it
    long line = 0;         // line of the record being run; 0 once reading is over
    PendingOutput pending;
    bool out_failed = false;  // a write of the console lines failed, and was told
    bool quiet = false;       // the console lines are dropped; diagnostics still go out
    long diagnostics = 0;     // warnings and errors told
};

void con_print(Console& con, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Room for `size` more characters in the pending block: what is pending
// goes out first if they would not fit. `size` is at most a block.
inline char* con_room(Console& con, std::size_t size);

// The pieces of the lines printed for every record, as "%s", "%d" and
// "%*.*f" print them: printf itself would cost more than the rest of the
// record.
inline void con_text(Console& con, std::string_view text);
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

// Hands the pending lines on; the first failure to write them is told on
// the error channel.
void con_flush(Console& con);

inline char* con_room(Console& con, std::size_t size) {
    if (con.pending.used + size > PendingOutput::BLOCK) con_flush(con);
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

/*
 * Gathers console text in `pending` and hands it to `out` in blocks, while diagnostics go straight
 * to `err`. Printing text checks the block size after appending; integers and reals only append,
 * so a later text, print or diagnostic sends them on. Whoever ends the run must call con_flush for
 * the remainder.
 */
#include "driver/console.hpp"

#include <charconv>
#include <cstdarg>
#include <cstdio>

#include "driver/fixed.hpp"

namespace plix {

namespace {

// Standard output goes out in large blocks: a long drawing prints a line per
// record.
constexpr std::size_t FLUSH_AT = 1 << 16;

void diagnostic(Console& con, const char* kind, const std::string& text) {
    con_flush(con);  // keep both channels in order on a terminal
    con.err << con.path << ':';
    if (con.line > 0) con.err << con.line << ':';
    con.err << ' ' << kind << ": " << text << '\n';
    con.err.flush();
}

}  // namespace

void con_print(Console& con, const char* format, ...) {
    char small[512];
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf uses up `args`, so a second pass needs its own copy.
    va_copy(again, args);
    int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) {
        va_end(again);
        return;
    }
    // The length counts NUL characters printed by %c, so use it, not strlen.
    if (static_cast<std::size_t>(n) < sizeof small) {
        con.pending.append(small, static_cast<std::size_t>(n));
    } else {
        std::size_t at = con.pending.size();
        // vsnprintf also writes a closing NUL: 600 characters grow `pending` by 601, then the last
        // resize drops the NUL.
        con.pending.resize(at + static_cast<std::size_t>(n) + 1);
        std::vsnprintf(&con.pending[at], static_cast<std::size_t>(n) + 1, format, again);
        con.pending.resize(at + static_cast<std::size_t>(n));
    }
    va_end(again);
    if (con.pending.size() >= FLUSH_AT) con_flush(con);
}

void con_text(Console& con, std::string_view text) {
    con.pending.append(text);
    if (con.pending.size() >= FLUSH_AT) con_flush(con);
}

void con_int(Console& con, std::int32_t v) {
    // The longest value, -2147483648, takes 11 characters, so to_chars cannot run out of room.
    char digits[12];
    con.pending.append(digits, std::to_chars(digits, digits + sizeof digits, v).ptr);
}

void con_real(Console& con, double v, int width, int decimals) {
    append_fixed(con.pending, v, width, decimals);
}

void con_warn(Console& con, const std::string& text) { diagnostic(con, "warning", text); }

void con_error(Console& con, const std::string& text) { diagnostic(con, "error", text); }

// Empties `pending` even when the write fails; the failure shows only in the state of `out`.
void con_flush(Console& con) {
    con.out.write(con.pending.data(), static_cast<std::streamsize>(con.pending.size()));
    con.out.flush();
    con.pending.clear();
}

}  // namespace plix

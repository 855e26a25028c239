#include "console/console.hpp"

#include <algorithm>
#include <charconv>
#include <cstdarg>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "console/fixed.hpp"

namespace plix {

namespace {

void write_diagnostics(Console& con) {
    PendingOutput& p = con.pending_diagnostics;
    if (p.used == 0) return;
    con.err.write(p.bytes.get(), static_cast<std::streamsize>(p.used));
    con.err.flush();
    p.used = 0;
}

// Writes the first `size` bytes of the console lines pending; the first
// failure to write them is told, after the diagnostics before it.
void write_lines(Console& con, std::size_t size) {
    if (!con.quiet && size > 0) {
        con.out.write(con.pending.bytes.get(), static_cast<std::streamsize>(size));
        con.out.flush();
    }
    std::memmove(con.pending.bytes.get(), con.pending.bytes.get() + size, con.pending.used - size);
    con.pending.used -= size;
    if (con.out.good() || con.out_failed) return;
    int error = errno;  // of the write that failed
    con.out_failed = true;
    write_diagnostics(con);
    tool_error(con.err, error != 0 ? std::string("cannot write the console lines: ") + std::strerror(error)
                                   : std::string("cannot write the console lines"));
}

// "FILE:LINE: KIND: TEXT", or "FILE:LINE:COLUMN: ..." for a column of the
// line, composed whole among the pending diagnostics, or the console lines
// where both go to one place; the pieces are copied, as memory may have
// run out.
void diagnostic(Console& con, const char* kind, std::string_view text, int column = 0) {
    ++con.told;
    char number[48] = "";
    if (con.line > 0) {
        char* end = std::to_chars(number, number + 22, con.line).ptr;
        *end++ = ':';
        if (column > 0) *std::to_chars(end, end + 22, column).ptr = ':';
    }
    const std::string_view pieces[] = {con.path, ":", number, " ", kind, ": ", text, "\n"};
    if (con.diagnostics == Diagnostics::with_lines && !con.quiet) {
        for (std::string_view piece : pieces) con_text(con, piece);
        return;
    }
    if (con.diagnostics == Diagnostics::at_once) con_flush(con);  // in order with the console lines
    std::size_t size = 0;
    for (std::string_view piece : pieces) size += piece.size();
    PendingOutput& p = con.pending_diagnostics;
    if (p.used + size > PendingOutput::BLOCK) write_diagnostics(con);
    if (size > PendingOutput::BLOCK) {  // a long name: in one write all the same
        std::string line;
        for (std::string_view piece : pieces) line += piece;
        con.err.write(line.data(), static_cast<std::streamsize>(line.size()));
    } else {
        for (std::string_view piece : pieces) {
            std::memcpy(p.bytes.get() + p.used, piece.data(), piece.size());
            p.used += piece.size();
        }
    }
    if (con.diagnostics == Diagnostics::at_once) write_diagnostics(con);
}

// "\xHH", in `hex`.
std::string_view escaped(char c, char (&hex)[5]) {
    std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
    return std::string_view(hex, 4);
}

constexpr std::size_t INT_MOST = 11;  // "-2147483648"

std::size_t write_int(char* at, std::int32_t v) {
    return static_cast<std::size_t>(std::to_chars(at, at + INT_MOST, v).ptr - at);
}

// Calls put(piece) for the characters of the drawing as the console shows
// them: as they are, but on a terminal every control character as \xHH.
template <typename Put>
void drawing_pieces(std::string_view text, bool to_terminal, Put put) {
    if (!to_terminal) {
        put(text);
        return;
    }
    for (char c : text) {
        bool control = static_cast<unsigned char>(c) < ' ' || c == '\x7F';
        char hex[5];
        put(control ? escaped(c, hex) : std::string_view(&c, 1));
    }
}

}  // namespace

void con_print(Console& con, const char* format, ...) {
    char small[512];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) {
        va_end(again);
        return;
    }
    // The length counts NUL characters printed by %c, so use it, not strlen.
    if (static_cast<std::size_t>(n) < sizeof small) {
        con_text(con, std::string_view(small, static_cast<std::size_t>(n)));
    } else {
        std::string large(static_cast<std::size_t>(n) + 1, '\0');
        std::vsnprintf(&large[0], large.size(), format, again);
        large.pop_back();
        con_text(con, large);
    }
    va_end(again);
}

void con_int(Console& con, std::int32_t v) { con.pending.used += write_int(con_room(con, INT_MOST), v); }

void con_real(Console& con, double v, int width, int decimals) {
    con.pending.used += format_fixed(con_room(con, FIXED_MOST), v, width, decimals);
}

void con_warn(Console& con, std::string_view text) { diagnostic(con, "warning", text); }

void con_drawing_text(Console& con, std::string_view text) {
    drawing_pieces(text, con.to_terminal, [&](std::string_view piece) { con_text(con, piece); });
}

void begin_piece(FormattedText& t) {
    t.mark = t.size;
    t.reach = 0;
}

void put_drawing_text(FormattedText& t, std::string_view text, bool to_terminal) {
    drawing_pieces(text, to_terminal, [&](std::string_view piece) { put_text(t, piece); });
}

void put_int(FormattedText& t, std::int32_t v) { t.size += write_int(room_in(t, INT_MOST), v); }

void put_real(FormattedText& t, double v, int width, int decimals) {
    t.size += format_fixed(room_in(t, FIXED_MOST), v, width, decimals);
}

void con_put(Console& con, std::string_view piece, std::size_t reach) {
    char* room = con_room(con, reach);
    if (!piece.empty()) std::memcpy(room, piece.data(), piece.size());
    con.pending.used += piece.size();
}

void con_warn_all(Console& con, const LineWarning* first, const LineWarning* end) {
    for (; first != end; ++first) con_warn_at(con, first->column, first->text);
}

void con_warn_at(Console& con, int column, std::string_view text) { diagnostic(con, "warning", text, column); }

std::string shown_bytes(std::string_view bytes) {
    std::string shown;
    for (char c : bytes) {
        char hex[5];
        shown += c >= ' ' && c <= '~' ? std::string_view(&c, 1) : escaped(c, hex);
    }
    return shown;
}

std::string quoted(std::string_view bytes) { return "\"" + shown_bytes(bytes) + "\""; }

void con_error(Console& con, std::string_view text) { diagnostic(con, "error", text); }

void con_flush(Console& con) {
    write_lines(con, con.pending.used);
    write_diagnostics(con);
}

void con_make_room(Console& con, std::size_t size) {
    const char* bytes = con.pending.bytes.get();
    const auto* last = static_cast<const char*>(::memrchr(bytes, '\n', con.pending.used));
    std::size_t whole = last ? static_cast<std::size_t>(last - bytes) + 1 : 0;
    if (whole == 0 || con.pending.used - whole + size > PendingOutput::BLOCK) {
        con_flush(con);  // a line longer than a block goes out in pieces
        return;
    }
    write_lines(con, whole);
}

void tool_error(std::ostream& err, std::string_view text) {
    err << "plix: " << text << '\n';
    err.flush();
}

}  // namespace plix

#include "console/console.hpp"

#include <charconv>
#include <cstdarg>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "console/fixed.hpp"

namespace plix {

namespace {

void diagnostic(Console& con, const char* kind, std::string_view text, int column = 0) {
    con_flush(con);  // keep both channels in order on a terminal
    ++con.diagnostics;
    con.err << con.path << ':';
    if (con.line > 0) con.err << con.line << ':';
    if (con.line > 0 && column > 0) con.err << column << ':';
    con.err << ' ' << kind << ": " << text << '\n';
    con.err.flush();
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

void con_int(Console& con, std::int32_t v) {
    constexpr std::size_t MOST = 11;  // "-2147483648"
    char* at = con_room(con, MOST);
    con.pending.used += static_cast<std::size_t>(std::to_chars(at, at + MOST, v).ptr - at);
}

void con_real(Console& con, double v, int width, int decimals) {
    con.pending.used += format_fixed(con_room(con, FIXED_MOST), v, width, decimals);
}

void con_warn(Console& con, std::string_view text) { diagnostic(con, "warning", text); }

void con_warn_at(Console& con, int column, std::string_view text) { diagnostic(con, "warning", text, column); }

std::string shown_bytes(std::string_view bytes) {
    std::string shown;
    for (char c : bytes) {
        if (c >= ' ' && c <= '~') {
            shown += c;
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
            shown += hex;
        }
    }
    return shown;
}

std::string quoted(std::string_view bytes) { return "\"" + shown_bytes(bytes) + "\""; }

void con_error(Console& con, std::string_view text) { diagnostic(con, "error", text); }

void con_flush(Console& con) {
    if (!con.quiet) {
        con.out.write(con.pending.bytes.get(), static_cast<std::streamsize>(con.pending.used));
        con.out.flush();
    }
    con.pending.used = 0;
    if (con.out.good() || con.out_failed) return;
    int error = errno;  // of the write that failed
    con.out_failed = true;
    tool_error(con.err, error != 0 ? std::string("cannot write the console lines: ") + std::strerror(error)
                                   : std::string("cannot write the console lines"));
}

void tool_error(std::ostream& err, std::string_view text) {
    err << "plix: " << text << '\n';
    err.flush();
}

}  // namespace plix

// The run's two channels: the console lines on standard output, exactly as
// the tool has always printed them, and diagnostics on standard error in the
// FILE:LINE: warning: TEXT form that editors can jump to.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace plix {

struct Console {
    std::ostream& out;
    std::ostream& err;
    std::string path;      // the drawing file, as diagnostics name it
    long line = 0;         // line of the record being run; 0 once reading is over
    std::string pending;   // standard output not yet handed to `out`
};

void con_print(Console& con, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The pieces of the lines printed for every record, as "%s", "%d" and
// "%*.*f" print them: printf itself would cost more than the rest of the
// record.
void con_text(Console& con, std::string_view text);
void con_int(Console& con, std::int32_t v);
void con_real(Console& con, double v, int width, int decimals);
void con_warn(Console& con, const std::string& text);
void con_error(Console& con, const std::string& text);
void con_flush(Console& con);

}  // namespace plix

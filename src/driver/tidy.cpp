/*
 * Rewrites a drawing's record lines with their fields in fixed columns and copies the other lines
 * through unchanged. tidy_file reads the whole input before it prints, tidy_text cuts it into
 * lines, and tidy_line decides for each whether it is rebuilt. A refused line comes back as false;
 * a reason left in `problem` turns that into a warning, adds to the count, and in the end makes
 * the exit status 1.
 */
#include "driver/tidy.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "commands/layout.hpp"
#include "commands/record.hpp"
#include "console/console.hpp"
#include "driver/dispatch.hpp"
#include "driver/reader.hpp"

namespace plix {

namespace {

// Whether a record line's fields can be moved within their columns without
// losing a character: nothing stands between fields but blanks and tabs,
// and every number field holds a number or nothing.
bool movable(std::string_view line, std::string& problem) {
    for_each_gap([&](std::size_t gap, const Field&, const Field&) {
        if (is_space_or_tab(line[gap])) return false;
        // `gap` counts from 0, the message from 1: a stray character at index 9 is told as column
        // 10.
        problem = "column " + std::to_string(gap + 1) + " holds " + quoted(line.substr(gap, 1)) +
                  ", which no field reads";
        return true;
    });
    // `problem` doubles as the result of the gap check, so it must be empty on entry; tidy_line
    // clears it first.
    if (!problem.empty()) return false;
    for (const Field& f : RECORD_FIELDS)
        if (is_number(f) && field_holds(line, f) == Holds::other) {
            problem = f.name + std::string(" holds ") +
                      quoted(line.substr(static_cast<std::size_t>(f.offset), static_cast<std::size_t>(f.width))) +
                      ", which is not a number alone";
            return false;
        }
    return true;
}

// A laid-out record ends at column 61 at least, where a record begins.
std::string whole_record(std::string fields, std::string_view rest) {
    // The rest goes on before any padding, so it keeps its place right behind the fields.
    fields += rest;
    if (fields.size() < static_cast<std::size_t>(RECORD_MIN_LENGTH)) fields.resize(RECORD_MIN_LENGTH, ' ');
    return fields;
}

std::string_view first_word(std::string_view line) {
    // In a blank line both searches stop at the end and the word is empty; "  ab c" gives "ab".
    auto start = std::find_if_not(line.begin(), line.end(), is_space_or_tab);
    auto end = std::find_if(start, line.end(), is_space_or_tab);
    return line.substr(static_cast<std::size_t>(start - line.begin()), static_cast<std::size_t>(end - start));
}

// Reads the whole of an open file; false, with errno, when a read fails.
bool read_all(int fd, std::string& text) {
    char block[1 << 16];
    for (;;) {
        // A short read is not the end, as on a pipe: only 0 is.
        ssize_t n = ::read(fd, block, sizeof block);
        if (n > 0) text.append(block, static_cast<std::size_t>(n));
        else if (n == 0) return true;
        else if (errno != EINTR) return false;
    }
}

}  // namespace

bool tidy_line(std::string_view line, std::string& tidied, std::string& problem) {
    problem.clear();
    // substr throws when it starts past the end, so a line shorter than `from` gets an empty rest.
    auto rest_of = [&](std::size_t from) { return from < line.size() ? line.substr(from) : std::string_view(); };
    if (line.size() >= static_cast<std::size_t>(RECORD_MIN_LENGTH)) {
        if (command_named(line.substr(0, static_cast<std::size_t>(FIELD_CODE.width))).empty()) return false;
        // Must come before the layout, which is built from the fields alone and would drop a
        // character standing between them.
        if (!movable(line, problem)) return false;
        tidied = laid_out(fixed_texts(line)) + std::string(rest_of(FIELDS_END));
        return true;
    }
    if (looks_like_record(line)) {
        tidied = whole_record(laid_out(fixed_texts(line)), rest_of(FIELDS_END));
        return true;
    }
    RecordTexts texts;
    if (command_named(first_word(line)).empty()) return false;  // a comment
    if (!loose_texts(line, texts, problem)) return false;
    // Two blanks keep the text apart from the last field; without text, whole_record still pads
    // the line.
    std::string text = texts.text.empty() ? "" : "  " + std::string(texts.text);
    tidied = whole_record(laid_out(texts), text);
    return true;
}

long tidy_text(std::string_view text, const std::string& path, std::string& tidied, std::ostream& err) {
    Console con{err, err, path, 0, {}};
    con.quiet = true;
    std::string_view read = text.substr(0, text.find(CTRL_Z));
    std::size_t at = 0;
    long line_no = 0, left = 0;
    std::string cooked, laid, problem;
    // A last line without a newline never enters the loop: of "a\nb", "b" is copied by the append
    // after it.
    for (std::size_t newline; (newline = read.find('\n', at)) != std::string_view::npos; at = newline + 1) {
        std::string_view raw = read.substr(at, newline - at);
        cooked.clear();
        for (char c : raw)
            if (c != '\r') cooked += c;  // the reader removes them before it counts columns
        // Leaving here skips the step to the next line, so `at` still points at the stop line and
        // it is copied too.
        if (!cooked.empty() && cooked[0] == '.') break;  // a stop line: the rest is not read
        con.line = ++line_no;
        if (tidy_line(cooked, laid, problem)) {
            tidied += laid;
            // The ending is taken from `raw`, since `cooked` has lost its carriage returns.
            tidied += !raw.empty() && raw.back() == '\r' ? "\r\n" : "\n";
            continue;
        }
        if (!problem.empty()) {
            con_warn(con, "left as it stands: " + problem);
            ++left;
        }
        tidied.append(raw.data(), raw.size());
        tidied += '\n';
    }
    tidied.append(text.substr(at));  // what the reader never reads stands as it is
    con_flush(con);  // the warnings still waiting
    return left;
}

int tidy_file(const char* path, std::ostream& out, std::ostream& err) {
    bool standard = std::string(path) == "-";
    std::string name = standard ? "(standard input)" : path;
    try {
        int fd = standard ? STDIN_FILENO : ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            tool_error(err, "cannot open '" + name + "': " + std::strerror(errno));
            return 1;
        }
        std::string text;
        bool whole = read_all(fd, text);
        // Saved at once, since close may change errno.
        int error = errno;
        if (!standard) ::close(fd);
        if (!whole) {
            err << name << ": error: read failed: " << std::strerror(error) << "; nothing is printed\n";
            return 1;
        }
        std::string tidied;
        long left = tidy_text(text, name, tidied, err);
        out.write(tidied.data(), static_cast<std::streamsize>(tidied.size()));
        // Flushed before the test, so that a failure to write buffered bytes shows in the stream's
        // state.
        out.flush();
        if (!out) {
            tool_error(err, std::string("cannot write the tidied drawing: ") + std::strerror(errno));
            return 1;
        }
        return left == 0 ? 0 : 1;
    } catch (const std::bad_alloc&) {
        tool_error(err, "out of memory: nothing is printed");
        return 1;
    }
}

}  // namespace plix

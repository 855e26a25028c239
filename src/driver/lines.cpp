#include "driver/lines.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace plix {

namespace {

// The fields end at column 59 and a T record's text at column 200: nothing
// from this position on is ever decoded.
constexpr std::size_t KEPT = 200;

// Reads up to `cap` characters into `block`: 0 at the end of the input or
// of the span, and at a failed read, whose errno it keeps.
std::size_t input_read(TextInput& in, char* block, std::size_t cap) {
    if (in.at_offsets) cap = static_cast<std::size_t>(std::min<std::uint64_t>(cap, in.end - in.pos));
    if (in.fd < 0) {
        auto n = static_cast<std::size_t>(std::min<std::uint64_t>(cap, in.text.size() - in.pos));
        if (n > 0) std::memcpy(block, in.text.data() + in.pos, n);  // an empty text may have no data
        in.pos += n;
        return n;
    }
    for (;;) {
        ssize_t n = in.at_offsets ? ::pread(in.fd, block, cap, static_cast<off_t>(in.pos)) : ::read(in.fd, block, cap);
        if (n >= 0) {
            in.pos += static_cast<std::uint64_t>(n);
            return static_cast<std::size_t>(n);
        }
        if (errno != EINTR) break;  // a signal interrupted the read, which goes on
    }
    in.error = errno;
    return 0;
}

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

}  // namespace

bool may_wait(int fd) {
    struct stat s;
    return fd >= 0 && (::fstat(fd, &s) != 0 || !S_ISREG(s.st_mode));
}

Splitter::Splitter(TextInput& input, std::size_t chunk_size)
    : in(input), chunk(new char[chunk_size]), capacity(chunk_size), streaming(!input.at_offsets && may_wait(input.fd)) {}

std::uint64_t cut_to(const Splitter& sp) { return sp.in.pos - (sp.size - sp.pos); }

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
            sp.size = input_read(sp.in, sp.chunk.get(), sp.capacity);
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

bool cut_again(const TextInput& input, LineBlock& b) {
    const LineBlock::Span span = b.span;
    TextInput in = input;
    in.at_offsets = true;
    in.pos = span.begin;
    in.end = span.end;
    Splitter sp(in, static_cast<std::size_t>(std::clamp<std::uint64_t>(span.end - span.begin, 1, CHUNK)));
    sp.line_no = b.first_line;
    // A span that ended at its count of lines is cut to that count; one
    // within which the input ended, to its end.
    fill_block(sp, b, span.ends_input ? SIZE_MAX : span.lines);
    b.lost_error = in.error;
    bool same = b.lines.size() == span.lines && sp.over == span.ends_input && (sp.over || cut_to(sp) == span.end);
    return same && !sp.failed;
}

}  // namespace plix

// Lines prepared ahead of their run: decoding a record, formatting its echo
// line and judging what in it was misread depend on the line alone, so
// blocks of lines are prepared on worker threads while the caller runs the
// blocks before them, in order, against the drawing's state (the points, the
// canvas), which is the one thing a line's run shares with the lines before.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "commands/commands.hpp"
#include "console/console.hpp"
#include "driver/input.hpp"

namespace plix {

// A line as the reader keeps it: its first characters (up to a number the
// reader sets) from `at` in its block's text, and its whole length, the
// newline included.
struct KeptLine {
    std::size_t at = 0, kept = 0, length = 0;
};

// What preparing a line found, to be told when it runs: a record's fields
// and handler, the piece of the block's echo text that is its echo line,
// and the block's warnings from `warnings_begin` to `warnings_end`.
struct PreparedLine {
    DrawingRecord rec{};
    Handler handler = nullptr;
    std::size_t echo_begin = 0, echo_end = 0, echo_reach = 0;
    std::size_t warnings_begin = 0, warnings_end = 0;
};

// Consecutive lines of the drawing, and what preparing them found. A stop
// line is always a block's last.
struct LineBlock {
    long first_line = 0;  // the number of its first line
    std::string text;
    std::vector<KeptLine> lines;
    std::vector<PreparedLine> prepared;
    FormattedText echo;
    std::vector<LineWarning> warnings;
    // Preparing it on a worker ran out of memory, or its span was read again
    // wrongly. A worker's failure does not end the run: the caller prepares
    // the block again, so that what runs does not depend on which thread
    // prepared it.
    bool failed = false;
    // Of an input that can be read again where its lines lie (any but a
    // stream): the reader's thread cuts the lines into a block of its own,
    // only to find where they lie, and the thread that prepares this block
    // cuts them again from there into it. So the reader's thread writes
    // nothing that other threads have read: such writes wait for those
    // threads' caches, and took longer than cutting every line twice.
    bool to_cut = false;
    struct Span {
        std::uint64_t begin = 0, end = 0;  // its characters' offsets in the input
        std::size_t lines = 0;             // cut there
        bool ends_input = false;           // the input ended within it
    } span;
    // Cut again on the caller's thread, the span gave other lines: a read
    // failed (`lost_error`, its errno) or the file changed (0).
    bool lost = false;
    int lost_error = 0;
};

// Whether a kept line is a record, a stop line.
bool is_record(const KeptLine& line);
bool is_stop(const LineBlock& b, const KeptLine& line);

// A line's characters as kept, and without its last (the newline, unless the
// line was longer than what is kept).
std::string_view kept_text(const LineBlock& b, const KeptLine& line);
std::string_view without_newline(const LineBlock& b, const KeptLine& line);

// The blocks in flight, a fixed ring of them: filled by the caller, prepared
// by the workers in the order they were filled (or by the caller, when it
// would wait for a block no worker has taken), run by the caller in that
// order. The workers start with the second block, so a short drawing starts
// none.
struct ReadAhead {
    // `again`: the input that blocks' spans are read again from, or null
    // for a stream, whose lines the reader's thread cuts into the blocks.
    ReadAhead(int workers, bool to_terminal, const TextInput* again);
    ~ReadAhead();  // the workers finish the block in hand, and end
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    int workers_wanted;
    bool to_terminal;  // how the echo lines show the drawing's control characters
    TextInput source;  // of the spans: the input's file or text alone
    std::vector<LineBlock> blocks;
    std::vector<char> ready;  // of each block: prepared
    // Blocks counted since the start: handed on to be prepared, taken by a
    // worker or the caller, and run. Only the caller changes `filled` and
    // `run`.
    std::uint64_t filled = 0, taken = 0, run = 0;
    bool stopping = false;
    std::mutex mutex;
    std::condition_variable to_prepare, prepared;
    std::vector<std::thread> workers;
};

// The block to fill next, or null while every block is in flight.
LineBlock* free_block(ReadAhead& ahead);

// Hands the block free_block gave, now filled, on to be prepared; a worker
// is woken once half the ring waits for one.
void hand_on(ReadAhead& ahead);

// Whether a block handed on waits to be run.
bool blocks_waiting(const ReadAhead& ahead);

// The oldest block handed on and not run, once prepared: only while blocks
// wait. A block a worker failed to prepare is prepared here again.
const LineBlock& next_block(ReadAhead& ahead);

// The block next_block gave has run: it may be filled again.
void done_with(ReadAhead& ahead);

}  // namespace plix

#include "driver/read_ahead.hpp"

#include <functional>
#include <system_error>

#include "commands/record.hpp"
#include "driver/dispatch.hpp"
#include "driver/lines.hpp"

namespace plix {

namespace {

// Blocks in flight for each worker: one it prepares, one prepared waiting
// for the caller, and the caller's own in filling and in running. A fixed
// number keeps the memory a drawing takes to read bounded, however long it is.
constexpr std::size_t BLOCKS_PER_WORKER = 2;
constexpr std::size_t CALLER_BLOCKS = 2;

// A stop line ends the reading, and needs nothing.
void prepare_line(LineBlock& b, const KeptLine& line, PreparedLine& p, bool to_terminal) {
    p.warnings_begin = b.warnings.size();
    p.handler = nullptr;
    if (is_record(line) && !is_stop(b, line)) {
        p.echo_begin = b.echo.size;
        p.handler = prepare_record(kept_text(b, line), to_terminal, p.rec, b.echo, b.warnings);
        p.echo_end = b.echo.size;
        p.echo_reach = b.echo.reach;
    } else if (!is_stop(b, line)) {
        judge_short_line(without_newline(b, line), b.warnings);
    }
    p.warnings_end = b.warnings.size();
}

// Cuts the block's lines again where they lie, if they were cut only to
// find that, then prepares them. A span that gives other lines leaves the
// block lost, with no lines.
void prepare_block(LineBlock& b, const ReadAhead& ahead) {
    b.echo.size = 0;
    b.warnings.clear();
    b.failed = false;
    b.lost = b.to_cut && !cut_again(ahead.source, b);
    if (b.lost) b.lines.clear();
    b.prepared.resize(b.lines.size());
    for (std::size_t i = 0; i < b.lines.size(); ++i) prepare_line(b, b.lines[i], b.prepared[i], ahead.to_terminal);
}

// Where the block of that count lies in the ring.
std::size_t slot(const ReadAhead& ahead, std::uint64_t count) {
    return static_cast<std::size_t>(count % ahead.blocks.size());
}

// Blocks that wait for a worker before one is woken: half the ring. A wake
// costs the caller's thread, which runs the lines, about a tenth of a
// block's run, and a worker prepares a block in less time than the caller
// runs one, so a worker woken for several has them ready before the caller
// comes to them; a block no worker has taken the caller prepares itself.
std::uint64_t wake_at(const ReadAhead& ahead) { return ahead.blocks.size() / 2; }

// Marks the block of that count prepared.
void mark_prepared(ReadAhead& ahead, std::uint64_t count) {
    {
        std::lock_guard<std::mutex> lock(ahead.mutex);
        ahead.ready[slot(ahead, count)] = 1;
    }
    ahead.prepared.notify_all();
}

// A worker: takes the blocks in the order they were handed on until the
// reading stops. A block it fails to prepare (out of memory, or a span read
// back wrongly) is marked so, for the caller to prepare again on its own
// thread, where what it throws is met.
void prepare_blocks(ReadAhead& ahead) {
    for (;;) {
        std::uint64_t count;
        {
            std::unique_lock<std::mutex> lock(ahead.mutex);
            ahead.to_prepare.wait(lock, [&] { return ahead.stopping || ahead.taken < ahead.filled; });
            if (ahead.stopping) return;
            count = ahead.taken++;
        }
        LineBlock& b = ahead.blocks[slot(ahead, count)];
        try {
            prepare_block(b, ahead);
        } catch (...) {
            b.failed = true;
        }
        if (b.lost) b.failed = true;  // to be read again on the caller's thread
        mark_prepared(ahead, count);
    }
}

// Starts the workers; where a thread cannot be started, the caller
// prepares what the others do not.
void start_workers(ReadAhead& ahead) {
    try {
        for (int i = 0; i < ahead.workers_wanted; ++i) ahead.workers.emplace_back(prepare_blocks, std::ref(ahead));
    } catch (const std::system_error&) {
    }
}

}  // namespace

bool is_record(const KeptLine& line) { return line.length > static_cast<std::size_t>(RECORD_MIN_LENGTH); }

bool is_stop(const LineBlock& b, const KeptLine& line) { return b.text[line.at] == '.'; }

std::string_view kept_text(const LineBlock& b, const KeptLine& line) {
    return std::string_view(b.text.data() + line.at, line.kept);
}

std::string_view without_newline(const LineBlock& b, const KeptLine& line) {
    return std::string_view(b.text.data() + line.at, line.kept - 1);
}

ReadAhead::ReadAhead(int workers, bool to_terminal, const TextInput* again)
    : workers_wanted(workers),
      to_terminal(to_terminal),
      source(again ? TextInput{again->fd, again->text} : TextInput{}),
      blocks(static_cast<std::size_t>(workers) * BLOCKS_PER_WORKER + (workers > 0 ? CALLER_BLOCKS : 1)),
      ready(blocks.size(), 0) {}

ReadAhead::~ReadAhead() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    to_prepare.notify_all();
    for (std::thread& t : workers) t.join();
}

LineBlock* free_block(ReadAhead& ahead) {
    return ahead.filled - ahead.run < ahead.blocks.size() ? &ahead.blocks[slot(ahead, ahead.filled)] : nullptr;
}

void hand_on(ReadAhead& ahead) {
    bool wake;
    {
        std::lock_guard<std::mutex> lock(ahead.mutex);
        ahead.ready[slot(ahead, ahead.filled)] = 0;
        ++ahead.filled;
        wake = ahead.filled - ahead.taken >= wake_at(ahead);
    }
    if (ahead.filled == 2 && ahead.workers.empty()) start_workers(ahead);
    if (wake) ahead.to_prepare.notify_one();
}

bool blocks_waiting(const ReadAhead& ahead) { return ahead.run < ahead.filled; }

const LineBlock& next_block(ReadAhead& ahead) {
    LineBlock& b = ahead.blocks[slot(ahead, ahead.run)];
    std::unique_lock<std::mutex> lock(ahead.mutex);
    if (ahead.taken == ahead.run) {  // no worker has it: sooner prepared here than waited for
        ++ahead.taken;
        lock.unlock();
        prepare_block(b, ahead);
        return b;
    }
    ahead.prepared.wait(lock, [&] { return ahead.ready[slot(ahead, ahead.run)] != 0; });
    lock.unlock();
    if (b.failed) prepare_block(b, ahead);
    return b;
}

void done_with(ReadAhead& ahead) { ++ahead.run; }

}  // namespace plix

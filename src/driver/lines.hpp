// The drawing's characters cut into lines, a block of them at a time.
//
// Carriage returns are removed wherever they stand and a Ctrl-Z ends the
// input; a line is kept to its first KEPT characters. The same characters
// give the same lines however the reads piece them, so a block's lines can
// be cut again from where they lie in the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "driver/input.hpp"
#include "driver/read_ahead.hpp"

namespace plix {

// The input, cut into blocks of lines.
struct Splitter {
    explicit Splitter(TextInput& input, std::size_t chunk_size);
    TextInput& in;
    std::unique_ptr<char[]> chunk;
    std::size_t capacity;
    std::size_t size = 0, pos = 0;  // of the chunk read last, and how far it is cut
    // Whether a read may wait: on a pipe or a terminal the lines read are run
    // before more are asked for, as they come.
    bool streaming;
    long line_no = 1;  // of the line being cut
    bool over = false;  // at the end of the input, a Ctrl-Z, a stop line or a failed read
    bool failed = false;
    // A line begun but not ended, as far as kept, and its length: when a
    // block is handed on before its newline comes, carried into the next;
    // once the input is over, the line it ended within.
    std::string held;
    std::size_t held_length = 0;
};

// Characters asked for in one read.
constexpr std::size_t CHUNK = 1 << 16;

// Whether reads of the file may wait for its characters: all but a regular
// file's may.
bool may_wait(int fd);

// The offset in the input of the first character not yet cut.
std::uint64_t cut_to(const Splitter& sp);

// Cuts lines into the block, after the line held, until it holds `most`,
// the input, a Ctrl-Z or a stop line ends them, or, on a stream, the
// characters read so far end.
void fill_block(Splitter& sp, LineBlock& b, std::size_t most);

// Cuts the lines of the block's span again from `input`, into the block.
// False when they are not the lines first cut there: a read failed (its
// errno in b.lost_error) or the file changed.
bool cut_again(const TextInput& input, LineBlock& b);

}  // namespace plix

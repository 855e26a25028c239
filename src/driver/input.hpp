// Where the drawing's characters come from.
#pragma once

#include <cstdint>
#include <string_view>

namespace plix {

constexpr char CTRL_Z = 26;  // ends the input wherever it stands: DOS text's end mark

// An open file, or a text held in memory (tests, the fuzzer). `pos` is the
// offset of the next character read: in the file (from where it was
// opened) or in the text.
struct TextInput {
    int fd = -1;  // when not, the text
    std::string_view text;
    std::uint64_t pos = 0;
    int error = 0;  // errno of a failed read
    // A block's span read again: up to `end` alone, at its offsets, so that
    // any thread may read it while the reader's own reads go on.
    bool at_offsets = false;
    std::uint64_t end = 0;
    // Set when the lines of a block read again were not those first read
    // there: the file changed while it was read.
    bool changed = false;
};

}  // namespace plix

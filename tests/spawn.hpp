// plix run as a separate process, as a user or a script runs it: with
// limits, signals, a fault-injecting shim, odd standard streams.
#pragma once

#include <string>
#include <vector>

namespace plix::test {

enum class Stdout {
    captured,
    dev_full,     // every write fails with ENOSPC
    closed,       // no descriptor 1 at all
    broken_pipe,  // a pipe whose reader is gone, SIGPIPE left to its default
};

struct Spawn {
    std::string program;            // a path; empty for the plix under test
    std::vector<std::string> args;  // after the program's name
    std::string dir = ".";          // working directory
    std::string input;              // standard input, through a pipe
    std::vector<std::string> env;   // NAME=VALUE added to the environment
    bool shim = false;              // preload tests/faults/shim.cpp
    Stdout out = Stdout::captured;
    long file_size_limit = -1;      // RLIMIT_FSIZE in bytes, -1 for none
    long address_space_limit = -1;  // RLIMIT_AS in bytes (ulimit -v), -1 for none
};

struct Ended {
    int status = -1;  // exit status, -1 when a signal ended it
    int signal = 0;   // the signal that ended it
    std::string out, err;
};

// Runs the plix under test (or s.program) and waits for it.
Ended spawn_plix(const Spawn& s);

// The plix under test run in `dir` with `args`, `input` on its standard
// input.
Ended plix_in(const std::string& dir, std::vector<std::string> args, const std::string& input = "");

// The path of a program on PATH, or empty.
std::string find_program(const std::string& name);

// Every name in the directory, sorted.
std::vector<std::string> entries(const std::string& dir);

}  // namespace plix::test

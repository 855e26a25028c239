// A file put in place whole or not at all.
//
// The bytes go to an unnamed file (O_TMPFILE) in the target's directory,
// which is linked in under the target's name once it is complete and
// synced: a failure, a signal, even SIGKILL leaves nothing behind, and an
// older file of that name is untouched until the new one replaces it. Where
// the target exists already, the file is linked under a short name of its
// own and renamed over it. Where the file system has no unnamed files, it
// is written under that short name from the start, and removed on SIGHUP,
// SIGINT, SIGQUIT and SIGTERM before the signal takes its course. Every
// name is taken relative to the directory, so whatever name fits, the
// short one fits too. Last, the directory is synced, so the new name
// itself survives a crash.
#pragma once

#include <string>

namespace plix {

struct DurableFile {
    int dir = -1;       // the target's directory
    int fd = -1;        // the file being written
    std::string name;   // the target, relative to dir
    bool named = false; // the file has its short name already
    char temp[16] = {}; // that name
};

// Opens the file that will become `path`. False, with errno set, when it
// cannot be made.
bool durable_open(const std::string& path, DurableFile& f);

// Syncs the file, puts it in place under its name, syncs the directory and
// closes both. False, with errno set and nothing left behind, on failure.
bool durable_commit(DurableFile& f);

// Closes and removes the file: nothing of it is left.
void durable_abandon(DurableFile& f);

}  // namespace plix

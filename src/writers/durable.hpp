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
//
// A target that is a symbolic link stays one: the file is put in place where
// its links lead, as cp writes through a link. A target that exists and is
// no regular file (a device, a FIFO, a socket, or a link to one) is written
// into as a stream, in order, and stays what it was: nothing is renamed
// over it and nothing synced.
#pragma once

#include <signal.h>

#include <string>

namespace plix {

struct DurableFile {
    int dir = -1;       // the target's directory
    int fd = -1;        // the file being written
    std::string name;   // the target, relative to dir
    bool named = false; // the file has its short name already
    char temp[16] = {}; // that name
    bool stream = false;  // fd is the target itself, written into as it is
    std::string target;   // where the file goes: the path, or where its links lead
};

enum class Commit {
    done,
    failed,    // nothing is left of the file; an older one is untouched
    unsynced,  // the file is in place, but its name may not survive a crash
};

// Opens the file that will become `path`, or the stream `path` is. False,
// with errno set, when it cannot be made (a directory: EISDIR; a chain of
// links too long: ELOOP); f.target says where it was to go.
bool durable_open(const std::string& path, DurableFile& f);

// Syncs the file, puts it in place under its name, syncs the directory and
// closes both; a stream is only closed. On failure errno is set.
Commit durable_commit(DurableFile& f);

// Closes and removes the file: nothing of it is left.
void durable_abandon(DurableFile& f);

// Blocks SIGHUP, SIGINT, SIGQUIT and SIGTERM in the calling thread and
// returns the mask to restore. The file's short name is made with them
// held until the handler knows it; threads started while they are held
// keep them blocked for good, so that none of them takes a signal meant for
// the process while the thread writing the file holds it.
sigset_t durable_hold_signals();
void durable_release_signals(const sigset_t& old);

}  // namespace plix

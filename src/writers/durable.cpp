#include "writers/durable.hpp"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace plix {

namespace {

constexpr int NAME_TRIES = 100;  // a taken short name is rare; a hundred in a row is not chance
constexpr int CLEANED_SIGNALS[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
constexpr int MOST_LINKS = 40;  // in a chain, as the kernel allows

// The short name while the file has one, for the signal handler, which may
// run on any thread. The name is written before the directory is published.
std::atomic<int> named_dir{-1};
char named_temp[sizeof DurableFile{}.temp];

sigset_t cleaned_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : CLEANED_SIGNALS) sigaddset(&set, sig);
    return set;
}

void remove_temp_and_reraise(int sig) {
    int dir = named_dir.load(std::memory_order_acquire);
    if (dir >= 0) ::unlinkat(dir, named_temp, 0);
    ::signal(sig, SIG_DFL);
    ::raise(sig);  // delivered once the handler returns: the caller sees the signal
}

// Signals the caller has set to be ignored stay ignored.
void catch_signals_once() {
    static bool caught = false;
    if (caught) return;
    caught = true;
    struct sigaction sa {};
    sa.sa_handler = remove_temp_and_reraise;
    sa.sa_mask = cleaned_signals();
    for (int sig : CLEANED_SIGNALS) {
        struct sigaction old {};
        if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) ::sigaction(sig, &sa, nullptr);
    }
}

void hold_name(const DurableFile& f) {
    std::memcpy(named_temp, f.temp, sizeof named_temp);
    named_dir.store(f.dir, std::memory_order_release);
}

void release_name(DurableFile& f) {
    named_dir.store(-1, std::memory_order_release);
    f.named = false;
}

// "plix-XXXXXX.tmp": 15 characters, whatever the target's name.
void make_short_name(char (&out)[sizeof DurableFile{}.temp]) {
    static std::uint64_t counter = 0;
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::uint64_t x = (static_cast<std::uint64_t>(now.tv_nsec) << 20) ^ static_cast<std::uint64_t>(::getpid()) ^
                      (++counter * 0x9E3779B97F4A7C15u);
    x *= 0xBF58476D1CE4E5B9u;
    x ^= x >> 31;
    constexpr char LETTERS[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    char random[7];
    for (int i = 0; i < 6; ++i, x /= 36) random[i] = LETTERS[x % 36];
    random[6] = '\0';
    std::snprintf(out, sizeof out, "plix-%s.tmp", random);
}

// A descriptor the short name, the target and the sync are taken from. A
// directory that may be written but not read can still take the file; it
// only cannot be synced.
int open_directory(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && errno == EACCES) fd = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return fd;
}

// An unnamed file can be given a name through /proc only.
bool open_unnamed(DurableFile& f) {
    if (::access("/proc/self/fd", X_OK) != 0) return false;
    f.fd = ::openat(f.dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    return f.fd >= 0;
}

// Makes the short name by `make` (false with errno set when it fails) and
// records it for the signal handler. A signal taken between the two would
// leave the name behind: the cleaning signals wait until it is recorded.
template <class Make>
bool make_short_named(DurableFile& f, Make make) {
    catch_signals_once();
    for (int i = 0; i < NAME_TRIES; ++i) {
        make_short_name(f.temp);
        sigset_t old = durable_hold_signals();
        bool made = make();
        if (made) {
            f.named = true;
            hold_name(f);
        }
        int error = errno;
        durable_release_signals(old);
        errno = error;
        if (made) return true;
        if (errno != EEXIST) return false;
    }
    return false;
}

bool open_named(DurableFile& f) {
    return make_short_named(f, [&] {
        f.fd = ::openat(f.dir, f.temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        return f.fd >= 0;
    });
}

bool link_unnamed(const DurableFile& f, const char* name) {
    char proc[32];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", f.fd);
    return ::linkat(AT_FDCWD, proc, f.dir, name, AT_SYMLINK_FOLLOW) == 0;
}

// A link never replaces a name: over an existing target the file is linked
// under a short name, which is then renamed over it.
bool link_under_short_name(DurableFile& f) {
    return make_short_named(f, [&] { return link_unnamed(f, f.temp); });
}

bool put_in_place(DurableFile& f) {
    if (!f.named) {
        if (link_unnamed(f, f.name.c_str())) return true;
        if (errno != EEXIST || !link_under_short_name(f)) return false;
    }
    // A signal taken after the rename finds the short name gone: the
    // handler's unlink of it fails, and the file stays in place.
    if (::renameat(f.dir, f.temp, f.dir, f.name.c_str()) != 0) return false;
    release_name(f);
    return true;
}

// File systems that cannot sync a directory say so with EINVAL; a
// directory opened without read permission cannot be synced (EBADF).
bool sync_directory(int dir) { return ::fsync(dir) == 0 || errno == EINVAL || errno == EBADF; }

// The name a chain of symbolic links ends at, which need not exist yet:
// relative links lead on from their own directory. False (ELOOP) when the
// chain does not end.
bool follow_links(std::string& path) {
    for (int i = 0; i < MOST_LINKS; ++i) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;  // the open says what is wrong
        char target[PATH_MAX];
        ssize_t n = ::readlink(path.c_str(), target, sizeof target);
        if (n < 0) return false;
        if (static_cast<std::size_t>(n) == sizeof target) {
            errno = ENAMETOOLONG;
            return false;
        }
        std::size_t slash = path.rfind('/');
        bool absolute = target[0] == '/';
        path = (absolute || slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) +
               std::string(target, static_cast<std::size_t>(n));
    }
    errno = ELOOP;
    return false;
}

// A target that exists and is no regular file is opened as it is. True when
// it is one; false with f.fd negative when it cannot be opened or is a
// directory.
bool open_stream(const std::string& path, DurableFile& f) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return false;
    f.stream = true;
    if (S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return true;
    }
    f.fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    return true;
}

bool open_in_directory(DurableFile& f) {
    const std::string& path = f.target;
    std::size_t slash = path.rfind('/');
    f.name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (f.name.empty()) {
        errno = EISDIR;
        return false;
    }
    f.dir = open_directory(slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash));
    if (f.dir < 0) return false;
    if (open_unnamed(f) || open_named(f)) return true;
    int saved = errno;
    ::close(f.dir);
    f.dir = -1;
    errno = saved;
    return false;
}

}  // namespace

sigset_t durable_hold_signals() {
    sigset_t held = cleaned_signals(), old;
    ::pthread_sigmask(SIG_BLOCK, &held, &old);
    return old;
}

void durable_release_signals(const sigset_t& old) { ::pthread_sigmask(SIG_SETMASK, &old, nullptr); }

bool durable_open(const std::string& path, DurableFile& f) {
    f = DurableFile{};
    f.target = path;
    if (open_stream(path, f)) return f.fd >= 0;
    return follow_links(f.target) && open_in_directory(f);
}

Commit durable_commit(DurableFile& f) {
    if (f.stream) {
        bool closed = ::close(f.fd) == 0;
        f = DurableFile{};
        return closed ? Commit::done : Commit::failed;
    }
    if (::fsync(f.fd) != 0 || !put_in_place(f)) {
        durable_abandon(f);
        return Commit::failed;
    }
    // The file is in place now: a failure from here on is reported, and the
    // file stays.
    int error = sync_directory(f.dir) ? 0 : errno;
    if (::close(f.fd) != 0 && error == 0) error = errno;
    ::close(f.dir);
    f = DurableFile{};
    errno = error;
    return error == 0 ? Commit::done : Commit::unsynced;
}

void durable_abandon(DurableFile& f) {
    int saved = errno;
    if (f.fd >= 0) ::close(f.fd);
    if (f.named) {
        ::unlinkat(f.dir, f.temp, 0);
        release_name(f);
    }
    if (f.dir >= 0) ::close(f.dir);
    f = DurableFile{};
    errno = saved;
}

}  // namespace plix

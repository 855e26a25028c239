// A fault-injecting shim, preloaded into plix by the outcome tests
// (LD_PRELOAD): it stands between plix and a few system calls, as a failing
// disk or an impatient user would. Each fault is asked for in the
// environment:
//
//   PLIX_FAULT_SIGNAL=CALL:SIG   raise signal SIG when CALL is made: fsync
//                                (of a regular file), link or rename
//   PLIX_FAULT_SIGNAL_AFTER=CALL:SIG
//                                send SIG to the process as CALL returns
//                                having made a name: link, or create (an
//                                openat with O_CREAT)
//   PLIX_FAULT_EIO=CALL          CALL fails with EIO once done: "fsync dir",
//                                or "close" of a file open for writing
//   PLIX_FAULT_NO_TMPFILE=1      opening an unnamed file fails, as on a file
//                                system without O_TMPFILE
//   PLIX_FAULT_READ_EIO_AFTER=N  read delivers N bytes in all, then EIO
//   PLIX_FAULT_READ_EINTR=N      the first N reads fail with EINTR
//   PLIX_FAULT_LOG=PATH          append a line for each call above to PATH:
//                                "tmpfile", "fsync file", "fsync dir",
//                                "link", "rename"
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

template <class F>
F next(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

void log_call(const char* what) {
    const char* path = std::getenv("PLIX_FAULT_LOG");
    if (!path) return;
    int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    (void)!::write(fd, what, std::strlen(what));
    (void)!::write(fd, "\n", 1);
    ::close(fd);
}

// The signal `variable` asks for at `call`, or 0.
int signal_wanted(const char* variable, const char* call) {
    const char* wanted = std::getenv(variable);
    std::size_t n = std::strlen(call);
    return wanted && std::strncmp(wanted, call, n) == 0 && wanted[n] == ':' ? std::atoi(wanted + n + 1) : 0;
}

void maybe_signal(const char* call) {
    if (int sig = signal_wanted("PLIX_FAULT_SIGNAL", call)) ::raise(sig);
}

// Sent to the process, not to the thread: any thread that does not block it
// may take it, and the return is delayed to give one the time.
void maybe_signal_after(const char* call) {
    if (int sig = signal_wanted("PLIX_FAULT_SIGNAL_AFTER", call)) {
        ::kill(::getpid(), sig);
        ::usleep(20000);
    }
}

bool eio_wanted(const char* call) {
    const char* wanted = std::getenv("PLIX_FAULT_EIO");
    return wanted && std::strcmp(wanted, call) == 0;
}

long env_number(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::atol(v) : -1;
}

long bytes_read = 0;
long eintr_given = 0;

}  // namespace

extern "C" {

int fsync(int fd) {
    struct stat st {};
    bool dir = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    log_call(dir ? "fsync dir" : "fsync file");
    if (!dir) maybe_signal("fsync");
    int rc = next<int (*)(int)>("fsync")(fd);
    if (dir && eio_wanted("fsync dir")) {
        errno = EIO;
        return -1;
    }
    return rc;
}

int close(int fd) {
    int flags = ::fcntl(fd, F_GETFL);
    struct stat st {};
    bool image = flags >= 0 && (flags & O_ACCMODE) == O_WRONLY && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    int rc = next<int (*)(int)>("close")(fd);
    if (image && eio_wanted("close")) {
        errno = EIO;
        return -1;
    }
    return rc;
}

int linkat(int olddir, const char* oldpath, int newdir, const char* newpath, int flags) {
    log_call("link");
    maybe_signal("link");
    int rc = next<int (*)(int, const char*, int, const char*, int)>("linkat")(olddir, oldpath, newdir, newpath,
                                                                              flags);
    if (rc == 0) maybe_signal_after("link");
    return rc;
}

int renameat(int olddir, const char* oldpath, int newdir, const char* newpath) {
    log_call("rename");
    maybe_signal("rename");
    return next<int (*)(int, const char*, int, const char*)>("renameat")(olddir, oldpath, newdir, newpath);
}

int openat(int dir, const char* path, int flags, ...) {
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    if ((flags & O_TMPFILE) == O_TMPFILE) {
        log_call("tmpfile");
        if (std::getenv("PLIX_FAULT_NO_TMPFILE")) {
            errno = EOPNOTSUPP;
            return -1;
        }
    }
    int fd = next<int (*)(int, const char*, int, ...)>("openat")(dir, path, flags, mode);
    if (fd >= 0 && (flags & O_TMPFILE) != O_TMPFILE && (flags & O_CREAT)) maybe_signal_after("create");
    return fd;
}

ssize_t read(int fd, void* buf, size_t count) {
    if (eintr_given < env_number("PLIX_FAULT_READ_EINTR")) {
        ++eintr_given;
        errno = EINTR;
        return -1;
    }
    long limit = env_number("PLIX_FAULT_READ_EIO_AFTER");
    if (limit >= 0) {
        if (bytes_read >= limit) {
            errno = EIO;
            return -1;
        }
        if (static_cast<long>(count) > limit - bytes_read) count = static_cast<size_t>(limit - bytes_read);
    }
    ssize_t n = next<ssize_t (*)(int, void*, size_t)>("read")(fd, buf, count);
    if (n > 0) bytes_read += n;
    return n;
}

}  // extern "C"

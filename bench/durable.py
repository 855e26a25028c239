"""The peers write their bitmap as plix does: into a temporary file in the
target's directory, flushed to the disk with fsync, then renamed over the
target. Timing them without the fsync would not compare like with like."""
import os
import tempfile


def write_durably(path, emit):
    """Calls emit(fd) on a new file and puts the file in place at `path`."""
    directory = os.path.dirname(os.path.abspath(path))
    fd, temp = tempfile.mkstemp(dir=directory, prefix=os.path.basename(path) + ".")
    try:
        emit(fd)
        os.fsync(fd)
    except BaseException:
        os.close(fd)
        os.unlink(temp)
        raise
    os.close(fd)
    os.chmod(temp, 0o666 & ~_umask())
    os.rename(temp, path)


def _umask():
    mask = os.umask(0)
    os.umask(mask)
    return mask


def write_all(fd, buffers):
    """os.writev until every buffer is out."""
    views = [memoryview(b) for b in buffers]
    while views:
        n = os.writev(fd, views)
        while views and n >= len(views[0]):
            n -= len(views[0])
            views.pop(0)
        if views and n:
            views[0] = views[0][n:]

/* stop_after_call: an LD_PRELOAD library for the kill-during-save tests.
 *
 * It wraps the calls that make a save durable - write, fsync, fdatasync,
 * close, rename, renameat, renameat2 - counts those that concern the disk,
 * and ends the process with SIGKILL right after the Nth one returns, so a
 * test can stop the real program at every step of a save in turn.
 *
 *   VOLMARK_TEST_STOP_AFTER=N   kill after the Nth counted call (none if unset)
 *   VOLMARK_TEST_CALL_LOG=FILE  append "N call path" for every counted call
 *
 * Counted: writes and syncs on regular files and directories (judged by
 * fstat), every rename, and the close of a descriptor that had a counted
 * write or sync (closing a file one only read changes nothing on disk). The
 * standard streams are left out: they carry the program's output, not its
 * files. Everything else passes straight through.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

/* Descriptors that a counted write or sync touched, so their close counts. */
enum { tracked_fds = 4096 };
static atomic_bool touched[tracked_fds];
static atomic_long calls;

static void* next_symbol(const char* name) {
    void* symbol = dlsym(RTLD_NEXT, name);
    if (symbol == NULL) {
        /* Without the real call nothing can go on. */
        fprintf(stderr, "stop_after_call: no next definition of %s\n", name);
        abort();
    }
    return symbol;
}

#define REAL(name, type) \
    static type real_##name = NULL; \
    if (real_##name == NULL) real_##name = (type)next_symbol(#name)

typedef ssize_t (*write_fn)(int, const void*, size_t);
typedef int (*fd_fn)(int);
typedef int (*rename_fn)(const char*, const char*);
typedef int (*renameat_fn)(int, const char*, int, const char*);
typedef int (*renameat2_fn)(int, const char*, int, const char*, unsigned int);

static ssize_t raw_write(int fd, const void* bytes, size_t count) {
    REAL(write, write_fn);
    return real_write(fd, bytes, count);
}

static int raw_close(int fd) {
    REAL(close, fd_fn);
    return real_close(fd);
}

static int on_disk(int fd) {
    struct stat status;
    if (fd <= STDERR_FILENO || fstat(fd, &status) != 0) {
        return 0;
    }
    return S_ISREG(status.st_mode) || S_ISDIR(status.st_mode);
}

static void describe_fd(int fd, char* path, size_t size) {
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t length = readlink(link, path, size - 1);
    path[length > 0 ? length : 0] = '\0';
}

/* One counted call: logged, then the process is stopped if it was the Nth.
 * Runs after the real call has returned, so its effect is complete. */
static void counted(const char* call, const char* what, const char* target) {
    long number = atomic_fetch_add(&calls, 1) + 1;
    const char* log = getenv("VOLMARK_TEST_CALL_LOG");
    if (log != NULL && *log != '\0') {
        char line[2 * PATH_MAX + 64];
        int length = snprintf(line, sizeof line, "%ld %s %s%s%s\n", number, call, what,
                              target != NULL ? " " : "", target != NULL ? target : "");
        int fd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) {
            if (length > (int)sizeof line - 1) length = (int)sizeof line - 1;
            (void)raw_write(fd, line, (size_t)length);
            (void)raw_close(fd);
        }
    }
    const char* stop = getenv("VOLMARK_TEST_STOP_AFTER");
    if (stop != NULL && *stop != '\0' && strtol(stop, NULL, 10) == number) {
        raise(SIGKILL);
    }
}

static void counted_fd(const char* call, int fd) {
    char path[PATH_MAX];
    describe_fd(fd, path, sizeof path);
    counted(call, path, NULL);
}

static int touch(int fd) {
    if (!on_disk(fd)) {
        return 0;
    }
    if (fd < tracked_fds) {
        atomic_store(&touched[fd], 1);
    }
    return 1;
}

ssize_t write(int fd, const void* bytes, size_t count) {
    int disk = touch(fd);
    ssize_t result = raw_write(fd, bytes, count);
    if (disk) counted_fd("write", fd);
    return result;
}

int fsync(int fd) {
    REAL(fsync, fd_fn);
    int disk = touch(fd);
    int result = real_fsync(fd);
    if (disk) counted_fd("fsync", fd);
    return result;
}

int fdatasync(int fd) {
    REAL(fdatasync, fd_fn);
    int disk = touch(fd);
    int result = real_fdatasync(fd);
    if (disk) counted_fd("fdatasync", fd);
    return result;
}

int close(int fd) {
    int was_touched = fd >= 0 && fd < tracked_fds && atomic_exchange(&touched[fd], 0);
    char path[PATH_MAX];
    if (was_touched) describe_fd(fd, path, sizeof path);
    int result = raw_close(fd);
    if (was_touched) counted("close", path, NULL);
    return result;
}

int rename(const char* from, const char* to) {
    REAL(rename, rename_fn);
    int result = real_rename(from, to);
    counted("rename", from, to);
    return result;
}

int renameat(int from_dir, const char* from, int to_dir, const char* to) {
    REAL(renameat, renameat_fn);
    int result = real_renameat(from_dir, from, to_dir, to);
    counted("renameat", from, to);
    return result;
}

int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned int flags) {
    REAL(renameat2, renameat2_fn);
    int result = real_renameat2(from_dir, from, to_dir, to, flags);
    counted("renameat2", from, to);
    return result;
}

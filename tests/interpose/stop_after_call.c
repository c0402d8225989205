/* stop_after_call: an LD_PRELOAD library for the kill-during-save tests.
 *
 * It wraps every call by which a program changes a file on disk, counts the
 * calls that concern files and directories, and ends the process with
 * SIGKILL right after the Nth one has returned, so a test can stop the real
 * program at every step of a save in turn and look at what the disk holds.
 *
 *   VOLMARK_TEST_STOP_AFTER=N    kill after the Nth counted call (none if unset)
 *   VOLMARK_TEST_CALL_LOG=FILE   append "N call path [path]" for every counted call
 *   VOLMARK_TEST_CALL_SCOPE=DIR  count only calls on names below DIR, so the
 *                                libraries' own files never shift the count
 *
 * Counted: write, fsync, fdatasync and ftruncate on a regular file or a
 * directory (judged by fstat); an open that creates or truncates one; the
 * close of a descriptor that had a counted call (closing a file that was only
 * read changes nothing on disk); every rename, unlink, remove and truncate by
 * name. The standard streams are left out: they carry the program's output,
 * not its files. Calls the C library makes internally (fopen, mkstemp, ...)
 * never pass through here; every other call passes straight through.
 */
#define _GNU_SOURCE
/* The fortified headers define open() inline; these wrappers must be the
 * only definitions. */
#undef _FORTIFY_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

/* Descriptors that a counted call touched, so their close counts too. */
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

/* The wrapped definition, looked up on first use. */
#define REAL(name, type) \
    static type real_##name = NULL; \
    if (real_##name == NULL) real_##name = (type)next_symbol(#name)

typedef ssize_t (*write_fn)(int, const void*, size_t);
typedef int (*fd_fn)(int);
typedef int (*ftruncate_fn)(int, off_t);
typedef int (*open_fn)(const char*, int, ...);
typedef int (*openat_fn)(int, const char*, int, ...);
typedef int (*creat_fn)(const char*, mode_t);
typedef int (*path_fn)(const char*);
typedef int (*truncate_fn)(const char*, off_t);
typedef int (*unlinkat_fn)(int, const char*, int);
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

static int raw_open(const char* path, int flags, mode_t mode) {
    REAL(open, open_fn);
    return real_open(path, flags, mode);
}

static void describe_fd(int fd, char* path, size_t size) {
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t length = readlink(link, path, size - 1);
    path[length > 0 ? length : 0] = '\0';
}

/* PATH as an absolute name, relative names taken from DIR_FD's directory. */
static void absolute(int dir_fd, const char* path, char* out, size_t size) {
    if (path[0] == '/') {
        snprintf(out, size, "%s", path);
        return;
    }
    char directory[PATH_MAX] = "";
    if (dir_fd == AT_FDCWD) {
        if (getcwd(directory, sizeof directory) == NULL) directory[0] = '\0';
    } else {
        describe_fd(dir_fd, directory, sizeof directory);
    }
    snprintf(out, size, "%s/%s", directory, path);
}

static int in_scope(const char* name) {
    static char scope[PATH_MAX];
    static atomic_int scope_read;
    if (!atomic_load(&scope_read)) {
        const char* given = getenv("VOLMARK_TEST_CALL_SCOPE");
        if (given != NULL && *given != '\0' && realpath(given, scope) == NULL) {
            snprintf(scope, sizeof scope, "%s", given);
        }
        atomic_store(&scope_read, 1);
    }
    size_t length = strlen(scope);
    return length == 0 ||
           (strncmp(name, scope, length) == 0 && (name[length] == '/' || name[length] == '\0'));
}

/* Whether a call on FD is counted; PATH gets the file's name. */
static int watched_fd(int fd, char* path, size_t size) {
    struct stat status;
    if (fd <= STDERR_FILENO || fstat(fd, &status) != 0 ||
        !(S_ISREG(status.st_mode) || S_ISDIR(status.st_mode))) {
        return 0;
    }
    describe_fd(fd, path, size);
    return in_scope(path);
}

static int watched_name(int dir_fd, const char* name) {
    char full[PATH_MAX + 1];
    absolute(dir_fd, name, full, sizeof full);
    return in_scope(full);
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
        int fd = raw_open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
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

static void touch(int fd) {
    if (fd >= 0 && fd < tracked_fds) atomic_store(&touched[fd], 1);
}

/* Runs CALL on FD and counts it when FD is watched. */
#define FD_CALL(name, call_expression)                  \
    char path[PATH_MAX];                                \
    int watched = watched_fd(fd, path, sizeof path);    \
    if (watched) touch(fd);                             \
    __typeof__(call_expression) result = call_expression; \
    if (watched) counted(name, path, NULL);             \
    return result

ssize_t write(int fd, const void* bytes, size_t count) {
    FD_CALL("write", raw_write(fd, bytes, count));
}

int fsync(int fd) {
    REAL(fsync, fd_fn);
    FD_CALL("fsync", real_fsync(fd));
}

int fdatasync(int fd) {
    REAL(fdatasync, fd_fn);
    FD_CALL("fdatasync", real_fdatasync(fd));
}

int ftruncate(int fd, off_t length) {
    REAL(ftruncate, ftruncate_fn);
    FD_CALL("ftruncate", real_ftruncate(fd, length));
}

int close(int fd) {
    int was_touched = fd >= 0 && fd < tracked_fds && atomic_exchange(&touched[fd], 0);
    char path[PATH_MAX];
    if (was_touched) describe_fd(fd, path, sizeof path);
    int result = raw_close(fd);
    if (was_touched) counted("close", path, NULL);
    return result;
}

/* An open that creates or truncates a watched file is a change on disk. */
static int opened(const char* call, int fd, int flags) {
    char path[PATH_MAX];
    if (fd >= 0 && (flags & (O_CREAT | O_TRUNC)) != 0 && watched_fd(fd, path, sizeof path)) {
        touch(fd);
        counted(call, path, NULL);
    }
    return fd;
}

static mode_t mode_argument(int flags, va_list arguments) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? (mode_t)va_arg(arguments, int) : 0;
}

#define OPEN_WRAPPER(name)                                      \
    int name(const char* file, int flags, ...) {                \
        REAL(name, open_fn);                                    \
        va_list arguments;                                      \
        va_start(arguments, flags);                             \
        mode_t mode = mode_argument(flags, arguments);          \
        va_end(arguments);                                      \
        return opened(#name, real_##name(file, flags, mode), flags); \
    }
OPEN_WRAPPER(open)
OPEN_WRAPPER(open64)

#define OPENAT_WRAPPER(name)                                            \
    int name(int dir_fd, const char* file, int flags, ...) {            \
        REAL(name, openat_fn);                                          \
        va_list arguments;                                              \
        va_start(arguments, flags);                                     \
        mode_t mode = mode_argument(flags, arguments);                  \
        va_end(arguments);                                              \
        return opened(#name, real_##name(dir_fd, file, flags, mode), flags); \
    }
OPENAT_WRAPPER(openat)
OPENAT_WRAPPER(openat64)

int creat(const char* file, mode_t mode) {
    REAL(creat, creat_fn);
    return opened("creat", real_creat(file, mode), O_CREAT | O_TRUNC);
}

/* Calls by name: counted whenever a name lies in the scope, failed or not. */
int unlink(const char* file) {
    REAL(unlink, path_fn);
    int watched = watched_name(AT_FDCWD, file);
    int result = real_unlink(file);
    if (watched) counted("unlink", file, NULL);
    return result;
}

int remove(const char* file) {
    REAL(remove, path_fn);
    int watched = watched_name(AT_FDCWD, file);
    int result = real_remove(file);
    if (watched) counted("remove", file, NULL);
    return result;
}

int unlinkat(int dir_fd, const char* file, int flags) {
    REAL(unlinkat, unlinkat_fn);
    int watched = watched_name(dir_fd, file);
    int result = real_unlinkat(dir_fd, file, flags);
    if (watched) counted("unlinkat", file, NULL);
    return result;
}

int truncate(const char* file, off_t length) {
    REAL(truncate, truncate_fn);
    int watched = watched_name(AT_FDCWD, file);
    int result = real_truncate(file, length);
    if (watched) counted("truncate", file, NULL);
    return result;
}

int rename(const char* from, const char* to) {
    REAL(rename, rename_fn);
    int watched = watched_name(AT_FDCWD, from) || watched_name(AT_FDCWD, to);
    int result = real_rename(from, to);
    if (watched) counted("rename", from, to);
    return result;
}

int renameat(int from_dir, const char* from, int to_dir, const char* to) {
    REAL(renameat, renameat_fn);
    int watched = watched_name(from_dir, from) || watched_name(to_dir, to);
    int result = real_renameat(from_dir, from, to_dir, to);
    if (watched) counted("renameat", from, to);
    return result;
}

int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned int flags) {
    REAL(renameat2, renameat2_fn);
    int watched = watched_name(from_dir, from) || watched_name(to_dir, to);
    int result = real_renameat2(from_dir, from, to_dir, to, flags);
    if (watched) counted("renameat2", from, to);
    return result;
}

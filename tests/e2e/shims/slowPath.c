/* A preload library for the tests: file calls on a path that holds a marker
 * take a while, as on a slow or hung drive. Loaded into the Wine process
 * with LD_PRELOAD, it reaches the Unix side of Wine's file calls (the
 * dynamic loader binds ntdll.so's stat, open and the like to it first).
 *
 *   VARNOLET_SLOW_MARKER  text that a slow path holds (case-sensitive, as the
 *                         Unix path has it); nothing is slowed without it
 *   VARNOLET_SLOW_MS      how long each such call waits first (default 20000)
 *
 * Built natively: cc -shared -fPIC -o slowPath.so slowPath.c -ldl */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static void slowDown(const char* path)
{
    const char* marker = getenv("VARNOLET_SLOW_MARKER");
    if (!path || !marker || !*marker || !strstr(path, marker)) return;
    const char* text = getenv("VARNOLET_SLOW_MS");
    long ms = text && *text ? atol(text) : 20000;
    struct timespec wait = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&wait, &wait) != 0) {
    }
}

#define REAL(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

/* The mode that follows the flags of an open call that may create a file. */
#define TAKE_MODE(flags)                                                                                               \
    mode_t mode = 0;                                                                                                   \
    if ((flags) & (O_CREAT | O_TMPFILE)) {                                                                             \
        va_list arguments;                                                                                             \
        va_start(arguments, flags);                                                                                    \
        mode = (mode_t)va_arg(arguments, int);                                                                         \
        va_end(arguments);                                                                                             \
    }

int stat(const char* path, struct stat* info)
{
    slowDown(path);
    return REAL(stat)(path, info);
}

int lstat(const char* path, struct stat* info)
{
    slowDown(path);
    return REAL(lstat)(path, info);
}

int fstatat(int folder, const char* path, struct stat* info, int flags)
{
    slowDown(path);
    return REAL(fstatat)(folder, path, info, flags);
}

int stat64(const char* path, struct stat64* info)
{
    slowDown(path);
    return REAL(stat64)(path, info);
}

int lstat64(const char* path, struct stat64* info)
{
    slowDown(path);
    return REAL(lstat64)(path, info);
}

int fstatat64(int folder, const char* path, struct stat64* info, int flags)
{
    slowDown(path);
    return REAL(fstatat64)(folder, path, info, flags);
}

int access(const char* path, int mode)
{
    slowDown(path);
    return REAL(access)(path, mode);
}

int faccessat(int folder, const char* path, int mode, int flags)
{
    slowDown(path);
    return REAL(faccessat)(folder, path, mode, flags);
}

int open(const char* path, int flags, ...)
{
    TAKE_MODE(flags);
    slowDown(path);
    return REAL(open)(path, flags, mode);
}

int open64(const char* path, int flags, ...)
{
    TAKE_MODE(flags);
    slowDown(path);
    return REAL(open64)(path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...)
{
    TAKE_MODE(flags);
    slowDown(path);
    return REAL(openat)(folder, path, flags, mode);
}

int openat64(int folder, const char* path, int flags, ...)
{
    TAKE_MODE(flags);
    slowDown(path);
    return REAL(openat64)(folder, path, flags, mode);
}

// A library loaded into a calculator with LD_PRELOAD by the save race tests:
// it makes the file calls of a report save slow, so that the few microseconds
// a save takes become tens of milliseconds and a test can kill the process, or
// start a second save, while the first one is under way.
//
// Each wrapped call sleeps TEVOL_SLOW_FILE_US microseconds (2000 when unset)
// before and after the real call, which is found with dlsym(RTLD_NEXT):
//   open, open64, openat, openat64  of a name whose last part begins with
//                                    ".tevol-report-" (the save's temporary);
//   write, pwrite, pwrite64, fsync,
//   ftruncate, close                 of a regular file (the terminal, pipes and
//                                    /dev/null stay fast);
//   rename, unlink                   always.
// A write or pwrite to a regular file goes down 16 bytes at a time with a
// sleep between the pieces, so a kill can land in the middle of the records.
// pwrite and ftruncate are not used by the save as it is; they are slowed so
// that a writer which went back to writing over the report in place would be
// caught by the same tests.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kPiece = 16;
constexpr char kTempPrefix[] = ".tevol-report-";

long DelayMicroseconds() {
  static long delay = -1;
  if (delay < 0) {
    const char* text = std::getenv("TEVOL_SLOW_FILE_US");
    char* end = nullptr;
    long value = text == nullptr ? 2000 : std::strtol(text, &end, 10);
    delay = (text != nullptr && (end == text || value < 0)) ? 2000 : value;
  }
  return delay;
}

// Sleeps the set delay; errno is left as the real call set it.
void Pause() {
  int saved = errno;
  long us = DelayMicroseconds();
  timespec left{us / 1000000, (us % 1000000) * 1000};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
  errno = saved;
}

bool IsRegular(int fd) {
  int saved = errno;
  struct stat st;
  bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  errno = saved;
  return regular;
}

bool IsTempName(const char* path) {
  if (path == nullptr) return false;
  const char* slash = std::strrchr(path, '/');
  const char* last = slash == nullptr ? path : slash + 1;
  return std::strncmp(last, kTempPrefix, sizeof kTempPrefix - 1) == 0;
}

template <typename F>
F Real(const char* name) {
  void* f = dlsym(RTLD_NEXT, name);
  if (f == nullptr) std::abort();
  return reinterpret_cast<F>(f);
}

// Whether open's flags carry a mode argument.
bool TakesMode(int flags) {
  return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

using OpenFn = int (*)(const char*, int, ...);
using OpenAtFn = int (*)(int, const char*, int, ...);

int SlowOpen(OpenFn real, const char* path, int flags, mode_t mode) {
  if (!IsTempName(path)) return real(path, flags, mode);
  Pause();
  int fd = real(path, flags, mode);
  Pause();
  return fd;
}

int SlowOpenAt(OpenAtFn real, int dir, const char* path, int flags, mode_t mode) {
  if (!IsTempName(path)) return real(dir, path, flags, mode);
  Pause();
  int fd = real(dir, path, flags, mode);
  Pause();
  return fd;
}

// Writes data to a regular file kPiece bytes at a time through put(piece,
// length, offset from the start of data). Returns what write would.
template <typename Put>
ssize_t InPieces(const void* data, size_t count, Put put) {
  Pause();
  const char* bytes = static_cast<const char*>(data);
  size_t done = 0;
  ssize_t result = 0;
  do {
    size_t length = count - done < kPiece ? count - done : kPiece;
    ssize_t n = put(bytes + done, length, done);
    if (n < 0) {
      if (done == 0) result = -1;
      break;
    }
    done += static_cast<size_t>(n);
    result = static_cast<ssize_t>(done);
    if (static_cast<size_t>(n) < length) break;
    if (done < count) Pause();
  } while (done < count);
  Pause();
  return result;
}

template <typename F, typename... Args>
int SlowFdCall(F real, int fd, Args... args) {
  if (!IsRegular(fd)) return real(fd, args...);
  Pause();
  int result = real(fd, args...);
  Pause();
  return result;
}

}  // namespace

// Declares mode_t mode: the variadic mode argument of an open call, read only
// when the flags say that it was given.
#define TEVOL_OPEN_MODE(mode, flags)                          \
  mode_t mode = 0;                                            \
  if (TakesMode(flags)) {                                     \
    va_list ap;                                               \
    va_start(ap, flags);                                      \
    mode = static_cast<mode_t>(va_arg(ap, int));              \
    va_end(ap);                                               \
  }

extern "C" {

int open(const char* path, int flags, ...) {
  TEVOL_OPEN_MODE(mode, flags);
  static OpenFn real = Real<OpenFn>("open");
  return SlowOpen(real, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  TEVOL_OPEN_MODE(mode, flags);
  static OpenFn real = Real<OpenFn>("open64");
  return SlowOpen(real, path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...) {
  TEVOL_OPEN_MODE(mode, flags);
  static OpenAtFn real = Real<OpenAtFn>("openat");
  return SlowOpenAt(real, dir, path, flags, mode);
}

int openat64(int dir, const char* path, int flags, ...) {
  TEVOL_OPEN_MODE(mode, flags);
  static OpenAtFn real = Real<OpenAtFn>("openat64");
  return SlowOpenAt(real, dir, path, flags, mode);
}

ssize_t write(int fd, const void* data, size_t count) {
  using F = ssize_t (*)(int, const void*, size_t);
  static F real = Real<F>("write");
  if (count == 0 || !IsRegular(fd)) return real(fd, data, count);
  return InPieces(data, count,
                  [&](const char* piece, size_t length, size_t) { return real(fd, piece, length); });
}

ssize_t pwrite(int fd, const void* data, size_t count, off_t offset) {
  using F = ssize_t (*)(int, const void*, size_t, off_t);
  static F real = Real<F>("pwrite");
  if (count == 0 || !IsRegular(fd)) return real(fd, data, count, offset);
  return InPieces(data, count, [&](const char* piece, size_t length, size_t at) {
    return real(fd, piece, length, offset + static_cast<off_t>(at));
  });
}

ssize_t pwrite64(int fd, const void* data, size_t count, off64_t offset) {
  using F = ssize_t (*)(int, const void*, size_t, off64_t);
  static F real = Real<F>("pwrite64");
  if (count == 0 || !IsRegular(fd)) return real(fd, data, count, offset);
  return InPieces(data, count, [&](const char* piece, size_t length, size_t at) {
    return real(fd, piece, length, offset + static_cast<off64_t>(at));
  });
}

int fsync(int fd) {
  static auto real = Real<int (*)(int)>("fsync");
  return SlowFdCall(real, fd);
}

int ftruncate(int fd, off_t length) {
  static auto real = Real<int (*)(int, off_t)>("ftruncate");
  return SlowFdCall(real, fd, length);
}

int ftruncate64(int fd, off64_t length) {
  static auto real = Real<int (*)(int, off64_t)>("ftruncate64");
  return SlowFdCall(real, fd, length);
}

int close(int fd) {
  static auto real = Real<int (*)(int)>("close");
  return SlowFdCall(real, fd);
}

int rename(const char* from, const char* to) {
  using F = int (*)(const char*, const char*);
  static F real = Real<F>("rename");
  Pause();
  int result = real(from, to);
  Pause();
  return result;
}

int unlink(const char* path) {
  using F = int (*)(const char*);
  static F real = Real<F>("unlink");
  Pause();
  int result = real(path);
  Pause();
  return result;
}

}  // extern "C"

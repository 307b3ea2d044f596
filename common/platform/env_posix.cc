// The POSIX implementation of Env: file descriptors 0, 1 and 2, isatty, and
// for a report lstat/readlink to find its file, a temporary file beside it
// (open with O_EXCL, write, fsync, close) and rename with the folder synced.
//
// It plays the part of a code-page-932 console on a UTF-8 terminal:
// - what is written to standard output or standard error while it is a
//   terminal is converted from CP932 to UTF-8, whole characters at a time (a
//   write that ends on a lead byte keeps it for the stream's next write; one
//   still kept when the program ends has no character to show and is dropped);
// - what is typed while standard input is a terminal is converted from UTF-8
//   to CP932 before the reader sees it, so the reader counts CP932 bytes;
// - while standard input is the foreground terminal, the terminal's suspend
//   character is switched off so that Ctrl+Z arrives as the byte 26, and the
//   terminal's settings are put back at exit and on a deadly signal.
// A stream that is not a terminal passes its bytes unchanged.
//
// File names are CP932 above the seam and UTF-8 in the file system; the
// command-line arguments come in as UTF-8 and go up as CP932.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "common/platform/cp932_posix.h"
#include "common/platform/env.h"
#include "common/platform/temp_name.h"

namespace tevol {
namespace {

Status PosixError(int error_number) {
  Status::Code code;
  switch (error_number) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
      code = Status::Code::kNotFound;
      break;
    case EISDIR:
      code = Status::Code::kIsDirectory;
      break;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
      code = Status::Code::kAccessDenied;
      break;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      code = Status::Code::kNoSpace;
      break;
    default:
      code = Status::Code::kIoError;
      break;
  }
  return Status::Error(code, std::strerror(error_number));
}

Status WriteAllFd(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return PosixError(errno);
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return Status::Ok();
}

class PosixWritableFile final : public WritableFile {
 public:
  explicit PosixWritableFile(int fd) : fd_(fd) {}
  ~PosixWritableFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  Status Append(std::string_view data) override { return WriteAllFd(fd_, data); }

  Status Sync() override {
    if (::fsync(fd_) != 0) return PosixError(errno);
    return Status::Ok();
  }

  Status Close() override {
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) return PosixError(errno);
    return Status::Ok();
  }

 private:
  int fd_;
};

// The folder part of a path ("." for a bare name).
std::string FolderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A temporary file's name in folder.
std::string TempName(const std::string& folder) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return folder + "/" +
         TempLeafName(static_cast<std::uint64_t>(::getpid()), static_cast<std::uint64_t>(now.tv_nsec),
                      static_cast<std::uint64_t>(now.tv_sec));
}

// The target of the symbolic link at path, whatever its length (a link under
// /proc reports a size that has nothing to do with its target's).
Status ReadLink(const std::string& path, std::string* target) {
  for (std::size_t size = 256;; size *= 2) {
    target->assign(size, '\0');
    ssize_t n = ::readlink(path.c_str(), target->data(), size);
    if (n < 0) return PosixError(errno);
    if (static_cast<std::size_t>(n) < size) {
      target->resize(static_cast<std::size_t>(n));
      return Status::Ok();
    }
    if (size > (1u << 20)) return PosixError(ENAMETOOLONG);
  }
}

// Reads what is there on fd, up to capacity bytes, waiting for at least one.
Status ReadFd(int fd, char* buffer, std::size_t capacity, std::size_t* got) {
  for (;;) {
    ssize_t n = ::read(fd, buffer, capacity);
    if (n < 0) {
      if (errno == EINTR) continue;
      *got = 0;
      return PosixError(errno);
    }
    *got = static_cast<std::size_t>(n);
    return Status::Ok();
  }
}

// An output stream to a terminal: CP932 in, UTF-8 out.
class TerminalWriter {
 public:
  explicit TerminalWriter(int fd) : fd_(fd), stream_(Cp932Stream::Direction::kCp932ToUtf8) {}

  Status Write(std::string_view data) {
    std::string utf8;
    stream_.Convert(data, &utf8);
    return WriteAllFd(fd_, utf8);
  }

 private:
  int fd_;
  Cp932Stream stream_;
};

// Standard input at a terminal: UTF-8 typed, CP932 handed up. What one read
// brings may be more than the caller takes; the rest waits in typed_.
class TerminalReader {
 public:
  TerminalReader() : stream_(Cp932Stream::Direction::kUtf8ToCp932) {}

  Status Read(char* buffer, std::size_t capacity, std::size_t* got) {
    while (typed_.empty()) {
      if (end_after_typed_) {
        // The end of the input came after a cut-off character: it is
        // reported now, without waiting for the terminal again.
        end_after_typed_ = false;
        *got = 0;
        return Status::Ok();
      }
      char raw[4096];
      std::size_t n = 0;
      Status s = ReadFd(0, raw, sizeof raw, &n);
      if (!s.ok() || n == 0) {
        if (!s.ok() || stream_.pending().empty()) {
          *got = 0;
          return s;
        }
        stream_.DropPending();
        typed_ = "?";
        end_after_typed_ = true;
        break;
      }
      stream_.Convert(std::string_view(raw, n), &typed_);
      // Only part of a character so far: wait for the rest.
    }
    *got = std::min(capacity, typed_.size());
    std::memcpy(buffer, typed_.data(), *got);
    typed_.erase(0, *got);
    return Status::Ok();
  }

 private:
  Cp932Stream stream_;
  std::string typed_;
  bool end_after_typed_ = false;
};

class PosixEnv final : public Env {
 public:
  PosixEnv() : stdin_tty_(::isatty(0) == 1), stdout_tty_(::isatty(1) == 1) {
    if (stdin_tty_) stdin_reader_ = std::make_unique<TerminalReader>();
    if (stdout_tty_) stdout_writer_ = std::make_unique<TerminalWriter>(1);
    if (::isatty(2) == 1) stderr_writer_ = std::make_unique<TerminalWriter>(2);
  }

  void SetArguments(int argc, char** argv) {
    arguments_.clear();
    for (int i = 1; i < argc; ++i) arguments_.push_back(Utf8TextToCp932(argv[i]));
  }

  bool StdinIsTerminal() override { return stdin_tty_; }
  bool StdoutIsTerminal() override { return stdout_tty_; }
  bool WindowClosesWithProgram() override {
    const char* own = std::getenv("TEVOL_OWN_WINDOW");
    return own != nullptr && std::string_view(own) == "1";
  }

  Status WriteStdout(std::string_view data) override {
    return stdout_writer_ ? stdout_writer_->Write(data) : WriteAllFd(1, data);
  }
  Status WriteStderr(std::string_view data) override {
    return stderr_writer_ ? stderr_writer_->Write(data) : WriteAllFd(2, data);
  }

  Status ReadStdin(char* buffer, std::size_t capacity, std::size_t* got) override {
    return stdin_reader_ ? stdin_reader_->Read(buffer, capacity, got)
                         : ReadFd(0, buffer, capacity, got);
  }

  const std::vector<std::string>& Arguments() override { return arguments_; }

  Status FindReportTarget(const std::string& cp932_name, ReportTarget* target) override {
    if (cp932_name.find('\0') != std::string::npos) {
      return Status::Error(Status::Code::kInvalidName, "NUL byte in the name");
    }
    std::string path = Cp932NameToUtf8(cp932_name);
    // Symbolic links are followed to the file at their end, a bounded number
    // of steps (as the system itself does).
    constexpr int kMaxLinks = 40;
    for (int links = 0;; ++links) {
      struct stat st;
      if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT && links > 0) {
          return Status::Error(Status::Code::kNotRegular, "symbolic link to nothing");
        }
        if (errno != ENOENT) return PosixError(errno);
        target->path = path;
        target->exists = false;
        target->writable = true;
        return Status::Ok();
      }
      if (S_ISLNK(st.st_mode)) {
        if (links == kMaxLinks) return PosixError(ELOOP);
        std::string to;
        if (Status s = ReadLink(path, &to); !s.ok()) return s;
        path = (!to.empty() && to[0] == '/') ? to : FolderOf(path) + "/" + to;
        continue;
      }
      if (S_ISDIR(st.st_mode)) return Status::Error(Status::Code::kIsDirectory, "is a directory");
      if (!S_ISREG(st.st_mode)) return Status::Error(Status::Code::kNotRegular, "not a regular file");
      target->path = path;
      target->exists = true;
      target->writable = ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
      return Status::Ok();
    }
  }

  Status NewTempFile(const ReportTarget& target, std::unique_ptr<WritableFile>* file,
                     std::string* temp_path) override {
    struct stat old {};
    bool keep = target.exists && ::stat(target.path.c_str(), &old) == 0;
    const std::string folder = FolderOf(target.path);
    constexpr int kTries = 100;
    for (int attempt = 0; attempt < kTries; ++attempt) {
      std::string name = TempName(folder);
      int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                      keep ? 0600 : 0666);
      if (fd < 0) {
        if (errno == EEXIST || errno == EINTR) continue;
        return PosixError(errno);
      }
      if (keep) {
        // The replacement keeps the old file's owner (where this process may
        // give it) and its permission bits.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
          // Not ours to give: the report keeps this process's owner.
        }
        if (::fchmod(fd, old.st_mode & 07777) != 0) {
          int e = errno;
          ::close(fd);
          ::unlink(name.c_str());
          return PosixError(e);
        }
      }
      *file = std::make_unique<PosixWritableFile>(fd);
      *temp_path = name;
      return Status::Ok();
    }
    return PosixError(EEXIST);
  }

  // The folder is opened first, so that once the rename is done nothing can
  // fail any more: its sync, where the folder can be read at all, makes the
  // rename last through a power loss, and a folder that cannot be synced
  // (some file systems) does not undo a report that is in place.
  Status ReplaceFile(const std::string& from, const std::string& to) override {
    int folder = ::open(FolderOf(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (::rename(from.c_str(), to.c_str()) != 0) {
      int e = errno;
      if (folder >= 0) ::close(folder);
      return PosixError(e);
    }
    if (folder >= 0) {
      ::fsync(folder);
      ::close(folder);
    }
    return Status::Ok();
  }

  std::string ShownPath(const std::string& path) override {
    char* full = ::realpath(path.c_str(), nullptr);
    std::string shown = Utf8TextToCp932(full != nullptr ? full : path.c_str());
    std::free(full);
    return shown;
  }

  Status RemoveFile(const std::string& path) override {
    if (::unlink(path.c_str()) != 0) return PosixError(errno);
    return Status::Ok();
  }

 private:
  bool stdin_tty_;
  bool stdout_tty_;
  std::unique_ptr<TerminalReader> stdin_reader_;
  std::unique_ptr<TerminalWriter> stdout_writer_;
  std::unique_ptr<TerminalWriter> stderr_writer_;
  std::vector<std::string> arguments_;
};

// --- The terminal's suspend character.
// The settings found at start, put back by RestoreTerminal from exit and from
// the signal handler (tcsetattr may be called there).
termios saved_terminal;
volatile sig_atomic_t terminal_changed = 0;

void RestoreTerminal() {
  if (terminal_changed) {
    ::tcsetattr(0, TCSANOW, &saved_terminal);
    terminal_changed = 0;
  }
}

// The signals that end the program by default; after them the terminal is
// put back and the signal is raised again with its default action.
constexpr int kEndingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGABRT};

void RestoreAndRaise(int signal_number) {
  int saved_errno = errno;
  RestoreTerminal();
  // The handler was reset to the default when it was entered (SA_RESETHAND);
  // the raised signal is taken when the handler returns.
  ::raise(signal_number);
  errno = saved_errno;
}

// At a terminal a user ends input with Ctrl+Z, which the terminal would turn
// into a suspend: switch that off while the program runs.
void SwitchSuspendKeyOff() {
  if (::isatty(0) != 1 || ::tcgetpgrp(0) != ::getpgrp()) return;  // not ours to change
  termios t;
  if (::tcgetattr(0, &t) != 0) return;
  bool suspend_set = t.c_cc[VSUSP] != _POSIX_VDISABLE;
#ifdef VDSUSP
  suspend_set = suspend_set || t.c_cc[VDSUSP] != _POSIX_VDISABLE;
#endif
  if (!suspend_set) return;
  saved_terminal = t;
  t.c_cc[VSUSP] = _POSIX_VDISABLE;
#ifdef VDSUSP
  t.c_cc[VDSUSP] = _POSIX_VDISABLE;
#endif
  for (int signal_number : kEndingSignals) {
    struct sigaction old_action;
    if (::sigaction(signal_number, nullptr, &old_action) != 0) continue;
    if (old_action.sa_handler != SIG_DFL) continue;  // ignored or handled by someone else
    struct sigaction action {};
    action.sa_handler = RestoreAndRaise;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    ::sigaction(signal_number, &action, nullptr);
  }
  std::atexit(RestoreTerminal);
  terminal_changed = 1;
  if (::tcsetattr(0, TCSANOW, &t) != 0) terminal_changed = 0;
}

PosixEnv* DefaultPosixEnv() {
  static PosixEnv* env = new PosixEnv();
  return env;
}

}  // namespace

Env* Env::Default() { return DefaultPosixEnv(); }

void InitDefaultEnv(int argc, char** argv) {
  // A closed pipe on standard output, and a file-size limit reached while a
  // report is written, are reported as failed writes, not a silent death by
  // signal.
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
  DefaultPosixEnv()->SetArguments(argc, argv);
  SwitchSuspendKeyOff();
}

}  // namespace tevol

// Env is the one seam between the calculators and the operating system: the
// standard streams, the terminal test, the command line and the file calls
// with which a report is saved whole or not at all (ReportFileWriter).
// Everything above it (record I/O, the calculator frame, the calculators)
// works on Shift-JIS bytes and never calls the operating system itself.
//
// Contract kept by every implementation:
// - Calls return a Status. On failure nothing is thrown; the Status carries a
//   code the caller maps to its own report, and a short system reason.
// - Console bytes pass unchanged: no line-end translation in either direction.
//   (An implementation may convert between the program's code page 932 and a
//   terminal's own encoding, whole characters at a time, but only while the
//   stream is a terminal; a pipe or a file sees exactly the program's bytes.)
// - File names are the program's code-page-932 bytes; the implementation maps
//   them to the system's file names.
//
// Env::Default() is the implementation of this platform (env_posix.cc, or
// env_windows.cc in the Windows build). Tests wrap it to fail one chosen call.
#ifndef TEVOL_COMMON_PLATFORM_ENV_H_
#define TEVOL_COMMON_PLATFORM_ENV_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tevol {

class Status {
 public:
  enum class Code {
    kOk,
    kNotFound,      // no such file, or a folder on the way is missing
    kIsDirectory,   // the name is a folder
    kAccessDenied,  // refused by permissions or a read-only file system
    kNoSpace,       // the disk (or the device) is full, or a size limit is reached
    kNotRegular,    // not a regular file: a device, a pipe, a link to nothing
    kInvalidName,   // a name no file can have (a NUL byte in it)
    kIoError,       // any other failure
  };

  Status() = default;
  static Status Ok() { return Status(); }
  static Status Error(Code code, std::string reason) { return Status(code, std::move(reason)); }

  bool ok() const { return code_ == Code::kOk; }
  Code code() const { return code_; }
  const std::string& reason() const { return reason_; }

 private:
  Status(Code code, std::string reason) : code_(code), reason_(std::move(reason)) {}
  Code code_ = Code::kOk;
  std::string reason_;
};

// Where a report is to be saved, as FindReportTarget finds it before
// anything is written.
struct ReportTarget {
  // The file that the report creates or replaces, in the platform's own
  // spelling (handed back to NewTempFile and ReplaceFile unchanged): the name
  // itself, or the regular file at the end of its symbolic links, so that a
  // link keeps working after the save.
  std::string path;
  bool exists = false;   // a regular file is there now
  bool writable = true;  // false: an existing file that may not be written
};

// A new file being filled: the temporary file of a save. Destroying it
// without Close releases it all the same.
class WritableFile {
 public:
  virtual ~WritableFile() = default;
  // Writes all of data after what was written before. On failure part of it
  // may have been written.
  virtual Status Append(std::string_view data) = 0;
  // Waits until what was written is on the disk.
  virtual Status Sync() = 0;
  // Releases the file; it stays on disk. Called once; no other call follows.
  virtual Status Close() = 0;
};

class Env {
 public:
  virtual ~Env() = default;

  // The implementation of this platform; lives for the whole run.
  static Env* Default();

  virtual bool StdinIsTerminal() = 0;
  virtual bool StdoutIsTerminal() = 0;
  // True when the program's window closes as the program ends, so that a
  // last message would vanish unread: the terminal window that the launcher
  // opened for it (the launcher's program starter puts TEVOL_OWN_WINDOW=1
  // in that terminal's environment only, and the terminal hands it on), or
  // on Windows a console that no other process shares.
  virtual bool WindowClosesWithProgram() = 0;

  // Writes all of data, or fails.
  virtual Status WriteStdout(std::string_view data) = 0;
  virtual Status WriteStderr(std::string_view data) = 0;
  // Reads what is there, up to capacity bytes, waiting for at least one;
  // *got == 0 with an ok Status is the end of the input.
  virtual Status ReadStdin(char* buffer, std::size_t capacity, std::size_t* got) = 0;

  // The command-line arguments after the program name, in order.
  virtual const std::vector<std::string>& Arguments() = 0;

  // Checks name (code-page-932 bytes) as the place of a report, changing
  // nothing. An existing file is not opened; target->writable tells whether
  // it may be written. Failures:
  // - kInvalidName: the name holds a NUL byte;
  // - kNotFound: a folder on the way is missing;
  // - kIsDirectory: the name, after following symbolic links, is a folder;
  // - kNotRegular: it is anything else that is not a regular file (a device,
  //   a pipe, a socket, a symbolic link that leads nowhere).
  virtual Status FindReportTarget(const std::string& name, ReportTarget* target) = 0;
  // Creates a new empty file in the folder of target.path, under a name that
  // no other file holds and that no report name of 20 bytes can take. It
  // carries the permissions of target.path when that exists, else those of
  // any new file. *temp_path is its name, for ReplaceFile and RemoveFile. On
  // failure no file was created.
  virtual Status NewTempFile(const ReportTarget& target, std::unique_ptr<WritableFile>* file,
                             std::string* temp_path) = 0;
  // Puts the closed file from in the place of to in one step: at every
  // instant to names either what it named before or the new file whole, even
  // across a crash or a power loss (the change is synced where the folder
  // allows it). On failure to is as it was and from is still there; once to
  // names the new file, nothing is reported as a failure.
  virtual Status ReplaceFile(const std::string& from, const std::string& to) = 0;
  // The full name of the file at path (platform spelling, as ReportTarget
  // gives it), as code-page-932 text to show on the console; path itself
  // when it cannot be made full.
  virtual std::string ShownPath(const std::string& path) = 0;
  // Removes a file named in the platform's spelling (a temporary file).
  virtual Status RemoveFile(const std::string& path) = 0;
};

// The platform's implementation is set up with the command line once, at
// start. (On Windows the arguments are taken from the system's UTF-16 command
// line; argv is used only when that cannot be read.)
void InitDefaultEnv(int argc, char** argv);

}  // namespace tevol

#endif  // TEVOL_COMMON_PLATFORM_ENV_H_

// The Windows implementation of Env: the standard handles, GetConsoleMode as
// the terminal test, and for a save CreateFileW/WriteFile/FlushFileBuffers/
// CloseHandle on a temporary file that MoveFileExW puts in the report's place.
// It mirrors env_posix.cc name for name.
//
// The C runtime's streams are not used for the dialogue, so nothing of its
// text mode touches a byte: a pipe or a file gets and gives exactly the
// program's bytes, CR LF included. A console is written and read through its
// wide-character interface, so that the Japanese shows whatever the console's
// code page: output is converted from code page 932 to UTF-16, a typed line
// from UTF-16 to code page 932 (a character that code page 932 lacks becomes
// "?"), before the record reader counts its bytes.
//
// A report name is converted from code page 932 to UTF-16 whole characters at
// a time; a lead byte left at its end by a cut is dropped, as on POSIX.
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "common/platform/cp932_bytes.h"
#include "common/platform/env.h"
#include "common/platform/temp_name.h"
#include "common/platform/utf16_windows.h"

namespace tevol {
namespace {

constexpr UINT kProgramCodePage = 932;

// "Windows error N: the system's message", in English, for a Status reason.
std::string ErrorText(DWORD error_number) {
  std::string text = "Windows error " + std::to_string(error_number);
  std::string system_text =
      Utf8(SystemErrorMessage(error_number, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)));
  while (!system_text.empty() && system_text.back() == '.') system_text.pop_back();
  if (!system_text.empty()) text += ": " + system_text;
  return text;
}

// The user's disk quota is used up (winerror.h of mingw-w64 lacks the name).
constexpr DWORD kErrorDiskQuotaExceeded = 1295;

Status WindowsError(DWORD error_number) {
  Status::Code code;
  switch (error_number) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      code = Status::Code::kNotFound;
      break;
    case ERROR_INVALID_NAME:  // a character Windows file names cannot hold
      code = Status::Code::kInvalidName;
      break;
    case ERROR_DIRECTORY:
      code = Status::Code::kIsDirectory;
      break;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      code = Status::Code::kAccessDenied;
      break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case kErrorDiskQuotaExceeded:
    case ERROR_FILE_TOO_LARGE:
      code = Status::Code::kNoSpace;
      break;
    default:
      code = Status::Code::kIoError;
      break;
  }
  return Status::Error(code, ErrorText(error_number));
}

// The program's code-page-932 bytes as UTF-16, and back ("?" for what the
// code page lacks).
std::wstring WideFromProgram(std::string_view bytes) { return WideFromCodePage(bytes, kProgramCodePage); }
std::string ProgramFromWide(std::wstring_view wide) { return CodePageFromWide(wide, kProgramCodePage); }

Status WriteAllHandle(HANDLE handle, std::string_view data) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return WindowsError(ERROR_INVALID_HANDLE);
  while (!data.empty()) {
    DWORD chunk = data.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(data.size());
    DWORD n = 0;
    if (!::WriteFile(handle, data.data(), chunk, &n, nullptr)) return WindowsError(::GetLastError());
    if (n == 0) return WindowsError(ERROR_WRITE_FAULT);
    data.remove_prefix(n);
  }
  return Status::Ok();
}

// One standard output stream: a pipe or a file gets the bytes as they are; a
// console gets whole characters through WriteConsoleW, a lead byte at the end
// of one write waiting for its trail byte in the next.
class OutputStream {
 public:
  explicit OutputStream(DWORD which) : handle_(::GetStdHandle(which)) {
    DWORD mode = 0;
    console_ = handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE &&
               ::GetConsoleMode(handle_, &mode) != 0;
  }

  bool IsConsole() const { return console_; }

  Status Write(std::string_view data) {
    if (!console_) return WriteAllHandle(handle_, data);
    std::string bytes = pending_lead_ + std::string(data);
    pending_lead_.clear();
    std::size_t whole = 0;
    while (whole < bytes.size()) {
      std::size_t length = IsCp932LeadByte(static_cast<unsigned char>(bytes[whole])) ? 2 : 1;
      if (whole + length > bytes.size()) break;
      whole += length;
    }
    pending_lead_ = bytes.substr(whole);
    std::wstring wide = WideFromProgram(std::string_view(bytes).substr(0, whole));
    std::wstring_view rest(wide);
    while (!rest.empty()) {
      DWORD chunk = rest.size() > 8192 ? 8192 : static_cast<DWORD>(rest.size());
      DWORD n = 0;
      if (!::WriteConsoleW(handle_, rest.data(), chunk, &n, nullptr)) {
        return WindowsError(::GetLastError());
      }
      if (n == 0) return WindowsError(ERROR_WRITE_FAULT);
      rest.remove_prefix(n);
    }
    return Status::Ok();
  }

 private:
  HANDLE handle_;
  bool console_ = false;
  std::string pending_lead_;
};

// --- The files of a save.
//
// A path in the platform's spelling (ReportTarget::path, a temporary file's
// name) is UTF-16 below the seam and WTF-8 above it: UTF-8, except that a lone
// surrogate, which an NTFS name may hold though no code-page-932 name can, is
// written as the three bytes UTF-8 would give its code point. So every path
// the system gives (GetFinalPathNameByHandleW) comes back to it unchanged.
std::string PathFromWide(std::wstring_view wide) {
  std::string path;
  for (std::size_t i = 0; i < wide.size(); ++i) {
    std::uint32_t c = wide[i];
    if (c >= 0xd800 && c <= 0xdbff && i + 1 < wide.size() && wide[i + 1] >= 0xdc00 &&
        wide[i + 1] <= 0xdfff) {
      c = 0x10000 + ((c - 0xd800) << 10) + (static_cast<std::uint32_t>(wide[++i]) - 0xdc00);
    }
    if (c < 0x80) {
      path += static_cast<char>(c);
    } else if (c < 0x800) {
      path += static_cast<char>(0xc0 | (c >> 6));
      path += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
      path += static_cast<char>(0xe0 | (c >> 12));
      path += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
      path += static_cast<char>(0x80 | (c & 0x3f));
    } else {
      path += static_cast<char>(0xf0 | (c >> 18));
      path += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
      path += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
      path += static_cast<char>(0x80 | (c & 0x3f));
    }
  }
  return path;
}

// The reverse of PathFromWide, for the paths it made.
std::wstring WideFromPath(std::string_view path) {
  std::wstring wide;
  std::size_t i = 0;
  while (i < path.size()) {
    const unsigned char lead = static_cast<unsigned char>(path[i]);
    std::uint32_t c = lead;
    std::size_t length = 1;
    if (lead >= 0xf0) {
      c = lead & 0x07;
      length = 4;
    } else if (lead >= 0xe0) {
      c = lead & 0x0f;
      length = 3;
    } else if (lead >= 0xc0) {
      c = lead & 0x1f;
      length = 2;
    }
    for (std::size_t k = 1; k < length && i + k < path.size(); ++k) {
      c = (c << 6) | (static_cast<unsigned char>(path[i + k]) & 0x3f);
    }
    i += length;
    if (c >= 0x10000) {
      wide += static_cast<wchar_t>(0xd800 + ((c - 0x10000) >> 10));
      wide += static_cast<wchar_t>(0xdc00 + ((c - 0x10000) & 0x3ff));
    } else {
      wide += static_cast<wchar_t>(c);
    }
  }
  return wide;
}

// A report name without the lead byte that is left at its end when the name
// was cut inside a double-byte character: the name is the whole characters
// before it, as on the POSIX side (the system's conversion would make the
// lone byte a "・" in the file's name).
std::string_view WithoutCutCharacter(std::string_view name) {
  std::size_t at = 0;
  while (at < name.size()) {
    if (!IsCp932LeadByte(static_cast<unsigned char>(name[at]))) {
      ++at;
    } else if (at + 1 == name.size()) {
      return name.substr(0, at);
    } else {
      at += 2;
    }
  }
  return name;
}

// The full path of name, as the system's file calls would take it.
Status FullPath(const std::wstring& name, std::wstring* full) {
  DWORD size = ::GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
  for (int tries = 0; size != 0 && tries < 3; ++tries) {
    full->assign(size, L'\0');
    DWORD n = ::GetFullPathNameW(name.c_str(), size, full->data(), nullptr);
    if (n == 0) break;
    if (n < size) {
      full->resize(n);
      return Status::Ok();
    }
    size = n;  // the current folder changed meanwhile
  }
  return WindowsError(::GetLastError());
}

// The path of the file an open handle reaches, after every symbolic link: with
// its drive letter, else (a volume mounted without one) with its volume's name.
Status FinalPath(HANDLE handle, std::wstring* path) {
  for (DWORD volume : {VOLUME_NAME_DOS, VOLUME_NAME_GUID}) {
    DWORD size = ::GetFinalPathNameByHandleW(handle, nullptr, 0, FILE_NAME_NORMALIZED | volume);
    for (int tries = 0; size != 0 && tries < 3; ++tries) {
      path->assign(size, L'\0');
      DWORD n = ::GetFinalPathNameByHandleW(handle, path->data(), size,
                                            FILE_NAME_NORMALIZED | volume);
      if (n == 0) break;
      if (n < size) {
        path->resize(n);
        return Status::Ok();
      }
      size = n;
    }
  }
  return WindowsError(::GetLastError());
}

// Where the last part of a path starts.
std::size_t LeafOf(const std::wstring& path) {
  std::size_t separator = path.find_last_of(L"\\/");
  return separator == std::wstring::npos ? 0 : separator + 1;
}

// A temporary file's name in folder (which ends in its separator).
std::wstring TempName(const std::wstring& folder) {
  LARGE_INTEGER ticks{};
  ::QueryPerformanceCounter(&ticks);
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  const std::string leaf = TempLeafName(
      ::GetCurrentProcessId(), static_cast<std::uint64_t>(ticks.QuadPart),
      (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime);
  return folder + std::wstring(leaf.begin(), leaf.end());
}

// The temporary file of a save, written from its start.
class WindowsWritableFile final : public WritableFile {
 public:
  explicit WindowsWritableFile(HANDLE handle) : handle_(handle) {}
  ~WindowsWritableFile() override {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }

  Status Append(std::string_view data) override { return WriteAllHandle(handle_, data); }

  Status Sync() override {
    if (!::FlushFileBuffers(handle_)) return WindowsError(::GetLastError());
    return Status::Ok();
  }

  Status Close() override {
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    if (!::CloseHandle(handle)) return WindowsError(::GetLastError());
    return Status::Ok();
  }

 private:
  HANDLE handle_;
};

// An existing name, opened for its attributes through its symbolic links.
Status DescribeExisting(HANDLE handle, ReportTarget* target) {
  if (::GetFileType(handle) != FILE_TYPE_DISK) {
    return Status::Error(Status::Code::kNotRegular, "a device or a pipe, not a file");
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(handle, &info)) return WindowsError(::GetLastError());
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return Status::Error(Status::Code::kIsDirectory, "is a directory");
  }
  std::wstring path;
  Status s = FinalPath(handle, &path);
  if (!s.ok()) return s;
  target->path = PathFromWide(path);
  target->exists = true;
  target->writable = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) == 0;
  return Status::Ok();
}

// A name (full path; its last part at leaf) that opened nothing with
// open_error. Windows lists a symbolic link that leads nowhere in its folder;
// wine, which shows a host's link to nothing only this way, finds the entry
// but answers ERROR_NO_MORE_FILES where a name that is not there gives
// ERROR_FILE_NOT_FOUND.
Status FindNewTarget(const std::wstring& full, std::size_t leaf, DWORD open_error,
                     ReportTarget* target) {
  if (leaf == full.size()) return WindowsError(open_error);  // a folder's name
  WIN32_FIND_DATAW found;
  HANDLE search = ::FindFirstFileExW(full.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                     nullptr, 0);
  if (search != INVALID_HANDLE_VALUE) {
    ::FindClose(search);
    return Status::Error(Status::Code::kNotRegular, "a link that leads nowhere");
  }
  DWORD error = ::GetLastError();
  if (error == ERROR_NO_MORE_FILES) {
    return Status::Error(Status::Code::kNotRegular, "a link that leads nowhere");
  }
  if (error != ERROR_FILE_NOT_FOUND) return WindowsError(error);
  // Some file systems say "file not found" where the folder is missing.
  DWORD folder = ::GetFileAttributesW(full.substr(0, leaf).c_str());
  if (folder == INVALID_FILE_ATTRIBUTES) return WindowsError(::GetLastError());
  if ((folder & FILE_ATTRIBUTE_DIRECTORY) == 0) return WindowsError(ERROR_PATH_NOT_FOUND);
  target->path = PathFromWide(full);
  target->exists = false;
  target->writable = true;
  return Status::Ok();
}

class WindowsEnv final : public Env {
 public:
  WindowsEnv()
      : stdin_(::GetStdHandle(STD_INPUT_HANDLE)),
        stdout_(STD_OUTPUT_HANDLE),
        stderr_(STD_ERROR_HANDLE) {
    DWORD mode = 0;
    stdin_tty_ = stdin_ != nullptr && stdin_ != INVALID_HANDLE_VALUE &&
                 ::GetConsoleMode(stdin_, &mode) != 0;
  }

  // The arguments as the system holds them, in UTF-16, converted to code
  // page 932: the C runtime's argv would carry the ANSI code page of the
  // machine, which need not be 932.
  void SetArguments(int argc, char** argv) {
    arguments_.clear();
    int count = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) {
      for (int i = 1; i < argc; ++i) arguments_.emplace_back(argv[i]);
      return;
    }
    for (int i = 1; i < count; ++i) arguments_.push_back(ProgramFromWide(wide[i]));
    ::LocalFree(wide);
  }

  bool StdinIsTerminal() override { return stdin_tty_; }
  bool StdoutIsTerminal() override { return stdout_.IsConsole(); }
  // A console that only this process uses was made for it, and closes with it.
  bool WindowClosesWithProgram() override {
    DWORD processes[2];
    return ::GetConsoleProcessList(processes, 2) == 1;
  }

  Status WriteStdout(std::string_view data) override { return stdout_.Write(data); }
  Status WriteStderr(std::string_view data) override { return stderr_.Write(data); }

  Status ReadStdin(char* buffer, std::size_t capacity, std::size_t* got) override {
    *got = 0;
    if (capacity == 0) return Status::Ok();
    if (stdin_ == nullptr || stdin_ == INVALID_HANDLE_VALUE) return Status::Ok();
    if (stdin_tty_) return ReadConsole(buffer, capacity, got);
    DWORD chunk = capacity > (1u << 30) ? (1u << 30) : static_cast<DWORD>(capacity);
    DWORD n = 0;
    if (!::ReadFile(stdin_, buffer, chunk, &n, nullptr)) {
      DWORD error = ::GetLastError();
      // The writer of a pipe has closed it: the end of the input.
      if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return Status::Ok();
      return WindowsError(error);
    }
    *got = n;
    return Status::Ok();
  }

  const std::vector<std::string>& Arguments() override { return arguments_; }

  // The name is taken as the system takes it (its full path), then:
  // - a device name (NUL, CON, AUX, COM1, LPT1, and on older systems also
  //   with an extension) is refused before anything is opened: it names the
  //   device in every folder, whether or not the device opens now;
  // - a stream of a file ("r.txt:s") is no file of its own: kInvalidName, as
  //   is a name with a character Windows file names cannot hold (? * < > |);
  // - an existing name is opened for its attributes only, through its
  //   symbolic links: a device or a pipe is kNotRegular, a folder
  //   kIsDirectory, a file with the read-only attribute is not writable, and
  //   the target is the file at the end of the links;
  // - a name that opens nothing is new only when its folder is there and
  //   lists nothing under it (a link to nothing is listed: kNotRegular).
  Status FindReportTarget(const std::string& name, ReportTarget* target) override {
    if (name.find('\0') != std::string::npos) {
      return Status::Error(Status::Code::kInvalidName, "NUL byte in the name");
    }
    const std::wstring wide = WideFromProgram(WithoutCutCharacter(name));
    if (wide.empty()) return Status::Error(Status::Code::kNotFound, "no file name");
    std::wstring full;
    Status s = FullPath(wide, &full);
    if (!s.ok()) return s;
    if (full.compare(0, 4, L"\\\\.\\") == 0) {
      return Status::Error(Status::Code::kNotRegular, "a device, not a file");
    }
    const std::size_t leaf = LeafOf(full);
    if (full.find(L':', leaf) != std::wstring::npos) {
      return Status::Error(Status::Code::kInvalidName, "a stream of a file, not a file");
    }
    HANDLE handle = ::CreateFileW(full.c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      DWORD error = ::GetLastError();
      if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
        return WindowsError(error);
      }
      return FindNewTarget(full, leaf, error, target);
    }
    s = DescribeExisting(handle, target);
    ::CloseHandle(handle);
    return s;
  }

  // The temporary file is made beside target.path with CREATE_NEW. Its
  // permissions are those any new file in that folder gets (the folder's
  // inherited ones): the read-only attribute is never set on a target that may
  // be written, and an access list of the old file's own is not carried over.
  // The hidden and system attributes of an existing target are.
  Status NewTempFile(const ReportTarget& target, std::unique_ptr<WritableFile>* file,
                     std::string* temp_path) override {
    const std::wstring to = WideFromPath(target.path);
    const std::wstring folder = to.substr(0, LeafOf(to));
    DWORD attributes = FILE_ATTRIBUTE_NORMAL;
    if (target.exists) {
      DWORD old = ::GetFileAttributesW(to.c_str());
      if (old != INVALID_FILE_ATTRIBUTES &&
          (old & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0) {
        attributes = old & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
      }
    }
    constexpr int kTries = 100;
    for (int attempt = 0; attempt < kTries; ++attempt) {
      const std::wstring name = TempName(folder);
      HANDLE handle = ::CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                    nullptr, CREATE_NEW, attributes, nullptr);
      if (handle == INVALID_HANDLE_VALUE) {
        DWORD error = ::GetLastError();
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
        return WindowsError(error);
      }
      *file = std::make_unique<WindowsWritableFile>(handle);
      *temp_path = PathFromWide(name);
      return Status::Ok();
    }
    return WindowsError(ERROR_FILE_EXISTS);
  }

  // One rename that replaces an existing file (NTFS logs it: it is done
  // whole or not at all), returning once it is on the disk. ReplaceFileW,
  // which would keep more of the old file (its permissions), is not used: some
  // of its failures leave the old name missing.
  Status ReplaceFile(const std::string& from, const std::string& to) override {
    if (!::MoveFileExW(WideFromPath(from).c_str(), WideFromPath(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return WindowsError(::GetLastError());
    }
    return Status::Ok();
  }

  std::string ShownPath(const std::string& path) override {
    std::wstring full;
    if (!FullPath(WideFromPath(path), &full).ok()) return ProgramFromWide(WideFromPath(path));
    // A name the system gives in its long form (\\?\C:\...) is shown as C:\...
    if (full.compare(0, 4, L"\\\\?\\") == 0 && full.size() > 6 && full[5] == L':') full.erase(0, 4);
    return ProgramFromWide(full);
  }

  Status RemoveFile(const std::string& path) override {
    if (!::DeleteFileW(WideFromPath(path).c_str())) return WindowsError(::GetLastError());
    return Status::Ok();
  }

 private:
  // A typed line: read as UTF-16, handed on as code-page-932 bytes. What does
  // not fit into the caller's buffer waits for the next call. A line that
  // starts with Ctrl+Z is the end of the input, as at the system's own
  // prompt.
  Status ReadConsole(char* buffer, std::size_t capacity, std::size_t* got) {
    while (console_pending_.empty()) {
      wchar_t wide[1024];
      std::size_t have = 0;
      if (held_surrogate_ != 0) {
        wide[have++] = held_surrogate_;
        held_surrogate_ = 0;
      }
      DWORD n = 0;
      if (!::ReadConsoleW(stdin_, wide + have, static_cast<DWORD>(1024 - have), &n, nullptr)) {
        return WindowsError(::GetLastError());
      }
      if (n == 0) return Status::Ok();
      have += n;
      if (at_line_start_ && wide[0] == 0x1a) return Status::Ok();
      // A character outside the basic plane may come in two reads.
      if (wide[have - 1] >= 0xd800 && wide[have - 1] <= 0xdbff) {
        held_surrogate_ = wide[--have];
        if (have == 0) continue;
      }
      at_line_start_ = wide[have - 1] == L'\n';
      console_pending_ = ProgramFromWide(std::wstring_view(wide, have));
    }
    std::size_t n = console_pending_.size() < capacity ? console_pending_.size() : capacity;
    console_pending_.copy(buffer, n);
    console_pending_.erase(0, n);
    *got = n;
    return Status::Ok();
  }

  HANDLE stdin_;
  bool stdin_tty_ = false;
  OutputStream stdout_;
  OutputStream stderr_;
  std::string console_pending_;
  wchar_t held_surrogate_ = 0;
  bool at_line_start_ = true;
  std::vector<std::string> arguments_;
};

WindowsEnv* DefaultWindowsEnv() {
  static WindowsEnv* env = new WindowsEnv();
  return env;
}

}  // namespace

Env* Env::Default() { return DefaultWindowsEnv(); }

void InitDefaultEnv(int argc, char** argv) {
  // Nothing writes through the C runtime's streams; should anything ever do,
  // it too passes bytes unchanged.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  DefaultWindowsEnv()->SetArguments(argc, argv);
}

}  // namespace tevol

// Tevol, the launcher on Windows: shows Form1 and starts the calculator the
// user picks. It ignores its command line, but for a first argument that is
// --help or --version.
#include <windows.h>
#include <shellapi.h>

#include <memory>
#include <string>
#include <vector>

#include "common/platform/program_starter.h"
#include "common/platform/utf16_windows.h"
#include "common/program_info.h"
#include "launcher/form1_win32.h"

namespace {

// The command-line arguments after the program's name, as UTF-8.
std::vector<std::string> Arguments() {
  std::vector<std::string> arguments;
  int count = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(tevol::Utf8(wide[i]));
  ::LocalFree(wide);
  return arguments;
}

// A window program has no console to write to. The answer goes to standard
// output where that is a file or a pipe (Tevol.exe --help > help.txt), as
// UTF-8 with CR LF line ends; else it is shown in a message box.
int AnswerInfoRequest(tevol::InfoRequest request) {
  HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  const DWORD type =
      out == nullptr || out == INVALID_HANDLE_VALUE ? FILE_TYPE_UNKNOWN : ::GetFileType(out);
  if (type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE) {
    const std::string text = tevol::InfoText(request, "Tevol", "\r\n");
    DWORD written = 0;
    const bool ok = ::WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written,
                                nullptr) != 0 &&
                    written == text.size();
    return ok ? 0 : 1;
  }
  ::MessageBoxW(nullptr, tevol::Wide(tevol::InfoText(request, "Tevol", "\n")).c_str(), L"Tevol",
                MB_OK | MB_ICONINFORMATION);
  return 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const tevol::InfoRequest request = tevol::FindInfoRequest(Arguments());
  if (request != tevol::InfoRequest::kNone) return AnswerInfoRequest(request);
  std::unique_ptr<tevol::ProgramStarter> starter = tevol::NewProgramStarter();
  return tevol::launcher::RunLauncherWindowWin32(*starter);
}

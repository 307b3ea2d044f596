// Text at the Win32 calls, for the Windows side of the seam and the Win32
// launcher: conversions between UTF-16 and a code page (UTF-8, the launcher's
// texts; 932, the calculators' bytes), and the system's message for an error
// number. Windows builds only.
#ifndef TEVOL_COMMON_PLATFORM_UTF16_WINDOWS_H_
#define TEVOL_COMMON_PLATFORM_UTF16_WINDOWS_H_

#include <windows.h>

#include <string>
#include <string_view>

namespace tevol {

// Bytes of code_page as UTF-16. A byte sequence that is no character of the
// code page becomes its replacement character.
inline std::wstring WideFromCodePage(std::string_view bytes, UINT code_page) {
  if (bytes.empty()) return std::wstring();
  const int size = static_cast<int>(bytes.size());
  int n = ::MultiByteToWideChar(code_page, 0, bytes.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) ::MultiByteToWideChar(code_page, 0, bytes.data(), size, wide.data(), n);
  return wide;
}

// UTF-16 as bytes of code_page. In a code page other than UTF-8, what it
// lacks becomes "?" (no best-fit look-alikes).
inline std::string CodePageFromWide(std::wstring_view wide, UINT code_page) {
  if (wide.empty()) return std::string();
  const bool utf8 = code_page == CP_UTF8;
  const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  const char* replacement = utf8 ? nullptr : "?";
  const int size = static_cast<int>(wide.size());
  int n = ::WideCharToMultiByte(code_page, flags, wide.data(), size, nullptr, 0, replacement, nullptr);
  std::string bytes(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) {
    ::WideCharToMultiByte(code_page, flags, wide.data(), size, bytes.data(), n, replacement, nullptr);
  }
  return bytes;
}

inline std::wstring Wide(std::string_view utf8) { return WideFromCodePage(utf8, CP_UTF8); }
inline std::string Utf8(std::wstring_view wide) { return CodePageFromWide(wide, CP_UTF8); }

// The system's message for error number error, in language (0: the user's
// own), without the line end and blanks after it; empty when it has none.
inline std::wstring SystemErrorMessage(DWORD error, LANGID language = 0) {
  wchar_t* message = nullptr;
  DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, language, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  std::wstring text = length > 0 && message != nullptr ? std::wstring(message, length) : L"";
  if (message != nullptr) ::LocalFree(message);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) {
    text.pop_back();
  }
  return text;
}

}  // namespace tevol

#endif  // TEVOL_COMMON_PLATFORM_UTF16_WINDOWS_H_

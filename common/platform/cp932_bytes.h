// Shift-JIS (code page 932) byte classes, for code on either side of the
// platform seam that walks the program's text a whole character at a time.
// Any part of the calculators may include it; it has no code of its own.
#ifndef TEVOL_COMMON_PLATFORM_CP932_BYTES_H_
#define TEVOL_COMMON_PLATFORM_CP932_BYTES_H_

namespace tevol {

// The first byte of a double-byte character.
constexpr bool IsCp932LeadByte(unsigned char c) {
  return (c >= 0x81 && c <= 0x9f) || (c >= 0xe0 && c <= 0xfc);
}

// A byte that may follow a lead byte.
constexpr bool IsCp932TrailByte(unsigned char c) { return c >= 0x40 && c <= 0xfc && c != 0x7f; }

}  // namespace tevol

#endif  // TEVOL_COMMON_PLATFORM_CP932_BYTES_H_

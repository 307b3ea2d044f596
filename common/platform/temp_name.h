// The leaf name of a report's temporary file, for both implementations of
// the seam: ".tevol-report-", twelve hexadecimal digits and ".tmp", 30 bytes,
// longer than any report name a user types. It need not be secret, only
// unlikely to meet another run's; the file is created exclusively all the
// same, and another name is tried when one is taken.
#ifndef TEVOL_COMMON_PLATFORM_TEMP_NAME_H_
#define TEVOL_COMMON_PLATFORM_TEMP_NAME_H_

#include <cstdint>
#include <string>

namespace tevol {

// The name from what the platform knows of this moment (its process number,
// clock readings); each call also counts, so that two calls differ.
inline std::string TempLeafName(std::uint64_t process, std::uint64_t clock_a, std::uint64_t clock_b) {
  static std::uint64_t counter = 0;
  std::uint64_t x = (process << 32) ^ clock_a ^ (clock_b << 20) ^ (++counter * 0x9e3779b97f4a7c15ull);
  x ^= x >> 29;
  x *= 0xbf58476d1ce4e5b9ull;
  x ^= x >> 32;
  static const char kHex[] = "0123456789abcdef";
  std::string name = ".tevol-report-";
  for (int shift = 44; shift >= 0; shift -= 4) name += kHex[(x >> shift) & 15];
  return name + ".tmp";
}

}  // namespace tevol

#endif  // TEVOL_COMMON_PLATFORM_TEMP_NAME_H_

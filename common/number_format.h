// The number writers of the record layer: Iw, Fw.d and Ew.d fields. The
// format interpreter (record_format.cc) calls the Write functions; tests and
// benchmarks may call anything declared here.
//
// A real is first turned into decimal digits (DecimalDigits): the single-
// precision value widened to double, its exact decimal expansion rounded half
// up to 17 significant digits, trailing zeros dropped. Each field then rounds
// those digits half up to the places it shows, never keeping more than seven
// significant digits, and lays them out. The two steps are separate so that
// each has its own table of tests.
#ifndef TEVOL_COMMON_NUMBER_FORMAT_H_
#define TEVOL_COMMON_NUMBER_FORMAT_H_

#include <cstdint>
#include <string>

namespace tevol {

// value = 0.d1 d2 ... dcount × 10^exponent, d1 != 0; zero is the digit 0 with
// exponent 0 and no sign.
struct DecimalDigits {
  char digits[17];
  int count = 0;
  int exponent = 0;
  bool negative = false;
};

DecimalDigits ToDecimalDigits(float value);

// Each writes exactly w bytes at out (w >= 0) and returns out + w: the
// field right-justified, or w asterisks when it does not fit.
char* WriteFixed(float value, int w, int d, char* out);     // Fw.d
char* WriteExponent(float value, int w, int d, char* out);  // Ew.d
char* WriteInteger(std::int32_t value, int w, char* out);   // Iw

// The same fields appended to *out.
void AppendFixed(float value, int w, int d, std::string* out);
void AppendExponent(float value, int w, int d, std::string* out);
void AppendInteger(std::int32_t value, int w, std::string* out);

}  // namespace tevol

#endif  // TEVOL_COMMON_NUMBER_FORMAT_H_

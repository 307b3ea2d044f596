// The number writers of the record layer: Iw, Fw.d and Ew.d fields. The
// format interpreter (record_format.cc) calls the Write functions; tests and
// benchmarks may call anything declared here.
//
// A real is first turned into decimal digits (the digit step): the single-
// precision value widened to double, its exact decimal expansion rounded half
// up to 17 significant digits. Each field then rounds those digits half up to
// the places it shows, never keeping more than seven significant digits, and
// lays them out. The two steps are separate so that each has its own table of
// tests.
//
// The digit step has two ways to the same digits: an integer path in 64- and
// 128-bit arithmetic, exact for every value of magnitude 2^-89 or more, which
// the fields take; and the big-number step, which works out the whole
// expansion, serves below 2^-89 and is the integer path's reference
// (tests/digits_sweep.cc checks the one against the other, float by float).
#ifndef TEVOL_COMMON_NUMBER_FORMAT_H_
#define TEVOL_COMMON_NUMBER_FORMAT_H_

#include <cstdint>
#include <string>

namespace tevol {

// value = 0.d1 d2 ... dcount × 10^exponent, d1 != 0, trailing zeros dropped;
// zero is the digit 0 with exponent 0 and no sign.
struct DecimalDigits {
  char digits[17];
  int count = 0;
  int exponent = 0;
  bool negative = false;
};

// The digit step: by the integer path where it reaches, by the big-number
// step elsewhere.
DecimalDigits ToDecimalDigits(float value);

// The big-number step, for any float: the expansion worked out in base 10^9.
DecimalDigits ExactDecimalDigits(float value);

// The integer path alone. Returns false, and leaves *out alone, where it does
// not reach: below 2^-89 in magnitude (zero excepted), and for non-finite
// values.
bool IntegerDecimalDigits(float value, DecimalDigits* out);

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

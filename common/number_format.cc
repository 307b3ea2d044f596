#include "common/number_format.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstring>

namespace tevol {
namespace {

constexpr int kSignificantKept = 17;  // digits of the exact expansion kept
constexpr int kFieldPrecision = 7;    // significant digits a field shows at most

constexpr auto kPowersOf10 = [] {
  std::array<std::uint64_t, 20> t{};
  std::uint64_t p = 1;
  for (std::uint64_t& x : t) {
    x = p;
    p *= 10;
  }
  return t;
}();

// A non-negative integer in base 10^9, least significant limb first. A float
// times a power of 5 or 2 needs at most 128 decimal digits: 15 limbs.
class BigDecimal {
 public:
  explicit BigDecimal(std::uint32_t value) : size_(1) { limbs_[0] = value; }

  void MultiplyBy(std::uint32_t factor) {  // factor < 2^32
    std::uint64_t carry = 0;
    for (int i = 0; i < size_; ++i) {
      std::uint64_t t = static_cast<std::uint64_t>(limbs_[i]) * factor + carry;
      limbs_[i] = static_cast<std::uint32_t>(t % kBase);
      carry = t / kBase;
    }
    while (carry != 0) {
      limbs_[size_++] = static_cast<std::uint32_t>(carry % kBase);
      carry /= kBase;
    }
  }

  // Writes the leading decimal digits, most significant first and without
  // leading zeros: those of the top three limbs, at least 19, which is all the
  // rounding to 17 digits looks at. Returns how many were written; *length
  // gets the number of digits of the whole number.
  int LeadingDigits(char* out, int* length) const {
    char* p = std::to_chars(out, out + 10, limbs_[size_ - 1]).ptr;
    int top = static_cast<int>(p - out);
    int lower = size_ - 1 < 2 ? size_ - 1 : 2;
    for (int i = size_ - 2; i >= size_ - 1 - lower; --i) {
      std::uint32_t v = limbs_[i];
      for (int k = 8; k >= 0; --k) {
        p[k] = static_cast<char>('0' + v % 10);
        v /= 10;
      }
      p += 9;
    }
    *length = top + 9 * (size_ - 1);
    return static_cast<int>(p - out);
  }

 private:
  static constexpr std::uint64_t kBase = 1000000000;
  std::uint32_t limbs_[16];
  int size_;
};

// Rounds digits[0..count) half up to keep digits (keep >= 0). Returns the new
// count; a carry out of the first digit gives the digit 1 and raises *exponent.
int RoundHalfUp(char* digits, int count, int keep, int* exponent) {
  if (count <= keep) return count;
  bool up = digits[keep] >= '5';
  count = keep;
  if (!up) return count;
  int i = keep - 1;
  while (i >= 0 && digits[i] == '9') --i;
  if (i < 0) {
    digits[0] = '1';
    ++*exponent;
    return 1;
  }
  ++digits[i];
  return i + 1;
}

// A float's exact value: mantissa × 2^exponent, with the sign apart; the
// mantissa is below 2^24, and 0 for zero.
struct BinaryValue {
  std::uint32_t mantissa;
  int exponent;
  bool negative;
  bool finite;
};

BinaryValue Decode(float value) {
  std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  int biased = static_cast<int>((bits >> 23) & 0xff);
  BinaryValue b{bits & 0x7fffff, -149, (bits >> 31) != 0, biased != 0xff};
  if (biased != 0) {
    b.mantissa |= 0x800000;
    b.exponent = biased - 150;
  }
  return b;
}

// Zero is the digit 0 with exponent 0 and no sign, whatever its sign bit.
DecimalDigits Zero() {
  DecimalDigits d;
  d.digits[0] = '0';
  d.count = 1;
  return d;
}

constexpr auto kDigitPairs = [] {
  std::array<char, 200> t{};
  for (int i = 0; i < 100; ++i) {
    t[2 * i] = static_cast<char>('0' + i / 10);
    t[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return t;
}();

// Writes the two decimal digits of value < 100.
void WriteTwoDigits(std::uint32_t value, char* out) {
  std::memcpy(out, &kDigitPairs[2 * value], 2);
}

// Writes the eight decimal digits of value < 10^8, leading zeros included.
void WriteEightDigits(std::uint32_t value, char* out) {
  std::uint32_t high = value / 10000;
  std::uint32_t low = value % 10000;
  WriteTwoDigits(high / 100, out);
  WriteTwoDigits(high % 100, out + 2);
  WriteTwoDigits(low / 100, out + 4);
  WriteTwoDigits(low % 100, out + 6);
}

// Writes the 17 decimal digits of value < 10^17, leading zeros included.
void WriteSeventeenDigits(std::uint64_t value, char* out) {
  auto high = static_cast<std::uint32_t>(value / 100000000);  // below 10^9
  out[0] = static_cast<char>('0' + high / 100000000);
  WriteEightDigits(high % 100000000, out + 1);
  WriteEightDigits(static_cast<std::uint32_t>(value % 100000000), out + 9);
}

// The digit step's result as one integer, the form the fields round from:
// value = 0.s1 s2 ... s17 × 10^exponent where significand = s1 s2 ... s17
// (10^16 <= significand < 10^17, trailing zeros kept), or significand 0,
// exponent 0 and no sign for zero.
struct Decimal17 {
  std::uint64_t significand = 0;
  int exponent = 0;
  bool negative = false;
};

// The integer path. Why it is exact: let v = m × 2^e (m < 2^24) and
// 2^e2 <= v < 2^(e2+1). With k = floor(e2 × log10 2), 10^k <= v < 10^(k+2),
// so for q = 17 - k the integer N = floor(v × 10^q) has 18 or 19 digits: the
// leading digits of v's expansion, cut off, never rounded. Rounding half up to
// 17 digits looks at the 18th digit only, so N decides the result exactly as
// the whole expansion does (when the expansion has 17 digits or fewer,
// v × 10^q is an integer and N is those digits followed by zeros).
// N is worked out in 128-bit integers:
// - q >= 0: v × 10^q = (m × 5^q) × 2^(e+q), where m × 5^q < 2^24 × 5^44 <
//   2^128 for q <= 44; shifting right by -(e+q) is the floor.
// - q < 0 (v >= 10^18, so e >= 36 and -q <= 21): v × 10^q =
//   (m × 2^(e+q)) / 5^-q, an integer divided by an integer.
// q <= 44 holds for k >= -27, that is for e2 >= -89: every v >= 2^-89
// (about 1.6e-27). Returns false for smaller values, for non-finite ones, and
// (as a guard; the reasoning above rules it out) for any N outside
// [10^17, 10^19).
inline bool IntegerDecimal17(float value, Decimal17* out) {
  using Wide = unsigned __int128;
  static constexpr int kMaxQ = 44;
  static constexpr auto kPowersOf5 = [] {
    std::array<Wide, kMaxQ + 1> t{};
    Wide p = 1;
    for (Wide& x : t) {
      x = p;
      p *= 5;
    }
    return t;
  }();

  BinaryValue b = Decode(value);
  if (!b.finite) return false;
  if (b.mantissa == 0) {
    *out = Decimal17{};
    return true;
  }
  int e2 = b.exponent + std::bit_width(b.mantissa) - 1;
  int k = (e2 * 78913) >> 18;  // floor(e2 × log10 2) for |e2| < 2^10 (78913 / 2^18 ≈ log10 2)
  int q = 17 - k;
  if (q > kMaxQ) return false;
  int shift = b.exponent + q;
  Wide n;
  if (q >= 0) {
    Wide t = static_cast<Wide>(b.mantissa) * kPowersOf5[static_cast<std::size_t>(q)];
    if (shift >= 0) {
      if (shift >= 64 || (t >> (64 - shift)) != 0) return false;  // N >= 2^64
      n = t << shift;
    } else {
      n = -shift < 128 ? t >> -shift : 0;
    }
  } else {
    if (shift < 0) return false;
    n = (static_cast<Wide>(b.mantissa) << shift) / kPowersOf5[static_cast<std::size_t>(-q)];
  }
  if (n < kPowersOf10[17] || n >= kPowersOf10[19]) return false;
  auto digits = static_cast<std::uint64_t>(n);
  int exponent = 18 - q;  // v = 0.(the first 18 digits) × 10^exponent
  if (digits >= kPowersOf10[18]) {
    digits /= 10;
    ++exponent;
  }
  bool up = digits % 10 >= 5;  // the 18th digit
  digits /= 10;
  if (up && ++digits == kPowersOf10[17]) {  // 99...9 rounds to 100...0
    digits /= 10;
    ++exponent;
  }
  *out = Decimal17{digits, exponent, b.negative};
  return true;
}

DecimalDigits ToDigits(const Decimal17& v) {
  if (v.significand == 0) return Zero();
  DecimalDigits d;
  WriteSeventeenDigits(v.significand, d.digits);
  d.count = kSignificantKept;
  while (d.digits[d.count - 1] == '0') --d.count;  // the first digit is not 0
  d.exponent = v.exponent;
  d.negative = v.negative;
  return d;
}

Decimal17 FromDigits(const DecimalDigits& d) {
  if (d.digits[0] == '0') return Decimal17{};
  std::uint64_t significand = 0;
  for (int i = 0; i < kSignificantKept; ++i) {
    significand = significand * 10 + static_cast<std::uint64_t>(i < d.count ? d.digits[i] - '0' : 0);
  }
  return Decimal17{significand, d.exponent, d.negative};
}

// What the fields round from: the integer path, or the big-number step where
// the integer path does not reach.
inline Decimal17 ToDecimal17(float value) {
  Decimal17 v;
  if (IntegerDecimal17(value, &v)) return v;
  return FromDigits(ExactDecimalDigits(value));
}

// The digits a field shows: v's 17 digits rounded half up to keep significant
// digits (0 <= keep <= 7), written at digits. Returns how many were written:
// keep (trailing zeros included); 1, the digit 1, when the rounding carries
// into a new first digit, which raises *exponent; 0 when nothing is left.
inline int FieldDigits(const Decimal17& v, int keep, char* digits, int* exponent) {
  std::uint64_t unit = kPowersOf10[static_cast<std::size_t>(kSignificantKept - keep)];
  auto kept = static_cast<std::uint32_t>(v.significand / unit);  // at most 10^7
  if (v.significand % unit >= unit / 2) ++kept;
  if (kept == kPowersOf10[static_cast<std::size_t>(keep)]) {
    digits[0] = '1';
    ++*exponent;
    return 1;
  }
  for (int i = keep - 1; i >= 0; --i) {
    digits[i] = static_cast<char>('0' + kept % 10);
    kept /= 10;
  }
  return keep;
}

// Writes n bytes c at out. The blanks before a field and the zeros after its
// digits are a byte or two as a rule, too few to be worth a call.
inline void Fill(char* out, char c, int n) {
  if (n > 2) {
    std::memset(out, c, static_cast<std::size_t>(n));
    return;
  }
  if (n > 0) out[0] = c;
  if (n > 1) out[1] = c;
}

// Starts a field of w bytes at out for a text of length bytes: returns where
// the text goes, after the blanks that right-justify it, or nullptr when it
// does not fit and the field is w asterisks.
inline char* StartField(int length, int w, char* out) {
  if (length > w) {
    std::memset(out, '*', static_cast<std::size_t>(w));
    return nullptr;
  }
  Fill(out, ' ', w - length);
  return out + (w - length);
}

}  // namespace

DecimalDigits ExactDecimalDigits(float value) {
  BinaryValue b = Decode(value);
  if (b.mantissa == 0) return Zero();
  // Non-finite values never reach a field: reads refuse them and every store
  // is checked.
  BigDecimal n(b.mantissa);
  int decimal_shift = 0;  // value = n × 10^-decimal_shift
  if (b.exponent >= 0) {
    for (int e = b.exponent; e > 0; e -= 29) n.MultiplyBy(1u << (e < 29 ? e : 29));
  } else {
    decimal_shift = -b.exponent;  // m × 2^-k = m × 5^k / 10^k
    static constexpr std::uint32_t kPowersOf5[14] = {
        1, 5, 25, 125, 625, 3125, 15625, 78125, 390625, 1953125, 9765625, 48828125,
        244140625, 1220703125};
    int k = decimal_shift;
    for (; k >= 13; k -= 13) n.MultiplyBy(kPowersOf5[13]);
    if (k > 0) n.MultiplyBy(kPowersOf5[k]);
  }
  char all[32];
  int length = 0;
  int written = n.LeadingDigits(all, &length);
  int exponent = length - decimal_shift;
  int count = RoundHalfUp(all, written, kSignificantKept, &exponent);
  while (count > 1 && all[count - 1] == '0') --count;
  DecimalDigits result;
  std::memcpy(result.digits, all, static_cast<std::size_t>(count));
  result.count = count;
  result.exponent = exponent;
  result.negative = b.negative;
  return result;
}

bool IntegerDecimalDigits(float value, DecimalDigits* out) {
  Decimal17 v;
  if (!IntegerDecimal17(value, &v)) return false;
  *out = ToDigits(v);
  return true;
}

DecimalDigits ToDecimalDigits(float value) {
  DecimalDigits result;
  if (IntegerDecimalDigits(value, &result)) return result;
  return ExactDecimalDigits(value);
}

char* WriteFixed(float value, int w, int d, char* out) {
  Decimal17 v = ToDecimal17(value);
  bool zero = v.significand == 0;
  int exponent = v.exponent;
  char digits[kFieldPrecision];
  int count = 0;
  if (!zero) {
    int keep = exponent + d;  // significant digits that d decimal places keep
    if (keep > kFieldPrecision) keep = kFieldPrecision;
    if (keep < 0) {
      zero = true;
    } else {
      count = FieldDigits(v, keep, digits, &exponent);
      if (count == 0) zero = true;
    }
  }
  bool sign = !zero && v.negative;
  int integer_digits = zero ? (d == 0 ? 1 : 0) : (exponent > 0 ? exponent : 0);
  char* p = StartField(static_cast<int>(sign) + integer_digits + 1 + d, w, out);
  if (p == nullptr) return out + w;
  if (sign) *p++ = '-';
  if (zero) {
    if (d == 0) *p++ = '0';
  } else {
    for (int i = 0; i < exponent; ++i) *p++ = i < count ? digits[i] : '0';
  }
  *p++ = '.';
  for (int j = 0; j < d; ++j) {
    int i = exponent + j;  // index of the digit at decimal place j + 1
    *p++ = (!zero && i >= 0 && i < count) ? digits[i] : '0';
  }
  return p;
}

char* WriteExponent(float value, int w, int d, char* out) {
  Decimal17 v = ToDecimal17(value);
  bool sign = v.significand != 0 && v.negative;
  // The exponent is E, its sign and two digits, or its sign and three digits.
  char* p = StartField(static_cast<int>(sign) + 1 + d + 4, w, out);
  if (p == nullptr) return out + w;
  if (sign) *p++ = '-';
  *p++ = '.';
  int exponent = 0;
  int count = 0;
  if (v.significand != 0) {
    exponent = v.exponent;
    // In place; a lone 1 when d is 0 is written over by the exponent.
    count = FieldDigits(v, d < kFieldPrecision ? d : kFieldPrecision, p, &exponent);
  }
  Fill(p + count, '0', d - count);
  p += d;
  int magnitude = exponent < 0 ? -exponent : exponent;
  if (magnitude <= 99) *p++ = 'E';
  *p++ = exponent < 0 ? '-' : '+';
  if (magnitude > 99) *p++ = static_cast<char>('0' + magnitude / 100);
  WriteTwoDigits(static_cast<std::uint32_t>(magnitude % 100), p);
  return p + 2;
}

char* WriteInteger(std::int32_t value, int w, char* out) {
  std::uint32_t magnitude = value < 0 ? 0u - static_cast<std::uint32_t>(value)
                                      : static_cast<std::uint32_t>(value);
  int digits = 1;
  while (digits < 10 && magnitude >= kPowersOf10[static_cast<std::size_t>(digits)]) ++digits;
  char* p = StartField(static_cast<int>(value < 0) + digits, w, out);
  if (p == nullptr) return out + w;
  if (value < 0) *p++ = '-';
  char* end = p + digits;
  char* q = end;
  for (; magnitude >= 100; magnitude /= 100) {
    q -= 2;
    WriteTwoDigits(magnitude % 100, q);
  }
  if (magnitude >= 10) {
    WriteTwoDigits(magnitude, q - 2);
  } else {
    q[-1] = static_cast<char>('0' + magnitude);
  }
  return end;
}

void AppendFixed(float value, int w, int d, std::string* out) {
  std::size_t start = out->size();
  out->resize(start + static_cast<std::size_t>(w));
  WriteFixed(value, w, d, out->data() + start);
}

void AppendExponent(float value, int w, int d, std::string* out) {
  std::size_t start = out->size();
  out->resize(start + static_cast<std::size_t>(w));
  WriteExponent(value, w, d, out->data() + start);
}

void AppendInteger(std::int32_t value, int w, std::string* out) {
  std::size_t start = out->size();
  out->resize(start + static_cast<std::size_t>(w));
  WriteInteger(value, w, out->data() + start);
}

}  // namespace tevol

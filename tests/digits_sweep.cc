// Checks the digit step and the real fields over many floats, each against a
// plainer way of getting the same bytes:
// - the integer path (IntegerDecimalDigits) against the big-number step
//   (ExactDecimalDigits), for every stride-th float; the integer path must
//   also take every float of magnitude 2^-89 or more, where it is exact;
// - the big-number step against a plain reference, the exact decimal
//   expansion of m × 2^e worked out digit by digit (a decimal string
//   multiplied by 2 or 5 at a time) and rounded half up to 17 digits, and the
//   Ew.d and Fw.d fields against a plain layout of those digits, for every
//   reference_stride-th float.
// Every run also checks the 2000 smallest and largest floats and the 300 on
// either side of each power of ten, both ways, with either sign.
//
//   tevol_digits_sweep [stride [reference_stride]]   (defaults: 1, and the stride)
//
// ctest runs it with large strides; `tevol_digits_sweep 1 1000003` checks the
// integer path on every positive float (both signs share it) and is for a
// manual run, as is a full run of the plain reference (`tevol_digits_sweep 1`).
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/number_format.h"

namespace {

// Digits of the exact value, most significant first, and the exponent n with
// value = 0.digits × 10^n.
void Reference(float v, std::string* digits, int* exponent) {
  std::uint32_t bits = std::bit_cast<std::uint32_t>(v) & 0x7fffffffu;
  int biased = static_cast<int>(bits >> 23);
  std::uint32_t m = bits & 0x7fffff;
  if (bits == 0) {
    *digits = "0";
    *exponent = 0;
    return;
  }
  int e = biased == 0 ? -149 : biased - 150;
  if (biased != 0) m |= 0x800000;
  std::string d = std::to_string(m);  // most significant first
  auto times = [&](int f) {
    int carry = 0;
    for (int i = static_cast<int>(d.size()) - 1; i >= 0; --i) {
      int t = (d[i] - '0') * f + carry;
      d[i] = static_cast<char>('0' + t % 10);
      carry = t / 10;
    }
    while (carry) {
      d.insert(d.begin(), static_cast<char>('0' + carry % 10));
      carry /= 10;
    }
  };
  int shift = 0;
  for (; e > 0; --e) times(2);
  for (; e < 0; ++e) {
    times(5);
    ++shift;
  }
  int n = static_cast<int>(d.size()) - shift;
  if (d.size() > 17) {
    bool up = d[17] >= '5';
    d.resize(17);
    if (up) {
      int i = 16;
      while (i >= 0 && d[i] == '9') d[i--] = '0';
      if (i < 0) {
        d = "1";
        ++n;
      } else {
        ++d[i];
      }
    }
  }
  while (d.size() > 1 && d.back() == '0') d.pop_back();
  *digits = d;
  *exponent = n;
}

// The digits rounded half up to keep of them (keep >= 0); a carry out of the
// first digit gives "1" and raises *n.
std::string RoundTo(std::string d, std::size_t keep, int* n) {
  if (d.size() <= keep) return d;
  bool up = d[keep] >= '5';
  d.resize(keep);
  if (!up) return d;
  std::size_t i = keep;
  while (i > 0 && d[i - 1] == '9') --i;
  if (i == 0) {
    ++*n;
    return "1";
  }
  ++d[i - 1];
  d.resize(i);
  return d;
}

std::string Justify(const std::string& text, int w) {
  if (static_cast<int>(text.size()) > w) return std::string(static_cast<std::size_t>(w), '*');
  return std::string(static_cast<std::size_t>(w) - text.size(), ' ') + text;
}

// Ew.d laid out from the 17 digits: at most seven significant digits shown.
std::string PlainExponent(const std::string& digits, int n, bool negative, int w, int d) {
  bool zero = digits == "0";
  int exponent = zero ? 0 : n;
  std::string kept = zero ? "" : RoundTo(digits, static_cast<std::size_t>(d < 7 ? d : 7), &exponent);
  std::string text = !zero && negative ? "-." : ".";
  for (int i = 0; i < d; ++i) text += i < static_cast<int>(kept.size()) ? kept[i] : '0';
  int magnitude = std::abs(exponent);
  if (magnitude <= 99) text += 'E';
  text += exponent < 0 ? '-' : '+';
  if (magnitude > 99) text += static_cast<char>('0' + magnitude / 100);
  text += static_cast<char>('0' + magnitude / 10 % 10);
  text += static_cast<char>('0' + magnitude % 10);
  return Justify(text, w);
}

// Fw.d laid out from the 17 digits: at most seven significant digits shown,
// and no sign on a value that rounds to zero.
std::string PlainFixed(const std::string& digits, int n, bool negative, int w, int d) {
  bool zero = digits == "0";
  std::string kept;
  if (!zero) {
    int keep = n + d;
    if (keep > 7) keep = 7;
    if (keep < 0) {
      zero = true;
    } else {
      kept = RoundTo(digits, static_cast<std::size_t>(keep), &n);
      zero = kept.empty();
    }
  }
  auto digit = [&](int i) { return !zero && i >= 0 && i < static_cast<int>(kept.size()) ? kept[i] : '0'; };
  std::string text = !zero && negative ? "-" : "";
  if (zero) {
    if (d == 0) text += '0';
  } else {
    for (int i = 0; i < n; ++i) text += digit(i);
  }
  text += '.';
  for (int j = 0; j < d; ++j) text += digit(n + j);
  return Justify(text, w);
}

std::string Text(const tevol::DecimalDigits& d) {
  return std::string(d.digits, static_cast<std::size_t>(d.count)) + " e" + std::to_string(d.exponent) +
         (d.negative ? " -" : "");
}

bool Same(const tevol::DecimalDigits& a, const tevol::DecimalDigits& b) {
  return Text(a) == Text(b);
}

std::uint64_t integer_checked = 0;
std::uint64_t reference_checked = 0;

// The integer path against the big-number step; true when they agree.
bool IntegerAgrees(std::uint32_t b) {
  float v = std::bit_cast<float>(b);
  ++integer_checked;
  tevol::DecimalDigits exact = tevol::ExactDecimalDigits(v);
  tevol::DecimalDigits fast;
  bool taken = tevol::IntegerDecimalDigits(v, &fast);
  if (!taken && std::fabs(v) >= 0x1p-89f) {
    std::printf("0x%08x: the integer path declined a float of magnitude 2^-89 or more\n", b);
    return false;
  }
  if (taken && !Same(fast, exact)) {
    std::printf("0x%08x: integer path %s, big-number step %s\n", b, Text(fast).c_str(),
                Text(exact).c_str());
    return false;
  }
  tevol::DecimalDigits chosen = tevol::ToDecimalDigits(v);
  if (!Same(chosen, exact)) {
    std::printf("0x%08x: ToDecimalDigits %s, big-number step %s\n", b, Text(chosen).c_str(),
                Text(exact).c_str());
    return false;
  }
  return true;
}

// The big-number step against the plain reference, and the fields against a
// plain layout of its digits; true when all agree.
bool ReferenceAgrees(std::uint32_t b) {
  float v = std::bit_cast<float>(b);
  ++reference_checked;
  std::string want;
  int want_n = 0;
  Reference(v, &want, &want_n);
  bool negative = (b >> 31) != 0 && want != "0";
  tevol::DecimalDigits got = tevol::ExactDecimalDigits(v);
  std::string have(got.digits, static_cast<std::size_t>(got.count));
  if (have != want || got.exponent != want_n || got.negative != negative) {
    std::printf("0x%08x: got %s, want %s e%d%s\n", b, Text(got).c_str(), want.c_str(), want_n,
                negative ? " -" : "");
    return false;
  }
  static const int kExponentFields[][2] = {{10, 3}, {10, 2}, {9, 0}, {15, 7}, {16, 9}};
  static const int kFixedFields[][2] = {{9, 1}, {9, 2}, {6, 3}, {12, 0}, {40, 30}, {50, 5}};
  for (const auto& f : kExponentFields) {
    std::string field;
    tevol::AppendExponent(v, f[0], f[1], &field);
    std::string plain = PlainExponent(want, want_n, negative, f[0], f[1]);
    if (field != plain) {
      std::printf("0x%08x: E%d.%d gives \"%s\", want \"%s\"\n", b, f[0], f[1], field.c_str(),
                  plain.c_str());
      return false;
    }
  }
  for (const auto& f : kFixedFields) {
    std::string field;
    tevol::AppendFixed(v, f[0], f[1], &field);
    std::string plain = PlainFixed(want, want_n, negative, f[0], f[1]);
    if (field != plain) {
      std::printf("0x%08x: F%d.%d gives \"%s\", want \"%s\"\n", b, f[0], f[1], field.c_str(),
                  plain.c_str());
      return false;
    }
  }
  return true;
}

bool BothAgree(std::uint32_t b) {
  return IntegerAgrees(b) && IntegerAgrees(b | 0x80000000u) && ReferenceAgrees(b) &&
         ReferenceAgrees(b | 0x80000000u);
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t stride = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1;
  if (stride == 0) stride = 1;
  std::uint64_t reference_stride = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : stride;
  if (reference_stride == 0) reference_stride = 1;
  constexpr std::uint32_t kInfinity = 0x7f800000u;
  // The smallest and the largest floats.
  for (std::uint32_t b = 0; b < 2000; ++b) {
    if (!BothAgree(b) || !BothAgree(kInfinity - 1 - b)) return 1;
  }
  // Around each power of ten, where the number of digits changes, and around
  // 2^-89, where the integer path starts.
  for (int k = -45; k <= 38; ++k) {
    auto centre = std::bit_cast<std::uint32_t>(static_cast<float>(std::pow(10.0, k)));
    for (std::uint32_t b = centre < 300 ? 0 : centre - 300; b < centre + 300 && b < kInfinity; ++b) {
      if (!BothAgree(b)) return 1;
    }
  }
  std::uint32_t start = std::bit_cast<std::uint32_t>(0x1p-89f);
  for (std::uint32_t b = start - 300; b < start + 300; ++b) {
    if (!BothAgree(b)) return 1;
  }
  for (std::uint64_t b = 0; b < kInfinity; b += stride) {
    if (!IntegerAgrees(static_cast<std::uint32_t>(b))) return 1;
  }
  for (std::uint64_t b = 0; b < kInfinity; b += reference_stride) {
    if (!ReferenceAgrees(static_cast<std::uint32_t>(b))) return 1;
  }
  std::printf("%llu floats agree on the integer path, %llu on the plain reference and the fields\n",
              static_cast<unsigned long long>(integer_checked),
              static_cast<unsigned long long>(reference_checked));
  return 0;
}

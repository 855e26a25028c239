#include "console/fixed.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace plix {

namespace {

constexpr std::uint64_t POWERS_OF_TEN[] = {1, 10, 100, 1000, 10000, 100000, 1000000};

// v * 10^decimals rounded to an integer, ties to even, exactly as printf
// rounds the exact binary value. False when the result would not fit 64
// bits (or v is not finite).
bool scaled(double v, int decimals, std::uint64_t& q) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    int biased = static_cast<int>((bits >> 52) & 0x7FF);
    if (biased == 0x7FF) return false;  // not finite
    // |v| = m * 2^(e - 53), m below 2^53: the significand as an integer.
    std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
    int e = biased - 1022;
    if (biased == 0)
        e = -1021;  // subnormal: no hidden bit
    else
        m |= std::uint64_t{1} << 52;
    unsigned __int128 n = static_cast<unsigned __int128>(m) * POWERS_OF_TEN[decimals];
    int shift = e - 53;
    if (shift >= 0) {
        if (shift > 60 || (n >> (64 - shift)) != 0) return false;
        q = static_cast<std::uint64_t>(n << shift);
        return true;
    }
    int down = -shift;
    if (down >= 127) {  // below a hundredth of the last digit: rounds to zero
        q = 0;
        return true;
    }
    unsigned __int128 whole = n >> down, rest = n - (whole << down), half = static_cast<unsigned __int128>(1) << (down - 1);
    if (rest > half || (rest == half && (whole & 1))) ++whole;
    if ((whole >> 64) != 0) return false;
    q = static_cast<std::uint64_t>(whole);
    return true;
}

}  // namespace

std::size_t format_fixed(char* out, double v, int width, int decimals) {
    std::uint64_t q;
    if (!scaled(v, decimals, q))
        return static_cast<std::size_t>(std::snprintf(out, FIXED_MOST, "%*.*f", width, decimals, v));
    char digits[32];  // filled from the end: q's digits, the point `decimals` of them from the right
    char* at = std::end(digits);
    int count = 0;
    do {
        *--at = static_cast<char>('0' + q % 10);
        q /= 10;
        if (++count == decimals) *--at = '.';
    } while (q != 0 || count <= decimals);  // a digit at least before the point
    if (std::signbit(v)) *--at = '-';  // printf keeps the sign of a value that rounds to 0
    auto len = static_cast<std::size_t>(std::end(digits) - at);
    std::size_t pad = width > static_cast<int>(len) ? static_cast<std::size_t>(width) - len : 0;
    std::memset(out, ' ', pad);
    std::memcpy(out + pad, at, len);
    return pad + len;
}

}  // namespace plix

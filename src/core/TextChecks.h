// Checks and conversions of the numbers typed by the user: plain decimal
// digits, products of digit groups joined by '*', and the value of their
// leading digits.  Typed numbers never carry a sign.
#pragma once

#include <limits>
#include <string_view>

namespace TextChecks {
// Decimal digits only; the empty text passes (callers that need a value test
// for emptiness themselves).
inline bool isDigits(std::string_view text) {
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// Digits and '*', with no '*' followed by another '*' or by the end; the empty
// text passes.
inline bool isProductExpression(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '*') {
            if (i + 1 == text.size() || text[i + 1] == '*') return false;
        } else if (text[i] < '0' || text[i] > '9') {
            return false;
        }
    }
    return true;
}

// The value of the leading decimal digits, 0 when there are none, held at the
// largest value of Number rather than wrapping when there are too many.
template <typename Number>
Number leadingNumber(std::string_view text) {
    constexpr Number largest = std::numeric_limits<Number>::max();
    Number value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        const auto digit = static_cast<Number>(c - '0');
        if (value > (largest - digit) / 10) return largest;
        value = static_cast<Number>(value * 10 + digit);
    }
    return value;
}
}  // namespace TextChecks

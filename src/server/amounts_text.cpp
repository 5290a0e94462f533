/*
 * Formats byte counts for the download dialog: Scale picks KB or MB and divides, FormatAmount
 * prints two decimals with comma thousands separators.
 */
#include "amounts_text.h"

#include <cmath>
#include <cstdio>

namespace korvale {
namespace {

constexpr std::uint64_t kKilo = 1024;
constexpr std::uint64_t kMega = 1048576;

struct Scaled {
    float value;
    const char* unit;
};

Scaled Scale(std::uint64_t bytes) {
    // Strictly above: exactly 1048576 bytes shows as "1,024.00KB".
    if (bytes > kMega)
        return {static_cast<float>(static_cast<double>(bytes) / kMega), "MB"};
    return {static_cast<float>(static_cast<double>(bytes) / kKilo), "KB"};
}

}  // namespace

std::string FormatAmount(float value) {
    if (!std::isfinite(value))
        return "0.00";
    char plain[64];
    // Traced: 1234567.5f prints "1234567.50", whole part "1234567", giving "1,234,567.50";
    // "-1234.00" gives "-1,234.00".
    std::snprintf(plain, sizeof plain, "%.2f", static_cast<double>(value));
    const std::string digits(plain);
    const bool negative = !digits.empty() && digits.front() == '-';
    const std::size_t start = negative ? 1 : 0;
    const std::size_t point = digits.find('.');
    const std::string whole = digits.substr(start, point - start);

    std::string out = negative ? "-" : "";
    for (std::size_t i = 0; i < whole.size(); ++i) {
        // A comma goes before each digit whose remaining count, itself included, is a multiple of
        // three.
        if (i > 0 && (whole.size() - i) % 3 == 0)
            out.push_back(',');
        out.push_back(whole[i]);
    }
    out.append(digits, point, std::string::npos);
    return out;
}

std::optional<std::string> AmountsText(std::uint64_t received, std::uint64_t total) {
    if (total == 0)
        return std::nullopt;
    const Scaled done = Scale(received);
    const Scaled all = Scale(total);
    return FormatAmount(done.value) + done.unit + " / " + FormatAmount(all.value) + all.unit;
}

}  // namespace korvale

/*
 * Turns semicolon-separated decimal digits into a list of numbers, refusing the whole string at
 * any other character or too large a value.
 */
#include "terminal/parameters.h"

std::optional<std::vector<int>> parameter_numbers(std::string_view s) {
    std::vector<int> numbers;
    if (s.empty()) return numbers;
    int value = 0;
    for (char c : s) {
        if (c == ';') {
            numbers.push_back(value);
            value = 0;
        } else if (c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
            if (value > largest_parameter) return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    // The last number has no semicolon after it to store it; "5;" gives 5 and 0.
    numbers.push_back(value);
    return numbers;
}

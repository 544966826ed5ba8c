#pragma once
// Counts in messages: "1 pregunta", "2 preguntas", "0 preguntas".

#include <cstdint>
#include <string>
#include <string_view>

namespace vexamo {

// `n` and the noun (or any words) that goes with it: `one` for exactly 1, `many` otherwise.
inline std::string Counted(std::int64_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + ' ' + std::string(n == 1 ? one : many);
}

} // namespace vexamo

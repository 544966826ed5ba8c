#pragma once
// The test window's own options, beyond the classic test: each one that changes the flow of a
// test is off by default, so a test with every option off runs exactly as the classic one.
// Kept per user in a file of our own beside the data folder's other files.

#include <cstdint>

namespace vexamo {

// Extra time over the test's limit, for a user who needs it.
enum class TimeAdaptation : std::uint8_t {
    None = 0,
    Plus25 = 1,  // +25 %
    Plus50 = 2,  // +50 %
    Plus100 = 3, // +100 %
    NoLimit = 4, // the clock counts but never ends the test
};

struct TestWindowOptions {
    TimeAdaptation timeAdaptation = TimeAdaptation::None; // "Adaptación de tiempo"
    bool highContrast = false;                            // "Alto contraste"
    bool allowGoingBack = false;                          // "Permitir volver atrás"
    bool shuffleAnswers = false;                          // "Barajar respuestas"
    bool askCertainty = false;                            // "Indicar seguridad"
};

} // namespace vexamo

// The Moodle XML reader on arbitrary bytes (see InterchangeFuzz.h for what it must guarantee).

#include "InterchangeFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return vexamo::fuzz::CheckReader(data, size, &vexamo::ReadMoodleXml,
                                     vexamo::QuestionFormat::MoodleXml);
}

// libFuzzer harness: any bytes as an animation file, read and checked against the game's
// own art as the content loader reads every file of content/animations (docs/fuzzing.md).

#include "app/sim/simulator.h"
#include "platform/animation/animation.h"
#include "platform/content.h"
#include "platform/json_text.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path art = nk::default_content_root(nullptr) / "art";
    std::string error;
    const auto j = nk::parse_json_text(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.json", error);
    if (!j) return 0;
    std::vector<std::string> errors;
    nk::AnimationLibrary::read(*j, "fuzz", "fuzz.json", art, errors);
    return 0;
}

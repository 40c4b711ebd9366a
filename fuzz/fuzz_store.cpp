// libFuzzer harness: any bytes as a settings file; a store that reads must save back to
// the same values (docs/fuzzing.md).

#include "platform/settings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::map<std::string, int, std::less<>> values;
    std::string error;
    if (!nk::Settings::parse(std::string(reinterpret_cast<const char*>(data), size), values, error)) return 0;
    std::map<std::string, int, std::less<>> again;
    if (!nk::Settings::parse(nk::Settings::serialise(values), again, error) || again != values) std::abort();
    return 0;
}

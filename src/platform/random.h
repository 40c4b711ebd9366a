#pragma once

#include <cstdint>

namespace nk {

// The game's one random generator. Whole-number draws from a to b include a and exclude
// b; real draws include both ends. Seedable so headless runs repeat exactly.
class Random {
public:
    explicit Random(std::uint64_t seed = 0x6e6167656b697269ULL) { set_seed(seed); }
    void set_seed(std::uint64_t seed);

    int range(int from, int to);  // from <= n < to; `from` when the range is empty
    float range(float from, float to);  // from <= x <= to
    float value() { return range(0.0f, 1.0f); }
    std::uint64_t next_u64();

private:
    std::uint64_t m_state[4];
};

}  // namespace nk

#include "platform/random.h"

namespace nk {

namespace {
std::uint64_t splitmix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}
std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

void Random::set_seed(std::uint64_t seed) {
    for (auto& s : m_state) s = splitmix(seed);
}

// xoshiro256**: fast, and the same numbers on every platform, unlike std distributions.
std::uint64_t Random::next_u64() {
    const std::uint64_t result = rotl(m_state[1] * 5, 7) * 9;
    const std::uint64_t t = m_state[1] << 17;
    m_state[2] ^= m_state[0];
    m_state[3] ^= m_state[1];
    m_state[1] ^= m_state[2];
    m_state[0] ^= m_state[3];
    m_state[2] ^= t;
    m_state[3] = rotl(m_state[3], 45);
    return result;
}

int Random::range(int from, int to) {
    if (to <= from) return from;
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(to) - from);
    // Multiply-shift maps 32 random bits onto the span without a modulo bias worth noting.
    const std::uint64_t r = (next_u64() >> 32) * span >> 32;
    return static_cast<int>(from + static_cast<std::int64_t>(r));
}

float Random::range(float from, float to) {
    // 24 bits over [0, 2^24 - 1] reaches both ends exactly.
    const float u = static_cast<float>(next_u64() >> 40) / static_cast<float>((1u << 24) - 1);
    return from + (to - from) * u;
}

}  // namespace nk

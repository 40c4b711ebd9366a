#include "platform/clock.h"

#include <algorithm>

namespace nk {

// Game time is compared with a small tolerance: 50 steps of 0.02 summed in floating point
// fall just short of 1.0.
constexpr double kTimeEpsilon = 1e-7;

void Clock::begin_frame(double real_seconds) {
    real_seconds = std::clamp(real_seconds, 0.0, kMaxFrame);
    ++m_frame;
    m_unscaled_delta = static_cast<float>(real_seconds);
    m_delta = static_cast<float>(real_seconds * m_time_scale);
    m_real_time += real_seconds;
    m_time += real_seconds * m_time_scale;
}

bool Clock::next_fixed_step() {
    if (m_fixed_time + m_fixed_step > m_time + kTimeEpsilon) return false;
    m_fixed_time += m_fixed_step;
    return true;
}

float Clock::fixed_alpha() const {
    const double a = (m_time - m_fixed_time) / m_fixed_step;
    return static_cast<float>(std::clamp(a, 0.0, 1.0));
}

}  // namespace nk

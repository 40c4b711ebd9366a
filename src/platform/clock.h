#pragma once

namespace nk {

// The game clock. Game time advances by the frame's real time times the time scale;
// real time ignores the scale. Fixed steps are counted in whole steps from the start of
// the run, so a long run does not drift.
class Clock {
public:
    // Longest real frame the game accepts; a stall beyond it is not caught up.
    static constexpr double kMaxFrame = 0.1;

    double time() const { return m_time; }  // game seconds since start
    double real_time() const { return m_real_time; }  // unscaled seconds since start
    float delta() const { return m_in_fixed ? m_fixed_step : m_delta; }  // this frame's (or step's) game time
    float unscaled_delta() const { return m_unscaled_delta; }
    long long frame() const { return m_frame; }

    float time_scale() const { return m_time_scale; }
    void set_time_scale(float scale) { m_time_scale = scale < 0.0f ? 0.0f : scale; }
    float fixed_step() const { return m_fixed_step; }
    void set_fixed_step(float step) { m_fixed_step = step > 1e-4f ? step : 1e-4f; }
    int target_fps() const { return m_target_fps; }
    void set_target_fps(int fps) { m_target_fps = fps; }
    // Fraction of a fixed step that game time has run past the last physics step.
    float fixed_alpha() const;
    bool in_fixed_step() const { return m_in_fixed; }

    // Engine side.
    void begin_frame(double real_seconds);
    // True while another fixed step is due this frame; advances the fixed time.
    bool next_fixed_step();
    void set_in_fixed(bool on) { m_in_fixed = on; }

private:
    double m_time = 0.0;
    double m_real_time = 0.0;
    double m_fixed_time = 0.0;
    float m_delta = 0.0f;
    float m_unscaled_delta = 0.0f;
    float m_time_scale = 1.0f;
    float m_fixed_step = 0.02f;
    int m_target_fps = 60;
    long long m_frame = 0;
    bool m_in_fixed = false;
};

}  // namespace nk

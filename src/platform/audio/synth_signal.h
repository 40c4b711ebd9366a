#pragma once

// The synthesiser's signal pieces: oscillator helpers, sweeps, envelopes, filters, noise and
// the plucked string. Defined here, inline, so they fold into the voice loop of the one
// source that renders.

#include "platform/audio/synth_definition.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace nk::synth {

class Rng {
public:
    explicit Rng(uint32_t seed) {
        // Scramble so that neighbouring seeds give unrelated streams; xorshift needs a non-zero state.
        seed = (seed ^ (seed >> 16)) * 0x45d9f3bu;
        seed = (seed ^ (seed >> 16)) * 0x45d9f3bu;
        m_state = (seed ^ (seed >> 16)) | 1u;
    }
    NK_SYNTH_INLINE uint32_t next() {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    NK_SYNTH_INLINE float uniform() { return float(next() >> 8) * (1.0f / 16777216.0f); }  // 0..1
    NK_SYNTH_INLINE float bipolar() { return uniform() * 2.0f - 1.0f; }

private:
    uint32_t m_state;
};

inline constexpr int kSineSize = 2048;

inline std::array<float, kSineSize + 1> make_sine_table() {
    std::array<float, kSineSize + 1> t{};
    for (int i = 0; i <= kSineSize; ++i) t[size_t(i)] = float(std::sin(kTau * i / kSineSize));
    return t;
}

// Filled before main; nothing renders during static initialisation.
inline const std::array<float, kSineSize + 1> kSineTable = make_sine_table();

// The fractional part, 0 <= result < 1. Cheaper than std::floor on the baseline x86-64 target,
// which has no rounding instruction.
NK_SYNTH_INLINE double wrap(double turns) {
    double f = turns - double(long(turns));
    if (f < 0.0) f += 1.0;
    if (f >= 1.0) f -= 1.0;
    return f;
}

// Table sine of a phase in turns, 0 <= turns < 1.
NK_SYNTH_INLINE float sin_of_phase(double turns) {
    const double x = turns * kSineSize;
    const int i = int(x);
    const float f = float(x - i);
    return kSineTable[size_t(i)] + (kSineTable[size_t(i) + 1] - kSineTable[size_t(i)]) * f;
}

// Table sine of any phase in turns.
NK_SYNTH_INLINE float fast_sin(double turns) { return sin_of_phase(wrap(turns)); }

// Moves a phase in turns on by less than a turn, keeping it in 0..1.
NK_SYNTH_INLINE void advance(double& phase, double by) {
    phase += by;
    if (phase >= 1.0) phase -= 1.0;
}

// 2^x for |x| up to 1 (vibrato of up to an octave), within 0.1% at the extremes.
NK_SYNTH_INLINE float small_exp2(float x) {
    const float y = x * 0.6931472f;
    return 1.0f + y * (1.0f + y * (0.5f + y * (0.16666667f + y * 0.041666668f)));
}

class SweepRunner {
public:
    void start(const Sweep& s, long layer_samples, int sample_rate, double scale) {
        m_sweep = &s;
        m_scale = scale;
        const long span = s.time > 0.0 ? std::lround(s.time * sample_rate) : layer_samples;
        const size_t segments = s.values.size() - 1;
        m_segment_length = segments ? std::max(1L, span / long(segments)) : 0;
        m_segment = 0;
        begin_segment();
    }
    NK_SYNTH_INLINE double next() {
        const double v = m_value;
        if (m_left > 0) {
            m_value = m_sweep->exponential ? m_value * m_step : m_value + m_step;
            if (--m_left == 0) {
                ++m_segment;
                begin_segment();
            }
        }
        return v * m_scale;
    }
    double lowest() const { return *std::min_element(m_sweep->values.begin(), m_sweep->values.end()) * m_scale; }

private:
    void begin_segment() {
        const auto& v = m_sweep->values;
        m_value = v[m_segment];
        m_left = m_segment + 1 < v.size() ? m_segment_length : 0;
        if (m_left == 0) return;
        m_step = m_sweep->exponential ? std::pow(v[m_segment + 1] / v[m_segment], 1.0 / double(m_left))
                                      : (v[m_segment + 1] - v[m_segment]) / double(m_left);
    }

    const Sweep* m_sweep = nullptr;
    double m_scale = 1.0, m_value = 0.0, m_step = 0.0;
    size_t m_segment = 0;
    long m_segment_length = 0, m_left = 0;
};

// Linear attack, then curves that reach their target exactly at the end of decay and release.
class EnvelopeRunner {
public:
    EnvelopeRunner(const Envelope& e, long gate, long release, int sample_rate)
        : m_attack(std::lround(e.attack * sample_rate)), m_decay(std::lround(e.decay * sample_rate)), m_gate(gate),
          m_release(release), m_sustain(e.sustain), m_attack_step(m_attack > 0 ? 1.0 / double(m_attack) : 0.0),
          m_linear(e.linear) {}

    NK_SYNTH_INLINE float next() {
        double v;
        if (m_i < m_gate) {
            if (m_i < m_attack) {
                v = double(m_i) * m_attack_step;
            } else if (m_i < m_attack + m_decay) {
                if (m_i == m_attack) begin_curve(m_decay);
                v = m_sustain + (1.0 - m_sustain) * curve();
            } else {
                v = m_sustain;
            }
            m_level = v;
        } else if (m_i < m_gate + m_release) {
            if (m_i == m_gate) begin_curve(m_release);
            v = m_level * curve();
        } else {
            v = 0.0;
        }
        ++m_i;
        return float(v);
    }

private:
    void begin_curve(long samples) {
        m_e = 1.0;
        m_e_step = m_linear ? 1.0 / double(samples) : std::exp(-kCurve / double(samples));
    }
    NK_SYNTH_INLINE double curve() {
        if (m_linear) {
            const double g = m_e;
            m_e -= m_e_step;
            return std::max(0.0, g);
        }
        const double g = (m_e - kCurveFloor) / (1.0 - kCurveFloor);
        m_e *= m_e_step;
        return std::max(0.0, g);
    }

    long m_attack, m_decay, m_gate, m_release, m_i = 0;
    double m_sustain, m_attack_step, m_level = 0.0, m_e = 1.0, m_e_step = 1.0;
    bool m_linear;
};

class FilterRunner {
public:
    void start(const FilterDef& f, long layer_samples, int sample_rate, double pitch) {
        m_def = &f;
        m_rate = sample_rate;
        m_cutoff.start(f.cutoff, layer_samples, sample_rate, pitch);
        m_moving = f.cutoff.values.size() > 1;
        update(std::min(m_cutoff.next(), 0.45 * m_rate));
    }
    // Called every sample; the coefficients follow a moving cutoff every kControl samples.
    NK_SYNTH_INLINE float process(float x, long i) {
        if (m_moving) {
            const double fc = m_cutoff.next();
            if (i % kControl == 0) update(std::min(fc, 0.45 * m_rate));
        }
        if (m_def->poles == 1) {
            m_y += m_a * (x - m_y);
            return m_def->type == FilterType::lowpass ? m_y : x - m_y;
        }
        const float y = m_b0 * x + m_z1;
        m_z1 = m_b1 * x - m_a1 * y + m_z2;
        m_z2 = m_b2 * x - m_a2 * y;
        return y;
    }

private:
    void update(double fc) {
        const double w = kTau * fc / m_rate;
        if (m_def->poles == 1) {
            m_a = float(1.0 - std::exp(-w));
            return;
        }
        const double c = std::cos(w), alpha = std::sin(w) / (2.0 * m_def->q), a0 = 1.0 + alpha;
        double b0, b1, b2;
        switch (m_def->type) {
        case FilterType::lowpass: b0 = (1.0 - c) / 2.0, b1 = 1.0 - c, b2 = b0; break;
        case FilterType::highpass: b0 = (1.0 + c) / 2.0, b1 = -(1.0 + c), b2 = b0; break;
        default: b0 = alpha, b1 = 0.0, b2 = -alpha; break;
        }
        m_b0 = float(b0 / a0), m_b1 = float(b1 / a0), m_b2 = float(b2 / a0);
        m_a1 = float(-2.0 * c / a0), m_a2 = float((1.0 - alpha) / a0);
    }

    const FilterDef* m_def = nullptr;
    SweepRunner m_cutoff;
    bool m_moving = false;
    int m_rate = 44100;
    float m_a = 1.0f, m_y = 0.0f;
    float m_b0 = 1.0f, m_b1 = 0.0f, m_b2 = 0.0f, m_a1 = 0.0f, m_a2 = 0.0f, m_z1 = 0.0f, m_z2 = 0.0f;
};

class NoiseSource {
public:
    explicit NoiseSource(Color c) : m_color(c) {}
    NK_SYNTH_INLINE float next(Rng& rng) {
        const float w = rng.bipolar();
        switch (m_color) {
        case Color::white: return w;
        case Color::pink:  // three-pole approximation of a -3 dB/octave slope
            m_p0 = 0.99765f * m_p0 + w * 0.0990460f;
            m_p1 = 0.96300f * m_p1 + w * 0.2965164f;
            m_p2 = 0.57000f * m_p2 + w * 1.0526913f;
            return (m_p0 + m_p1 + m_p2 + w * 0.1848f) * 0.25f;
        default:  // leaky integrator: -6 dB/octave
            m_p0 = (m_p0 + 0.02f * w) / 1.02f;
            return m_p0 * 3.5f;
        }
    }

private:
    Color m_color;
    float m_p0 = 0.0f, m_p1 = 0.0f, m_p2 = 0.0f;
};

// Removes the naive waveform's step at a discontinuity, which is what aliases.
NK_SYNTH_INLINE float poly_blep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return float(t + t - t * t - 1.0);
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return float(t * t + t + t + 1.0);
    }
    return 0.0f;
}

struct Scratch {
    std::vector<float> line, excite;
};

// A plucked string: a noise burst circulating in a tuned delay line that loses a little
// of its brightness and level every period.
class PluckString {
public:
    void start(const Layer& l, double first_freq, double lowest_freq, int sample_rate, Rng& rng, Scratch& s) {
        m_rate = sample_rate;
        m_blend = 0.5f - 0.4f * float(l.brightness);  // even the brightest string loses some top each period
        size_t size = 16;
        while (size < size_t(sample_rate / lowest_freq) + 4) size *= 2;
        s.line.assign(size, 0.0f);
        m_line = s.line.data();
        m_mask = size - 1;
        m_write = 0;
        m_ring = l.ring;
        // The burst is darker for a duller string; without its mean it leaves no DC ringing on.
        const size_t period = std::max<size_t>(2, size_t(sample_rate / first_freq));
        s.excite.resize(period);
        const float smooth = 0.08f + 0.9f * float(l.brightness * l.brightness);
        float y = 0.0f, mean = 0.0f;
        for (float& e : s.excite) {
            y += smooth * (rng.bipolar() - y);
            e = y;
            mean += y;
        }
        mean /= float(period);
        for (float& e : s.excite) e -= mean;
        m_excite = &s.excite;
    }
    NK_SYNTH_INLINE float next(double freq, long i) {
        if (freq != m_freq) retune(freq);
        if (i % kControl == 0) m_gain = float(std::pow(0.001, 1.0 / (freq * m_ring)));
        // The line's value m_whole + m_fraction samples back, and one sample further back.
        const size_t w = m_write;
        const float x0 = m_line[(w - m_whole) & m_mask], x1 = m_line[(w - m_whole - 1) & m_mask],
                    x2 = m_line[(w - m_whole - 2) & m_mask];
        const float a = x0 + (x1 - x0) * m_fraction, b = x1 + (x2 - x1) * m_fraction;
        float y = m_gain * (a + (b - a) * m_blend);
        if (size_t(i) < m_excite->size()) y += (*m_excite)[size_t(i)];
        m_line[w & m_mask] = y;
        m_write = w + 1;
        return y;
    }

private:
    void retune(double freq) {
        m_freq = freq;
        // The two-tap loss filter delays by m_blend samples itself.
        const double delay = std::max(1.0, m_rate / freq - m_blend);
        m_whole = size_t(delay);
        m_fraction = float(delay - double(m_whole));
    }

    float* m_line = nullptr;
    const std::vector<float>* m_excite = nullptr;
    size_t m_mask = 0, m_write = 0, m_whole = 1;
    double m_rate = 44100.0, m_ring = 1.0, m_freq = 0.0;
    float m_blend = 0.25f, m_gain = 1.0f, m_fraction = 0.0f;
};

}  // namespace nk::synth

#pragma once

// The synthesiser's inside: what a sound definition says once read. Only the synthesiser's
// own sources include this.

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace nk::synth {

// The per-sample helpers must fold into the voice loop; left to itself the compiler declines
// in a function this large.
#if defined(__GNUC__)
#define NK_SYNTH_INLINE [[gnu::always_inline]] inline
#else
#define NK_SYNTH_INLINE inline
#endif

inline constexpr double kTau = 6.283185307179586;
inline constexpr int kControl = 32;  // samples between filter coefficient updates
inline constexpr int kMaxFilters = 4;
inline constexpr double kCurve = 4.0;  // steepness of the decay and release curves
inline constexpr double kCurveFloor = 0.018315638888734179;  // exp(-kCurve): where the curve is shifted to end at 0
inline constexpr double kEndFade = 0.002;  // seconds faded at the end of one-shot clips

enum class Wave { sine, square, triangle, saw, noise, pluck };
enum class Color { white, pink, brown };
enum class FilterType { lowpass, highpass, bandpass };

// A value that moves through a list of points, spread evenly over `time` seconds (or the
// whole layer when time <= 0) and then holds the last one.
struct Sweep {
    std::vector<double> values{0.0};
    double time = 0.0;
    bool exponential = true;
};

struct FilterDef {
    FilterType type = FilterType::lowpass;
    Sweep cutoff;
    double q = 0.7071;
    int poles = 2;
};

struct Envelope {
    double attack = 0.002, decay = 0.0, sustain = 1.0, release = 0.01;
    // Straight decay and release: a loop's sustained layer then crossfades over its own seam.
    bool linear = false;
};

struct Lfo {
    bool on = false;
    Sweep rate;
    double depth = 0.0;
    double delay = 0.0;
};

struct Fm {
    bool on = false;
    double ratio = 1.0;
    Sweep index;
};

struct Repeat {
    int count = 1;
    double interval = 0.0, jitter = 0.0, gain_jitter = 0.0, pitch_jitter = 0.0;
};

struct Layer {
    Wave wave = Wave::sine;
    Color color = Color::white;
    Sweep freq;
    double duty = 0.5, gain = 1.0, start = 0.0, duration = -1.0;
    double ring = 1.0, brightness = 0.5;
    Envelope envelope;
    std::vector<FilterDef> filters;
    Lfo vibrato, tremolo;
    Fm fm;
    Repeat repeat;
    uint32_t seed = 0;
};

struct Reverb {
    bool on = false;
    double mix = 0.25, size = 0.5, damping = 0.5;
};

struct Definition {
    double length = 0.0;
    int sample_rate = 44100;
    double peak_db = -3.0;
    bool loop = false;
    double drive = 1.0;
    Reverb reverb;
    std::vector<Layer> layers;
};

// Reads and checks a definition, reporting every problem as "<file>: <path>: <what>"; no
// definition when there was any. The clip's name seeds the noise of layers without a seed.
std::optional<Definition> read_definition(const nlohmann::json& j, const std::string& name, const std::string& file,
                                          std::vector<std::string>& errors);

}  // namespace nk::synth

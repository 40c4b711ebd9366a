#include "platform/audio/synth.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <system_error>
#include <thread>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include <nlohmann/json.hpp>

namespace nk {

using nlohmann::json;

double SoundClipData::seconds() const { return sample_rate > 0 ? double(samples.size()) / sample_rate : 0.0; }

namespace {

// The per-sample helpers must fold into the voice loop; left to itself the compiler declines
// in a function this large.
#if defined(__GNUC__)
#define NK_SYNTH_INLINE [[gnu::always_inline]] inline
#else
#define NK_SYNTH_INLINE inline
#endif

constexpr double kTau = 6.283185307179586;
constexpr int kControl = 32;  // samples between filter coefficient updates
constexpr int kMaxFilters = 4;
constexpr double kCurve = 4.0;  // steepness of the decay and release curves
constexpr double kCurveFloor = 0.018315638888734179;  // exp(-kCurve): where the curve is shifted to end at 0
constexpr double kEndFade = 0.002;  // seconds faded at the end of one-shot clips

// ---------------------------------------------------------------- definition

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

// ---------------------------------------------------------------- reading

struct Range {
    double lo = 0.0;
    double hi = std::numeric_limits<double>::infinity();
    bool above = false;  // lo itself is not allowed
    bool whole = false;
};

std::string num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.10g", v);
    return buf;
}

std::string describe(const Range& r) {
    std::string s = r.whole ? "a whole number" : "a number";
    const bool bounded = std::isfinite(r.hi);
    if (r.above) return s + " > " + num(r.lo) + (bounded ? " and <= " + num(r.hi) : "");
    if (!bounded) return s + " >= " + num(r.lo);
    return s + " from " + num(r.lo) + " to " + num(r.hi);
}

std::string shown(const json& j) {
    std::string s = j.dump();
    return s.size() > 40 ? s.substr(0, 37) + "..." : s;
}

std::string join(const std::string& path, std::string_view key) {
    return path.empty() ? std::string(key) : path + "." + std::string(key);
}

std::string at(const std::string& path, size_t i) { return path + "[" + std::to_string(i) + "]"; }

// Turns JSON into a Definition, reporting every problem as "<file>: <path>: <what>".
class Reader {
public:
    Reader(const std::string& file, std::vector<std::string>& errors) : m_file(file), m_errors(errors) {}

    bool ok() const { return m_failures == 0; }

    void error(const std::string& path, const std::string& what) {
        m_errors.push_back(m_file + ": " + (path.empty() ? "top level" : path) + ": " + what);
        ++m_failures;
    }
    void expected(const std::string& path, const std::string& what, const json& got) {
        error(path, "expected " + what + ", got " + shown(got));
    }

    // True when j is an object holding only the given keys ("comment" is always allowed).
    bool object(const json& j, const std::string& path, std::initializer_list<std::string_view> keys) {
        if (!j.is_object()) {
            expected(path, "an object", j);
            return false;
        }
        bool good = true;
        for (const auto& [key, value] : j.items()) {
            if (key == "comment" || std::find(keys.begin(), keys.end(), key) != keys.end()) continue;
            error(join(path, key), "unknown key");
            good = false;
        }
        return good;
    }

    bool number(const json& obj, const std::string& path, const char* key, const Range& r, double& out,
                bool required = false) {
        const auto it = obj.find(key);
        if (it == obj.end()) {
            if (required) error(join(path, key), "missing, expected " + describe(r));
            return false;
        }
        return value(*it, join(path, key), r, out);
    }

    bool value(const json& j, const std::string& path, const Range& r, double& out) {
        const bool is_num = j.is_number();
        const double v = is_num ? j.get<double>() : 0.0;
        const bool fits = is_num && std::isfinite(v) && (r.above ? v > r.lo : v >= r.lo) && v <= r.hi &&
                          (!r.whole || v == std::floor(v));
        if (!fits) {
            expected(path, describe(r), j);
            return false;
        }
        out = v;
        return true;
    }

    void whole(const json& obj, const std::string& path, const char* key, Range r, int& out) {
        r.whole = true;
        double v = 0.0;
        if (number(obj, path, key, r, v)) out = int(v);
    }

    void boolean(const json& obj, const std::string& path, const char* key, bool& out) {
        const auto it = obj.find(key);
        if (it == obj.end()) return;
        if (it->is_boolean())
            out = it->get<bool>();
        else
            expected(join(path, key), "true or false", *it);
    }

    // Index into names of obj[key]; -1 when absent or wrong.
    int choice(const json& obj, const std::string& path, const char* key, std::initializer_list<std::string_view> names,
               bool required) {
        std::string list;
        for (auto n : names) list += (list.empty() ? "" : ", ") + std::string(n);
        const auto it = obj.find(key);
        if (it == obj.end()) {
            if (required) error(join(path, key), "missing, expected one of " + list);
            return -1;
        }
        if (it->is_string()) {
            const auto pos = std::find(names.begin(), names.end(), it->get<std::string>());
            if (pos != names.end()) return int(pos - names.begin());
        }
        expected(join(path, key), "one of " + list, *it);
        return -1;
    }

    // A sweep is a number, a list of numbers, or {"values": [...], "time": seconds}.
    bool sweep(const json& obj, const std::string& path, const char* key, const Range& r, Sweep& out, bool required) {
        const auto it = obj.find(key);
        const std::string p = join(path, key);
        if (it == obj.end()) {
            if (required) error(p, "missing, expected " + describe(r) + " or a list of them");
            return false;
        }
        const json* list = &*it;
        std::string list_path = p;
        out.time = 0.0;
        if (it->is_object()) {
            if (!object(*it, p, {"values", "time"})) return false;
            if (!it->contains("values")) {
                error(join(p, "values"), "missing, expected a list of numbers");
                return false;
            }
            number(*it, p, "time", Range{0.0, 600.0, true}, out.time, true);
            list = &(*it)["values"];
            list_path = join(p, "values");
        }
        if (list->is_number()) {
            out.values.assign(1, 0.0);
            return value(*list, list_path, r, out.values[0]);
        }
        if (!list->is_array() || list->empty() || list->size() > 64) {
            expected(list_path, describe(r) + " or a list of 1 to 64 of them", *list);
            return false;
        }
        out.values.assign(list->size(), 0.0);
        bool good = true;
        for (size_t i = 0; i < list->size(); ++i) good &= value((*list)[i], at(list_path, i), r, out.values[i]);
        return good;
    }

private:
    const std::string& m_file;
    std::vector<std::string>& m_errors;
    int m_failures = 0;
};

const Range kFreq{20.0, 20000.0};
const Range kPluckFreq{20.0, 4000.0};
const Range kRate{0.05, 500.0};
const Range kSeconds{0.0, 60.0};

void read_filter(Reader& rd, const json& j, const std::string& path, FilterDef& f) {
    if (!rd.object(j, path, {"type", "cutoff", "q", "poles"})) return;
    const int type = rd.choice(j, path, "type", {"lowpass", "highpass", "bandpass"}, true);
    if (type >= 0) f.type = FilterType(type);
    rd.sweep(j, path, "cutoff", kFreq, f.cutoff, true);
    rd.number(j, path, "q", Range{0.1, 30.0}, f.q);
    rd.whole(j, path, "poles", Range{1.0, 2.0}, f.poles);
    if (f.type == FilterType::bandpass && f.poles == 1)
        rd.error(join(path, "poles"), "expected 2 for a bandpass, got 1");
}

void read_lfo(Reader& rd, const json& j, const std::string& path, Lfo& lfo, const Range& depth, bool has_delay) {
    if (has_delay ? !rd.object(j, path, {"rate", "depth", "delay"}) : !rd.object(j, path, {"rate", "depth"})) return;
    lfo.on = true;
    rd.sweep(j, path, "rate", kRate, lfo.rate, true);
    rd.number(j, path, "depth", depth, lfo.depth, true);
    if (has_delay) rd.number(j, path, "delay", kSeconds, lfo.delay);
}

// Which layer types may use a key; keys not listed apply to every type.
bool key_applies(std::string_view key, Wave w) {
    if (key == "color") return w == Wave::noise;
    if (key == "freq" || key == "vibrato") return w != Wave::noise;
    if (key == "duty") return w == Wave::square;
    if (key == "fm") return w == Wave::sine;
    if (key == "ring" || key == "brightness") return w == Wave::pluck;
    return true;
}

constexpr std::array<const char*, 6> kWaveNames{"sine", "square", "triangle", "saw", "noise", "pluck"};

void read_layer(Reader& rd, const json& j, const std::string& path, Layer& l) {
    if (!rd.object(j, path,
                   {"type", "color", "freq", "duty", "gain", "start", "duration", "envelope", "filter", "vibrato",
                    "tremolo", "fm", "repeat", "ring", "brightness", "seed"}))
        return;
    const int type = rd.choice(j, path, "type", {"sine", "square", "triangle", "saw", "noise", "pluck"}, true);
    if (type < 0) return;
    l.wave = Wave(type);
    for (const auto& [key, value] : j.items())
        if (!key_applies(key, l.wave))
            rd.error(join(path, key), std::string("not used by a ") + kWaveNames[type] + " layer");

    const int color = rd.choice(j, path, "color", {"white", "pink", "brown"}, false);
    if (color >= 0) l.color = Color(color);
    if (l.wave != Wave::noise) rd.sweep(j, path, "freq", l.wave == Wave::pluck ? kPluckFreq : kFreq, l.freq, true);
    rd.number(j, path, "duty", Range{0.01, 0.99}, l.duty);
    rd.number(j, path, "gain", Range{0.0, 10.0}, l.gain);
    rd.number(j, path, "start", kSeconds, l.start);
    rd.number(j, path, "duration", kSeconds, l.duration);
    rd.number(j, path, "ring", Range{0.01, 60.0}, l.ring);
    rd.number(j, path, "brightness", Range{0.0, 1.0}, l.brightness);
    double seed = 0.0;
    if (rd.number(j, path, "seed", Range{0.0, 4294967295.0, false, true}, seed)) l.seed = uint32_t(seed);

    if (const auto it = j.find("envelope"); it != j.end()) {
        const std::string p = join(path, "envelope");
        if (rd.object(*it, p, {"attack", "decay", "sustain", "release", "curve"})) {
            rd.number(*it, p, "attack", kSeconds, l.envelope.attack);
            rd.number(*it, p, "decay", kSeconds, l.envelope.decay);
            rd.number(*it, p, "sustain", Range{0.0, 1.0}, l.envelope.sustain);
            rd.number(*it, p, "release", kSeconds, l.envelope.release);
            l.envelope.linear = rd.choice(*it, p, "curve", {"exponential", "linear"}, false) == 1;
        }
    }
    if (const auto it = j.find("filter"); it != j.end()) {
        const std::string p = join(path, "filter");
        if (it->is_array()) {
            if (it->empty() || it->size() > kMaxFilters)
                rd.expected(p, "a filter or a list of 1 to " + std::to_string(kMaxFilters) + " filters", *it);
            else
                for (size_t i = 0; i < it->size(); ++i) read_filter(rd, (*it)[i], at(p, i), l.filters.emplace_back());
        } else {
            read_filter(rd, *it, p, l.filters.emplace_back());
        }
    }
    if (const auto it = j.find("vibrato"); it != j.end())
        read_lfo(rd, *it, join(path, "vibrato"), l.vibrato, Range{0.0, 12.0}, true);
    if (const auto it = j.find("tremolo"); it != j.end())
        read_lfo(rd, *it, join(path, "tremolo"), l.tremolo, Range{0.0, 1.0}, false);
    if (const auto it = j.find("fm"); it != j.end()) {
        const std::string p = join(path, "fm");
        if (rd.object(*it, p, {"ratio", "index"})) {
            l.fm.on = true;
            l.fm.index.values = {1.0};
            l.fm.index.exponential = false;
            rd.number(*it, p, "ratio", Range{0.01, 32.0}, l.fm.ratio, true);
            rd.sweep(*it, p, "index", Range{0.0, 50.0}, l.fm.index, false);
        }
    }
    if (const auto it = j.find("repeat"); it != j.end()) {
        const std::string p = join(path, "repeat");
        if (rd.object(*it, p, {"count", "interval", "jitter", "gain_jitter", "pitch_jitter"})) {
            rd.whole(*it, p, "count", Range{1.0, 1000.0}, l.repeat.count);
            rd.number(*it, p, "interval", Range{0.0, 10.0}, l.repeat.interval, true);
            rd.number(*it, p, "jitter", Range{0.0, 10.0}, l.repeat.jitter);
            rd.number(*it, p, "gain_jitter", Range{0.0, 1.0}, l.repeat.gain_jitter);
            rd.number(*it, p, "pitch_jitter", Range{0.0, 24.0}, l.repeat.pitch_jitter);
        }
    }
}

uint32_t hash_name(const std::string& s) {
    uint32_t h = 2166136261u;
    for (unsigned char c : s) h = (h ^ c) * 16777619u;
    return h;
}

// Fills in what depends on the whole clip (default durations and seeds) and checks that
// every layer of a one-shot clip ends inside it.
void settle_layer(Reader& rd, const Definition& d, const std::string& path, const json& j, size_t index,
                  const std::string& name, Layer& l) {
    if (l.start >= d.length) {
        rd.expected(join(path, "start"), "a number >= 0 and < " + num(d.length) + " (the clip's length)", j["start"]);
        return;
    }
    const double spread = (l.repeat.count - 1) * l.repeat.interval + l.repeat.jitter;
    if (l.duration < 0.0) {
        const double tail = d.loop ? 0.0 : l.envelope.release + spread;
        l.duration = std::max(0.0, d.length - l.start - tail);
    }
    const double end = l.start + spread + l.duration + l.envelope.release;
    const std::string ends = "ends at " + num(std::round(end * 1000.0) / 1000.0) + " s, ";
    if (!d.loop && end > d.length + 1e-6)
        rd.error(path,
                 ends + "after the clip's length " + num(d.length) + " s (shorten its duration, release or repeats)");
    // A loop's tail wraps over its start once; more than that is a mistake, and unbounded memory.
    if (d.loop && end > 2.0 * d.length + 1e-6)
        rd.error(path, ends + "more than a whole loop past the clip's end at " + num(d.length) + " s");
    if (!j.contains("seed")) l.seed = hash_name(name) + uint32_t(index) * 0x9E3779B9u;
}

std::optional<Definition> read_definition(const json& j, const std::string& name, Reader& rd) {
    Definition d;
    if (!rd.object(j, "", {"length", "layers", "peak_db", "loop", "sample_rate", "drive", "reverb"}))
        return std::nullopt;
    rd.number(j, "", "length", Range{0.01, 60.0}, d.length, true);
    rd.whole(j, "", "sample_rate", Range{8000.0, 96000.0}, d.sample_rate);
    rd.number(j, "", "peak_db", Range{-60.0, 0.0}, d.peak_db);
    rd.boolean(j, "", "loop", d.loop);
    rd.number(j, "", "drive", Range{0.1, 20.0}, d.drive);
    if (const auto it = j.find("reverb"); it != j.end() && rd.object(*it, "reverb", {"mix", "size", "damping"})) {
        d.reverb.on = true;
        rd.number(*it, "reverb", "mix", Range{0.0, 1.0}, d.reverb.mix);
        rd.number(*it, "reverb", "size", Range{0.0, 1.0}, d.reverb.size);
        rd.number(*it, "reverb", "damping", Range{0.0, 1.0}, d.reverb.damping);
    }
    const auto layers = j.find("layers");
    if (layers == j.end()) {
        rd.error("layers", "missing, expected a list of 1 to 256 layers");
    } else if (!layers->is_array() || layers->empty() || layers->size() > 256) {
        rd.expected("layers", "a list of 1 to 256 layers", *layers);
    } else {
        d.layers.resize(layers->size());
        for (size_t i = 0; i < layers->size(); ++i) read_layer(rd, (*layers)[i], at("layers", i), d.layers[i]);
        if (rd.ok() && d.length > 0.0)
            for (size_t i = 0; i < layers->size(); ++i)
                settle_layer(rd, d, at("layers", i), (*layers)[i], i, name, d.layers[i]);
    }
    if (!rd.ok()) return std::nullopt;
    return d;
}

// ---------------------------------------------------------------- signal pieces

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

constexpr int kSineSize = 2048;

std::array<float, kSineSize + 1> make_sine_table() {
    std::array<float, kSineSize + 1> t{};
    for (int i = 0; i <= kSineSize; ++i) t[size_t(i)] = float(std::sin(kTau * i / kSineSize));
    return t;
}

// Filled before main; nothing renders during static initialisation.
const std::array<float, kSineSize + 1> kSineTable = make_sine_table();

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

// ---------------------------------------------------------------- rendering

// Denormal floats in decaying tails cost many times a normal one; flush them while rendering.
// The setting belongs to the thread, so every worker sets its own and restores it after.
class FlushDenormals {
#if defined(__SSE__)
public:
    FlushDenormals() : m_saved(_mm_getcsr()) { _mm_setcsr(m_saved | 0x8040u); }
    ~FlushDenormals() { _mm_setcsr(m_saved); }
    FlushDenormals(const FlushDenormals&) = delete;
    FlushDenormals& operator=(const FlushDenormals&) = delete;

private:
    unsigned m_saved;
#endif
};

// How long one sounding of a layer is heard: one that decays to nothing is silent from there
// on, whatever its duration.
long audible_samples(const Layer& l, int rate) {
    const long gate = std::lround(l.duration * rate), release = std::lround(l.envelope.release * rate);
    const long attack_decay = std::lround(l.envelope.attack * rate) + std::lround(l.envelope.decay * rate);
    return l.envelope.sustain == 0.0 && gate >= attack_decay ? attack_decay : gate + release;
}

// Adds one sounding of a layer to out[0..room).
template <Wave W>
void render_voice(const Layer& l, int rate, float* out, long room, double pitch, float gain, Rng& rng,
                  Scratch& scratch) {
    constexpr bool kPitched = W != Wave::noise;
    const long gate = std::lround(l.duration * rate), release = std::lround(l.envelope.release * rate);
    const long length = gate + release;
    const long count = std::min(audible_samples(l, rate), room);
    EnvelopeRunner envelope(l.envelope, gate, release, rate);
    SweepRunner freq, vib_rate, trem_rate, fm_index;
    if (kPitched) freq.start(l.freq, length, rate, pitch);
    const bool vibrato = l.vibrato.on, tremolo = l.tremolo.on, fm = l.fm.on;
    if (vibrato) vib_rate.start(l.vibrato.rate, length, rate, 1.0);
    if (tremolo) trem_rate.start(l.tremolo.rate, length, rate, 1.0);
    if (fm) fm_index.start(l.fm.index, length, rate, 1.0);
    std::array<FilterRunner, kMaxFilters> filters;
    const size_t filter_count = l.filters.size();
    for (size_t f = 0; f < filter_count; ++f) filters[f].start(l.filters[f], length, rate, pitch);
    NoiseSource noise(l.color);
    PluckString string;
    if constexpr (W == Wave::pluck) {
        const double lowest = freq.lowest() * std::pow(2.0, -l.vibrato.depth / 12.0);
        SweepRunner first = freq;
        string.start(l, first.next(), lowest, rate, rng, scratch);
    }
    const float vib_depth = float(l.vibrato.depth / 12.0), trem_depth = float(l.tremolo.depth) * 0.5f;
    const long vib_delay = std::lround(l.vibrato.delay * rate);
    const float vib_ramp_step = vib_delay > 0 ? 1.0f / float(vib_delay) : 1.0f;
    const double inv_rate = 1.0 / rate, duty = l.duty, fm_ratio = l.fm.ratio, highest = 0.45 * rate;
    const float square_offset = float(2.0 * l.duty - 1.0);
    double phase = 0.0, vib_phase = 0.0, trem_phase = 0.25, mod_phase = 0.0;  // tremolo starts at full level
    float vib_factor = 1.0f;

    for (long i = 0; i < count; ++i) {
        double dt = 0.0;
        if constexpr (kPitched) {
            double f = freq.next();
            if (vibrato) {
                // The bend moves slowly: working it out every few samples is plenty.
                if ((i & 7) == 0) {
                    const float ramp = i < vib_delay ? float(i) * vib_ramp_step : 1.0f;
                    vib_factor = small_exp2(vib_depth * ramp * sin_of_phase(vib_phase));
                }
                f *= vib_factor;
                advance(vib_phase, vib_rate.next() * inv_rate);
            }
            dt = std::min(f, highest) * inv_rate;  // a phase step of under half a turn keeps advance() valid
        }
        float s;
        if constexpr (W == Wave::sine) {
            double p = phase;
            if (fm) {
                p += fm_index.next() * fast_sin(mod_phase) * (1.0 / kTau);
                advance(mod_phase, dt * fm_ratio);
            }
            s = fm ? fast_sin(p) : sin_of_phase(p);
        } else if constexpr (W == Wave::square) {
            double falling = phase - duty;
            if (falling < 0.0) falling += 1.0;
            // Centred on zero: an uneven duty would otherwise carry an offset.
            s = (phase < duty ? 1.0f : -1.0f) + poly_blep(phase, dt) - poly_blep(falling, dt) - square_offset;
        } else if constexpr (W == Wave::triangle) {
            s = float(4.0 * std::abs(phase - 0.5) - 1.0);
        } else if constexpr (W == Wave::saw) {
            s = float(2.0 * phase - 1.0) - poly_blep(phase, dt);
        } else if constexpr (W == Wave::noise) {
            s = noise.next(rng);
        } else {
            s = string.next(dt * rate, i);
        }
        if constexpr (kPitched && W != Wave::pluck) advance(phase, dt);
        for (size_t k = 0; k < filter_count; ++k) s = filters[k].process(s, i);
        float a = envelope.next() * gain;
        if (tremolo) {
            a *= 1.0f - trem_depth * (1.0f - sin_of_phase(trem_phase));
            advance(trem_phase, trem_rate.next() * inv_rate);
        }
        out[i] += s * a;
    }
}

// One layer's own stretch of the clip, rendered apart from the others.
struct LayerJob {
    const Layer* layer = nullptr;
    int rate = 44100;
    long begin = 0;  // clip sample where samples[0] sits
    size_t size = 0;  // samples the layer needs, filled in by the worker
    std::vector<float> samples;  // the layer alone, every repeat included
};

void render_layer(LayerJob& job) {
    const Layer& l = *job.layer;
    const int rate = job.rate;
    Rng rng(l.seed);
    Scratch scratch;
    job.samples.assign(job.size, 0.0f);  // here, so that the workers share the cost of fresh memory
    for (int r = 0; r < l.repeat.count; ++r) {
        double start = l.start + r * l.repeat.interval;
        float gain = float(l.gain);
        double pitch = 1.0;
        if (l.repeat.count > 1) {
            start += rng.uniform() * l.repeat.jitter;
            gain *= 1.0f - float(l.repeat.gain_jitter) * rng.uniform();
            pitch = std::pow(2.0, rng.bipolar() * l.repeat.pitch_jitter / 12.0);
        }
        const long at = std::lround(start * rate) - job.begin;
        const long room = long(job.samples.size()) - at;
        if (room <= 0) continue;
        float* out = job.samples.data() + at;
        switch (l.wave) {
        case Wave::sine: render_voice<Wave::sine>(l, rate, out, room, pitch, gain, rng, scratch); break;
        case Wave::square: render_voice<Wave::square>(l, rate, out, room, pitch, gain, rng, scratch); break;
        case Wave::triangle: render_voice<Wave::triangle>(l, rate, out, room, pitch, gain, rng, scratch); break;
        case Wave::saw: render_voice<Wave::saw>(l, rate, out, room, pitch, gain, rng, scratch); break;
        case Wave::noise: render_voice<Wave::noise>(l, rate, out, room, pitch, gain, rng, scratch); break;
        case Wave::pluck: render_voice<Wave::pluck>(l, rate, out, room, pitch, gain, rng, scratch); break;
        }
    }
}

// Runs task(0) .. task(count - 1), spread over the cores when there is enough work. Each task
// writes only its own results, so the outcome does not depend on the schedule.
void run_all(size_t count, size_t work, const std::function<void(size_t)>& task) {
    constexpr size_t kWorthAThread = 200000;  // samples; below this a thread costs more than it saves
    std::atomic<size_t> next{0};
    auto worker = [&] {
        FlushDenormals flush;
        for (size_t i; (i = next++) < count;) task(i);
    };
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t threads = std::min({cores, count, work / kWorthAThread + 1});
    std::vector<std::thread> pool;
    for (size_t t = 1; t < threads; ++t) {
        try {
            pool.emplace_back(worker);
        } catch (const std::system_error&) {
            break;  // no more threads to be had: the ones running share the rest
        }
    }
    worker();
    for (std::thread& t : pool) t.join();
}

// A small comb-and-allpass room.
class Room {
public:
    Room(const Reverb& r, int rate) : m_feedback(float(0.7 + 0.28 * r.size)), m_damp(float(0.4 * r.damping)) {
        const double scale = rate / 44100.0;
        size_t total = 0;
        for (size_t k = 0; k < kCombs.size(); ++k) total += m_comb_size[k] = size_t(kCombs[k] * scale) + 1;
        for (size_t k = 0; k < kAllpasses.size(); ++k) total += m_pass_size[k] = size_t(kAllpasses[k] * scale) + 1;
        m_memory.assign(total, 0.0f);
    }

    // Seconds-worth of samples for a sound to die away by 60 dB in the room.
    size_t ring_samples() const {
        return size_t(std::log(0.001) / std::log(double(m_feedback)) * double(m_comb_size.back()));
    }

    // Runs the room over x; with mix > 0 the result replaces x, with mix == 0 it only fills
    // the room (to warm it up with a loop's end).
    void process(float* x, size_t n, float mix) {
        float* comb[4];
        float* pass[2];
        float* p = m_memory.data();
        for (size_t k = 0; k < 4; ++k) comb[k] = p, p += m_comb_size[k];
        for (size_t k = 0; k < 2; ++k) pass[k] = p, p += m_pass_size[k];
        float held0 = m_held[0], held1 = m_held[1], held2 = m_held[2], held3 = m_held[3];
        size_t c0 = m_comb_at[0], c1 = m_comb_at[1], c2 = m_comb_at[2], c3 = m_comb_at[3];
        size_t a0 = m_pass_at[0], a1 = m_pass_at[1];
        const float fb = m_feedback, damp = m_damp, keep = 1.0f - damp, dry = 1.0f - mix, wet = mix * 3.0f;
        auto comb_step = [&](float* line, size_t& at, size_t size, float& held, float in) {
            const float o = line[at];
            held = o * keep + held * damp;
            line[at] = in + held * fb;
            if (++at == size) at = 0;
            return o;
        };
        for (size_t i = 0; i < n; ++i) {
            const float in = x[i] * 0.05f;
            float sum =
                comb_step(comb[0], c0, m_comb_size[0], held0, in) + comb_step(comb[1], c1, m_comb_size[1], held1, in) +
                comb_step(comb[2], c2, m_comb_size[2], held2, in) + comb_step(comb[3], c3, m_comb_size[3], held3, in);
            float b = pass[0][a0];
            pass[0][a0] = sum + b * 0.5f;
            sum = b - sum;
            if (++a0 == m_pass_size[0]) a0 = 0;
            b = pass[1][a1];
            pass[1][a1] = sum + b * 0.5f;
            sum = b - sum;
            if (++a1 == m_pass_size[1]) a1 = 0;
            if (mix > 0.0f) x[i] = x[i] * dry + sum * wet;
        }
        m_held = {held0, held1, held2, held3};
        m_comb_at = {c0, c1, c2, c3};
        m_pass_at = {a0, a1};
    }

private:
    static constexpr std::array<int, 4> kCombs{1116, 1277, 1422, 1557};
    static constexpr std::array<int, 2> kAllpasses{556, 441};
    float m_feedback, m_damp;
    std::vector<float> m_memory;
    std::array<size_t, 4> m_comb_size{}, m_comb_at{};
    std::array<size_t, 2> m_pass_size{}, m_pass_at{};
    std::array<float, 4> m_held{};
};

// A small comb-and-allpass room. For loops it first runs over the clip's end so that the
// tail is already ringing at the start, which keeps the seam clean.
void apply_reverb(const Reverb& r, int rate, bool loop, std::vector<float>& x) {
    Room room(r, rate);
    if (loop) {
        const size_t preroll = std::min(x.size(), room.ring_samples());
        room.process(x.data() + x.size() - preroll, preroll, 0.0f);
    }
    if (r.mix > 0.0) room.process(x.data(), x.size(), float(r.mix));
}

// A rational stand-in for tanh: smooth, odd, reaches 1 at 3 and stays there.
inline float soft_saturate(float x) {
    if (x >= 3.0f) return 1.0f;
    const float x2 = x * x;
    return x * (27.0f + x2) / (27.0f + 9.0f * x2);
}

// Untouched below the knee, then bending smoothly towards full scale.
inline float soft_clip(float x) {
    constexpr float knee = 0.8f;
    const float a = std::abs(x);
    if (a <= knee) return x;
    return std::copysign(knee + (1.0f - knee) * soft_saturate((a - knee) / (1.0f - knee)), x);
}

// A read definition on its way to becoming a clip.
struct ClipPlan {
    std::string name, file;
    Definition def;
    size_t length = 0;  // samples in the clip
    std::vector<LayerJob> layers;
    std::atomic<size_t> layers_left{0};  // the last worker to finish a layer finishes the clip
    std::optional<SoundClipData> clip;
    std::vector<std::string> errors;
};

void plan_layers(ClipPlan& plan) {
    const Definition& d = plan.def;
    const int rate = d.sample_rate;
    plan.length = size_t(std::lround(d.length * rate));
    plan.layers.resize(d.layers.size());
    plan.layers_left = d.layers.size();
    for (size_t i = 0; i < d.layers.size(); ++i) {
        const Layer& l = d.layers[i];
        const double last_start = l.start + (l.repeat.count - 1) * l.repeat.interval + l.repeat.jitter;
        LayerJob& job = plan.layers[i];
        job.layer = &l;
        job.rate = rate;
        job.begin = std::lround(l.start * rate);
        // Loop layers may sound past the end; the clip folds that part back over its start.
        long stop = std::lround(last_start * rate) + audible_samples(l, rate) + 1;
        if (!d.loop) stop = std::min(stop, long(plan.length));
        job.size = size_t(std::max(0L, stop - job.begin));
    }
}

// Mixes the layers in their order (so the sum never depends on which finished first) and
// shapes the result into the clip.
void finish_clip(ClipPlan& plan) {
    const Definition& d = plan.def;
    const int rate = d.sample_rate;
    const size_t length = plan.length;
    std::vector<float> mix(length, 0.0f);
    for (LayerJob& job : plan.layers) {
        // Whatever runs past the end wraps round (only loops have any).
        size_t at = size_t(job.begin) % length;
        for (size_t i = 0; i < job.samples.size();) {
            const size_t run = std::min(job.samples.size() - i, length - at);
            for (size_t k = 0; k < run; ++k) mix[at + k] += job.samples[i + k];
            i += run;
            at = 0;
        }
        std::vector<float>().swap(job.samples);  // give the memory back now, on this worker
    }
    if (d.reverb.on) apply_reverb(d.reverb, rate, d.loop, mix);
    float peak = 0.0f;
    for (float& s : mix) {
        s = soft_clip(s * float(d.drive));
        peak = std::max(peak, std::abs(s));
    }
    if (!std::isfinite(peak)) {
        plan.errors.push_back(plan.file + ": layers: the filters ran away (lower a filter's q)");
        return;
    }
    if (peak > 0.0f) {
        const float gain = float(std::pow(10.0, d.peak_db / 20.0)) / peak;
        for (float& s : mix) s *= gain;
    }
    if (!d.loop) {
        const size_t fade = std::min(length, size_t(kEndFade * rate));
        for (size_t i = 0; i < fade; ++i) mix[length - 1 - i] *= float(i) / float(fade);
    }
    SoundClipData& clip = plan.clip.emplace();
    clip.name = plan.name;
    clip.sample_rate = rate;
    clip.loop = d.loop;
    clip.samples = std::move(mix);
}

// Renders every layer of every plan, biggest first so that the cores finish together, then
// finishes the clips.
void render_plans(std::vector<ClipPlan*> plans) {
    // Heaviest clips first, each with its longest layers first: a long clip's finishing then
    // overlaps the rendering of the short ones.
    auto weight = [](const ClipPlan* p) {
        size_t w = 0;
        for (const LayerJob& job : p->layers) w += job.size;
        return w;
    };
    std::stable_sort(plans.begin(), plans.end(),
                     [&](const ClipPlan* a, const ClipPlan* b) { return weight(a) > weight(b); });
    std::vector<std::pair<LayerJob*, ClipPlan*>> jobs;
    size_t work = 0;
    for (ClipPlan* plan : plans) {
        const size_t first = jobs.size();
        for (LayerJob& job : plan->layers) jobs.emplace_back(&job, plan);
        std::stable_sort(jobs.begin() + long(first), jobs.end(),
                         [](const auto& a, const auto& b) { return a.first->size > b.first->size; });
        work += weight(plan);
    }
    run_all(jobs.size(), work, [&](size_t i) {
        render_layer(*jobs[i].first);
        if (--jobs[i].second->layers_left == 0) finish_clip(*jobs[i].second);
    });
}

bool read_plan(const json& definition, ClipPlan& plan) {
    Reader reader(plan.file, plan.errors);
    std::optional<Definition> def = read_definition(definition, plan.name, reader);
    if (!def) return false;
    plan.def = std::move(*def);
    plan_layers(plan);
    return true;
}

}  // namespace

std::optional<SoundClipData> synthesize(const json& definition, const std::string& name,
                                        const std::string& file_for_errors, std::vector<std::string>& errors) {
    ClipPlan plan;
    plan.name = name;
    plan.file = file_for_errors;
    if (read_plan(definition, plan)) {
        render_plans({&plan});
    }
    errors.insert(errors.end(), plan.errors.begin(), plan.errors.end());
    return std::move(plan.clip);
}

bool SoundLibrary::load_dir(const std::filesystem::path& dir, std::vector<std::string>& errors) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<fs::path> files;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".json" && it->is_regular_file()) files.push_back(it->path());
    if (ec) {
        errors.push_back(dir.string() + ": cannot read the sound folder: " + ec.message());
        return false;
    }
    std::sort(files.begin(), files.end());  // the same error order on every system

    std::vector<ClipPlan> plans(files.size());
    std::vector<ClipPlan*> readable;
    for (size_t f = 0; f < files.size(); ++f) {
        ClipPlan& plan = plans[f];
        plan.file = files[f].string();
        plan.name = files[f].stem().string();
        std::ifstream in(files[f], std::ios::binary);
        std::stringstream text;
        if (in) text << in.rdbuf();
        if (!in || in.bad()) {
            plan.errors.push_back(plan.file + ": cannot be read");
            continue;
        }
        json j;
        try {
            j = json::parse(text.str());
        } catch (const json::parse_error& e) {
            // what() starts with the library's own tag; the rest names line and column.
            std::string what = e.what();
            if (const auto close = what.find("] "); close != std::string::npos) what = what.substr(close + 2);
            plan.errors.push_back(plan.file + ": " + what);
            continue;
        }
        if (read_plan(j, plan)) readable.push_back(&plan);
    }
    render_plans(readable);

    bool all_good = true;
    for (ClipPlan& plan : plans) {
        errors.insert(errors.end(), plan.errors.begin(), plan.errors.end());
        all_good &= plan.errors.empty();
        if (plan.clip) m_clips[plan.name] = std::move(*plan.clip);
    }
    return all_good;
}

const SoundClipData* SoundLibrary::find(std::string_view name) const {
    const auto it = m_clips.find(name);
    return it == m_clips.end() ? nullptr : &it->second;
}

std::vector<std::string> SoundLibrary::names() const {
    std::vector<std::string> out;
    out.reserve(m_clips.size());
    for (const auto& [name, clip] : m_clips) out.push_back(name);
    return out;
}

}  // namespace nk

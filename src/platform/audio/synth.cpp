#include "platform/audio/synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>

#include <nlohmann/json.hpp>

namespace nk {

using nlohmann::json;

double SoundClipData::seconds() const {
    return sample_rate > 0 ? double(samples.size()) / sample_rate : 0.0;
}

namespace {

constexpr double kTau = 6.283185307179586;
constexpr int kControl = 16;       // samples between filter coefficient updates
constexpr int kMaxFilters = 4;
constexpr double kCurve = 4.0;     // steepness of the decay and release curves
constexpr double kEndFade = 0.002; // seconds faded at the end of one-shot clips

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
        if (it->is_boolean()) out = it->get<bool>();
        else expected(join(path, key), "true or false", *it);
    }

    // Index into names of obj[key]; -1 when absent or wrong.
    int choice(const json& obj, const std::string& path, const char* key,
               std::initializer_list<std::string_view> names, bool required) {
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
    bool sweep(const json& obj, const std::string& path, const char* key, const Range& r, Sweep& out,
               bool required) {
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
    if (f.type == FilterType::bandpass && f.poles == 1) rd.error(join(path, "poles"), "expected 2 for a bandpass, got 1");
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
    const bool tone = w == Wave::sine || w == Wave::square || w == Wave::triangle || w == Wave::saw;
    if (key == "color") return w == Wave::noise;
    if (key == "freq" || key == "vibrato") return w != Wave::noise;
    if (key == "duty") return w == Wave::square;
    if (key == "fm") return tone;
    if (key == "ring" || key == "brightness") return w == Wave::pluck;
    return true;
}

constexpr std::array<const char*, 6> kWaveNames{"sine", "square", "triangle", "saw", "noise", "pluck"};

void read_layer(Reader& rd, const json& j, const std::string& path, Layer& l) {
    if (!rd.object(j, path, {"type", "color", "freq", "duty", "gain", "start", "duration", "envelope", "filter",
                             "vibrato", "tremolo", "fm", "repeat", "ring", "brightness", "seed"}))
        return;
    const int type = rd.choice(j, path, "type", {"sine", "square", "triangle", "saw", "noise", "pluck"}, true);
    if (type < 0) return;
    l.wave = Wave(type);
    for (const auto& [key, value] : j.items())
        if (!key_applies(key, l.wave)) rd.error(join(path, key), std::string("not used by a ") + kWaveNames[type] + " layer");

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
        if (rd.object(*it, p, {"attack", "decay", "sustain", "release"})) {
            rd.number(*it, p, "attack", kSeconds, l.envelope.attack);
            rd.number(*it, p, "decay", kSeconds, l.envelope.decay);
            rd.number(*it, p, "sustain", Range{0.0, 1.0}, l.envelope.sustain);
            rd.number(*it, p, "release", kSeconds, l.envelope.release);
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
    if (const auto it = j.find("vibrato"); it != j.end()) read_lfo(rd, *it, join(path, "vibrato"), l.vibrato, Range{0.0, 24.0}, true);
    if (const auto it = j.find("tremolo"); it != j.end()) read_lfo(rd, *it, join(path, "tremolo"), l.tremolo, Range{0.0, 1.0}, false);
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
    if (!d.loop && end > d.length + 1e-6)
        rd.error(path, "ends at " + num(std::round(end * 1000.0) / 1000.0) + " s, after the clip's length " + num(d.length) +
                           " s (shorten its duration, release or repeats)");
    if (!j.contains("seed")) l.seed = hash_name(name) + uint32_t(index) * 0x9E3779B9u;
}

std::optional<Definition> read_definition(const json& j, const std::string& name, Reader& rd) {
    Definition d;
    if (!rd.object(j, "", {"length", "layers", "peak_db", "loop", "sample_rate", "drive", "reverb"})) return std::nullopt;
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
    uint32_t next() {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    float uniform() { return float(next() >> 8) * (1.0f / 16777216.0f); }  // 0..1
    float bipolar() { return uniform() * 2.0f - 1.0f; }

private:
    uint32_t m_state;
};

// Table sine of a phase in turns, for the inner loops.
float fast_sin(double turns) {
    constexpr int kSize = 2048;
    static const std::array<float, kSize + 1> table = [] {
        std::array<float, kSize + 1> t{};
        for (int i = 0; i <= kSize; ++i) t[size_t(i)] = float(std::sin(kTau * i / kSize));
        return t;
    }();
    const double x = (turns - std::floor(turns)) * kSize;
    const int i = int(x);
    const float f = float(x - i);
    return table[size_t(i)] + (table[size_t(i) + 1] - table[size_t(i)]) * f;
}

// 2^x for |x| below about 2, good to 1e-4: enough for vibrato.
float small_exp2(float x) {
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
    double next() {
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
        : m_attack(std::lround(e.attack * sample_rate)), m_decay(std::lround(e.decay * sample_rate)),
          m_gate(gate), m_release(release), m_sustain(e.sustain) {}

    float next() {
        double v;
        if (m_i < m_gate) {
            if (m_i < m_attack) {
                v = double(m_i) / double(m_attack);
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
        m_e_step = std::exp(-kCurve / double(samples));
    }
    double curve() {
        static const double floor_value = std::exp(-kCurve);
        const double g = (m_e - floor_value) / (1.0 - floor_value);
        m_e *= m_e_step;
        return std::max(0.0, g);
    }

    long m_attack, m_decay, m_gate, m_release, m_i = 0;
    double m_sustain, m_level = 0.0, m_e = 1.0, m_e_step = 1.0;
};

class FilterRunner {
public:
    void start(const FilterDef& f, long layer_samples, int sample_rate, double pitch) {
        m_def = &f;
        m_rate = sample_rate;
        m_cutoff.start(f.cutoff, layer_samples, sample_rate, pitch);
    }
    // Called every sample; the coefficients follow the cutoff every kControl samples.
    float process(float x, long i) {
        const double fc = m_cutoff.next();
        if (i % kControl == 0) update(std::min(fc, 0.45 * m_rate));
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
    int m_rate = 44100;
    float m_a = 1.0f, m_y = 0.0f;
    float m_b0 = 1.0f, m_b1 = 0.0f, m_b2 = 0.0f, m_a1 = 0.0f, m_a2 = 0.0f, m_z1 = 0.0f, m_z2 = 0.0f;
};

class NoiseSource {
public:
    explicit NoiseSource(Color c) : m_color(c) {}
    float next(Rng& rng) {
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
float poly_blep(double t, double dt) {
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
        m_blend = 0.5f * float(1.0 - l.brightness);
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
        const float smooth = 0.15f + 0.85f * float(l.brightness);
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
    float next(double freq, long i) {
        const double delay = std::max(1.0 + m_blend, m_rate / freq - m_blend);
        if (i % kControl == 0) m_gain = float(std::pow(0.001, 1.0 / (freq * m_ring)));
        const float a = read(delay), b = read(delay + 1.0);
        float y = m_gain * (a + (b - a) * m_blend);
        if (size_t(i) < m_excite->size()) y += (*m_excite)[size_t(i)];
        m_line[m_write & m_mask] = y;
        ++m_write;
        return y;
    }

private:
    float read(double delay) const {
        const double p = double(m_write) - delay;
        const double base = std::floor(p);
        const float f = float(p - base);
        const size_t i = size_t(long(base)) & m_mask;
        return m_line[i] + (m_line[(i + 1) & m_mask] - m_line[i]) * f;
    }

    float* m_line = nullptr;
    const std::vector<float>* m_excite = nullptr;
    size_t m_mask = 0, m_write = 0;
    double m_rate = 44100.0, m_ring = 1.0;
    float m_blend = 0.25f, m_gain = 1.0f;
};

// ---------------------------------------------------------------- rendering

// Adds one sounding of a layer to out, starting at sample `begin`.
void render_voice(const Layer& l, int rate, std::vector<float>& out, long begin, double pitch, float gain, Rng& rng,
                  Scratch& scratch) {
    const long gate = std::lround(l.duration * rate), release = std::lround(l.envelope.release * rate);
    const long length = gate + release;
    const long count = std::min(length, long(out.size()) - begin);
    EnvelopeRunner envelope(l.envelope, gate, release, rate);
    SweepRunner freq, vib_rate, trem_rate, fm_index;
    if (l.wave != Wave::noise) freq.start(l.freq, length, rate, pitch);
    if (l.vibrato.on) vib_rate.start(l.vibrato.rate, length, rate, 1.0);
    if (l.tremolo.on) trem_rate.start(l.tremolo.rate, length, rate, 1.0);
    if (l.fm.on) fm_index.start(l.fm.index, length, rate, 1.0);
    std::array<FilterRunner, kMaxFilters> filters;
    for (size_t f = 0; f < l.filters.size(); ++f) filters[f].start(l.filters[f], length, rate, pitch);
    NoiseSource noise(l.color);
    PluckString string;
    if (l.wave == Wave::pluck) {
        const double lowest = freq.lowest() * std::pow(2.0, -l.vibrato.depth / 12.0);
        SweepRunner first = freq;
        string.start(l, first.next(), lowest, rate, rng, scratch);
    }
    const float vib_depth = float(l.vibrato.depth / 12.0);
    const long vib_delay = std::lround(l.vibrato.delay * rate);
    const double inv_rate = 1.0 / rate;
    double phase = 0.0, vib_phase = 0.0, trem_phase = 0.0, mod_phase = 0.0;

    for (long i = 0; i < count; ++i) {
        double f = l.wave == Wave::noise ? 0.0 : freq.next();
        if (l.vibrato.on) {
            const float ramp = i < vib_delay ? float(i) / float(vib_delay) : 1.0f;
            f *= small_exp2(vib_depth * ramp * fast_sin(vib_phase));
            vib_phase += vib_rate.next() * inv_rate;
        }
        const double dt = f * inv_rate;
        float s;
        switch (l.wave) {
        case Wave::sine: {
            double p = phase;
            if (l.fm.on) {
                p += fm_index.next() * fast_sin(mod_phase) / kTau;
                mod_phase += dt * l.fm.ratio;
            }
            s = fast_sin(p);
            break;
        }
        case Wave::square: {
            s = (phase < l.duty ? 1.0f : -1.0f) + poly_blep(phase, dt);
            double falling = phase - l.duty;
            if (falling < 0.0) falling += 1.0;
            s -= poly_blep(falling, dt);
            break;
        }
        case Wave::triangle: s = float(4.0 * std::abs(phase - 0.5) - 1.0); break;
        case Wave::saw: s = float(2.0 * phase - 1.0) - poly_blep(phase, dt); break;
        case Wave::noise: s = noise.next(rng); break;
        default: s = string.next(f, i); break;
        }
        phase += dt;
        phase -= std::floor(phase);
        if (l.fm.on && l.wave != Wave::sine) {  // other waves take the modulation as a phase offset
            phase += fm_index.next() * fast_sin(mod_phase) * dt;
            mod_phase += dt * l.fm.ratio;
            phase -= std::floor(phase);
        }
        for (size_t k = 0; k < l.filters.size(); ++k) s = filters[k].process(s, i);
        float a = envelope.next() * gain;
        if (l.tremolo.on) {
            a *= 1.0f - float(l.tremolo.depth) * 0.5f * (1.0f - fast_sin(trem_phase + 0.25));
            trem_phase += trem_rate.next() * inv_rate;
        }
        out[size_t(begin + i)] += s * a;
    }
}

void render_layer(const Layer& l, int rate, std::vector<float>& out, Scratch& scratch) {
    Rng rng(l.seed);
    for (int r = 0; r < l.repeat.count; ++r) {
        double start = l.start + r * l.repeat.interval;
        float gain = float(l.gain);
        double pitch = 1.0;
        if (l.repeat.count > 1) {
            start += rng.uniform() * l.repeat.jitter;
            gain *= 1.0f - float(l.repeat.gain_jitter) * rng.uniform();
            pitch = std::pow(2.0, rng.bipolar() * l.repeat.pitch_jitter / 12.0);
        }
        const long begin = std::lround(start * rate);
        if (begin < long(out.size())) render_voice(l, rate, out, begin, pitch, gain, rng, scratch);
    }
}

// A small comb-and-allpass room. For loops it first runs over the clip's end so that the
// tail is already ringing at the start, which keeps the seam clean.
void apply_reverb(const Reverb& r, int rate, bool loop, std::vector<float>& x) {
    constexpr std::array<int, 4> kCombs{1116, 1277, 1422, 1557};
    constexpr std::array<int, 2> kAllpasses{556, 441};
    const double scale = rate / 44100.0;
    const float feedback = float(0.7 + 0.28 * r.size), damp = float(0.4 * r.damping);
    std::array<std::vector<float>, 4> combs;
    std::array<std::vector<float>, 2> allpasses;
    std::array<size_t, 4> ci{};
    std::array<size_t, 2> ai{};
    std::array<float, 4> held{};
    for (size_t k = 0; k < 4; ++k) combs[k].assign(size_t(kCombs[k] * scale) + 1, 0.0f);
    for (size_t k = 0; k < 2; ++k) allpasses[k].assign(size_t(kAllpasses[k] * scale) + 1, 0.0f);
    auto wet = [&](float in) {
        float sum = 0.0f;
        for (size_t k = 0; k < 4; ++k) {
            const float o = combs[k][ci[k]];
            held[k] = o * (1.0f - damp) + held[k] * damp;
            combs[k][ci[k]] = in * 0.05f + held[k] * feedback;
            if (++ci[k] == combs[k].size()) ci[k] = 0;
            sum += o;
        }
        for (size_t k = 0; k < 2; ++k) {
            const float b = allpasses[k][ai[k]];
            allpasses[k][ai[k]] = sum + b * 0.5f;
            sum = b - sum;
            if (++ai[k] == allpasses[k].size()) ai[k] = 0;
        }
        return sum;
    };
    if (loop) {
        const double t60 = std::log(0.001) / std::log(double(feedback)) * kCombs[3] * scale;
        const size_t preroll = std::min(x.size(), size_t(t60));
        for (size_t i = x.size() - preroll; i < x.size(); ++i) wet(x[i]);
    }
    const float mix = float(r.mix);
    for (float& s : x) s = s * (1.0f - mix) + wet(s) * mix * 3.0f;
}

float soft_clip(float x) {
    constexpr float knee = 0.8f;
    const float a = std::abs(x);
    if (a <= knee) return x;
    return std::copysign(knee + (1.0f - knee) * std::tanh((a - knee) / (1.0f - knee)), x);
}

}  // namespace

std::optional<SoundClipData> synthesize(const json& definition, const std::string& name,
                                        const std::string& file_for_errors, std::vector<std::string>& errors) {
    Reader reader(file_for_errors, errors);
    const std::optional<Definition> def = read_definition(definition, name, reader);
    if (!def) return std::nullopt;
    const int rate = def->sample_rate;
    const size_t length = size_t(std::lround(def->length * rate));

    // Loop layers may sound past the end; that part is folded back over the start.
    size_t rendered = length;
    for (const Layer& l : def->layers) {
        const double end = l.start + (l.repeat.count - 1) * l.repeat.interval + l.repeat.jitter + l.duration +
                           l.envelope.release;
        if (def->loop) rendered = std::max(rendered, size_t(std::lround(end * rate)) + 1);
    }
    std::vector<float> mix(rendered, 0.0f);
    Scratch scratch;
    for (const Layer& l : def->layers) render_layer(l, rate, mix, scratch);
    for (size_t i = length; i < rendered; ++i) mix[i % length] += mix[i];
    mix.resize(length);

    if (def->reverb.on) apply_reverb(def->reverb, rate, def->loop, mix);
    float peak = 0.0f;
    for (float& s : mix) {
        s = soft_clip(s * float(def->drive));
        peak = std::max(peak, std::abs(s));
    }
    if (!std::isfinite(peak)) {
        errors.push_back(file_for_errors + ": layers: the filters ran away (lower a filter's q)");
        return std::nullopt;
    }
    if (peak > 0.0f) {
        const float gain = float(std::pow(10.0, def->peak_db / 20.0)) / peak;
        for (float& s : mix) s *= gain;
    }
    if (!def->loop) {
        const size_t fade = std::min(length, size_t(kEndFade * rate));
        for (size_t i = 0; i < fade; ++i) mix[length - 1 - i] *= float(i) / float(fade);
    }
    SoundClipData clip;
    clip.name = name;
    clip.sample_rate = rate;
    clip.loop = def->loop;
    clip.samples = std::move(mix);
    return clip;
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
    bool all_good = true;
    for (const fs::path& file : files) {
        const std::string shown_name = file.string();
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        if (in) text << in.rdbuf();
        if (!in || in.bad()) {
            errors.push_back(shown_name + ": cannot be read");
            all_good = false;
            continue;
        }
        json j;
        try {
            j = json::parse(text.str());
        } catch (const json::parse_error& e) {
            // what() starts with the library's own tag; the rest names line and column.
            std::string what = e.what();
            if (const auto close = what.find("] "); close != std::string::npos) what = what.substr(close + 2);
            errors.push_back(shown_name + ": " + what);
            all_good = false;
            continue;
        }
        const std::string name = file.stem().string();
        if (auto clip = synthesize(j, name, shown_name, errors)) m_clips[name] = std::move(*clip);
        else all_good = false;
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

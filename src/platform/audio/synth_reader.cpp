// Reading sound definitions: every key checked against its range, every problem one line.

#include "platform/audio/synth_definition.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string_view>

namespace nk::synth {

using nlohmann::json;

namespace {

// Bounds for one numeric key. hi is itself allowed, and lo too unless above is set. describe()
// puts the same four fields into words, so the check in value() and the message stay in step.
struct Range {
    double lo = 0.0;
    double hi = std::numeric_limits<double>::infinity();
    bool above = false;  // lo itself is not allowed
    bool whole = false;
};

// Ten significant digits are enough to print the largest seed, 4294967295, in full, while %g drops
// trailing zeros, so 0.5 stays "0.5".
std::string num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.10g", v);
    return buf;
}

// For example {0, 600, above} gives "a number > 0 and <= 600", and {20, 20000} gives "a number
// from 20 to 20000". An infinite hi is left out of the text.
std::string describe(const Range& r) {
    std::string s = r.whole ? "a whole number" : "a number";
    const bool bounded = std::isfinite(r.hi);
    if (r.above) return s + " > " + num(r.lo) + (bounded ? " and <= " + num(r.hi) : "");
    if (!bounded) return s + " >= " + num(r.lo);
    return s + " from " + num(r.lo) + " to " + num(r.hi);
}

// Keeps an error on one short line: a dump longer than 40 bytes is cut to 37 plus three dots.
std::string shown(const json& j) {
    std::string s = j.dump();
    return s.size() > 40 ? s.substr(0, 37) + "..." : s;
}

// An empty path means the top level, so its keys appear bare ("length") and deeper ones dotted
// ("layers[0].freq").
std::string join(const std::string& path, std::string_view key) {
    return path.empty() ? std::string(key) : path + "." + std::string(key);
}

std::string at(const std::string& path, size_t i) { return path + "[" + std::to_string(i) + "]"; }

// Turns JSON into a Definition, reporting every problem as "<file>: <path>: <what>".
class Reader {
public:
    Reader(const std::string& file, std::vector<std::string>& errors) : m_file(file), m_errors(errors) {}

    // Counts this reader's own failures rather than looking at m_errors, which the caller owns and
    // which may already hold messages from elsewhere.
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
        // The loop runs on after a bad key so that each unknown key gets its own line. Callers
        // read no further into an object that fails here.
        bool good = true;
        for (const auto& [key, value] : j.items()) {
            if (key == "comment" || std::find(keys.begin(), keys.end(), key) != keys.end()) continue;
            error(join(path, key), "unknown key");
            good = false;
        }
        return good;
    }

    // True only when the key is present and valid. In every other case out is left alone, so the
    // default already in the definition stands; absence is an error only for a required key.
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
        // A whole number is judged by value, not by how it is written: 2.0 passes and 2.5 does
        // not.
        const bool fits = is_num && std::isfinite(v) && (r.above ? v > r.lo : v >= r.lo) && v <= r.hi &&
                          (!r.whole || v == std::floor(v));
        if (!fits) {
            expected(path, describe(r), j);
            return false;
        }
        out = v;
        return true;
    }

    // Takes the range by copy so that it can set whole, which makes both the check and the message
    // ask for a whole number. The range given must fit in an int, because the checked double is
    // cast to one.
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
        // The position in names is the result, and callers cast it straight to an enum, so the
        // names must be listed in the enum's order. A value that is not a string falls through to
        // the same message as an unknown name.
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
        // Points at whatever holds the numbers: the value itself, or the "values" member of the
        // object form. The code below then treats both alike, and list_path keeps its messages
        // exact, as in "layers[0].freq.values[2]".
        const json* list = &*it;
        std::string list_path = p;
        out.time = 0.0;
        if (it->is_object()) {
            if (!object(*it, p, {"values", "time"})) return false;
            // Must come before the [] lookup below, which on a const object requires the key to
            // exist.
            if (!it->contains("values")) {
                error(join(p, "values"), "missing, expected a list of numbers");
                return false;
            }
            // The object form must give a time above 0, since 0 is what the shorter forms leave to
            // mean the whole layer. A bad time does not end the reading here, but it counts as a
            // failure and so still rejects the definition.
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
        // &= does not short-circuit, so every bad entry in the list is reported rather than just
        // the first.
        for (size_t i = 0; i < list->size(); ++i) good &= value((*list)[i], at(list_path, i), r, out.values[i]);
        return good;
    }

private:
    const std::string& m_file;
    std::vector<std::string>& m_errors;
    int m_failures = 0;
};

// The lower ends of the frequency and rate ranges must stay above 0: exponential sweeps step by
// the ratio of neighbouring values, which a zero would break.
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
    // FilterRunner's one-pole path only tells lowpass from everything else, so a one-pole bandpass
    // would come out as a highpass. The default is 2 poles, so this fires only when the definition
    // asks for 1.
    if (f.type == FilterType::bandpass && f.poles == 1)
        rd.error(join(path, "poles"), "expected 2 for a bandpass, got 1");
}

void read_lfo(Reader& rd, const json& j, const std::string& path, Lfo& lfo, const Range& depth, bool has_delay) {
    // Without has_delay, "delay" is left out of the allowed keys and is reported as unknown, as
    // happens for a tremolo.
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

// Indexed by the type that choice() returns, so the order must match both the Wave enum and the
// list of names in read_layer. A new wave has to be added in all three places.
constexpr std::array<const char*, 6> kWaveNames{"sine", "square", "triangle", "saw", "noise", "pluck"};

void read_layer(Reader& rd, const json& j, const std::string& path, Layer& l) {
    if (!rd.object(j, path,
                   {"type", "color", "freq", "duty", "gain", "start", "duration", "envelope", "filter", "vibrato",
                    "tremolo", "fm", "repeat", "ring", "brightness", "seed"}))
        return;
    const int type = rd.choice(j, path, "type", {"sine", "square", "triangle", "saw", "noise", "pluck"}, true);
    // Without a type there is no telling which keys apply or whether freq is needed, so the rest
    // of the layer is not checked.
    if (type < 0) return;
    l.wave = Wave(type);
    for (const auto& [key, value] : j.items())
        if (!key_applies(key, l.wave))
            rd.error(join(path, key), std::string("not used by a ") + kWaveNames[type] + " layer");

    const int color = rd.choice(j, path, "color", {"white", "pink", "brown"}, false);
    if (color >= 0) l.color = Color(color);
    // freq is required for every wave but noise; a noise layer that has one was already reported
    // by the loop above.
    if (l.wave != Wave::noise) rd.sweep(j, path, "freq", l.wave == Wave::pluck ? kPluckFreq : kFreq, l.freq, true);
    rd.number(j, path, "duty", Range{0.01, 0.99}, l.duty);
    rd.number(j, path, "gain", Range{0.0, 10.0}, l.gain);
    rd.number(j, path, "start", kSeconds, l.start);
    // When absent, the duration stays at its default of -1, which settle_layer takes as a request
    // to work one out. An explicit 0 is kept as it is.
    rd.number(j, path, "duration", kSeconds, l.duration);
    rd.number(j, path, "ring", Range{0.01, 60.0}, l.ring);
    rd.number(j, path, "brightness", Range{0.0, 1.0}, l.brightness);
    // Read as a double because the largest seed does not fit in an int, as whole() would need. A
    // double holds every 32-bit value exactly.
    double seed = 0.0;
    if (rd.number(j, path, "seed", Range{0.0, 4294967295.0, false, true}, seed)) l.seed = uint32_t(seed);

    if (const auto it = j.find("envelope"); it != j.end()) {
        const std::string p = join(path, "envelope");
        if (rd.object(*it, p, {"attack", "decay", "sustain", "release", "curve"})) {
            rd.number(*it, p, "attack", kSeconds, l.envelope.attack);
            rd.number(*it, p, "decay", kSeconds, l.envelope.decay);
            rd.number(*it, p, "sustain", Range{0.0, 1.0}, l.envelope.sustain);
            rd.number(*it, p, "release", kSeconds, l.envelope.release);
            // choice() gives -1 for an absent curve and 0 for "exponential", so both leave linear
            // false.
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
            // Set before the sweep is read, so an absent index means a constant 1. It must be
            // linear because its range includes 0: going from 0 to 5 by ratio would divide by
            // zero.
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

// 32-bit FNV-1a over the bytes. The unsigned char keeps bytes above 127 from being sign-extended,
// and the multiplication wraps on purpose. Changing this changes the noise of every layer without
// a seed of its own.
uint32_t hash_name(const std::string& s) {
    uint32_t h = 2166136261u;
    for (unsigned char c : s) h = (h ^ c) * 16777619u;
    return h;
}

// Fills in what depends on the whole clip (default durations and seeds) and checks that
// every layer of a one-shot clip ends inside it.
void settle_layer(Reader& rd, const Definition& d, const std::string& path, const json& j, size_t index,
                  const std::string& name, Layer& l) {
    // start defaults to 0 and the length is above 0, so this is reached only when the definition
    // has a "start", which the lookup on the const object relies on.
    if (l.start >= d.length) {
        rd.expected(join(path, "start"), "a number >= 0 and < " + num(d.length) + " (the clip's length)", j["start"]);
        return;
    }
    // How far the last repeat can begin after the first: 4 repeats 0.1 s apart with 0.02 s of
    // jitter give 3 * 0.1 + 0.02 = 0.32 s.
    const double spread = (l.repeat.count - 1) * l.repeat.interval + l.repeat.jitter;
    if (l.duration < 0.0) {
        // A one-shot leaves room for its release and repeats: with length 1, start 0.1, release
        // 0.2 and spread 0.32 the duration is 0.38, ending exactly at 1. A loop fills its whole
        // length and lets the tail wrap. If no room is left the duration is 0, and the check on
        // end below reports it.
        const double tail = d.loop ? 0.0 : l.envelope.release + spread;
        l.duration = std::max(0.0, d.length - l.start - tail);
    }
    const double end = l.start + spread + l.duration + l.envelope.release;
    const std::string ends = "ends at " + num(std::round(end * 1000.0) / 1000.0) + " s, ";
    // The small margin absorbs rounding, since a default duration is worked out to end exactly at
    // the clip's length.
    if (!d.loop && end > d.length + 1e-6)
        rd.error(path,
                 ends + "after the clip's length " + num(d.length) + " s (shorten its duration, release or repeats)");
    // A loop's tail wraps over its start once; more than that is a mistake, and unbounded memory.
    if (d.loop && end > 2.0 * d.length + 1e-6)
        rd.error(path, ends + "more than a whole loop past the clip's end at " + num(d.length) + " s");
    // Tests for the key rather than for a zero seed, so an explicit 0 is respected. The index term
    // gives layers of one clip different seeds, and the sum wraps at 32 bits.
    if (!j.contains("seed")) l.seed = hash_name(name) + uint32_t(index) * 0x9E3779B9u;
}

std::optional<Definition> read_with(const json& j, const std::string& name, Reader& rd) {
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
        // Sized up front, so d.layers[i] always belongs to entry i of the JSON, which the settling
        // pass below depends on.
        d.layers.resize(layers->size());
        for (size_t i = 0; i < layers->size(); ++i) read_layer(rd, (*layers)[i], at("layers", i), d.layers[i]);
        // Settling waits until everything has been read without error. A rejected value leaves its
        // default behind, and timing worked out from that would add misleading messages.
        if (rd.ok() && d.length > 0.0)
            for (size_t i = 0; i < layers->size(); ++i)
                settle_layer(rd, d, at("layers", i), (*layers)[i], i, name, d.layers[i]);
    }
    if (!rd.ok()) return std::nullopt;
    return d;
}

}  // namespace

// Each call makes its own Reader, so an earlier file's failures do not count against this one.
// Messages are appended to errors, which is never cleared here.
std::optional<Definition> read_definition(const json& j, const std::string& name, const std::string& file,
                                          std::vector<std::string>& errors) {
    Reader reader(file, errors);
    return read_with(j, name, reader);
}

}  // namespace nk::synth

// Rendering: each layer's soundings, the room, the mix and the finish of a clip, spread
// over the cores; and the library of rendered clips.

#include "platform/audio/synth.h"

#include "platform/audio/synth_signal.h"
#include "platform/json_text.h"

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
using namespace synth;

double SoundClipData::seconds() const { return sample_rate > 0 ? double(samples.size()) / sample_rate : 0.0; }

namespace {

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
        [[maybe_unused]] FlushDenormals flush;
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
    std::optional<Definition> def = read_definition(definition, plan.name, plan.file, plan.errors);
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
        if (it->path().extension() == ".json") {
            if (it->is_regular_file())
                files.push_back(it->path());
            else
                errors.push_back(it->path().string() + ": is not a file, expected a sound definition");
        }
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
        std::string error;
        auto parsed = parse_json_text(text.str(), plan.file, error);
        if (!parsed) {
            plan.errors.push_back(error);
            continue;
        }
        const json& j = *parsed;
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

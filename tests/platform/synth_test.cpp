/*
 * Renders JSON sound definitions with synthesize and judges the samples by measurement: peak
 * level, sign changes, the largest step between neighbours and the pitch found by autocorrelation.
 * The render helper serves definitions that must be valid; the tests of bad ones call synthesize
 * themselves and compare the full list of errors. The rest loads folders through SoundLibrary,
 * first the shipped sounds and then small temporary folders with broken files in them. Sample
 * positions in the tests are seconds times 44100, the rate a definition gets when it sets none.
 */
#include "platform/audio/synth.h"
#include "support/fixture.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace nk {
namespace {

using nlohmann::json;

std::filesystem::path sounds_dir() { return test::shipped_content_root() / "sounds"; }

// For definitions that must be valid. The message after EXPECT_TRUE is evaluated only when the
// check fails, so errors.front() is not reached on an empty list. A failure does not stop the
// test; without a clip the caller goes on with an empty one. The name matters to the sound,
// because noise without a seed of its own is seeded from it.
SoundClipData render(const std::string& text, const std::string& name = "test") {
    std::vector<std::string> errors;
    auto clip = synthesize(json::parse(text), name, "test.json", errors);
    EXPECT_TRUE(errors.empty()) << errors.front();
    return clip ? *clip : SoundClipData{};
}

// The end is cut to the clip's size, so the default range covers the whole clip. A range with no
// samples in it gives 0, the same as silence, so a silence check needs a range that lies inside
// the clip.
float peak_of(const std::vector<float>& s, size_t from = 0, size_t to = SIZE_MAX) {
    float p = 0.0f;
    for (size_t i = from; i < std::min(to, s.size()); ++i) p = std::max(p, std::abs(s[i]));
    return p;
}

// Sign changes per sample: about 0.5 for white noise, far less once highs are gone.
double crossing_rate(const std::vector<float>& s, size_t from, size_t to) {
    // Zero counts as positive here. The end is not cut to the size as in peak_of: callers must
    // keep from < to <= s.size(). Scaling a clip leaves its signs alone, so clips brought to the
    // same peak by different factors can still be compared.
    int n = 0;
    for (size_t i = from + 1; i < to; ++i) n += (s[i - 1] < 0.0f) != (s[i] < 0.0f);
    return double(n) / double(to - from);
}

// The yardstick for loop seams: a jump from the last sample back to the first that is no larger
// than the steps inside the clip does not stand out as a click.
float largest_step(const std::vector<float>& s) {
    float m = 0.0f;
    for (size_t i = 1; i < s.size(); ++i) m = std::max(m, std::abs(s[i] - s[i - 1]));
    return m;
}

TEST(Synth, LengthAndSampleRateAreTheDefinitions) {
    struct Case {
        double length;
        int rate;
        size_t samples;
    };
    // 0.3333 s at 48000 is 15998.4 samples, which has to become 15998. The clip then lasts 0.33329
    // s, so seconds() is compared to within one sample period and not exactly.
    for (const Case c : {Case{0.25, 44100, 11025}, Case{1.0, 22050, 22050}, Case{0.3333, 48000, 15998}}) {
        const auto clip = render(R"({"length": )" + std::to_string(c.length) + R"(, "sample_rate": )" +
                                 std::to_string(c.rate) + R"(, "layers": [{"type": "saw", "freq": 220}]})");
        EXPECT_EQ(clip.samples.size(), c.samples) << c.length;
        EXPECT_EQ(clip.sample_rate, c.rate);
        EXPECT_NEAR(clip.seconds(), c.length, 1.0 / c.rate);
    }
}

TEST(Synth, PeakIsTheAskedLevelEvenWhenTheMixClips) {
    struct Case {
        const char* peak;
        const char* gain;
        double expected_db;
    };
    // The first case sets no peak_db and so pins the default of -3 dB. The gains run from 0.05 to
    // 10 to show that the final level follows peak_db and not the loudness of the mix.
    for (const Case c :
         {Case{"", "0.05", -3.0}, Case{R"("peak_db": -12,)", "1", -12.0}, Case{R"("peak_db": 0,)", "10", 0.0}}) {
        const auto clip =
            render(std::string(R"({"length": 0.3, )") + c.peak + R"("layers": [{"type": "noise", "gain": )" + c.gain +
                   R"(}, {"type": "sine", "freq": 300, "gain": )" + c.gain + "}]}");
        // Decibels to amplitude: -3 dB is 0.708, -12 dB is 0.251 and 0 dB is exactly 1.
        EXPECT_NEAR(peak_of(clip.samples), std::pow(10.0, c.expected_db / 20.0), 1e-5) << c.gain;
    }
}

TEST(Synth, ExtremeButValidSettingsStayFinite) {
    // Tones above the clip's Nyquist limit, fast modulation and a ringing resonator.
    const auto clip = render(R"({"length": 0.3, "sample_rate": 8000, "layers": [
        {"type": "sine", "freq": 20000}, {"type": "sine", "freq": [20000, 20], "fm": {"ratio": 32, "index": 50},
         "vibrato": {"rate": 500, "depth": 12}, "tremolo": {"rate": 500, "depth": 1}},
        {"type": "saw", "freq": 20000, "filter": {"type": "bandpass", "cutoff": [20, 20000], "q": 30}},
        {"type": "pluck", "freq": 4000, "ring": 60, "brightness": 1}]})");
    ASSERT_EQ(clip.samples.size(), 2400u);
    // Needed besides the peak check: std::max(p, NaN) keeps p, so peak_of would pass over a NaN
    // without a trace.
    for (float s : clip.samples) ASSERT_TRUE(std::isfinite(s));
    EXPECT_NEAR(peak_of(clip.samples), std::pow(10.0, -3.0 / 20.0), 1e-5);
}

TEST(Synth, LayerIsSilentBeforeItsStartAndAfterItsRelease) {
    const auto clip = render(R"({"length": 0.5, "layers": [{"type": "square", "freq": 330, "start": 0.2,
        "duration": 0.1, "envelope": {"attack": 0.01, "release": 0.05}}]})");
    // The release comes after the duration: 0.2 + 0.1 + 0.05 = 0.35 s, and 0.35 * 44100 = 15435.
    const size_t start = 8820, end = 15435;  // 0.2 s and 0.35 s
    EXPECT_EQ(peak_of(clip.samples, 0, start), 0.0f);
    EXPECT_EQ(peak_of(clip.samples, end), 0.0f);
    EXPECT_GT(peak_of(clip.samples, start, start + 50), 0.0f);  // the attack has begun
    EXPECT_GT(peak_of(clip.samples, end - 900, end), 0.0f);  // the release is still fading
    // From 20 ms after the start, when the 10 ms attack is over, to the end of the 0.1 s duration.
    // The bound of 0.6 sits a little under the default peak of 0.708.
    EXPECT_GT(peak_of(clip.samples, start + 882, start + 4410), 0.6f);  // held at full level
}

TEST(Synth, RepeatsSoundAtTheirIntervals) {
    const auto clip = render(R"({"length": 1.0, "layers": [{"type": "noise", "duration": 0.02,
        "envelope": {"attack": 0, "release": 0.01}, "repeat": {"count": 3, "interval": 0.3}}]})");
    for (double t : {0.0, 0.3, 0.6}) {
        // Each clap lasts 0.02 + 0.01 s, or 1323 samples, and the next starts 13230 samples after
        // this one. The quiet range from 1400 to 13000 lies between the two with room on both
        // sides, so a time that rounds down by one sample does no harm.
        const size_t i = size_t(t * 44100);
        EXPECT_GT(peak_of(clip.samples, i, i + 800), 0.1f) << t;
        EXPECT_EQ(peak_of(clip.samples, i + 1400, i + 13000), 0.0f) << t;  // quiet between claps
    }
}

TEST(Synth, LowPassRemovesHighContent) {
    // The three clips share seed 7, so they start from the same noise and differ in the filter
    // alone.
    const auto plain = render(R"({"length": 0.5, "layers": [{"type": "noise", "seed": 7}]})");
    const auto low = render(R"({"length": 0.5, "layers": [{"type": "noise", "seed": 7,
        "filter": {"type": "lowpass", "cutoff": 500}}]})");
    const auto one_pole = render(R"({"length": 0.5, "layers": [{"type": "noise", "seed": 7,
        "filter": {"type": "lowpass", "cutoff": 500, "poles": 1}}]})");
    const size_t n = plain.samples.size();
    EXPECT_GT(crossing_rate(plain.samples, 0, n), 0.4);
    // Read as a frequency, a rate of 0.05 is 0.05 * 44100 / 2, about 1100 Hz, and the 0.25 allowed
    // to the single pole is about 5500 Hz.
    EXPECT_LT(crossing_rate(low.samples, 0, n), 0.05);
    EXPECT_LT(crossing_rate(one_pole.samples, 0, n), 0.25);  // gentler slope, still far below white
}

TEST(Synth, CutoffSlideOpensTheFilterOverTime) {
    const auto clip = render(R"({"length": 1.0, "layers": [{"type": "noise",
        "filter": {"type": "lowpass", "cutoff": [200, 8000]}}]})");
    // Compares the first and last quarter of the clip, so the test depends on the filter opening
    // widely and not on the exact curve between 200 and 8000 Hz.
    const size_t q = clip.samples.size() / 4;
    EXPECT_LT(crossing_rate(clip.samples, 0, q) * 5.0, crossing_rate(clip.samples, 3 * q, 4 * q));
}

TEST(Synth, PitchSlideEndsAtItsTarget) {
    // A sine's crossing rate is twice its frequency over the rate.
    const auto clip = render(R"({"length": 1.0, "layers": [{"type": "sine",
        "freq": {"values": [2000, 500], "time": 0.5}}]})");
    // Measured from 0.6 s, after the slide has ended at 0.5 s. Over these 17640 samples one
    // crossing more or less moves the result by 1.25 Hz, so a tolerance of 5 Hz allows for about
    // four.
    EXPECT_NEAR(crossing_rate(clip.samples, 26460, 44100) * 44100 / 2, 500.0, 5.0);
    EXPECT_GT(crossing_rate(clip.samples, 0, 4410) * 44100 / 2, 1500.0);
}

// Frequency from the strongest autocorrelation lag near the expected period.
double pitch_of(const std::vector<float>& s, size_t from, size_t to, double expected, int rate = 44100) {
    // Searches periods within a factor of 1.2 of the expected one. For 440 Hz that is lags 83 to
    // 121 around a period of 100.2, which keeps out half and double the period, where a wrong
    // octave could win.
    const int lo = int(rate / (expected * 1.2)), hi = int(rate / (expected / 1.2)) + 1;
    auto corr = [&](int lag) {
        double sum = 0.0;
        // The bound uses hi and not lag, so each lag sums the same number of products and short
        // lags gain nothing from extra terms. The + 1 leaves room for the corr(best + 1) below
        // when best is hi; to must not exceed the clip's size.
        for (size_t i = from; i + size_t(hi) + 1 < to; ++i) sum += double(s[i]) * s[i + size_t(lag)];
        return sum;
    };
    int best = lo;
    for (int lag = lo; lag <= hi; ++lag) best = corr(lag) > corr(best) ? lag : best;
    // Fits a parabola through the best lag and its two neighbours to find the peak between whole
    // samples. At 1200 Hz the period is 36.75 samples, and taking lag 37 as it stands would read
    // about 12 cents flat, far outside the 3 cents the test allows.
    const double a = corr(best - 1), b = corr(best), c = corr(best + 1);
    return rate / (best + 0.5 * (a - c) / (a - 2.0 * b + c));
}

TEST(Synth, PluckedStringIsInTune) {
    for (const double f : {110.0, 440.0, 1200.0}) {
        for (const char* brightness : {"0.1", "0.9"}) {
            const auto clip = render(R"({"length": 0.6, "layers": [{"type": "pluck", "freq": )" + std::to_string(f) +
                                     R"(, "ring": 3, "brightness": )" + brightness + "}]}");
            // Cents are hundredths of a semitone; 3 of them at 440 Hz are about 0.76 Hz. The range
            // from 0.1 to 0.5 s leaves out the pluck itself, and both brightness values must give
            // the same pitch.
            const double cents = 1200.0 * std::log2(pitch_of(clip.samples, 4410, 22050, f) / f);
            EXPECT_NEAR(cents, 0.0, 3.0) << f << " Hz, brightness " << brightness;
        }
    }
}

TEST(Synth, RendersBitIdenticallyAndSeedsFromTheName) {
    // No layer sets a seed, and the noise layer jitters its timing, gain and pitch, so randomness
    // enters in several places. The comparison below is exact, sample by sample, with no
    // tolerance.
    const std::string text = R"({"length": 0.8, "reverb": {"mix": 0.3}, "layers": [
        {"type": "noise", "color": "pink", "repeat": {"count": 5, "interval": 0.1, "jitter": 0.05,
         "gain_jitter": 0.5, "pitch_jitter": 3}, "duration": 0.05, "filter": {"type": "bandpass", "cutoff": 1500}},
        {"type": "pluck", "freq": 220, "start": 0.1},
        {"type": "sine", "freq": [300, 900], "fm": {"ratio": 1.4, "index": [3, 0]},
         "vibrato": {"rate": 5, "depth": 0.5}, "tremolo": {"rate": 7, "depth": 0.4}}]})";
    const auto a = render(text, "one");
    const auto b = render(text, "one");
    const auto other = render(text, "two");
    EXPECT_EQ(a.samples, b.samples);
    EXPECT_NE(a.samples, other.samples);

    const std::string seeded = R"({"length": 0.2, "layers": [{"type": "noise", "seed": 99}]})";
    // A seed in the layer takes the place of the one from the name, so renaming such a sound does
    // not change it.
    EXPECT_EQ(render(seeded, "one").samples, render(seeded, "two").samples);
}

TEST(Synth, LoopCarriesItsTailOverTheSeamWithoutAJump) {
    // 441.7 Hz does not fit a whole number of cycles in a second, so only the fold keeps the seam smooth.
    const auto clip = render(R"({"length": 1.0, "loop": true, "layers": [
        {"type": "sine", "freq": 441.7, "envelope": {"attack": 0.05, "release": 0.05}}]})");
    ASSERT_TRUE(clip.loop);
    const auto& s = clip.samples;
    // In a loop the last sample is followed by the first, so their difference is one more step of
    // the wave. It may exceed the largest step inside the clip by 1% at most.
    EXPECT_LE(std::abs(s.front() - s.back()), largest_step(s) * 1.01f);
    // The attack starts from zero, so a clear level at the very first sample can only come from
    // the release folded back from the end.
    EXPECT_GT(std::abs(s.front()), 0.1f);  // the release really sounds at the start

    // The pluck runs from 0.8 to 1.2 s in a clip of 1 s, so its last 0.2 s and its release land at
    // the start. By 0.25 s they must be over, and nothing may sound until the pluck starts again
    // at 0.8 s.
    const auto tail = render(R"({"length": 1.0, "loop": true, "layers": [
        {"type": "pluck", "freq": 300, "start": 0.8, "duration": 0.4}]})");
    EXPECT_GT(peak_of(tail.samples, 0, 4410), 0.01f);  // the pluck rings on at the start
    EXPECT_EQ(peak_of(tail.samples, 0.25 * 44100, 0.8 * 44100), 0.0f);  // ...and ends where it should
}

TEST(Synth, ShippedSoundsAllLoad) {
    SoundLibrary library;
    std::vector<std::string> errors;
    EXPECT_TRUE(library.load_dir(sounds_dir(), errors)) << sounds_dir();
    for (const auto& e : errors) ADD_FAILURE() << e;

    // Names that must be present; a further sound in the folder does not fail the test. A new
    // looping sound added here also has to be named in the loops condition below.
    std::vector<std::string> expected = {
        "whoosh1",     "whoosh2", "whoosh3", "whoosh4",  "whoosh5", "whoosh6", "whoosh7", "spin1", "spin2",
        "thunk1",      "thunk2",  "thunk3",  "bamboo",   "clang",   "clink",   "cut1",    "cut2",  "cut3",
        "splat",       "chain",   "cannon",  "saw",      "grind",   "gong",    "fall",    "ouch",  "cheer",
        "cheer_small", "tick",    "tock",    "click",    "denied",  "coin",    "buy",     "win",   "lose",
        "curtain",     "welcome", "pop",     "ambient1", "ambient2"};
    for (const auto& name : expected) {
        const SoundClipData* clip = library.find(name);
        if (!clip) {
            ADD_FAILURE() << name << " is missing";
            continue;
        }
        EXPECT_GT(peak_of(clip->samples), 0.01f) << name;
        EXPECT_LE(peak_of(clip->samples), 1.0f) << name;
        const bool loops = name == "saw" || name == "grind" || name == "ambient1" || name == "ambient2";
        EXPECT_EQ(clip->loop, loops) << name;
        if (clip->loop) {
            const auto& s = clip->samples;
            // Stricter than the seam test above: shipped loops get no 1% allowance.
            EXPECT_LE(std::abs(s.front() - s.back()), largest_step(s)) << name;
        }
    }
    const auto names = library.names();
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
}

TEST(Synth, BadDefinitionsGiveOneExactLine) {
    const std::string sine = R"({"type": "sine", "freq": 440})";
    // A valid list of layers, so that a case about a top-level key has a single fault to report.
    const std::string ok_layers = R"("layers": [)" + sine + "]";
    struct Case {
        std::string text;
        std::string error;
    };
    // Paths count from zero, so the noise after two sines is layers[2]. The end times add up
    // start, duration and release: 0.4 + 0.2 + 0.01 = 0.61 s. With nine repeats 0.1 s apart the
    // last starts at 0.8 s, hence 0.81. A loop may run past its end by up to one whole length,
    // here to 1.0 s, and 1.31 is beyond that.
    const std::vector<Case> cases = {
        {"[]", "f.json: top level: expected an object, got []"},
        {"{" + ok_layers + "}", "f.json: length: missing, expected a number from 0.01 to 60"},
        {R"({"length": 1, "lenght": 2, )" + ok_layers + "}", "f.json: lenght: unknown key"},
        {R"({"length": 1, "loop": "yes", )" + ok_layers + "}", "f.json: loop: expected true or false, got \"yes\""},
        {R"({"length": 1, "peak_db": 3, )" + ok_layers + "}",
         "f.json: peak_db: expected a number from -60 to 0, got 3"},
        {R"({"length": 1, "layers": []})", "f.json: layers: expected a list of 1 to 256 layers, got []"},
        {R"({"length": 1, "layers": [)" + sine + "," + sine +
             R"(, {"type": "noise", "envelope": {"attack": "fast"}}]})",
         "f.json: layers[2].envelope.attack: expected a number from 0 to 60, got \"fast\""},
        {R"({"length": 1, "layers": [{"type": "sin", "freq": 440}]})",
         "f.json: layers[0].type: expected one of sine, square, triangle, saw, noise, pluck, got \"sin\""},
        {R"({"length": 1, "layers": [{"type": "saw"}]})",
         "f.json: layers[0].freq: missing, expected a number from 20 to 20000 or a list of them"},
        {R"({"length": 1, "layers": [{"type": "saw", "freq": [440, -1]}]})",
         "f.json: layers[0].freq[1]: expected a number from 20 to 20000, got -1"},
        {R"({"length": 1, "layers": [{"type": "pluck", "freq": 8000}]})",
         "f.json: layers[0].freq: expected a number from 20 to 4000, got 8000"},
        {R"({"length": 1, "layers": [{"type": "saw", "freq": {"values": [440, 220]}}]})",
         "f.json: layers[0].freq.time: missing, expected a number > 0 and <= 600"},
        {R"({"length": 1, "layers": [{"type": "sine", "freq": 440, "color": "pink"}]})",
         "f.json: layers[0].color: not used by a sine layer"},
        {R"({"length": 1, "layers": [{"type": "noise", "envelope": {"atack": 0.1}}]})",
         "f.json: layers[0].envelope.atack: unknown key"},
        {R"({"length": 1, "layers": [{"type": "noise", "envelope": {"sustain": 1.5}}]})",
         "f.json: layers[0].envelope.sustain: expected a number from 0 to 1, got 1.5"},
        {R"({"length": 1, "layers": [{"type": "noise", "filter": {"type": "bandpass", "cutoff": 900, "poles": 1}}]})",
         "f.json: layers[0].filter.poles: expected 2 for a bandpass, got 1"},
        {R"({"length": 1, "layers": [{"type": "noise", "filter": [{"type": "lowpass", "cutoff": 900},
            {"type": "notch", "cutoff": 900}]}]})",
         "f.json: layers[0].filter[1].type: expected one of lowpass, highpass, bandpass, got \"notch\""},
        {R"({"length": 1, "layers": [{"type": "noise", "repeat": {"count": 2.5, "interval": 0.1}}]})",
         "f.json: layers[0].repeat.count: expected a whole number from 1 to 1000, got 2.5"},
        {R"({"length": 1, "layers": [{"type": "noise", "seed": -4}]})",
         "f.json: layers[0].seed: expected a whole number from 0 to 4294967295, got -4"},
        {R"({"length": 1, "layers": [{"type": "sine", "freq": 440, "vibrato": {"rate": 5}}]})",
         "f.json: layers[0].vibrato.depth: missing, expected a number from 0 to 12"},
        {R"({"length": 0.5, "layers": [{"type": "noise", "start": 0.7}]})",
         "f.json: layers[0].start: expected a number >= 0 and < 0.5 (the clip's length), got 0.7"},
        {R"({"length": 0.5, "layers": [{"type": "noise", "start": 0.4, "duration": 0.2}]})",
         "f.json: layers[0]: ends at 0.61 s, after the clip's length 0.5 s (shorten its duration, release or "
         "repeats)"},
        {R"({"length": 0.5, "layers": [{"type": "noise", "repeat": {"count": 9, "interval": 0.1}}]})",
         "f.json: layers[0]: ends at 0.81 s, after the clip's length 0.5 s (shorten its duration, release or "
         "repeats)"},
        {R"({"length": 0.5, "loop": true, "layers": [{"type": "noise", "repeat": {"count": 3, "interval": 0.4}}]})",
         "f.json: layers[0]: ends at 1.31 s, more than a whole loop past the clip's end at 0.5 s"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> errors;
        const auto clip = synthesize(json::parse(c.text), "f", "f.json", errors);
        EXPECT_FALSE(clip.has_value()) << c.text;
        // Compares the whole list, so a second message caused by the same fault fails the case as
        // well.
        EXPECT_EQ(errors, std::vector<std::string>{c.error}) << c.text;
    }
}

TEST(Synth, EveryProblemInADefinitionIsReported) {
    std::vector<std::string> errors;
    const auto clip = synthesize(json::parse(R"({"length": -1, "layers": [{"type": "noise", "gain": "loud"}]})"), "f",
                                 "f.json", errors);
    EXPECT_FALSE(clip.has_value());
    // A bad length does not stop the check of the layers, and the messages keep a fixed order,
    // length before layers.
    EXPECT_EQ(errors,
              (std::vector<std::string>{"f.json: length: expected a number from 0.01 to 60, got -1",
                                        "f.json: layers[0].gain: expected a number from 0 to 10, got \"loud\""}));
}

class SoundFolder : public ::testing::Test {
protected:
    // The folder carries the test's name, so the tests of this fixture do not share files. It is
    // removed before it is created, since a run that was killed never reached TearDown and may
    // have left files that would be loaded here.
    void SetUp() override {
        m_dir = std::filesystem::temp_directory_path() /
                ("nk_synth_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // load_dir reads it.
    void write(const std::string& file, const std::string& text) { std::ofstream(m_dir / file) << text; }

    std::filesystem::path m_dir;
};

TEST_F(SoundFolder, BadFilesAreReportedAndTheRestStillLoad) {
    write("good.json", R"({"length": 0.1, "layers": [{"type": "triangle", "freq": 500}]})");
    write("broken.json", "{\n  \"length\": 0.1,\n  \"layers\" [\n}");
    write("wrong.json", R"({"length": 0.1, "layers": [{"type": "noise", "gain": -1}]})");
    write("notes.txt", "not a sound");
    SoundLibrary library;
    std::vector<std::string> errors;
    // False means that at least one file failed, not that nothing was loaded: good.json is still
    // found. notes.txt adds no error, as the count of two below shows.
    EXPECT_FALSE(library.load_dir(m_dir, errors));
    EXPECT_EQ(library.names(), std::vector<std::string>{"good"});
    EXPECT_NE(library.find("good"), nullptr);
    EXPECT_EQ(library.find("broken"), nullptr);
    ASSERT_EQ(errors.size(), 2u);
    // The errors have to come in the order of the file names, although a directory iterator
    // promises no order.
    EXPECT_EQ(errors[0], (m_dir / "broken.json").string() +
                             ":3:12: invalid JSON: syntax error while parsing object separator - unexpected '['; "
                             "expected ':'");
    EXPECT_EQ(errors[1], (m_dir / "wrong.json").string() + ": layers[0].gain: expected a number from 0 to 10, got -1");
}

TEST_F(SoundFolder, MissingFolderIsOneError) {
    SoundLibrary library;
    std::vector<std::string> errors;
    EXPECT_FALSE(library.load_dir(m_dir / "absent", errors));
    ASSERT_EQ(errors.size(), 1u);
    // rfind from position 0 tests for a prefix, which leaves the rest of the message open.
    EXPECT_EQ(errors[0].rfind((m_dir / "absent").string() + ": cannot read the sound folder", 0), 0u) << errors[0];
    EXPECT_TRUE(library.names().empty());
}

}  // namespace
}  // namespace nk

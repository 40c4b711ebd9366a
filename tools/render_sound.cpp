// Renders sound definitions to WAV files so they can be heard and measured (sox FILE -n stat).
//
//   render_sound DEFINITION.json [OUT.wav]   one clip (default: the definition's name .wav)
//   render_sound --all DIR [OUTDIR]          the whole folder, timed; writes WAVs into OUTDIR

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/audio/synth.h"

namespace {

// Shifting picks bytes by value, so the low byte goes first, as RIFF requires, whatever the host's
// own byte order: 0x00012345 is written as 45 23 01 00.
void put_u32(std::ofstream& out, uint32_t v) {
    const unsigned char b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    out.write(reinterpret_cast<const char*>(b), 4);
}

void put_u16(std::ofstream& out, uint16_t v) {
    const unsigned char b[2] = {uint8_t(v), uint8_t(v >> 8)};
    out.write(reinterpret_cast<const char*>(b), 2);
}

// 16-bit mono PCM.
bool write_wav(const std::filesystem::path& path, const nk::SoundClipData& clip) {
    std::ofstream out(path, std::ios::binary);
    const uint32_t bytes = uint32_t(clip.samples.size() * 2);
    out.write("RIFF", 4);
    // The RIFF size counts all that follows this field: 36 more header bytes plus the samples. One
    // second at 48000 Hz has 96000 sample bytes, so 96036 goes here.
    put_u32(out, 36 + bytes);
    out.write("WAVEfmt ", 8);
    put_u32(out, 16);
    put_u16(out, 1);
    put_u16(out, 1);
    put_u32(out, uint32_t(clip.sample_rate));
    // Bytes per second, then bytes per sample frame, then bits per sample. All three follow from
    // mono 16-bit samples and must change together with the channel count or sample width.
    put_u32(out, uint32_t(clip.sample_rate * 2));
    put_u16(out, 2);
    put_u16(out, 16);
    out.write("data", 4);
    put_u32(out, bytes);
    for (float s : clip.samples) {
        // Clamping has to come before the narrowing to 16 bits: 1.5 would scale to 49151 and wrap
        // round to -16385, a loud click instead of a flat peak.
        const float c = s < -1.0f ? -1.0f : (s > 1.0f ? 1.0f : s);
        put_u16(out, uint16_t(int16_t(std::lround(c * 32767.0f))));
    }
    // Stream errors stick, so this one test also covers a failed open and the writes before it.
    return bool(out);
}

void describe(const nk::SoundClipData& clip) {
    float peak = 0.0f;
    for (float s : clip.samples) peak = std::max(peak, std::abs(s));
    // Full scale is 1.0, so a peak of 0.5 prints as -6.02. Silence gets -999 because the logarithm
    // of zero is minus infinity.
    std::printf("%-14s %6.3f s  peak %6.2f dBFS%s\n", clip.name.c_str(), clip.seconds(),
                peak > 0.0f ? 20.0 * std::log10(peak) : -999.0, clip.loop ? "  loop" : "");
}

// Load errors don't stop the run: the clips the library lists are still described and written, and
// the exit code turns 1 at the end. Only loading is timed, not printing or writing.
int render_all(const std::filesystem::path& dir, const char* out_dir) {
    nk::SoundLibrary library;
    std::vector<std::string> errors;
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = library.load_dir(dir, errors);
    const auto t1 = std::chrono::steady_clock::now();
    for (const auto& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
    double total = 0.0;
    for (const auto& name : library.names()) {
        const nk::SoundClipData* clip = library.find(name);
        describe(*clip);
        total += clip->seconds();
        // The output folder must already exist, since opening a stream creates no directories.
        if (out_dir && !write_wav(std::filesystem::path(out_dir) / (name + ".wav"), *clip)) {
            std::fprintf(stderr, "%s: cannot write\n", out_dir);
            return 1;
        }
    }
    std::printf("%zu clips, %.1f s of sound, rendered in %.1f ms\n", library.names().size(), total,
                std::chrono::duration<double, std::milli>(t1 - t0).count());
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Tested first because the usage check below rejects a leading dash.
    if (argc >= 3 && std::string(argv[1]) == "--all") return render_all(argv[2], argc >= 4 ? argv[3] : nullptr);
    if (argc < 2 || argc > 3 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: render_sound DEFINITION.json [OUT.wav]\n"
                             "       render_sound --all DIR [OUTDIR]\n");
        return 2;
    }
    const std::filesystem::path in_path = argv[1];
    std::ifstream in(in_path);
    if (!in) {
        std::fprintf(stderr, "%s: cannot be read\n", argv[1]);
        return 1;
    }
    nlohmann::json definition;
    try {
        definition = nlohmann::json::parse(in);
    } catch (const nlohmann::json::parse_error& e) {
        std::fprintf(stderr, "%s: %s\n", argv[1], e.what());
        return 1;
    }
    std::vector<std::string> errors;
    // "sounds/door.json" gives "door", so the default output is door.wav in the working directory.
    const std::string name = in_path.stem().string();
    const auto clip = nk::synthesize(definition, name, argv[1], errors);
    for (const auto& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
    if (!clip) return 1;
    describe(*clip);
    const std::filesystem::path out_path =
        argc == 3 ? std::filesystem::path(argv[2]) : std::filesystem::path(name + ".wav");
    if (!write_wav(out_path, *clip)) {
        std::fprintf(stderr, "%s: cannot write\n", out_path.string().c_str());
        return 1;
    }
    return 0;
}

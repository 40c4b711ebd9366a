#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nk {

struct SoundClipData;

// One sound playing: a clip started by a play or a one-shot. Ids are unique in the process,
// so several engines may share one sink.
using VoiceId = std::uint64_t;

// Where the audio system's voices end up: the sound device, or a recorder when headless.
// The audio system decides when a voice starts, ends and how loud it is; the sink only
// carries that out.
class AudioSink {
public:
    virtual ~AudioSink() = default;

    // A sink that answers false gets clips without samples (name, rate and loop only), so
    // a headless game never pays for synthesis.
    virtual bool needs_samples() const = 0;
    // Starts a voice. While the sink is paused it starts held and sounds once resumed.
    // `music` voices and the others (effects) are kept apart: one never takes the other's place.
    virtual void play(VoiceId voice, const SoundClipData& clip, float volume, bool loop, bool music) = 0;
    // Cuts a voice at once.
    virtual void stop(VoiceId voice) = 0;
    // The voice has reached its end by the audio system's count: let what is left of it
    // play out, then forget it.
    virtual void ended(VoiceId voice) = 0;
    virtual void set_volume(VoiceId voice, float volume) = 0;
    // One voice held or let go (a paused source); independent of the global pause.
    virtual void set_voice_paused(VoiceId voice, bool paused) = 0;
    // Every voice held or let go: the game's global audio pause.
    virtual void set_paused(bool paused) = 0;
};

// The headless sink: keeps what would be sounding, for tests and the simulator.
class RecordingSink final : public AudioSink {
public:
    struct Held {
        VoiceId id = 0;
        std::string clip;
        float volume = 1.0f;
        bool loop = false;
        bool paused = false;  // held by its source (the global pause is paused())
        bool music = false;
    };

    bool needs_samples() const override { return false; }
    void play(VoiceId voice, const SoundClipData& clip, float volume, bool loop, bool music) override;
    void stop(VoiceId voice) override;
    void ended(VoiceId voice) override;
    void set_volume(VoiceId voice, float volume) override;
    void set_voice_paused(VoiceId voice, bool paused) override;
    void set_paused(bool paused) override { m_paused = paused; }

    // The voices held now, in the order they started.
    const std::vector<Held>& voices() const { return m_voices; }
    std::vector<std::string> clips() const;
    const Held* find(VoiceId voice) const;
    bool paused() const { return m_paused; }
    // Voices cut by stop() (not those that ran to their end), for checks that a sound was cut.
    int stops() const { return m_stops; }

private:
    Held* held(VoiceId voice);
    std::vector<Held> m_voices;
    bool m_paused = false;
    int m_stops = 0;
};

}  // namespace nk

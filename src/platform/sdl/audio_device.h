#pragma once

#include "platform/audio/sink.h"

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct Mix_Chunk;

namespace nk {

// The sound device through SDL2_mixer: 44.1 kHz stereo, one mixer channel per voice. Music
// and effects are separate channel groups, so a burst of effects never cuts the music.
// Opening never fails the game: when no device opens it re-opens on SDL's "dummy" driver
// and plays on silently, saying so once per process on standard error. Open one at a time;
// it initialises and quits SDL's audio subsystem itself.
class AudioDevice final : public AudioSink {
public:
    static constexpr int kRate = 44100;
    static constexpr int kChannels = 32;  // voices at once; the oldest one-shot makes room
    static constexpr int kMusicChannels = 2;  // channels 0 and 1, mixer group kMusicGroup
    static constexpr int kMusicGroup = 1;
    static constexpr int kEffectsGroup = 2;

    AudioDevice();
    ~AudioDevice() override;
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // The SDL driver in use ("pulseaudio", "alsa", "disk", "dummy", ...); "" when not even
    // the dummy driver opened.
    const std::string& driver() const { return m_driver; }
    bool fell_back() const { return m_fell_back; }
    // The whole output silenced (the --mute option); voices go on underneath.
    void set_muted(bool muted);
    bool muted() const { return m_muted; }

    bool needs_samples() const override { return m_open; }
    void play(VoiceId voice, const SoundClipData& clip, float volume, bool loop, bool music) override;
    void stop(VoiceId voice) override;
    void ended(VoiceId voice) override;
    void set_volume(VoiceId voice, float volume) override;
    void set_voice_paused(VoiceId voice, bool paused) override;
    void set_paused(bool paused) override;

private:
    struct Chunk {
        std::vector<unsigned char> bytes;  // in the device's format; the chunk points into it
        Mix_Chunk* chunk = nullptr;
    };
    struct Voice {
        Mix_Chunk* chunk = nullptr;
        int channel = -1;  // -1 until it first sounds
        float volume = 1.0f;
        bool loop = false;
        bool paused = false;
        bool music = false;
    };

    bool open_mixer();
    Mix_Chunk* chunk_for(const SoundClipData& clip);
    // Starts, holds or resumes a voice to match the pauses.
    void apply(VoiceId id, Voice& voice);
    int free_channel(bool music);
    void release_channel(VoiceId id, Voice& voice, bool halt);

    bool m_open = false;
    bool m_fell_back = false;
    bool m_muted = false;
    bool m_paused = false;
    std::string m_driver;
    int m_rate = kRate;
    unsigned short m_format = 0;
    int m_speakers = 2;
    // Clips are converted once per device; the library keeps them alive for the process.
    std::map<const SoundClipData*, std::unique_ptr<Chunk>> m_chunks;
    std::unordered_map<VoiceId, Voice> m_voices;
    std::vector<VoiceId> m_channel_owner;  // 0: free, or its voice has ended and only its tail plays
};

}  // namespace nk

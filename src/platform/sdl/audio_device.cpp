#include "platform/sdl/audio_device.h"

#include "platform/audio/synth.h"

#include <SDL.h>
#include <SDL_mixer.h>
#ifndef __EMSCRIPTEN__
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cmath>
#include <iostream>

namespace nk {

namespace {

constexpr int kBufferFrames = 1024;  // about 23 ms at 44.1 kHz

int mixer_volume(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }

void say_silent_once(const std::string& why) {
    static bool said = false;
    if (said) return;
    said = true;
    std::cerr << "audio: no sound device (" << why << "); playing on silently\n";
}

// ALSA writes its own lines to standard error when there is no card; the game says so once
// itself. SDL loads ALSA at run time, so its error handler is reached the same way: no
// link to it, nothing done where it is missing.
void silent_alsa_error(const char*, int, const char*, int, const char*, ...) {}

void quiet_alsa() {
#ifdef __EMSCRIPTEN__
    // The browser's sound goes through the page, never ALSA.
    (void)&silent_alsa_error;
#else
    static const bool done = [] {
        void* lib = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);  // kept loaded for the handler
        if (!lib) return false;
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        using SetHandler = int (*)(Handler);
        auto set = reinterpret_cast<SetHandler>(dlsym(lib, "snd_lib_error_set_handler"));
        if (set) set(&silent_alsa_error);
        return set != nullptr;
    }();
    (void)done;
#endif
}

}  // namespace

AudioDevice::AudioDevice() {
    quiet_alsa();
    if (!open_mixer()) {
        const std::string why = SDL_GetError();
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        m_fell_back = true;
        open_mixer();
        say_silent_once(why.empty() ? "unknown error" : why);
    }
}

AudioDevice::~AudioDevice() {
    if (m_open) {
        Mix_HaltChannel(-1);
        for (auto& [clip, c] : m_chunks) Mix_FreeChunk(c->chunk);
        m_chunks.clear();
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    // The override was for this device only; a later one tries the real driver again.
    if (m_fell_back) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
}

bool AudioDevice::open_mixer() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    if (Mix_OpenAudio(kRate, MIX_DEFAULT_FORMAT, 2, kBufferFrames) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    int frequency = 0, speakers = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&frequency, &format, &speakers);
    m_rate = frequency;
    m_format = format;
    m_speakers = speakers;
    Mix_AllocateChannels(kChannels);
    Mix_GroupChannels(0, kMusicChannels - 1, kMusicGroup);
    Mix_GroupChannels(kMusicChannels, kChannels - 1, kEffectsGroup);
    m_channel_owner.assign(kChannels, 0);
    const char* driver = SDL_GetCurrentAudioDriver();
    m_driver = driver ? driver : "";
    m_open = true;
    Mix_MasterVolume(m_muted ? 0 : MIX_MAX_VOLUME);
    return true;
}

void AudioDevice::set_muted(bool muted) {
    m_muted = muted;
    if (m_open) Mix_MasterVolume(muted ? 0 : MIX_MAX_VOLUME);
}

void AudioDevice::play(VoiceId id, const SoundClipData& clip, float volume, bool loop, bool music) {
    if (!m_open) return;
    Mix_Chunk* chunk = chunk_for(clip);
    if (!chunk) return;
    Voice& v = m_voices[id];
    v = Voice{chunk, -1, volume, loop, false, music};
    apply(id, v);
}

void AudioDevice::stop(VoiceId id) {
    auto it = m_voices.find(id);
    if (it == m_voices.end()) return;
    release_channel(id, it->second, true);
    m_voices.erase(it);
}

void AudioDevice::ended(VoiceId id) {
    auto it = m_voices.find(id);
    if (it == m_voices.end()) return;
    // Never heard (held all along): nothing to play out.
    release_channel(id, it->second, false);
    m_voices.erase(it);
}

void AudioDevice::set_volume(VoiceId id, float volume) {
    auto it = m_voices.find(id);
    if (it == m_voices.end()) return;
    it->second.volume = volume;
    if (it->second.channel >= 0) Mix_Volume(it->second.channel, mixer_volume(volume));
}

void AudioDevice::set_voice_paused(VoiceId id, bool paused) {
    auto it = m_voices.find(id);
    if (it == m_voices.end()) return;
    it->second.paused = paused;
    apply(id, it->second);
}

void AudioDevice::set_paused(bool paused) {
    m_paused = paused;
    for (auto& [id, v] : m_voices) apply(id, v);
}

void AudioDevice::apply(VoiceId id, Voice& v) {
    const bool hold = m_paused || v.paused;
    if (v.channel >= 0) {
        if (hold)
            Mix_Pause(v.channel);
        else
            Mix_Resume(v.channel);
        return;
    }
    // A voice is only started once it may sound: a channel paused just after it starts
    // would let a buffer's worth through.
    if (hold) return;
    const int channel = free_channel(v.music);
    if (channel < 0) return;
    Mix_Volume(channel, mixer_volume(v.volume));
    if (Mix_PlayChannel(channel, v.chunk, v.loop ? -1 : 0) < 0) return;
    v.channel = channel;
    m_channel_owner[static_cast<std::size_t>(channel)] = id;
}

int AudioDevice::free_channel(bool music) {
    const int first = music ? 0 : kMusicChannels;
    const int end = music ? kMusicChannels : kChannels;
    for (int c = first; c < end; ++c)
        if (m_channel_owner[static_cast<std::size_t>(c)] == 0 && !Mix_Playing(c)) return c;
    // Full: cut an ended voice's tail, else the oldest one-shot of the group; loops are never cut.
    for (int c = first; c < end; ++c)
        if (m_channel_owner[static_cast<std::size_t>(c)] == 0) {
            Mix_HaltChannel(c);
            return c;
        }
    VoiceId oldest = 0;
    for (const auto& [id, v] : m_voices)
        if (v.channel >= 0 && !v.loop && v.music == music && (oldest == 0 || id < oldest)) oldest = id;
    if (oldest == 0) return -1;
    // Forgotten, so no later resume starts it over.
    auto victim = m_voices.find(oldest);
    const int channel = victim->second.channel;
    release_channel(oldest, victim->second, true);
    m_voices.erase(victim);
    return channel;
}

void AudioDevice::release_channel(VoiceId id, Voice& v, bool halt) {
    if (v.channel < 0) return;
    auto& owner = m_channel_owner[static_cast<std::size_t>(v.channel)];
    if (owner == id) {
        if (halt) Mix_HaltChannel(v.channel);
        owner = 0;
    }
    v.channel = -1;
}

Mix_Chunk* AudioDevice::chunk_for(const SoundClipData& clip) {
    auto it = m_chunks.find(&clip);
    if (it != m_chunks.end()) return it->second->chunk;
    if (clip.samples.empty() || clip.sample_rate <= 0) return nullptr;

    SDL_AudioStream* stream =
        SDL_NewAudioStream(AUDIO_F32SYS, 1, clip.sample_rate, m_format, static_cast<Uint8>(m_speakers), m_rate);
    if (!stream) return nullptr;
    auto c = std::make_unique<Chunk>();
    const int in_bytes = static_cast<int>(clip.samples.size() * sizeof(float));
    if (SDL_AudioStreamPut(stream, clip.samples.data(), in_bytes) == 0 && SDL_AudioStreamFlush(stream) == 0) {
        c->bytes.resize(static_cast<std::size_t>(SDL_AudioStreamAvailable(stream)));
        const int got = SDL_AudioStreamGet(stream, c->bytes.data(), static_cast<int>(c->bytes.size()));
        c->bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    }
    SDL_FreeAudioStream(stream);
    if (c->bytes.empty()) return nullptr;
    c->chunk = Mix_QuickLoad_RAW(c->bytes.data(), static_cast<Uint32>(c->bytes.size()));
    if (!c->chunk) return nullptr;
    Mix_Chunk* chunk = c->chunk;
    m_chunks.emplace(&clip, std::move(c));
    return chunk;
}

}  // namespace nk

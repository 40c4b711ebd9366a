#pragma once

#include "platform/settings.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace nk {

// The player's choices about the program itself, kept apart from the progress store in a
// small file of their own (the configuration folder's preferences.json), saved the same
// durable way. Memory only when no file is given (the simulator, tests).
class Preferences {
public:
    static constexpr int kMaxVolume = 10;

    Preferences();
    explicit Preferences(std::filesystem::path file);

    int music_volume() const { return volume("music_volume"); }  // 0..kMaxVolume
    int effects_volume() const { return volume("effects_volume"); }
    // The same volumes as gains of 0..1, as the audio system takes them.
    float music_gain() const { return static_cast<float>(music_volume()) / kMaxVolume; }
    float effects_gain() const { return static_cast<float>(effects_volume()) / kMaxVolume; }
    bool fullscreen() const { return m_store->get("fullscreen") != 0; }
    // The first-steps hand and drag marks and the last throw's flight path.
    bool aim_aid() const { return !m_store->has("aim_aid") || m_store->get("aim_aid") != 0; }

    void set_music_volume(int v) { m_store->set("music_volume", clamp_volume(v)); }
    void set_effects_volume(int v) { m_store->set("effects_volume", clamp_volume(v)); }
    void set_fullscreen(bool on) { m_store->set("fullscreen", on ? 1 : 0); }
    void set_aim_aid(bool on) { m_store->set("aim_aid", on ? 1 : 0); }

    // The window's last size and place in windowed mode; nullopt until one was kept.
    struct WindowPlace {
        int x = 0, y = 0, width = 0, height = 0;
    };
    std::optional<WindowPlace> window_place() const;
    void set_window_place(const WindowPlace& place);

    bool save() {
        const bool saved = m_store->save();
        if (saved && after_save) after_save();
        return saved;
    }
    // Told after each save that reached the file (the web build copies it to the page's storage).
    std::function<void()> after_save;
    const std::filesystem::path& file() const { return m_store->file(); }

private:
    int volume(const char* key) const { return m_store->has(key) ? clamp_volume(m_store->get(key)) : kMaxVolume; }
    static int clamp_volume(int v) { return v < 0 ? 0 : v > kMaxVolume ? kMaxVolume : v; }

    std::unique_ptr<Settings> m_store;
};

}  // namespace nk

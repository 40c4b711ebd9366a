/*
 * Keeps the window's rectangle as four separate integers in the settings store and reads them back
 * as one value.
 */
#include "platform/preferences.h"

namespace nk {

Preferences::Preferences() : m_store(std::make_unique<Settings>()) {}
Preferences::Preferences(std::filesystem::path file) : m_store(std::make_unique<Settings>(std::move(file))) {}

// Testing one key for presence is enough because set_window_place writes all four together. A
// stored 320 by 240 is returned; 319 by 240 gives nullopt.
std::optional<Preferences::WindowPlace> Preferences::window_place() const {
    // A size below the window's minimum is not a window the game made.
    if (!m_store->has("window_width") || m_store->get("window_width") < 320 || m_store->get("window_height") < 240)
        return std::nullopt;
    return WindowPlace{m_store->get("window_x"), m_store->get("window_y"), m_store->get("window_width"),
                       m_store->get("window_height")};
}

void Preferences::set_window_place(const WindowPlace& p) {
    m_store->set("window_x", p.x);
    m_store->set("window_y", p.y);
    m_store->set("window_width", p.width);
    m_store->set("window_height", p.height);
}

}  // namespace nk

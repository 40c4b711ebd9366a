#include "app/shortcuts.h"

#include "armory/shop.h"
#include "core/overlay.h"
#include "core/replay.h"
#include "menus/ending.h"
#include "menus/options.h"
#include "platform/engine.h"
#include "platform/input/button.h"
#include "platform/input/input.h"

#include <string>

namespace nk {

namespace {

// A press as a click makes it: only on a button that shows and takes presses.
bool press(Object* object) {
    if (!object || !object->active() || object->pending_destroy()) return false;
    Button* button = object->get<Button>();
    if (!button || !button->interactable || !button->live()) return false;
    return button->invoke();
}

Object* open_panel(const Menu& menu) {
    Object* panel = menu.Backshadow.live();
    return panel && panel->active() ? panel : nullptr;
}

Object* active_named(Object& root, const std::string& name) {
    if (!root.active()) return nullptr;
    if (root.name == name) return &root;
    for (Object* child : root.children())
        if (Object* found = active_named(*child, name)) return found;
    return nullptr;
}

// Closes the open sheet: a close button if the sheet has one, else its way back (a
// confirmation's "No", the settings' "Back").
void close(Object& panel) {
    if (auto* resume = panel.get_in_children<Backshadow>()) {
        press(&resume->object());
        return;
    }
    if (auto* back = panel.get_in_children<No>()) {
        press(&back->object());
        return;
    }
    press(active_named(panel, "Back Link"));
}

void escape(Engine& engine) {
    if (Menu* menu = engine.find_first<Menu>()) {
        // Behind "Tap to start" the menu button has not come in, and a tap there starts the level.
        if (Filter* filter = engine.find_first<Filter>(); filter && filter->waiting()) return;
        if (Object* panel = open_panel(*menu))
            close(*panel);
        else
            press(&menu->object());
        return;
    }
    if (Back* back = engine.find_first<Back>()) {
        press(&back->object());
        return;
    }
    // The title screen's settings panel closes by its Back.
    if (Object* panel = engine.find("Settings Panel")) {
        press(active_named(*panel, "Back Link"));
        return;
    }
    if (engine.scene_name() == "Episodes") {
        engine.load_scene("s1");
        return;
    }
    for (const auto& o : engine.objects())
        if (o->name == "Levels" && o->active())
            if (Ending* ending = o->get<Ending>()) {
                ending->on_tap_down();
                return;
            }
}

void retry(Engine& engine) {
    Replay* replay = engine.find_first<Replay>();
    if (!replay) return;
    // Not from behind the menu: the panel covers the button there.
    if (Menu* menu = engine.find_first<Menu>(); menu && open_panel(*menu)) return;
    press(&replay->object());
}

}  // namespace

void follow_shortcut_keys(Engine& engine) {
    const Input& input = engine.input();
    if (input.key_pressed(Key::Escape)) escape(engine);
    if (input.key_pressed(Key::R)) retry(engine);
}

}  // namespace nk

#pragma once

#include "platform/math.h"
#include "platform/ref.h"

#include <set>
#include <string>
#include <vector>

namespace nk {

class Camera;
class Component;
class Engine;
class Object;
class Sprite;
class Text;
class Trail;
class UiAnchor;

// Where an object is drawn this frame: its world pose, or the interpolated pose of the
// body it rides on.
struct DrawPose {
    Vec2 position;
    float rotation = 0.0f;  // degrees, counter-clockwise
    Vec2 scale{1.0f, 1.0f};
    float z = 0.0f;

    friend bool operator==(const DrawPose&, const DrawPose&) = default;
};

// One thing to draw, in the order the draw list gives. Exactly one of sprite, trail and
// text is set.
struct DrawItem {
    const Sprite* sprite = nullptr;
    const Trail* trail = nullptr;
    const Text* text = nullptr;
    DrawPose pose;
    Color color;  // the component's colour, with a button's look applied
    int layer = 0;  // index in the project's draw layers
    int order = 0;
    unsigned long long serial = 0;  // the object's creation number
    int slot = 0;  // the component's place on its object

    const Component& component() const;
};

// Per-frame upkeep of what is drawn (trails sample their heads, anchored UI follows the
// view) and the sorted draw list the window renders.
class GraphicsSystem {
public:
    explicit GraphicsSystem(Engine& engine);
    ~GraphicsSystem();
    GraphicsSystem(const GraphicsSystem&) = delete;
    GraphicsSystem& operator=(const GraphicsSystem&) = delete;

    void advance(float dt);

    // Every live sprite, trail and text, back to front: draw layer, then order, then depth
    // (further first), then creation order.
    void collect(std::vector<DrawItem>& out);
    std::vector<DrawItem> collect();

    // The object's draw pose; children of a moving body follow the body's drawn pose.
    DrawPose draw_pose(const Object& object) const;
    // Puts an anchored object at its place on the main camera's view.
    void place(UiAnchor& anchor) const;

    // Components report in while they are live.
    void add(Sprite& sprite) { m_sprites.push_back(&sprite); }
    void add(Trail& trail) { m_trails.push_back(&trail); }
    void add(Text& text) { m_texts.push_back(&text); }
    void add(UiAnchor& anchor) { m_anchors.push_back(&anchor); }
    void remove(Sprite& sprite);
    void remove(Trail& trail);
    void remove(Text& text);
    void remove(UiAnchor& anchor);

    // The last throw's flight, left for the player to correct the next aim by: the thrown
    // object's path is recorded while it flies and shown once it has landed (stopped
    // flying, or gone), until the next followed flight lands. It is what happened, never a
    // prediction. A scene load forgets it.
    void follow_flight(Object& thrown);
    const std::vector<Vec2>& flight_path() const;
    // Changes whenever the shown path does, so a drawing can tell it must redraw.
    unsigned long long flight_version() const { return m_flight_version; }

private:
    int layer_index(const Component& component, const std::string& layer);
    void place_anchors();
    void sample_trails();

    Engine& m_engine;
    std::vector<Sprite*> m_sprites;
    std::vector<Trail*> m_trails;
    std::vector<Text*> m_texts;
    std::vector<UiAnchor*> m_anchors;
    std::set<std::string> m_reported_layers;

    void record_flight(float dt);
    Ref<Object> m_flying;
    std::vector<Vec2> m_recording;
    std::vector<Vec2> m_shown;
    float m_flight_time = 0.0f;
    unsigned long long m_flight_scene = 0;  // the scene load the shown path belongs to
    unsigned long long m_flight_version = 0;
};

// The tint a button's state gives its sprite; white for objects without a button.
Color button_tint(const Object& object);

struct ProjectSettings;

// Appends one line for every sprite, trail or text under `root` whose draw layer the
// project does not list (drawing would only find it, and fall back to "Default").
void validate_draw_layers(const Object& root, const ProjectSettings& project, const std::string& file,
                          std::vector<std::string>& errors);

}  // namespace nk

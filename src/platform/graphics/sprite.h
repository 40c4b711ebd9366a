#pragma once

#include "platform/component.h"
#include "platform/describe.h"

#include <string>
#include <vector>

namespace nk {

// Draws named art at its object's transform. Layers come from content/project.json's
// draw_layers (back to front); `order` sorts within a layer; depth breaks ties, further first.
// A size or object scale out of the art's proportions stretches the art to fill it.
class Sprite : public Component {
public:
    Art art;
    Color color;
    std::string layer = "Default";
    int order = 0;
    bool flip_x = false;
    bool flip_y = false;
    Vec2 size;  // world units; (0, 0) means the art's own size

    void on_enable() override;
    void on_disable() override;
    bool wants_updates() const override { return false; }
    static void describe(Describer<Sprite>& d);
};

// A fading ribbon behind a moving object. Removing the component removes the trail.
class Trail : public Component {
public:
    float time = 0.25f;  // seconds a point lives
    float width = 0.2f;  // world units at the head
    float end_width = 0.0f;
    Color color{1.0f, 1.0f, 1.0f, 0.6f};
    Color end_color{1.0f, 1.0f, 1.0f, 0.0f};
    float min_distance = 0.05f;
    std::string layer = "Default";
    int order = 0;

    struct Point {
        Vec2 position;
        double born = 0.0;
    };
    const std::vector<Point>& points() const { return m_points; }
    void sample(Vec2 head, double now);  // adds a point if the head moved far enough; drops old ones
    void clear() { m_points.clear(); }

    // A trail switched back on starts afresh, so it does not streak from where it was.
    void on_enable() override;
    void on_disable() override;
    bool wants_updates() const override { return false; }
    static void describe(Describer<Trail>& d);

private:
    std::vector<Point> m_points;
};

enum class TextAlign { Left, Center, Right };

// A text label in the world (the level display, menus). `size` is the letter height in world units.
class Text : public Component {
public:
    std::string text;
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    float size = 0.5f;
    TextAlign align = TextAlign::Center;
    bool bold = true;
    std::string layer = "UI";
    int order = 0;
    Color outline{0.0f, 0.0f, 0.0f, 0.0f};  // alpha 0: no outline

    void on_enable() override;
    void on_disable() override;
    bool wants_updates() const override { return false; }
    static void describe(Describer<Text>& d);
};

// Keeps its object at a fixed place relative to the camera's view edges, so on-screen
// controls stay in their corners whatever the window's aspect. `anchor` is a fraction
// of the view (0, 0 bottom left; 1, 1 top right); `offset` is in world units from there.
class UiAnchor : public Component {
public:
    Vec2 anchor{0.5f, 0.5f};
    Vec2 offset;

    // Placed at once, so taps and the first frame already see it in its corner.
    void on_enable() override;
    void on_disable() override;
    bool wants_updates() const override { return false; }
    static void describe(Describer<UiAnchor>& d);
};

}  // namespace nk

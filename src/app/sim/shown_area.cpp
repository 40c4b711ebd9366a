#include "app/sim/shown_area.h"

#include "core/god.h"
#include "core/progress.h"
#include "platform/camera.h"
#include "platform/content.h"
#include "platform/graphics/sprite.h"
#include "platform/object.h"
#include "presentation/display.h"
#include "targets/bystanders.h"
#include "targets/fruits.h"
#include "targets/mechanisms.h"
#include "targets/obstacles.h"
#include "weapons/paper.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>

namespace nk {

namespace {

// DeviceCheck lifts the camera to this height when it picks the large framing.
constexpr float kLargeCameraHeight = 1.0f;
// Rounding through the transforms: a piece set exactly on the edge is inside.
constexpr float kSlack = 1e-3f;
// Points taken around a spinning sprite's outline to find how far it reaches.
constexpr int kOutlinePoints = 64;

Area framing(Vec2 centre, float size) {
    const float half_width = size * Camera::kMinAspect;
    return {centre.x - half_width, centre.y - size, centre.x + half_width, centre.y + size};
}

Area overlap(Area a, Area b) {
    return {std::max(a.left, b.left), std::max(a.bottom, b.bottom), std::min(a.right, b.right), std::min(a.top, b.top)};
}

struct Bounds {
    float left = std::numeric_limits<float>::infinity();
    float bottom = std::numeric_limits<float>::infinity();
    float right = -std::numeric_limits<float>::infinity();
    float top = -std::numeric_limits<float>::infinity();

    bool empty() const { return left > right; }
    void add(Vec2 p) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        bottom = std::min(bottom, p.y);
        top = std::max(top, p.y);
    }
};

template <class... T>
bool carries_any(const Object& o) {
    return ((o.get<T>() != nullptr) || ...);
}

// What a player must be able to see: targets to hit, figures to spare, things that move or
// get in the way.
bool is_piece(const Object& o) {
    return carries_any<Fruits, Fruitsb, Appledrop, Paper, Cannon, Kimono, Kimonos, Chain, Hangingchains, Plate,
                       Circlesaw, Grinder, Circletree>(o);
}

template <class T>
bool holds(const Object& o) {
    if (o.get<T>()) return true;
    return std::any_of(o.children().begin(), o.children().end(), [](const Object* c) { return holds<T>(*c); });
}

const Camera* find_camera(const Object& o, bool main_only) {
    if (!o.active_self()) return nullptr;
    if (const Camera* c = o.get<Camera>(); c && (!main_only || o.tag == "MainCamera")) return c;
    for (const Object* child : o.children())
        if (const Camera* c = find_camera(*child, main_only)) return c;
    return nullptr;
}

// The sprite's corners in the world, left bottom first and counter-clockwise, placed as the
// renderer draws it: the art's pivot at the object, a negative scale flipping it.
std::array<Vec2, 4> corners(const Sprite& sprite, const ArtInfo& art) {
    const Object& o = sprite.object();
    const Vec2 scale = o.world_scale();
    const Vec2 size = sprite.size.x > 0 && sprite.size.y > 0 ? sprite.size : art.size;
    const float w = size.x * std::fabs(scale.x);
    const float h = size.y * std::fabs(scale.y);
    const float px = sprite.flip_x != (scale.x < 0) ? 1.0f - art.pivot.x : art.pivot.x;
    const float py = sprite.flip_y != (scale.y < 0) ? 1.0f - art.pivot.y : art.pivot.y;
    const float l = -px * w, r = (1.0f - px) * w, b = -py * h, t = (1.0f - py) * h;
    const Vec2 at = o.position();
    const float turn = o.rotation();
    return {at + rotate({l, b}, turn), at + rotate({r, b}, turn), at + rotate({r, t}, turn), at + rotate({l, t}, turn)};
}

// How far a sprite turning about `centre` reaches. Round art fills its box only up to the
// inscribed ellipse, so that outline is what sweeps, not the box's empty corners.
float reach(const std::array<Vec2, 4>& c, Vec2 centre) {
    const Vec2 mid = (c[0] + c[2]) * 0.5f;
    const Vec2 u = (c[1] - c[0]) * 0.5f;
    const Vec2 v = (c[3] - c[0]) * 0.5f;
    float far = 0.0f;
    for (int i = 0; i < kOutlinePoints; ++i) {
        const float a = static_cast<float>(i) * 2.0f * kPi / kOutlinePoints;
        far = std::max(far, (mid + u * std::cos(a) + v * std::sin(a) - centre).length());
    }
    return far;
}

class PieceBounds {
public:
    PieceBounds(const Object& piece, const Content& content) : m_content(content) {
        find_spinners(piece);
        add(piece);
        if (m_bounds.empty()) m_bounds.add(piece.position());  // nothing drawn: its place must still show
    }
    const Bounds& bounds() const { return m_bounds; }

private:
    // Saws turn themselves; a grinder turns the wheel it names.
    void find_spinners(const Object& o) {
        if (!o.active_self()) return;
        if (o.get<Circlesaw>()) m_spinners.push_back(&o);
        if (const Grinder* g = o.get<Grinder>(); g && g->Grinding) m_spinners.push_back(g->Grinding.get());
        for (const Object* child : o.children()) find_spinners(*child);
    }

    const Object* spinner_of(const Object& o) const {
        for (const Object* a = &o; a; a = a->parent())
            if (std::find(m_spinners.begin(), m_spinners.end(), a) != m_spinners.end()) return a;
        return nullptr;
    }

    // Only what is switched on: hidden parts (a fruit's halves, a fallen figure) appear
    // where the piece already is.
    void add(const Object& o) {
        if (!o.active_self()) return;
        std::vector<Sprite*> sprites;
        o.get_all(sprites);
        for (const Sprite* s : sprites) {
            const ArtInfo* art = s->art.name.empty() ? nullptr : m_content.art(s->art.name);
            if (!art) continue;
            const std::array<Vec2, 4> c = corners(*s, *art);
            if (const Object* spinner = spinner_of(o)) {
                const Vec2 centre = spinner->position();
                const float r = reach(c, centre);
                m_bounds.add({centre.x - r, centre.y - r});
                m_bounds.add({centre.x + r, centre.y + r});
            } else {
                for (Vec2 p : c) m_bounds.add(p);
            }
        }
        for (const Object* child : o.children()) add(*child);
    }

    const Content& m_content;
    std::vector<const Object*> m_spinners;
    Bounds m_bounds;
};

std::string number(float v, int decimals) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, static_cast<double>(v));
    std::string text(buffer);
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    return text == "-0" ? "0" : text;
}

// "x 8.6 > 7.13", with as many decimals as it takes for the two to differ.
std::string beyond(const char* axis, float edge, const char* op, float limit) {
    int decimals = 2;
    while (decimals < 5 && number(edge, decimals) == number(limit, decimals)) ++decimals;
    return std::string(axis) + " " + number(edge, decimals) + " " + op + " " + number(limit, decimals);
}

std::string path_of(const Object& o) {
    std::string path = o.name;
    for (const Object* a = o.parent(); a; a = a->parent()) path = a->name + "/" + path;
    return path;
}

class PieceCheck {
public:
    PieceCheck(Area area, const Content& content, const std::string& file, std::vector<std::string>& errors)
        : m_area(area), m_content(content), m_file(file), m_errors(errors) {}

    // A piece that starts switched off is a pattern copied at run time elsewhere: not checked.
    void walk(const Object& o) {
        if (!o.active_self()) return;
        if (is_piece(o)) {
            check(o);
            return;
        }
        for (const Object* child : o.children()) walk(*child);
    }

private:
    void check(const Object& piece) {
        const Bounds b = PieceBounds(piece, m_content).bounds();
        std::vector<std::string> out;
        if (b.left < m_area.left - kSlack) out.push_back(beyond("x", b.left, "<", m_area.left));
        if (b.right > m_area.right + kSlack) out.push_back(beyond("x", b.right, ">", m_area.right));
        if (b.bottom < m_area.bottom - kSlack) out.push_back(beyond("y", b.bottom, "<", m_area.bottom));
        if (b.top > m_area.top + kSlack) out.push_back(beyond("y", b.top, ">", m_area.top));
        if (out.empty()) return;
        std::string sides;
        for (const std::string& s : out) sides += (sides.empty() ? "" : ", ") + s;
        m_errors.push_back(m_file + ": object \"" + path_of(piece) + "\": outside the area every window shows (" +
                           sides + ")");
    }

    Area m_area;
    const Content& m_content;
    const std::string& m_file;
    std::vector<std::string>& m_errors;
};

}  // namespace

Area shown_area(const Camera& camera) {
    const Object& o = camera.object();
    const Vec2 at = o.position();
    // A device in DeviceCheck's table keeps the scene's own framing, so it is always one of them.
    Area area = framing(at, camera.size);
    if (o.get<DeviceCheck>()) {
        area = overlap(area, framing(at, DeviceCheck::kSmallSize));
        area = overlap(area, framing({at.x, kLargeCameraHeight}, DeviceCheck::kLargeSize));
    }
    return area;
}

void check_shown_area(const std::vector<Object*>& roots, const Content& content, const std::string& file,
                      std::vector<std::string>& errors) {
    auto any = [&](auto held) {
        return std::any_of(roots.begin(), roots.end(), [&](const Object* r) { return held(*r); });
    };
    if (!any(holds<GOD>) || !any(holds<Weapons>)) return;
    const Camera* camera = nullptr;
    for (bool main_only : {true, false})
        for (const Object* r : roots)
            if (!camera) camera = find_camera(*r, main_only);
    if (!camera) return;
    PieceCheck check(shown_area(*camera), content, file, errors);
    for (const Object* r : roots) check.walk(*r);
}

}  // namespace nk

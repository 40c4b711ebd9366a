/*
 * Paints a frame by comparing its draw commands with the previous frame's and repainting only the
 * rectangles that differ. Each draw turns the camera into a View, prepares the commands, selects
 * the output or a kept texture as target, collects the damage, and repaints every damaged region
 * from the bands up. The commands and the view are then kept for the next comparison. This works
 * only while the target still holds the last frame, so anything that breaks that, such as a new
 * texture or a lost output, has to lead to a full redraw through m_full_next or m_have_view.
 */
#include "platform/sdl/renderer.h"

#include "platform/camera.h"
#include "platform/content.h"
#include "platform/engine.h"
#include "platform/graphics/graphics.h"
#include "platform/preferences.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace nk {

namespace {

bool same_colour(SDL_Color a, SDL_Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }
SDL_Rect to_sdl_rect(const PixelRect& r) { return {r.x, r.y, r.w, r.h}; }

}  // namespace

// `now` is left out on purpose: it moves with game time, and comparing it would redraw everything
// while the clock runs. The floats are compared exactly, so the smallest camera move counts as a
// new place.
bool Renderer::View::same_place(const View& o) const {
    return scene == o.scene && width == o.width && height == o.height && centre == o.centre &&
           half_height == o.half_height && half_width == o.half_width && background == o.background;
}

// `dest` is four floats without padding, so comparing bytes is sound. 0 and -0 differ this way,
// which costs a redraw at worst.
bool Renderer::Blit::same(const Blit& o) const {
    return texture == o.texture && same_colour(color, o.color) && std::memcmp(&dest, &o.dest, sizeof dest) == 0 &&
           angle == o.angle && pivot.x == o.pivot.x && pivot.y == o.pivot.y && flip == o.flip && whole == o.whole;
}

// A look marked as changing, then or now, never equals another, so such an item is repainted each
// frame. `item` is not compared: it is an index that can shift when other items come or go. The
// counts must match before the loop, which reads both arrays up to `count`.
bool Renderer::Command::same(const Command& o) const {
    if (look.changing || o.look.changing || !(look == o.look) || count != o.count || trail != o.trail ||
        !(bounds == o.bounds))
        return false;
    for (int i = 0; i < count; ++i)
        if (!blits[static_cast<std::size_t>(i)].same(o.blits[static_cast<std::size_t>(i)])) return false;
    return true;
}

Renderer::Renderer(SDL_Renderer* renderer, const Content& content, Compose compose)
    : m_renderer(renderer), m_content(content), m_art(renderer, content), m_text(renderer) {
    SDL_RendererInfo info;
    // If SDL cannot describe the renderer it is treated as not software, and the frame is kept in
    // a texture rather than trusted to the output.
    const bool software = SDL_GetRendererInfo(renderer, &info) == 0 && std::strcmp(info.name, "software") == 0;
    m_compose_in_texture = compose == Compose::InTexture || !software;
}

// SDL destroys a renderer's textures along with it, so this object has to go before the
// SDL_Renderer it was given.
Renderer::~Renderer() {
    if (m_frame) SDL_DestroyTexture(m_frame);
}

// The commands go together with the caches because their blits hold plain texture pointers.
void Renderer::reset() {
    invalidate();
    m_previous.clear();
    m_commands.clear();
    m_art.clear();
    m_text.clear();
}

// The flip of the y axis in numbers: on a screen 720 high, a viewport at y = 100 with height 500
// starts 720 - 100 - 500 = 120 pixels from the top.
Renderer::View Renderer::make_view(Engine& engine, const Camera& camera) const {
    const Screen& screen = engine.screen();
    const Viewport v = Camera::viewport(screen);
    View view;
    view.centre = camera.object().position();
    view.half_height = camera.size;
    view.half_width = camera.half_width(screen);
    view.ppu = camera.pixels_per_unit();
    // The camera's viewport counts from the bottom; the renderer's from the top.
    view.area = {v.x, static_cast<float>(screen.height) - v.y - v.height, v.width, v.height};
    view.now = engine.clock().time();
    view.background = camera.background;
    view.width = screen.width;
    view.height = screen.height;
    view.scene = engine.scene_loads();
    return view;
}

void Renderer::draw(Engine& engine) {
    m_stats = {};
    const Screen& screen = engine.screen();
    const Camera* camera = engine.main_camera();
    // When drawing straight to the output, the bands are cleared once and then left alone: both
    // flags are false afterwards, the stats stay at zero and changed() reports nothing to present.
    // With a frame texture the output is cleared on each such frame.
    if (!camera) {
        // Nothing to show but the bands.
        if (m_compose_in_texture || m_have_view || m_full_next) {
            SDL_SetRenderTarget(m_renderer, nullptr);
            SDL_RenderSetClipRect(m_renderer, nullptr);
            SDL_SetRenderDrawColor(m_renderer, kBandColour.r, kBandColour.g, kBandColour.b, kBandColour.a);
            SDL_RenderClear(m_renderer);
            m_stats = {static_cast<long long>(screen.width) * screen.height, 1, true};
        }
        // The clear wiped the picture, so the next frame with a camera has to be drawn whole and
        // has nothing to compare with.
        m_have_view = false;
        m_full_next = false;
        m_previous.clear();
    } else {
        const View view = make_view(engine, *camera);
        // A scene's art takes two or three windows' worth of pixels; past four, what the
        // scene no longer draws goes.
        m_art.set_pixel_budget(std::max(4LL * view.width * view.height, 1LL << 20));
        engine.graphics().collect(m_items);
        prepare(view);
        DamageRegions damage({0, 0, view.width, view.height});
        // Has to come before m_full_next is tested below, because making a new frame texture sets
        // it.
        const bool target = begin_output(view);
        // A new path is drawn once, whole: it changes only when a throw lands.
        if (take_flight(engine)) m_full_next = true;
        if (m_full_next || !m_have_view || !view.same_place(m_last_view) || !target)
            damage.add_all();
        else
            find_damage(damage);
        damage.merge();
        for (const PixelRect& r : damage.rects()) draw_region(r, view);
        // Nothing changed: the window still shows the last frame, and nothing is presented.
        if (target) end_output(!damage.empty());
        SDL_RenderSetClipRect(m_renderer, nullptr);
        m_stats.pixels = damage.area();
        m_stats.regions = static_cast<int>(damage.rects().size());
        m_stats.full = damage.full();
        // Swapped only after drawing, since draw_region reads m_commands. The old commands' `item`
        // indices go stale once m_items is collected again; find_damage uses only their looks,
        // blits and bounds.
        m_previous.swap(m_commands);
        m_last_view = view;
        m_have_view = true;
        // Without a texture to keep the frame in, every frame is drawn whole.
        m_full_next = !target;
    }
    m_art.end_frame();
    m_text.end_frame();
}

// True means the target still holds what was drawn before, or that a full redraw has been
// requested. False means drawing straight to an output that may not keep it. A failure is
// remembered in m_frame_usable, so later frames do not try the texture again.
bool Renderer::begin_output(const View& view) {
    if (!m_compose_in_texture) return true;
    if (!m_frame_usable) return false;
    if (!m_frame || m_frame_w != view.width || m_frame_h != view.height) {
        if (m_frame) SDL_DestroyTexture(m_frame);
        m_frame =
            SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, view.width, view.height);
        m_frame_w = view.width;
        m_frame_h = view.height;
        if (!m_frame) {
            m_frame_usable = false;
            return false;
        }
        // The finished frame must replace the output's pixels, not blend with them.
        SDL_SetTextureBlendMode(m_frame, SDL_BLENDMODE_NONE);
        // A new texture's contents are undefined until every pixel has been drawn.
        m_full_next = true;
    }
    if (SDL_SetRenderTarget(m_renderer, m_frame) != 0) {
        m_frame_usable = false;
        return false;
    }
    return true;
}

void Renderer::end_output(bool copy) {
    if (!m_compose_in_texture) return;
    // Restored even when nothing is copied, so that later calls on the renderer, presenting
    // included, act on the output.
    SDL_SetRenderTarget(m_renderer, nullptr);
    if (!copy) return;
    SDL_RenderSetClipRect(m_renderer, nullptr);
    SDL_RenderCopy(m_renderer, m_frame, nullptr, nullptr);
}

// Pairs the commands of two frames by component. An unchanged pair adds nothing; a changed one
// adds its old bounds, to uncover what was behind it, and its new ones.
void Renderer::find_damage(DamageRegions& damage) {
    std::unordered_map<const void*, std::size_t> before;
    before.reserve(m_previous.size());
    for (std::size_t i = 0; i < m_previous.size(); ++i) before.emplace(m_previous[i].look.component, i);
    std::vector<bool> matched(m_previous.size(), false);
    std::size_t last = 0;
    bool any = false;
    for (const Command& c : m_commands) {
        const auto it = before.find(c.look.component);
        if (it == before.end()) {
            damage.add(c.bounds);  // shown
            continue;
        }
        const Command& old = m_previous[it->second];
        matched[it->second] = true;
        // An item now drawn before one it used to follow changes what covers what.
        const bool reordered = any && it->second < last;
        // `last` is the highest old position met so far. If A, B, C becomes C, A, B, then C sets
        // it to 2, and A (0) and B (1) both count as reordered. Repainting those two covers every
        // place where C now lies differently against them.
        if (!reordered) {
            last = it->second;
            any = true;
        }
        if (reordered || !c.same(old)) {
            damage.add(old.bounds);
            damage.add(c.bounds);
        }
    }
    for (std::size_t i = 0; i < m_previous.size(); ++i)
        if (!matched[i]) damage.add(m_previous[i].bounds);  // hidden or gone
}

bool Renderer::take_flight(Engine& engine) {
    const bool shown = engine.preferences().aim_aid();
    const unsigned long long version = engine.graphics().flight_version();
    if (shown == m_flight_shown && version == m_flight_version &&
        m_flight.empty() == engine.graphics().flight_path().empty())
        return false;
    m_flight_shown = shown;
    m_flight_version = version;
    m_flight = shown ? engine.graphics().flight_path() : std::vector<Vec2>{};
    // Looked up until found, then kept. Without a "UI" layer it stays -1 and the path is drawn
    // after all the commands.
    if (m_ui_layer < 0) {
        const auto& layers = m_content.project().draw_layers;
        const auto ui = std::find(layers.begin(), layers.end(), "UI");
        if (ui != layers.end()) m_ui_layer = static_cast<int>(ui - layers.begin());
    }
    return true;
}

// Dots are 0.07 world units wide but at least 2 pixels: 72 pixels per unit gives about 5, while 20
// would give 1.4 and is raised to 2. Their alpha of 110 relies on the blend mode draw_region has
// set.
void Renderer::draw_flight(const View& view) {
    // Small enough to read as a trace, not as a thing in the level.
    const float side = std::max(2.0f, 0.07f * view.ppu);
    SDL_SetRenderDrawColor(m_renderer, 255, 255, 255, 110);
    for (const Vec2& p : m_flight) {
        const SDL_FPoint at = view.to_pixels(p);
        const SDL_FRect dot{at.x - side / 2, at.y - side / 2, side, side};
        SDL_RenderFillRectF(m_renderer, &dot);
    }
}

// Rebuilds one region from nothing: bands, background, then each command touching it, in draw
// order. The clip keeps items that reach beyond the region from being blended a second time over
// pixels that are not being redrawn.
void Renderer::draw_region(const PixelRect& region, const View& view) {
    SDL_Rect clip = to_sdl_rect(region);
    SDL_RenderSetClipRect(m_renderer, &clip);
    // The base fills overwrite. Blending is turned on only once the old pixels are gone.
    SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(m_renderer, kBandColour.r, kBandColour.g, kBandColour.b, kBandColour.a);
    SDL_RenderFillRect(m_renderer, &clip);
    const PixelRect viewport{static_cast<int>(std::lround(view.area.x)), static_cast<int>(std::lround(view.area.y)),
                             static_cast<int>(std::lround(view.area.w)), static_cast<int>(std::lround(view.area.h))};
    const PixelRect area = viewport.intersection(region);
    // The region lies wholly in the bands.
    if (area.empty()) return;
    clip = to_sdl_rect(area);
    SDL_RenderSetClipRect(m_renderer, &clip);
    const SDL_Color bg = to_sdl(view.background);
    SDL_SetRenderDrawColor(m_renderer, bg.r, bg.g, bg.b, 255);
    SDL_RenderFillRect(m_renderer, &clip);
    SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_BLEND);
    bool flight_drawn = m_flight.empty();
    for (const Command& c : m_commands) {
        // The path goes in just before the first command on the UI layer or above. This is tested
        // before the bounds, so the path keeps its place even when that command lies outside the
        // region.
        if (!flight_drawn && m_ui_layer >= 0 && m_items[c.item].layer >= m_ui_layer) {
            draw_flight(view);
            flight_drawn = true;
        }
        if (c.bounds.intersects(area)) run(c, view);
    }
    if (!flight_drawn) draw_flight(view);
}

void Renderer::run(const Command& c, const View& view) {
    if (c.trail) {
        // The ribbon is built again for each region the trail touches, in vertex buffers shared by
        // all trails, so it has to be drawn before the next one is built.
        if (trail_geometry(m_items[c.item], view))
            SDL_RenderGeometry(m_renderer, nullptr, m_vertices.data(), static_cast<int>(m_vertices.size()),
                               m_indices.data(), static_cast<int>(m_indices.size()));
        return;
    }
    for (int i = 0; i < c.count; ++i) {
        const Blit& b = c.blits[static_cast<std::size_t>(i)];
        if (!b.texture) {
            SDL_SetRenderDrawColor(m_renderer, b.color.r, b.color.g, b.color.b, b.color.a);
            SDL_RenderFillRectF(m_renderer, &b.dest);
            continue;
        }
        // Colour and alpha stay set on an SDL texture, so each blit sets its own or it would
        // inherit the last one's tint.
        SDL_SetTextureColorMod(b.texture, b.color.r, b.color.g, b.color.b);
        SDL_SetTextureAlphaMod(b.texture, b.color.a);
        // The plain copy uses neither angle, pivot nor flip.
        if (b.whole)
            SDL_RenderCopyF(m_renderer, b.texture, nullptr, &b.dest);
        else
            SDL_RenderCopyExF(m_renderer, b.texture, nullptr, &b.dest, b.angle, &b.pivot,
                              static_cast<SDL_RendererFlip>(b.flip));
    }
}

}  // namespace nk

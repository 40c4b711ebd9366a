// What each draw item puts on screen: its copies or fills, where they land and the pixels
// they may touch.

#include "platform/content.h"
#include "platform/graphics/sprite.h"
#include "platform/sdl/renderer.h"

#include <algorithm>
#include <cmath>

namespace nk {

namespace {

Uint8 channel(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
Uint8 modulate(Uint8 v, Uint8 by) { return static_cast<Uint8>(v * by / 255); }

bool unrotated(float degrees) { return std::fabs(std::remainder(degrees, 360.0f)) < 0.01f; }

// Scale 1 on both axes means the size only changes with the window; anything else may be
// animating and takes the cache's rounded sizes.
bool animated_scale(Vec2 s) {
    return std::fabs(std::fabs(s.x) - 1.0f) > 1e-3f || std::fabs(std::fabs(s.y) - 1.0f) > 1e-3f;
}

// Pixels far off screen are held to a range whose widths still fit an int: a piece a
// million units away at a large scale lands past what an int holds.
constexpr float kFarPixels = 1 << 29;
int whole_pixels(float v) { return std::isnan(v) ? 0 : static_cast<int>(std::clamp(v, -kFarPixels, kFarPixels)); }

PixelRect to_pixel_rect(const SDL_FRect& r) {
    const int left = whole_pixels(std::floor(r.x)), top = whole_pixels(std::floor(r.y));
    return {left, top, whole_pixels(std::ceil(r.x + r.w)) - left, whole_pixels(std::ceil(r.y + r.h)) - top};
}

// A sprite wholly past the view is neither rasterised nor drawn: a piece enlarged a million
// times far away would otherwise cost a full-size picture each time it changes.
bool off_view(const Sprite& sprite, const ArtInfo& info, const DrawPose& pose, SDL_FPoint at, float ppu,
              const SDL_FRect& area) {
    const Vec2 size = sprite.size.x > 0 && sprite.size.y > 0 ? sprite.size : info.size;
    const float w = size.x * std::fabs(pose.scale.x) * ppu, h = size.y * std::fabs(pose.scale.y) * ppu;
    if (!(w >= 0.5f && h >= 0.5f)) return true;
    const bool flip_x = sprite.flip_x != (pose.scale.x < 0), flip_y = sprite.flip_y != (pose.scale.y < 0);
    // From the pivot, on a y-down screen, turned clockwise by -rotation as SDL turns.
    const float px = (flip_x ? 1.0f - info.pivot.x : info.pivot.x) * w;
    const float py = (flip_y ? info.pivot.y : 1.0f - info.pivot.y) * h;
    const float a = -pose.rotation * 3.14159265f / 180.0f, c = std::cos(a), s = std::sin(a);
    float left = 1e30f, top = 1e30f, right = -1e30f, bottom = -1e30f;
    for (const float dx : {-px, w - px})
        for (const float dy : {-py, h - py}) {
            const float x = at.x + dx * c - dy * s, y = at.y + dx * s + dy * c;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    constexpr float kMargin = 4.0f;  // smoothing and rounding reach a little past the corners
    return right + kMargin < area.x || left - kMargin > area.x + area.w || bottom + kMargin < area.y ||
           top - kMargin > area.y + area.h;
}

PixelRect grown(PixelRect r, int by) {
    return r.empty() ? r : PixelRect{r.x - by, r.y - by, r.w + 2 * by, r.h + 2 * by};
}

}  // namespace

SDL_Color Renderer::to_sdl(Color c) { return {channel(c.r), channel(c.g), channel(c.b), channel(c.a)}; }

SDL_FPoint Renderer::View::to_pixels(Vec2 world) const {
    return {area.x + ((world.x - centre.x) / half_width + 1.0f) * 0.5f * area.w,
            area.y + (1.0f - (world.y - centre.y) / half_height) * 0.5f * area.h};
}

PixelRect Renderer::Blit::bounds() const {
    // A pixel around whole copies for the renderer's own rounding; more around turned ones,
    // whose smoothed edges and rounded placement reach a little past the exact corners.
    if (whole || unrotated(angle)) return grown(to_pixel_rect(dest), 1);
    const float a = angle * 3.14159265f / 180.0f, c = std::cos(a), s = std::sin(a);
    const SDL_FPoint p{dest.x + pivot.x, dest.y + pivot.y};
    float left = 1e30f, top = 1e30f, right = -1e30f, bottom = -1e30f;
    for (const SDL_FPoint corner :
         {SDL_FPoint{dest.x, dest.y}, SDL_FPoint{dest.x + dest.w, dest.y}, SDL_FPoint{dest.x, dest.y + dest.h},
          SDL_FPoint{dest.x + dest.w, dest.y + dest.h}}) {
        // Clockwise on a y-down screen, as SDL turns.
        const float dx = corner.x - p.x, dy = corner.y - p.y;
        const float x = p.x + dx * c - dy * s, y = p.y + dx * s + dy * c;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    return grown(to_pixel_rect({left, top, right - left, bottom - top}), 3);
}

bool Renderer::scale_animating(const DrawItem& item) {
    constexpr int kSteadyFrames = 30;
    const void* key = &item.component();
    // Seen for the first time (a scene's first frame, a screenshot): taken as steady.
    ScaleHistory h{item.pose.scale, kSteadyFrames};
    if (auto it = m_scales.find(key); it != m_scales.end())
        h.steady_frames =
            it->second.scale == item.pose.scale ? std::min(it->second.steady_frames + 1, kSteadyFrames) : 0;
    m_next_scales[key] = h;
    return animated_scale(item.pose.scale) && h.steady_frames < kSteadyFrames;
}

void Renderer::prepare(const View& view) {
    m_next_scales.clear();
    m_commands.resize(m_items.size());
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const DrawItem& item = m_items[i];
        Command& c = m_commands[i];
        c = Command{};
        c.look = draw_key(item);
        c.item = i;
        if (item.sprite) {
            prepare_sprite(item, view, c);
        } else if (item.text) {
            prepare_text(item, view, c);
        } else if (item.trail) {
            c.trail = true;
            if (trail_geometry(item, view)) {
                float left = 1e30f, top = 1e30f, right = -1e30f, bottom = -1e30f;
                for (const SDL_Vertex& v : m_vertices) {
                    left = std::min(left, v.position.x);
                    right = std::max(right, v.position.x);
                    top = std::min(top, v.position.y);
                    bottom = std::max(bottom, v.position.y);
                }
                c.bounds = grown(to_pixel_rect({left, top, right - left, bottom - top}), 2);
            }
        }
        for (int b = 0; b < c.count; ++b) c.bounds = c.bounds.unite(c.blits[static_cast<std::size_t>(b)].bounds());
    }
    m_scales.swap(m_next_scales);
}

// Draws `texture` with its point `pivot` (pixels from the texture's top left, after any flip)
// at `at`, turned counter-clockwise by `degrees` about that point.
Renderer::Blit Renderer::place(SDL_Texture* texture, SDL_Color color, SDL_FPoint at, float w, float h, SDL_FPoint pivot,
                               float degrees, int flip) const {
    Blit b;
    b.texture = texture;
    b.color = color;
    if (flip == SDL_FLIP_NONE && unrotated(degrees)) {
        // Whole pixels, so the software renderer copies rows without resampling. Each edge
        // is rounded on its own: sprites that meet in the world meet on screen, with no
        // seam from a width cut short.
        // Halves round up on both edges (std::round would take -0.5 down and 744.5 up), so a
        // whole-pixel texture keeps its own size and is copied, not stretched by a pixel.
        auto edge = [](float v) { return std::floor(v + 0.5f); };
        const float left = edge(at.x - pivot.x), top = edge(at.y - pivot.y);
        b.dest = {left, top, edge(at.x - pivot.x + w) - left, edge(at.y - pivot.y + h) - top};
        b.whole = true;
        return b;
    }
    b.dest = {at.x - pivot.x, at.y - pivot.y, w, h};
    // SDL turns clockwise on a y-down screen; the game turns counter-clockwise with y up.
    b.angle = -degrees;
    b.pivot = pivot;
    b.flip = flip;
    return b;
}

SDL_Texture* Renderer::sprite_texture(const DrawItem& item, const View& view, bool animated, Vec2* drawn_size) {
    const Sprite& sprite = *item.sprite;
    const ArtInfo* info = m_content.art(sprite.art.name);
    if (!info || item.color.a <= 0.0f) return nullptr;
    const Vec2 size = sprite.size.x > 0 && sprite.size.y > 0 ? sprite.size : info->size;
    float w = size.x * std::fabs(item.pose.scale.x) * view.ppu;
    float h = size.y * std::fabs(item.pose.scale.y) * view.ppu;
    if (!(w >= 0.5f && h >= 0.5f)) return nullptr;
    const int pw = whole_pixels(std::round(w)), ph = whole_pixels(std::round(h));
    SDL_Texture* texture = m_art.get(sprite.art.name, pw, ph, animated);
    if (!animated) {
        // Whole pixels, the texture's own size: a plain copy, sharp and the fastest path.
        w = static_cast<float>(pw);
        h = static_cast<float>(ph);
    }
    if (drawn_size) *drawn_size = {w, h};
    return texture;
}

void Renderer::prepare_sprite(const DrawItem& item, const View& view, Command& c) {
    const Sprite& sprite = *item.sprite;
    const ArtInfo* info = m_content.art(sprite.art.name);
    if (!info || item.color.a <= 0.0f) return;
    const SDL_Color tint = to_sdl(item.color);
    const Vec2 pivot = info->pivot;
    const SDL_FPoint at = view.to_pixels(item.pose.position);
    const bool animated = scale_animating(item);
    if (off_view(sprite, *info, item.pose, at, view.ppu, view.area)) return;
    const auto plain = unrotated(item.pose.rotation) ? m_art.plain_colour(sprite.art.name) : std::nullopt;
    if (plain) {
        // One colour all over (a shade, a patch of earth): a filled rectangle, with no
        // window-sized picture rasterised for it.
        const Vec2 size = sprite.size.x > 0 && sprite.size.y > 0 ? sprite.size : info->size;
        float w = size.x * std::fabs(item.pose.scale.x) * view.ppu;
        float h = size.y * std::fabs(item.pose.scale.y) * view.ppu;
        if (w < 0.5f || h < 0.5f) return;
        if (!animated) {
            w = std::round(w);
            h = std::round(h);
        }
        const bool flip_x = sprite.flip_x != (item.pose.scale.x < 0);
        const bool flip_y = sprite.flip_y != (item.pose.scale.y < 0);
        const float px = (flip_x ? 1.0f - pivot.x : pivot.x) * w;
        const float py = (flip_y ? pivot.y : 1.0f - pivot.y) * h;
        const SDL_Color fill{modulate(plain->r, tint.r), modulate(plain->g, tint.g), modulate(plain->b, tint.b),
                             modulate(plain->a, tint.a)};
        c.blits[0] = place(nullptr, fill, at, w, h, {px, py}, 0.0f, SDL_FLIP_NONE);
        c.count = 1;
        return;
    }
    Vec2 size;
    SDL_Texture* texture = sprite_texture(item, view, animated, &size);
    if (!texture) return;
    const bool flip_x = sprite.flip_x != (item.pose.scale.x < 0);
    const bool flip_y = sprite.flip_y != (item.pose.scale.y < 0);
    // The pivot is given from the bottom left of the art; a flip mirrors where it lands.
    const float px = (flip_x ? 1.0f - pivot.x : pivot.x) * size.x;
    const float py = (flip_y ? pivot.y : 1.0f - pivot.y) * size.y;
    const int flip = (flip_x ? SDL_FLIP_HORIZONTAL : 0) | (flip_y ? SDL_FLIP_VERTICAL : 0);
    c.blits[0] = place(texture, tint, at, size.x, size.y, {px, py}, item.pose.rotation, flip);
    c.count = 1;
}

bool Renderer::trail_geometry(const DrawItem& item, const View& view) {
    const Trail& trail = *item.trail;
    struct Sample {
        Vec2 at;
        float age;  // 0 at the head, 1 at the end of its life
    };
    std::vector<Sample> samples;
    samples.reserve(trail.points().size() + 1);
    const float life = std::max(trail.time, 1e-4f);
    for (const Trail::Point& p : trail.points())
        samples.push_back({p.position, std::clamp(static_cast<float>((view.now - p.born) / life), 0.0f, 1.0f)});
    if ((item.pose.position - samples.back().at).length() > 1e-4f) samples.push_back({item.pose.position, 0.0f});
    if (samples.size() < 2) return false;

    m_vertices.clear();
    m_indices.clear();
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const Vec2 prev = samples[i == 0 ? 0 : i - 1].at;
        const Vec2 next = samples[i + 1 < samples.size() ? i + 1 : i].at;
        Vec2 dir = next - prev;
        const float len = dir.length();
        dir = len > 1e-6f ? dir / len : Vec2{1, 0};
        const float half = 0.5f * lerp(trail.width, trail.end_width, samples[i].age) * std::fabs(item.pose.scale.y);
        const Vec2 side{-dir.y * half, dir.x * half};
        const SDL_Color c = to_sdl(lerp(trail.color, trail.end_color, samples[i].age));
        m_vertices.push_back({view.to_pixels(samples[i].at + side), c, {0, 0}});
        m_vertices.push_back({view.to_pixels(samples[i].at - side), c, {0, 0}});
        if (i > 0) {
            const int a = static_cast<int>(2 * (i - 1));
            m_indices.insert(m_indices.end(), {a, a + 1, a + 2, a + 1, a + 3, a + 2});
        }
    }
    return true;
}

int Renderer::text_align(const Text& text) {
    return text.align == TextAlign::Left ? -1 : text.align == TextAlign::Right ? 1 : 0;
}

const TextImage* Renderer::text_image(const DrawItem& item, const View& view) {
    const Text& text = *item.text;
    if (item.color.a <= 0.0f && text.outline.a <= 0.0f) return nullptr;
    const float cap = text.size * std::fabs(item.pose.scale.y) * view.ppu;
    return m_text.get(text.text, whole_pixels(std::round(cap)), text.bold, text.outline.a > 0.0f, text_align(text));
}

void Renderer::prepare_text(const DrawItem& item, const View& view, Command& c) {
    const TextImage* image = text_image(item, view);
    if (!image) return;
    const Text& text = *item.text;
    const int align = text_align(text);
    // Rendered at whole point sizes; a text whose scale animates is stretched to the exact
    // height, a still one is copied as it is, for sharp letters.
    const float cap = text.size * std::fabs(item.pose.scale.y) * view.ppu;
    const float k = scale_animating(item) && image->cap_height > 0 ? cap / static_cast<float>(image->cap_height) : 1.0f;
    const float w = image->width * k, h = image->height * k;
    // The object's position is the middle of the capitals (of the middle line), at the
    // left edge, centre or right edge of the text.
    const float anchor_x = align < 0 ? 0.0f : align > 0 ? w : w * 0.5f;
    const float anchor_y =
        (image->first_line_ascent - image->cap_height * 0.5f + (image->lines - 1) * image->line_skip * 0.5f) * k;
    const SDL_FPoint at = view.to_pixels(item.pose.position);
    const int flip =
        (item.pose.scale.x < 0 ? SDL_FLIP_HORIZONTAL : 0) | (item.pose.scale.y < 0 ? SDL_FLIP_VERTICAL : 0);
    if (image->outline) {
        const float o = image->outline_px * k;
        int ow = 0, oh = 0;
        SDL_QueryTexture(image->outline, nullptr, nullptr, &ow, &oh);
        const SDL_Color outline =
            to_sdl(Color{text.outline.r, text.outline.g, text.outline.b, text.outline.a * item.color.a});
        c.blits[static_cast<std::size_t>(c.count++)] =
            place(image->outline, outline, at, ow * k, oh * k, {anchor_x + o, anchor_y + o}, item.pose.rotation, flip);
    }
    c.blits[static_cast<std::size_t>(c.count++)] =
        place(image->fill, to_sdl(item.color), at, w, h, {anchor_x, anchor_y}, item.pose.rotation, flip);
}

}  // namespace nk

#include "platform/sdl/renderer.h"

#include "platform/camera.h"
#include "platform/content.h"
#include "platform/engine.h"
#include "platform/graphics/sprite.h"

#include <algorithm>
#include <cmath>

namespace nk {

namespace {

Uint8 channel(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
SDL_Color to_sdl(Color c) { return {channel(c.r), channel(c.g), channel(c.b), channel(c.a)}; }

void tint(SDL_Texture* texture, Color c) {
    SDL_SetTextureColorMod(texture, channel(c.r), channel(c.g), channel(c.b));
    SDL_SetTextureAlphaMod(texture, channel(c.a));
}

bool unrotated(float degrees) { return std::fabs(std::remainder(degrees, 360.0f)) < 0.01f; }

// Scale 1 on both axes means the size only changes with the window; anything else may be
// animating and takes the cache's rounded sizes.
bool animated_scale(Vec2 s) {
    return std::fabs(std::fabs(s.x) - 1.0f) > 1e-3f || std::fabs(std::fabs(s.y) - 1.0f) > 1e-3f;
}

// Draws `texture` with its point `pivot` (pixels from the texture's top left, after any flip)
// at `at`, turned counter-clockwise by `degrees` about that point.
void copy(SDL_Renderer* r, SDL_Texture* texture, SDL_FPoint at, float w, float h, SDL_FPoint pivot, float degrees,
          SDL_RendererFlip flip) {
    if (flip == SDL_FLIP_NONE && unrotated(degrees)) {
        // Whole pixels, so the software renderer copies rows without resampling. Each edge
        // is rounded on its own: sprites that meet in the world meet on screen, with no
        // seam from a width cut short.
        const float left = std::round(at.x - pivot.x), top = std::round(at.y - pivot.y);
        const SDL_FRect dest{left, top, std::round(at.x - pivot.x + w) - left, std::round(at.y - pivot.y + h) - top};
        SDL_RenderCopyF(r, texture, nullptr, &dest);
        return;
    }
    const SDL_FRect dest{at.x - pivot.x, at.y - pivot.y, w, h};
    // SDL turns clockwise on a y-down screen; the game turns counter-clockwise with y up.
    SDL_RenderCopyExF(r, texture, nullptr, &dest, -degrees, &pivot, flip);
}

}  // namespace

SDL_FPoint Renderer::View::to_pixels(Vec2 world) const {
    return {area.x + ((world.x - centre.x) / half_width + 1.0f) * 0.5f * area.w,
            area.y + (1.0f - (world.y - centre.y) / half_height) * 0.5f * area.h};
}

Renderer::Renderer(SDL_Renderer* renderer, const Content& content)
    : m_renderer(renderer), m_content(content), m_art(renderer, content), m_text(renderer), m_still(renderer) {}

void Renderer::reset() {
    m_still.invalidate();
    m_art.clear();
    m_text.clear();
}

void Renderer::draw(Engine& engine) {
    const Screen& screen = engine.screen();
    const Camera* camera = engine.main_camera();
    if (!camera) {
        SDL_RenderSetClipRect(m_renderer, nullptr);
        SDL_SetRenderDrawColor(m_renderer, kBandColour.r, kBandColour.g, kBandColour.b, kBandColour.a);
        SDL_RenderClear(m_renderer);
        m_still.invalidate();
        m_still_items = 0;
    } else {
        const Viewport v = Camera::viewport(screen);
        View view;
        view.centre = camera->object().position();
        view.half_height = camera->size;
        view.half_width = camera->half_width(screen);
        view.ppu = camera->pixels_per_unit();
        // The camera's viewport counts from the bottom; the renderer's from the top.
        view.area = {v.x, static_cast<float>(screen.height) - v.y - v.height, v.width, v.height};
        view.now = engine.clock().time();
        view.background = camera->background;

        engine.graphics().collect(m_items);
        m_keys.resize(m_items.size());
        for (std::size_t i = 0; i < m_items.size(); ++i) m_keys[i] = draw_key(m_items[i]);
        const std::vector<float> view_key{static_cast<float>(screen.width),
                                          static_cast<float>(screen.height),
                                          view.centre.x,
                                          view.centre.y,
                                          view.half_height,
                                          view.background.r,
                                          view.background.g,
                                          view.background.b};
        StillCache::Plan plan = m_still.plan(m_keys, view_key);
        if (plan.rebuild) {
            if (m_still.begin(screen.width, screen.height)) {
                draw_backdrop(view);
                draw_items(0, plan.count, view);
                m_still.end(m_keys, plan.count);
            } else {
                plan.count = 0;
            }
        }
        if (plan.count > 0) {
            m_still.copy_to_output();
            set_clip(view);
            // What the cache shows keeps its textures, ready for when the scene moves again.
            for (std::size_t i = 0; i < plan.count; ++i) keep(m_items[i], view);
        } else {
            draw_backdrop(view);
        }
        draw_items(plan.count, m_items.size(), view);
        SDL_RenderSetClipRect(m_renderer, nullptr);
        m_still_items = plan.count;
    }
    m_art.end_frame();
    m_text.end_frame();
}

void Renderer::set_clip(const View& view) {
    const SDL_Rect clip{static_cast<int>(std::lround(view.area.x)), static_cast<int>(std::lround(view.area.y)),
                        static_cast<int>(std::lround(view.area.w)), static_cast<int>(std::lround(view.area.h))};
    SDL_RenderSetClipRect(m_renderer, &clip);
    SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_BLEND);
}

void Renderer::draw_backdrop(const View& view) {
    SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_NONE);
    SDL_RenderSetClipRect(m_renderer, nullptr);
    SDL_SetRenderDrawColor(m_renderer, kBandColour.r, kBandColour.g, kBandColour.b, kBandColour.a);
    SDL_RenderClear(m_renderer);
    set_clip(view);
    const SDL_Color bg = to_sdl(view.background);
    SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(m_renderer, bg.r, bg.g, bg.b, 255);
    SDL_RenderFillRect(m_renderer, nullptr);
    SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_BLEND);
}

void Renderer::draw_items(std::size_t from, std::size_t to, const View& view) {
    for (std::size_t i = from; i < to; ++i) {
        const DrawItem& item = m_items[i];
        if (item.sprite)
            draw_sprite(item, view);
        else if (item.trail)
            draw_trail(item, view);
        else if (item.text)
            draw_text(item, view);
    }
}

void Renderer::keep(const DrawItem& item, const View& view) {
    if (item.sprite)
        sprite_texture(item, view, nullptr);
    else if (item.text)
        text_image(item, view);
}

SDL_Texture* Renderer::sprite_texture(const DrawItem& item, const View& view, Vec2* drawn_size) {
    const Sprite& sprite = *item.sprite;
    const ArtInfo* info = m_content.art(sprite.art.name);
    if (!info || item.color.a <= 0.0f) return nullptr;
    const Vec2 size = sprite.size.x > 0 && sprite.size.y > 0 ? sprite.size : info->size;
    float w = size.x * std::fabs(item.pose.scale.x) * view.ppu;
    float h = size.y * std::fabs(item.pose.scale.y) * view.ppu;
    if (w < 0.5f || h < 0.5f) return nullptr;
    const bool animated = animated_scale(item.pose.scale);
    const int pw = static_cast<int>(std::lround(w)), ph = static_cast<int>(std::lround(h));
    SDL_Texture* texture = m_art.get(sprite.art.name, pw, ph, animated);
    if (!animated) {
        // Whole pixels, the texture's own size: a plain copy, sharp and the fastest path.
        w = static_cast<float>(pw);
        h = static_cast<float>(ph);
    }
    if (drawn_size) *drawn_size = {w, h};
    return texture;
}

void Renderer::draw_sprite(const DrawItem& item, const View& view) {
    Vec2 size;
    SDL_Texture* texture = sprite_texture(item, view, &size);
    if (!texture) return;
    const Sprite& sprite = *item.sprite;
    const Vec2 pivot = m_content.art(sprite.art.name)->pivot;
    const bool flip_x = sprite.flip_x != (item.pose.scale.x < 0);
    const bool flip_y = sprite.flip_y != (item.pose.scale.y < 0);
    // The pivot is given from the bottom left of the art; a flip mirrors where it lands.
    const float px = (flip_x ? 1.0f - pivot.x : pivot.x) * size.x;
    const float py = (flip_y ? pivot.y : 1.0f - pivot.y) * size.y;
    const int flip = (flip_x ? SDL_FLIP_HORIZONTAL : 0) | (flip_y ? SDL_FLIP_VERTICAL : 0);
    tint(texture, item.color);
    copy(m_renderer, texture, view.to_pixels(item.pose.position), size.x, size.y, {px, py}, item.pose.rotation,
         static_cast<SDL_RendererFlip>(flip));
}

void Renderer::draw_trail(const DrawItem& item, const View& view) {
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
    if (samples.size() < 2) return;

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
    SDL_RenderGeometry(m_renderer, nullptr, m_vertices.data(), static_cast<int>(m_vertices.size()), m_indices.data(),
                       static_cast<int>(m_indices.size()));
}

int Renderer::text_align(const Text& text) {
    return text.align == TextAlign::Left ? -1 : text.align == TextAlign::Right ? 1 : 0;
}

const TextImage* Renderer::text_image(const DrawItem& item, const View& view) {
    const Text& text = *item.text;
    if (item.color.a <= 0.0f && text.outline.a <= 0.0f) return nullptr;
    const float cap = text.size * std::fabs(item.pose.scale.y) * view.ppu;
    return m_text.get(text.text, static_cast<int>(std::lround(cap)), text.bold, text.outline.a > 0.0f,
                      text_align(text));
}

void Renderer::draw_text(const DrawItem& item, const View& view) {
    const TextImage* image = text_image(item, view);
    if (!image) return;
    const Text& text = *item.text;
    const int align = text_align(text);
    // Rendered at whole point sizes; a text whose scale animates is stretched to the exact
    // height, a still one is copied as it is, for sharp letters.
    const float cap = text.size * std::fabs(item.pose.scale.y) * view.ppu;
    const float k =
        animated_scale(item.pose.scale) && image->cap_height > 0 ? cap / static_cast<float>(image->cap_height) : 1.0f;
    const float w = image->width * k, h = image->height * k;
    // The object's position is the middle of the capitals (of the middle line), at the
    // left edge, centre or right edge of the text.
    const float anchor_x = align < 0 ? 0.0f : align > 0 ? w : w * 0.5f;
    const float anchor_y =
        (image->first_line_ascent - image->cap_height * 0.5f + (image->lines - 1) * image->line_skip * 0.5f) * k;
    const SDL_FPoint at = view.to_pixels(item.pose.position);
    const auto flip = static_cast<SDL_RendererFlip>((item.pose.scale.x < 0 ? SDL_FLIP_HORIZONTAL : 0) |
                                                    (item.pose.scale.y < 0 ? SDL_FLIP_VERTICAL : 0));
    if (image->outline) {
        const float o = image->outline_px * k;
        int ow = 0, oh = 0;
        SDL_QueryTexture(image->outline, nullptr, nullptr, &ow, &oh);
        tint(image->outline, {text.outline.r, text.outline.g, text.outline.b, text.outline.a * item.color.a});
        copy(m_renderer, image->outline, at, ow * k, oh * k, {anchor_x + o, anchor_y + o}, item.pose.rotation, flip);
    }
    tint(image->fill, item.color);
    copy(m_renderer, image->fill, at, w, h, {anchor_x, anchor_y}, item.pose.rotation, flip);
}

}  // namespace nk

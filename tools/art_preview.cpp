// Art preview: rasterises every SVG in a folder through SDL2_image, exactly as the game does,
// checks the conventions of docs/art.md and writes a labelled contact sheet (and optionally a
// sample level view) as PNG. Needs no window.
//
//   art_preview [ART_DIR] [SHEET.png] [--ppu N] [--each DIR] [--scene OUT.png] [--layout FILE]
//
// A layout file holds one sprite per line: `name x y [degrees] [scale]` in world units, the
// camera centred on 0 0 and 10 units high; `#` starts a comment. Exit status 1 if any file
// fails a check.

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One SVG as it moves through the tool: main fills name and text, check() reads the size and pivot
// from the root element, and write_sheet() and write_scene() draw from the result. Only sprites
// that pass check() reach the two writers, so they can divide by width and height, which are then
// above zero.
struct Sprite {
    std::string name;
    // The whole SVG source stays in memory because rasterise() runs on it again for each pixel
    // size needed: sheet, full size and scene.
    std::string text;
    float width = 0;  // world units
    float height = 0;
    float pivot_x = 0.5f;
    float pivot_y = 0.5f;  // from the bottom
};

// 5x7 glyphs for labels; unknown characters draw as blanks.
const std::map<char, std::array<const char*, 7>>& glyphs() {
    // Built on the first call and shared by the later ones. Each glyph is seven rows from top to
    // bottom, five columns wide, with '#' for a lit dot.
    static const std::map<char, std::array<const char*, 7>> table = {
        {'a', {".....", ".....", ".###.", "....#", ".####", "#...#", ".####"}},
        {'b', {"#....", "#....", "####.", "#...#", "#...#", "#...#", "####."}},
        {'c', {".....", ".....", ".###.", "#....", "#....", "#...#", ".###."}},
        {'d', {"....#", "....#", ".####", "#...#", "#...#", "#...#", ".####"}},
        {'e', {".....", ".....", ".###.", "#...#", "#####", "#....", ".###."}},
        {'f', {"..##.", ".#..#", ".#...", "###..", ".#...", ".#...", ".#..."}},
        {'g', {".....", ".####", "#...#", "#...#", ".####", "....#", ".###."}},
        {'h', {"#....", "#....", "#.##.", "##..#", "#...#", "#...#", "#...#"}},
        {'i', {"..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###."}},
        {'j', {"...#.", ".....", "..##.", "...#.", "...#.", "#..#.", ".##.."}},
        {'k', {"#....", "#....", "#..#.", "#.#..", "##...", "#.#..", "#..#."}},
        {'l', {".##..", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
        {'m', {".....", ".....", "##.#.", "#.#.#", "#.#.#", "#...#", "#...#"}},
        {'n', {".....", ".....", "#.##.", "##..#", "#...#", "#...#", "#...#"}},
        {'o', {".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###."}},
        {'p', {".....", "####.", "#...#", "#...#", "####.", "#....", "#...."}},
        {'q', {".....", ".####", "#...#", "#...#", ".####", "....#", "....#"}},
        {'r', {".....", ".....", "#.##.", "##..#", "#....", "#....", "#...."}},
        {'s', {".....", ".....", ".####", "#....", ".###.", "....#", "####."}},
        {'t', {".#...", ".#...", "###..", ".#...", ".#...", ".#..#", "..##."}},
        {'u', {".....", ".....", "#...#", "#...#", "#...#", "#..##", ".##.#"}},
        {'v', {".....", ".....", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
        {'w', {".....", ".....", "#...#", "#...#", "#.#.#", "#.#.#", ".#.#."}},
        {'x', {".....", ".....", "#...#", ".#.#.", "..#..", ".#.#.", "#...#"}},
        {'y', {".....", "#...#", "#...#", "#...#", ".####", "....#", ".###."}},
        {'z', {".....", ".....", "#####", "...#.", "..#..", ".#...", "#####"}},
        {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
        {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
        {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
        {'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},
        {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
        {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
        {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
        {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
        {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
        {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
        {'_', {".....", ".....", ".....", ".....", ".....", ".....", "#####"}},
        {'.', {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}},
        {'-', {".....", ".....", ".....", "#####", ".....", ".....", "....."}},
    };
    return table;
}

// Each glyph dot becomes a 2x2 pixel square.
constexpr int k_glyph_scale = 2;
// 7 rows x 2 pixels + 6 = 20: write_sheet() starts the text 4 pixels below the image, which leaves
// 2 pixels under it.
constexpr int k_label_height = 7 * k_glyph_scale + 6;

// A character takes six columns, five for the glyph and one as spacing, so "apple" is 5 x 6 x 2 =
// 60 pixels wide. The step in draw_text() must stay the same as this one.
int text_width(const std::string& text) { return int(text.size()) * 6 * k_glyph_scale; }

// x and y are the top left corner of the first glyph. The background is left as it was, since only
// lit dots are filled.
void draw_text(SDL_Surface* target, int x, int y, const std::string& text, Uint32 colour) {
    for (char c : text) {
        auto it = glyphs().find(c);
        if (it != glyphs().end()) {
            for (int row = 0; row < 7; ++row) {
                for (int col = 0; col < 5; ++col) {
                    if (it->second[row][col] != '#') continue;
                    SDL_Rect dot{x + col * k_glyph_scale, y + row * k_glyph_scale, k_glyph_scale, k_glyph_scale};
                    SDL_FillRect(target, &dot, colour);
                }
            }
        }
        // Outside the lookup test, so a character without a glyph still takes its full width and
        // the label matches text_width().
        x += 6 * k_glyph_scale;
    }
}

// Paints the backdrop that makes the transparent parts of a sprite visible once it is blended on
// top.
void fill_checker(SDL_Surface* target, const SDL_Rect& area) {
    const Uint32 light = SDL_MapRGB(target->format, 236, 236, 236);
    const Uint32 dark = SDL_MapRGB(target->format, 206, 206, 206);
    constexpr int cell = 12;
    for (int y = area.y; y < area.y + area.h; y += cell) {
        for (int x = area.x; x < area.x + area.w; x += cell) {
            // The last column and row are cut to the area, so the pattern never spills into a
            // neighbouring cell: a width of 30 gives squares of 12, 12 and 6.
            SDL_Rect r{x, y, std::min(cell, area.x + area.w - x), std::min(cell, area.y + area.h - y)};
            // Parity is counted from the area's own corner, so every image starts with a light
            // square wherever it sits on the sheet.
            SDL_FillRect(target, &r, (((x - area.x) / cell + (y - area.y) / cell) % 2) ? dark : light);
        }
    }
}

int line_of(const std::string& text, size_t offset) {
    return 1 + int(std::count(text.begin(), text.begin() + long(offset), '\n'));
}

// Value of attribute `name` inside the element text, or empty.
std::string attribute(const std::string& element, const std::string& name) {
    // The leading space makes the name match from its start: looking for "r" does not stop at the
    // end of another attribute such as "fr".
    const std::string key = " " + name + "=\"";
    size_t at = element.find(key);
    // An attribute may also begin a new line. The newline is as long as the space in key, so the
    // skip by key.size() below fits both cases.
    if (at == std::string::npos) at = element.find("\n" + name + "=\"");
    if (at == std::string::npos) return {};
    at += key.size();
    const size_t end = element.find('"', at);
    // A value without a closing quote comes back empty, just like a missing attribute.
    return end == std::string::npos ? std::string{} : element.substr(at, end - at);
}

// True only if the value holds exactly `count` numbers separated by whitespace and nothing else.
// The loop ends at the first failed read, and eof() tells the end of the text from a stray
// character: "1 2" passes for two, while "1 2px" and "1,2" do not. A missing attribute arrives as
// an empty string and fails on the count.
bool read_numbers(const std::string& value, std::vector<float>& out, size_t count) {
    std::istringstream in(value);
    out.clear();
    float v = 0;
    while (in >> v) out.push_back(v);
    return out.size() == count && in.eof();
}

// Checks the root element and the elements the rasteriser cannot draw. Prints one line per
// problem; returns false if there was any.
bool check(const std::string& path, Sprite& sprite) {
    const std::string& text = sprite.text;
    bool ok = true;
    // Reports and carries on, so one run lists several problems of a file instead of just the
    // first.
    auto fail = [&](size_t offset, const std::string& what) {
        std::fprintf(stderr, "%s:%d: %s\n", path.c_str(), line_of(text, offset), what.c_str());
        ok = false;
    };

    const size_t root = text.find("<svg");
    if (root == std::string::npos) {
        fail(0, "expected an <svg> root element");
        return false;
    }
    // The opening tag only, so attributes of child elements cannot stand in for missing ones on
    // the root. Without a '>' the count becomes huge and substr stops at the end of the text.
    const std::string element = text.substr(root, text.find('>', root) - root);
    std::vector<float> view, size, pivot;
    if (!read_numbers(attribute(element, "viewBox"), view, 4))
        fail(root, "expected viewBox=\"0 0 W H\" on the root element");
    // read_numbers() has to come first in the condition: the elements are indexed only once it has
    // confirmed that there are two. Sizes above zero keep the later divisions valid.
    if (!read_numbers(attribute(element, "data-size"), size, 2) || size[0] <= 0 || size[1] <= 0)
        fail(root, "expected data-size=\"W H\" in world units on the root element");
    if (!read_numbers(attribute(element, "data-pivot"), pivot, 2) || pivot[0] < 0 || pivot[0] > 1 || pivot[1] < 0 ||
        pivot[1] > 1)
        fail(root, "expected data-pivot=\"X Y\" as fractions from 0 to 1 on the root element");
    // The vectors may be shorter than expected after a failure above, so nothing past this point
    // may index them unless all three were read.
    if (!ok) return false;

    sprite.width = size[0];
    sprite.height = size[1];
    sprite.pivot_x = pivot[0];
    sprite.pivot_y = pivot[1];
    // The tolerance is 1% of the data-size aspect: a size of 2 x 1 accepts view boxes with an
    // aspect from 1.98 to 2.02.
    if (std::fabs(view[2] / view[3] - size[0] / size[1]) > 0.01f * size[0] / size[1])
        fail(root, "expected the viewBox aspect to equal the data-size aspect");
    // Catches a drawing with the right proportions at the wrong scale. For data-size "1.5 0.5" the
    // view box must measure 150 x 50, give or take half a unit; 300 x 100 passes the aspect test
    // but fails here.
    if (std::fabs(view[2] - size[0] * 100) > 0.5f || std::fabs(view[3] - size[1] * 100) > 0.5f)
        fail(root, "expected a viewBox of 100 units per world unit");

    // These are plain text searches over the whole file, so a match inside an XML comment is
    // reported too.
    for (const char* tag :
         {"<text", "<filter", "<clipPath", "<mask", "<pattern", "<use", "<style", "<image", "rgba("}) {
        const std::string needle = tag;
        for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
            // The character after the match decides whether the tag name ends there; a space
            // stands in when the match ends the file.
            const char next = at + needle.size() < text.size() ? text[at + needle.size()] : ' ';
            // A letter here means a longer element name that merely starts the same way. "rgba("
            // is not a tag and skips this test.
            if (needle[0] == '<' && std::isalpha(static_cast<unsigned char>(next))) continue;
            fail(at, "unsupported by the rasteriser: " + needle);
        }
    }
    // The rasteriser reads bare numbers in bounding-box gradients as pixels, so a gradient
    // written "x2=1" collapses to a flat colour; fractions of the box must be percentages.
    for (const char* tag : {"<linearGradient", "<radialGradient"}) {
        for (size_t at = text.find(tag); at != std::string::npos; at = text.find(tag, at + 1)) {
            // Just the gradient's opening tag, without its stops.
            const std::string gradient = text.substr(at, text.find('>', at) - at);
            // Coordinates in user space are drawing units, where bare numbers are right.
            if (attribute(gradient, "gradientUnits") == "userSpaceOnUse") continue;
            for (const char* coord : {"x1", "y1", "x2", "y2", "cx", "cy", "r", "fx", "fy"}) {
                // Coordinates left out are fine, but any that is written needs the percent sign,
                // even a zero: x1="0" is reported and x1="0%" is not.
                const std::string value = attribute(gradient, coord);
                if (!value.empty() && value.back() != '%')
                    fail(at, std::string("expected a percentage for ") + coord + " of a bounding-box gradient, got \"" +
                                 value + "\"");
            }
        }
    }
    // Every gradient reference must name an id defined in the file.
    for (size_t at = text.find("url(#"); at != std::string::npos; at = text.find("url(#", at + 1)) {
        const size_t end = text.find(')', at);
        // 5 is the length of "url(#", so "url(#sky)" yields "sky". If the bracket is never closed,
        // the id runs to the end of the text and the search below reports it.
        const std::string id = text.substr(at + 5, end - at - 5);
        // Searches the whole file, so the definition may come after its use.
        if (text.find("id=\"" + id + "\"") == std::string::npos) fail(at, "expected a definition of id \"" + id + "\"");
    }
    return ok;
}

// Returns a new surface that the caller must free, or null if loading or converting failed. The
// stream reads sprite.text in place, so the text must stay alive until the load is done.
SDL_Surface* rasterise(const Sprite& sprite, int w, int h) {
    SDL_RWops* rw = SDL_RWFromConstMem(sprite.text.data(), int(sprite.text.size()));
    SDL_Surface* loaded = IMG_LoadSizedSVG_RW(rw, w, h);
    // The loader leaves the stream open, so it is closed here before the result is tested, on
    // success and failure alike.
    SDL_RWclose(rw);
    if (!loaded) return nullptr;
    // RGBA32 means the bytes R, G, B, A in that order on any machine; has_ink() relies on alpha
    // being the fourth.
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    return converted;
}

// True as soon as one pixel is not fully transparent, however faint. Expects the four-byte pixels
// that rasterise() makes.
bool has_ink(SDL_Surface* image) {
    SDL_LockSurface(image);
    bool any = false;
    for (int y = 0; y < image->h && !any; ++y) {
        // Rows are stepped by pitch, in bytes, because a row may be padded beyond width x 4.
        const Uint8* row = static_cast<const Uint8*>(image->pixels) + y * image->pitch;
        for (int x = 0; x < image->w; ++x) {
            if (row[x * 4 + 3] != 0) {
                any = true;
                // Leaves only the inner loop; the `!any` in the outer condition stops the rows.
                break;
            }
        }
    }
    SDL_UnlockSurface(image);
    return any;
}

// A placed image waiting to be drawn. It holds its surface until the drawing pass frees it. The
// sprite is kept as an index because sprites that fail to rasterise get no cell, so cells and
// sprites need not line up.
struct Cell {
    size_t sprite;
    SDL_Surface* image;
    std::string label;
    SDL_Rect at;
};

// Works in two passes: the first rasterises every sprite and packs the cells into rows, which
// gives the sheet's height; the second draws them. Problems with single sprites clear `ok` while
// the rest carries on; the return value says only whether the sheet was saved.
bool write_sheet(const std::vector<Sprite>& sprites, float ppu, const std::string& out, const std::string& each_dir,
                 bool& ok) {
    constexpr int max_cell_width = 960;
    constexpr int max_cell_height = 480;
    constexpr int sheet_width = 2400;
    constexpr int gap = 16;
    std::vector<Cell> cells;
    // x and y are the corner of the next cell, and shelf is the tallest cell so far in the current
    // row.
    int x = gap, y = gap, shelf = 0;
    for (size_t i = 0; i < sprites.size(); ++i) {
        const Sprite& s = sprites[i];
        // Backdrops would dwarf everything else at full size: shrink them to fit a cell.
        const float scale = std::min({ppu, max_cell_width / s.width, max_cell_height / s.height});
        // At 120 pixels per unit a 16 x 10 sprite gets the smallest of 120, 960 / 16 = 60 and 480
        // / 10 = 48, so it is drawn at 768 x 480. The lower limit of 1 keeps a very thin sprite
        // from rounding to zero pixels.
        const int w = std::max(1, int(std::lround(s.width * scale)));
        const int h = std::max(1, int(std::lround(s.height * scale)));
        SDL_Surface* image = rasterise(s, w, h);
        if (!image) {
            std::fprintf(stderr, "%s.svg: the rasteriser failed: %s\n", s.name.c_str(), IMG_GetError());
            ok = false;
            // No cell is added, so the drawing pass never meets a null image.
            continue;
        }
        // One pixel of difference is accepted, as width and height were each rounded on their own.
        if (std::abs(image->w - w) > 1 || std::abs(image->h - h) > 1) {
            std::fprintf(stderr, "%s.svg: expected %dx%d pixels from the rasteriser, got %dx%d\n", s.name.c_str(), w, h,
                         image->w, image->h);
            ok = false;
        }
        if (!has_ink(image)) {
            std::fprintf(stderr, "%s.svg: expected something to draw, the image is empty\n", s.name.c_str());
            ok = false;
        }
        if (!each_dir.empty()) {
            // The separate files are wanted at full size, so a sprite shrunk for the sheet is
            // rasterised a second time. Otherwise the sheet's own image is reused, and it must not
            // be freed here because its cell still needs it.
            SDL_Surface* full =
                scale == ppu ? image : rasterise(s, int(std::lround(s.width * ppu)), int(std::lround(s.height * ppu)));
            if (full) IMG_SavePNG(full, (fs::path(each_dir) / (s.name + ".png")).string().c_str());
            if (full && full != image) SDL_FreeSurface(full);
        }
        std::string label = s.name;
        // Says how far a sprite was shrunk: a scale of 48 at 120 pixels per unit adds "x40%".
        if (scale != ppu) label += " x" + std::to_string(int(std::lround(scale * 100 / ppu))) + "%";
        // A narrow sprite with a long name takes the width of its label, so neighbouring labels do
        // not run into each other.
        const int cw = std::max(image->w, text_width(label));
        const int ch = image->h + k_label_height;
        // Starts a new row when the cell and its right margin no longer fit. Cells of 960 begin at
        // 16 and 992; a third at 1968 would need 2944 of the 2400 pixels, so it wraps.
        if (x + cw + gap > sheet_width) {
            x = gap;
            y += shelf + gap;
            shelf = 0;
        }
        cells.push_back({i, image, label, SDL_Rect{x, y, image->w, image->h}});
        x += cw + gap;
        shelf = std::max(shelf, ch);
    }
    // y is the top of the last row. With no cells at all this is still 16 + 0 + 16 = 32, a valid
    // sheet.
    const int height = y + shelf + gap;
    SDL_Surface* sheet = SDL_CreateRGBSurfaceWithFormat(0, sheet_width, height, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(sheet, nullptr, SDL_MapRGB(sheet->format, 250, 247, 240));
    const Uint32 ink = SDL_MapRGB(sheet->format, 46, 31, 26);
    const Uint32 pivot_mark = SDL_MapRGB(sheet->format, 230, 40, 140);
    for (Cell& c : cells) {
        fill_checker(sheet, c.at);
        // With blending the checkerboard shows through transparent pixels.
        SDL_SetSurfaceBlendMode(c.image, SDL_BLENDMODE_BLEND);
        // The blit writes the clipped rectangle back into c.at, which the lines below read. The
        // packing keeps images inside the sheet, so the values stay as they were.
        SDL_BlitSurface(c.image, nullptr, sheet, &c.at);
        const Sprite& s = sprites[c.sprite];
        const int px = c.at.x + int(s.pivot_x * c.at.w);
        // The pivot counts up from the bottom while pixel rows count down: 0.25 on an image 100
        // pixels high lands on row 75.
        const int py = c.at.y + int((1 - s.pivot_y) * c.at.h);
        // Two bars of nine pixels that cross on the pivot, four to each side of it.
        SDL_Rect h{px - 4, py, 9, 1}, v{px, py - 4, 1, 9};
        SDL_FillRect(sheet, &h, pivot_mark);
        SDL_FillRect(sheet, &v, pivot_mark);
        draw_text(sheet, c.at.x, c.at.y + c.at.h + 4, c.label, ink);
        SDL_FreeSurface(c.image);
    }
    const bool saved = IMG_SavePNG(sheet, out.c_str()) == 0;
    if (!saved) std::fprintf(stderr, "%s: could not write the sheet: %s\n", out.c_str(), IMG_GetError());
    SDL_FreeSurface(sheet);
    return saved;
}

// Drawn from top to bottom, so later lines cover earlier ones and the sky has to come first. Every
// name must be among the checked sprites, or write_scene() reports the line and returns false.
const char* k_default_layout = R"(
sky_noon 0 0
cloud_1 -6 3.2
cloud_2 5 3.8
mountains 0 -1.5
hills_far 0 -2
torii -7 -2.5
dojo 5.5 -2
tree -3.5 -1.5
bamboo 8.6 -1
bamboo_short 8.1 -2.5
lantern -5.2 -3.5
bush_1 -1.5 -3.6
plant_1 1.2 -3.6
ground 0 -5
wood_post 0 -2
plank 0 0.25
apple -0.4 0.875
orange 0.6 0.85
plank_vertical 3 -2.5
paper_target 3.26 -2
watermelon -1.8 -3.5
bystander 1.8 -3.05
bystander_2 -4.5 -3.05 0 1
katana_1 -6.5 1 20
shuriken_2 -4 2 15
sungod_3 -2.2 2.5
aim_arrow -6.5 -0.5 30
aim_mask -6.5 -0.5
blossom 2 2
blossom 2.6 1.6 40
button_menu -7.9 4.2
coin 6.6 4.2
progress_dot 7.2 4.2
progress_dot 7.6 4.2
progress_ring 7.4 2.8
)";

// Draws the layout line by line and keeps going past bad lines, so the picture is still written;
// the result is false if any line was rejected or the file could not be saved.
bool write_scene(const std::vector<Sprite>& sprites, const std::string& layout, const std::string& out) {
    // 1080 pixels / 108 gives the view its 10 world units of height. This is independent of --ppu,
    // which affects the sheet and the separate files.
    constexpr float ppu = 108;
    constexpr int width = 1920, height = 1080;
    std::map<std::string, const Sprite*> by_name;
    // The map points into the vector, which must not change while the map is in use.
    for (const Sprite& s : sprites) by_name[s.name] = &s;

    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    // The software renderer draws straight into the target surface, so no window is involved.
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target);
    SDL_SetRenderDrawColor(renderer, 40, 40, 40, 255);
    SDL_RenderClear(renderer);
    std::istringstream lines(layout);
    std::string line;
    int number = 0;
    bool ok = true;
    while (std::getline(lines, line)) {
        ++number;
        // Without a '#' the find gives npos and substr keeps the whole line.
        line = line.substr(0, line.find('#'));
        std::istringstream in(line);
        std::string name;
        // If the line ends after the position, the reads of degrees and scale leave these defaults
        // untouched.
        float x = 0, y = 0, degrees = 0, scale = 1;
        // Blank lines and lines with only a comment are skipped, but they have been counted, so
        // the reported numbers match the file.
        if (!(in >> name)) continue;
        if (!(in >> x >> y)) {
            std::fprintf(stderr, "layout:%d: expected `name x y [degrees] [scale]`\n", number);
            ok = false;
            continue;
        }
        in >> degrees >> scale;
        auto it = by_name.find(name);
        if (it == by_name.end()) {
            std::fprintf(stderr, "layout:%d: expected the name of a sprite, got \"%s\"\n", number, name.c_str());
            ok = false;
            continue;
        }
        const Sprite& s = *it->second;
        // Only the size of the scale matters here; its sign selects the mirrored drawing below.
        const float w = s.width * ppu * std::fabs(scale), h = s.height * ppu * std::fabs(scale);
        SDL_Surface* image = rasterise(s, int(std::lround(w)), int(std::lround(h)));
        if (!image) continue;
        SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, image);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        // The pivot in pixels from the image's top left corner. It serves both to place the image
        // and as the point it turns about, so rotation leaves the pivot where the layout put it.
        const SDL_FPoint centre{s.pivot_x * w, (1 - s.pivot_y) * h};
        // World y points up and pixel y down, with the origin in the middle of the picture:
        // position 0 -2 puts the pivot at 960, 540 + 216 = 756.
        const SDL_FRect dst{width / 2.0f + x * ppu - centre.x, height / 2.0f - y * ppu - centre.y, w, h};
        // World turns are counter-clockwise, SDL's are clockwise.
        SDL_RenderCopyExF(renderer, texture, nullptr, &dst, -degrees, &centre,
                          scale < 0 ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
        SDL_DestroyTexture(texture);
        SDL_FreeSurface(image);
    }
    // Drawing commands may still be queued, so they are flushed to the surface before it is saved.
    SDL_RenderPresent(renderer);
    if (IMG_SavePNG(target, out.c_str()) != 0) {
        std::fprintf(stderr, "%s: could not write the scene: %s\n", out.c_str(), IMG_GetError());
        ok = false;
    }
    // The renderer draws into the surface, so it has to go first.
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(target);
    return ok;
}

}  // namespace

// Exits with 0 if everything passed, 1 if a check or an output failed, and 2 if the run could not
// proceed: a missing option value, SDL not starting, or an unreadable folder or layout.
int main(int argc, char** argv) {
    std::string art_dir = "content/art", sheet = "/tmp/art_sheet.png", each_dir, scene, layout_path;
    float ppu = 120;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument as the option's value and moves i past it, so the loop does not
        // read it again as an argument of its own.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s: expected a value\n", arg.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        // Text that is not a number parses as 0 and is raised to 1, which keeps the scale and the
        // division in the label above zero.
        if (arg == "--ppu")
            ppu = std::max(1.0f, std::strtof(value().c_str(), nullptr));
        else if (arg == "--each")
            each_dir = value();
        else if (arg == "--scene")
            scene = value();
        else if (arg == "--layout")
            layout_path = value();
        else
            positional.push_back(arg);
    }
    if (positional.size() > 0) art_dir = positional[0];
    if (positional.size() > 1) sheet = positional[1];

    // No subsystem is requested, so this works on a machine without a display.
    if (SDL_Init(0) != 0 || IMG_Init(IMG_INIT_PNG) == 0) {
        std::fprintf(stderr, "SDL could not start: %s\n", SDL_GetError());
        return 2;
    }
    bool ok = true;
    std::vector<Sprite> sprites;
    std::vector<fs::path> files;
    std::error_code error;
    // With the error code given, a folder that cannot be opened yields an empty range instead of
    // an exception, and the test after the loop reports it.
    for (const auto& entry : fs::directory_iterator(art_dir, error))
        if (entry.path().extension() == ".svg") files.push_back(entry.path());
    if (error) {
        std::fprintf(stderr, "%s: expected a folder of SVG files: %s\n", art_dir.c_str(), error.message().c_str());
        return 2;
    }
    // Directory order is unspecified; sorting keeps the sheet and the messages in the same order
    // from run to run.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        Sprite s;
        s.name = file.stem().string();
        s.text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // One message per file is enough, hence the break. A badly named file still goes through
        // check() and can appear on the sheet, but the run ends with status 1.
        for (char c : s.name)
            if (!(std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) ||
                  c == '_')) {
                std::fprintf(stderr, "%s: expected a lower_snake_case file name\n", file.string().c_str());
                ok = false;
                break;
            }
        if (check(file.string(), s))
            sprites.push_back(std::move(s));
        else
            ok = false;
    }
    if (!each_dir.empty()) fs::create_directories(each_dir, error);
    // Runs even if some files failed, so the sheet shows those that passed.
    if (!write_sheet(sprites, ppu, sheet, each_dir, ok)) ok = false;
    if (!scene.empty()) {
        // The built-in layout applies unless --layout replaces it; a layout file given without
        // --scene is not read.
        std::string layout = k_default_layout;
        if (!layout_path.empty()) {
            std::ifstream in(layout_path);
            if (!in) {
                std::fprintf(stderr, "%s: expected a readable layout file\n", layout_path.c_str());
                return 2;
            }
            layout.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        if (!write_scene(sprites, layout, scene)) ok = false;
    }
    std::printf("%zu sprites checked, sheet %s%s%s\n", sprites.size(), sheet.c_str(), scene.empty() ? "" : ", scene ",
                scene.c_str());
    IMG_Quit();
    SDL_Quit();
    return ok ? 0 : 1;
}

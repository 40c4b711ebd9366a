#pragma once

#include "platform/engine.h"

#include <SDL.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace nk {

// A picture drawn by the software renderer with no window at all: screenshots, tests and
// benchmarks draw here exactly as a window would.
class OffscreenCanvas {
public:
    static std::unique_ptr<OffscreenCanvas> create(int width, int height, std::string& error);
    ~OffscreenCanvas();
    OffscreenCanvas(const OffscreenCanvas&) = delete;
    OffscreenCanvas& operator=(const OffscreenCanvas&) = delete;

    SDL_Renderer* renderer() const { return m_renderer; }
    Screen screen() const;
    // Colour of the pixel at (x, y) from the top left.
    SDL_Color pixel(int x, int y) const;
    // Every pixel, row by row, in the canvas's ARGB format.
    std::vector<Uint32> pixels() const;
    bool save_png(const std::filesystem::path& file, std::string& error) const;

private:
    OffscreenCanvas() = default;
    SDL_Surface* m_surface = nullptr;
    SDL_Renderer* m_renderer = nullptr;
};

}  // namespace nk

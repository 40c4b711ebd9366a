#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nk {

// Which SDL renderer draws the window. Filling pixels is the game's whole drawing cost: an
// OpenGL that is itself a software rasteriser spends several cores on what SDL's software
// renderer does on one, straight into the window's surface.
enum class RendererKind {
    Accelerated,  // SDL's first accelerated renderer, as SDL picks it
    Software,  // SDL's software renderer on the window surface, framebuffer acceleration off
    SdlHint,  // whatever SDL_RENDER_DRIVER names: the player chose
};

// What the choice sees: the --renderer option ("auto", "software" or "accelerated"), the
// SDL_RENDER_DRIVER hint (empty when unset) and the OpenGL renderer string, when one was
// read (nothing when OpenGL could not be opened).
struct RendererInputs {
    std::string option = "auto";
    std::string render_driver_hint;
    std::optional<std::string> gl_renderer;
};

struct RendererChoice {
    RendererKind kind = RendererKind::Accelerated;
    std::string reason;  // why, for the log line
};

// True for the renderer strings of Mesa's software rasterisers (llvmpipe, softpipe, swrast).
bool software_rasteriser(std::string_view gl_renderer);

// The option wins, then the hint, then what OpenGL turned out to be.
RendererChoice choose_renderer(const RendererInputs& inputs);

// Whether choose_renderer needs the OpenGL string at all (no --renderer, no hint): reading
// it costs a GL context, which is worth avoiding when the answer is already known.
bool renderer_needs_probe(const RendererInputs& inputs);

// Reads the OpenGL renderer string in a short-lived child process, so that the GL driver's
// threads and memory never live in the game's own process. Call before SDL is started.
// Nothing if the child cannot open OpenGL within `timeout_ms`.
std::optional<std::string> probe_gl_renderer(int timeout_ms = 3000);

// The whole choice for the desktop game: reads the hint, probes when it has to, and
// applies a software choice's framebuffer hint. Platforms that pick their renderer some
// other way (a browser) skip this and open the window with RendererKind::Accelerated.
RendererChoice choose_window_renderer(const std::string& option);

}  // namespace nk

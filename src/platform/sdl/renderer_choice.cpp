/*
 * Decides which kind of SDL renderer the window gets and words the reason for it.
 * choose_window_renderer gathers the option and the driver hint, and asks OpenGL for its renderer
 * string only when neither settles the matter. That question is put in a forked child, which
 * answers with one line through a pipe before a deadline. choose_renderer then decides from the
 * gathered inputs alone, without touching SDL.
 */
#include "platform/sdl/renderer_choice.h"

#include <SDL.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>

namespace nk {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
    // plain char can hold.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

constexpr unsigned kGlRenderer = 0x1F01;  // GL_RENDERER

// The child's whole life: open OpenGL on a hidden window, write its renderer string, leave
// without running the parent's exit handlers.
[[noreturn]] void probe_child(int out) {
    std::string name;
    if (SDL_Init(SDL_INIT_VIDEO) == 0) {
        SDL_Window* w = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        // Each step yields null when the one before it failed, so any failure ends in an empty
        // name and nothing is written.
        SDL_GLContext context = w ? SDL_GL_CreateContext(w) : nullptr;
        using GetString = const unsigned char* (*)(unsigned);
        auto get = context ? reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString")) : nullptr;
        if (const unsigned char* s = get ? get(kGlRenderer) : nullptr) name = reinterpret_cast<const char*>(s);
    }
    // A newline marks the end of the answer, so the name itself may not contain one.
    name.erase(std::remove(name.begin(), name.end(), '\n'), name.end());
    if (!name.empty()) {
        name += '\n';
        [[maybe_unused]] const ssize_t n = ::write(out, name.data(), name.size());
    }
    ::_exit(name.empty() ? 1 : 0);
}

}  // namespace

// Looks for the names anywhere in the string, ignoring case. Names in the list must be lower case
// to match.
bool software_rasteriser(std::string_view gl_renderer) {
    const std::string s = lower(gl_renderer);
    // swrast's own string is "Software Rasterizer".
    for (const char* name : {"llvmpipe", "softpipe", "swrast", "software rasterizer"})
        if (s.find(name) != std::string::npos) return true;
    return false;
}

// Has to agree with the order of tests in choose_renderer: false is right only where that function
// returns before it looks at the OpenGL string.
bool renderer_needs_probe(const RendererInputs& in) {
    return (in.option.empty() || in.option == "auto") && in.render_driver_hint.empty();
}

RendererChoice choose_renderer(const RendererInputs& in) {
    if (in.option == "software") return {RendererKind::Software, "--renderer software"};
    if (in.option == "accelerated") return {RendererKind::Accelerated, "--renderer accelerated"};
    if (!in.render_driver_hint.empty()) return {RendererKind::SdlHint, "SDL_RENDER_DRIVER=" + in.render_driver_hint};
    // Has to stay ahead of the lines below, which dereference the optional.
    if (!in.gl_renderer) return {RendererKind::Accelerated, "OpenGL could not be opened to ask what it runs on"};
    if (software_rasteriser(*in.gl_renderer))
        return {RendererKind::Software, "OpenGL here is \"" + *in.gl_renderer + "\", a software rasteriser"};
    return {RendererKind::Accelerated, "OpenGL runs on \"" + *in.gl_renderer + "\""};
}

std::optional<std::string> probe_gl_renderer(int timeout_ms) {
    int fds[2];
    if (::pipe(fds) != 0) return std::nullopt;
    // Only the calling thread exists in the child, and a lock held by another thread would stay
    // locked there. That is a reason to call this before SDL starts any.
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return std::nullopt;
    }
    if (child == 0) {
        ::close(fds[0]);
        probe_child(fds[1]);
    }
    ::close(fds[1]);
    // With the parent's write end closed, read returns 0 once the child exits, so a failed probe
    // ends the loop early instead of using up the timeout.
    std::string text;
    // One fixed deadline: each poll gets only the time left, so output arriving in pieces cannot
    // stretch the wait.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0));
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        if (left <= 0) break;
        pollfd p{fds[0], POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) break;
        char buffer[256];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.find('\n') != std::string::npos || text.size() > 4096) break;
    }
    ::close(fds[0]);
    int status = 0;
    // 0 means the child is still running. It is killed and then waited for, so no zombie is left
    // behind.
    if (::waitpid(child, &status, WNOHANG) == 0) {
        // Still opening OpenGL after the wait, or stuck in it.
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    // Without a newline the answer was cut off or never came, and a partial name is not used.
    const std::size_t line = text.find('\n');
    if (line == std::string::npos || line == 0) return std::nullopt;
    return text.substr(0, line);
}

RendererChoice choose_window_renderer(const std::string& option) {
    RendererInputs in;
    in.option = option;
    // SDL_GetHint also sees the environment variable of that name, which is how a player's setting
    // gets here.
    if (const char* hint = SDL_GetHint(SDL_HINT_RENDER_DRIVER)) in.render_driver_hint = hint;
    if (renderer_needs_probe(in)) in.gl_renderer = probe_gl_renderer();
    RendererChoice choice = choose_renderer(in);
    // A hint the player set in the environment still wins over this one.
    if (choice.kind == RendererKind::Software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return choice;
}

}  // namespace nk

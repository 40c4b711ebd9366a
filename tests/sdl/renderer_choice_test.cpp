// Which renderer draws the window, from what the program sees: the option, SDL's hint and
// the OpenGL renderer string.

#include "platform/sdl/renderer_choice.h"

#include <gtest/gtest.h>

using namespace nk;

// Matching ignores letter case, as "LLVMPIPE" shows, and has to look for more than "llvm": the AMD
// row names LLVM 15.0.6 in its driver details yet is a graphics card. An empty string counts as no
// software rasteriser.
TEST(RendererChoiceTest, SoftwareRasterisersAreToldFromGraphicsCards) {
    struct Case {
        const char* gl;
        bool software;
    };
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Mesa DRI swrast", true},
        {"LLVMPIPE", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
        {"virgl (Intel(R) Iris(R) Xe Graphics)", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(software_rasteriser(c.gl), c.software) << c.gl;
}

// An option other than "auto" settles the choice, then a hint that is not empty, and only after
// both the OpenGL string.
TEST(RendererChoiceTest, OptionThenHintThenWhatOpenGlRunsOn) {
    struct Case {
        // Option, hint and OpenGL string, in that order. The last is std::nullopt when OpenGL
        // could not be opened.
        RendererInputs in;
        // True where neither option nor hint decides, so OpenGL has to be asked. In the false rows
        // the OpenGL string must not sway the result.
        bool probe;
        RendererKind kind;
        const char* reason;
    };
    const Case cases[] = {
        {{"auto", "", "llvmpipe (LLVM 15.0.6, 256 bits)"},
         true,
         RendererKind::Software,
         "OpenGL here is \"llvmpipe (LLVM 15.0.6, 256 bits)\", a software rasteriser"},
        {{"auto", "", "Mesa Intel(R) UHD Graphics 620 (KBL GT2)"},
         true,
         RendererKind::Accelerated,
         "OpenGL runs on \"Mesa Intel(R) UHD Graphics 620 (KBL GT2)\""},
        // No OpenGL at all (no display driver for it): SDL picks as it always did.
        {{"auto", "", std::nullopt},
         true,
         RendererKind::Accelerated,
         "OpenGL could not be opened to ask what it runs on"},
        {{"auto", "opengl", "llvmpipe (LLVM 15.0.6, 256 bits)"},
         false,
         RendererKind::SdlHint,
         "SDL_RENDER_DRIVER=opengl"},
        {{"auto", "software", std::nullopt}, false, RendererKind::SdlHint, "SDL_RENDER_DRIVER=software"},
        {{"software", "opengl", "NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2"},
         false,
         RendererKind::Software,
         "--renderer software"},
        {{"accelerated", "", "llvmpipe (LLVM 15.0.6, 256 bits)"},
         false,
         RendererKind::Accelerated,
         "--renderer accelerated"},
    };
    for (const Case& c : cases) {
        const std::string what = c.in.option + " / " + c.in.render_driver_hint + " / " + c.in.gl_renderer.value_or("-");
        // Some rows expect a probe although their string is already filled in, so the answer has
        // to come from option and hint alone.
        EXPECT_EQ(renderer_needs_probe(c.in), c.probe) << what;
        const RendererChoice choice = choose_renderer(c.in);
        EXPECT_EQ(choice.kind, c.kind) << what;
        EXPECT_EQ(choice.reason, c.reason) << what;
    }
}

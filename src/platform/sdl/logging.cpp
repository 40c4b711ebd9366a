#include "platform/sdl/logging.h"

#include <SDL.h>

#ifndef __EMSCRIPTEN__
#include <execinfo.h>
#endif
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <streambuf>

namespace nk {

namespace fs = std::filesystem;

namespace {

// Passes everything on to both buffers.
class TeeBuffer final : public std::streambuf {
public:
    TeeBuffer(std::streambuf* a, std::streambuf* b) : m_a(a), m_b(b) {}

protected:
    int overflow(int c) override {
        if (c == EOF) return !EOF;
        const int r1 = m_a->sputc(static_cast<char>(c));
        const int r2 = m_b->sputc(static_cast<char>(c));
        return r1 == EOF || r2 == EOF ? EOF : c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        m_a->sputn(s, n);
        m_b->sputn(s, n);
        return n;
    }
    int sync() override { return m_a->pubsync() | m_b->pubsync(); }

private:
    std::streambuf* m_a;
    std::streambuf* m_b;
};

void sdl_to_stderr(void*, int, SDL_LogPriority, const char* message) { std::cerr << message << '\n'; }

#ifndef __EMSCRIPTEN__
char g_report[4096];
char g_notice[4352];

void write_all(int fd, const char* s) {
    std::size_t left = std::strlen(s);
    while (left > 0) {
        const ssize_t n = ::write(fd, s, left);
        if (n <= 0) return;
        s += n;
        left -= static_cast<std::size_t>(n);
    }
}

void on_fatal_signal(int sig) {
    // Only calls that are safe in a signal handler, on memory set up beforehand.
    const int fd = ::open(g_report, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
        write_all(fd, "nagekiri " NK_VERSION " stopped on signal ");
        const char* name = sigabbrev_np(sig);
        write_all(fd, name ? name : "?");
        write_all(fd, "\nbacktrace:\n");
        void* frames[64];
        const int n = ::backtrace(frames, 64);
        ::backtrace_symbols_fd(frames, n, fd);
        ::close(fd);
    }
    write_all(STDERR_FILENO, g_notice);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}
#endif

}  // namespace

bool start_log_file(const fs::path& file, std::uintmax_t keep_bytes) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (fs::file_size(file, ec) > keep_bytes && !ec) fs::rename(file, file.string() + ".old", ec);
    // Open for the whole process and never destroyed: standard error may be written to
    // until the very end, after static objects are gone.
    auto* log = new std::ofstream(file, std::ios::app);
    SDL_LogSetOutputFunction(&sdl_to_stderr, nullptr);
    if (!*log) {
        delete log;
        return false;
    }
    std::cerr.rdbuf(new TeeBuffer(std::cerr.rdbuf(), log->rdbuf()));
    std::cerr << "nagekiri " << NK_VERSION << " started\n";
    return true;
}

void write_crash_reports_to(const fs::path& report) {
#ifdef __EMSCRIPTEN__
    // A page has no signals to catch; the browser's console shows where it stopped.
    (void)report;
#else
    std::snprintf(g_report, sizeof g_report, "%s", report.c_str());
    std::snprintf(g_notice, sizeof g_notice,
                  "nagekiri: the game stopped on an error; a report for the developers is in %s\n", g_report);
    // The backtrace library loads on first use; not inside the handler.
    void* warm[1];
    ::backtrace(warm, 1);
    for (int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) std::signal(sig, &on_fatal_signal);
#endif
}

fs::path user_folder(const char* variable, const char* under_home) {
    if (const char* xdg = std::getenv(variable); xdg && *xdg == '/') return fs::path(xdg) / "nagekiri";
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / under_home / "nagekiri";
    return {};
}

}  // namespace nk

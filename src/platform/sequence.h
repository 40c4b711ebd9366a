#pragma once

#include <coroutine>
#include <exception>
#include <utility>

namespace nk {

// A timed sequence: a coroutine that runs in steps and waits game time between them.
//
//     Sequence GOD::New() { allow = false; co_await wait(1.75); ... }
//     start_sequence(New());
//
// Calling the function runs it at once up to its first wait; start_sequence hands it to
// the engine, which resumes it when the wait is over and ends it when the owner's object
// is destroyed or switched off. Awaiters stay small and trivially copyable: g++ 12
// miscompiles richer ones inside co_await expressions.
class [[nodiscard]] Sequence {
public:
    struct promise_type {
        double wait = 0.0;
        bool real_time = false;

        Sequence get_return_object() { return Sequence{Handle::from_promise(*this)}; }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { std::terminate(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence(Sequence&& other) noexcept : m_handle(std::exchange(other.m_handle, {})) {}
    Sequence& operator=(Sequence&& other) noexcept {
        if (this != &other) {
            if (m_handle) m_handle.destroy();
            m_handle = std::exchange(other.m_handle, {});
        }
        return *this;
    }
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence() {
        if (m_handle) m_handle.destroy();
    }

    Handle release() { return std::exchange(m_handle, {}); }
    bool done() const { return !m_handle || m_handle.done(); }

private:
    explicit Sequence(Handle h) : m_handle(h) {}
    Handle m_handle;
};

// Waits the given seconds of game time (scaled by the time scale); 0 waits for the next frame.
struct Wait {
    double seconds;
    bool real_time;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const noexcept {
        h.promise().wait = seconds;
        h.promise().real_time = real_time;
    }
    void await_resume() const noexcept {}
};

inline Wait wait(double seconds) { return Wait{seconds, false}; }
// Waits real seconds, untouched by the time scale (slow motion).
inline Wait wait_real(double seconds) { return Wait{seconds, true}; }
inline Wait next_frame() { return Wait{0.0, false}; }

}  // namespace nk

#pragma once

#include <memory>

namespace nk {

// Base of everything a Ref can point at. The cell is shared with every Ref to this
// object and is cleared when the object is really destroyed (at the end of the frame
// that asked for it), so stale Refs test empty instead of dangling.
class Tracked {
public:
    Tracked() : m_cell(std::make_shared<Tracked*>(this)) {}
    Tracked(const Tracked&) = delete;
    Tracked& operator=(const Tracked&) = delete;
    virtual ~Tracked() { *m_cell = nullptr; }

    const std::shared_ptr<Tracked*>& cell() const { return m_cell; }

private:
    std::shared_ptr<Tracked*> m_cell;
};

// An object or component worth acting on: set, and not on its way out (a destruction asked
// for this frame is carried out at its end).
template <class T>
bool usable(const T* target) {
    return target && !target->pending_destroy();
}

// A weak reference to an Object or Component.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : m_cell(target ? static_cast<const Tracked*>(target)->cell() : nullptr) {}
    template <class U>
    Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.get())) {}

    T* get() const {
        if (!m_cell || !*m_cell) return nullptr;
        return static_cast<T*>(*m_cell);
    }
    // The target while it lives on: nullptr once it is destroyed or on its way out.
    T* live() const {
        T* t = get();
        return usable(t) ? t : nullptr;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    void reset() { m_cell.reset(); }

    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

private:
    std::shared_ptr<Tracked*> m_cell;
};

}  // namespace nk

// The one shape of the program's replaceable handlers (message and input boxes, own
// dialogs, programs and addresses handed to the desktop): the program calls the real
// function unless a test has put its own in place.
#pragma once

#include <type_traits>
#include <utility>

template <class Fn>
class TzHandlerSlot {
public:
    explicit TzHandlerSlot(Fn real) : m_real(std::move(real)) {}

    // Puts handler in place (an empty one: the real function again); returns the one
    // it replaced, empty when that was the real function.
    Fn Replace(Fn handler)
    {
        std::swap(m_override, handler);
        return handler;
    }
    bool Overridden() const { return static_cast<bool>(m_override); }

    template <class... Args>
    decltype(auto) operator()(Args&&... args) const
    {
        return (m_override ? m_override : m_real)(std::forward<Args>(args)...);
    }

private:
    Fn m_real;
    Fn m_override;
};

// Puts a handler in place through its setter (e.g. Tz_SetMessageHandler) for the
// lifetime of the object and restores the previous one after.
template <class Fn>
class TzScopedHandler {
public:
    using Setter = Fn (*)(Fn);
    TzScopedHandler(Setter set, std::type_identity_t<Fn> handler) : m_set(set), m_previous(set(std::move(handler))) {}
    ~TzScopedHandler() { m_set(std::move(m_previous)); }
    TzScopedHandler(const TzScopedHandler&) = delete;
    TzScopedHandler& operator=(const TzScopedHandler&) = delete;

private:
    Setter m_set;
    Fn m_previous;
};

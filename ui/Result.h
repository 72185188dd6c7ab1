#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace ui {

// Why the window layer could not set something up: one line for the user, without the
// program's name or a newline. Only the program's entry point decides what happens next.
struct Error {
    std::string message;
};

// A set-up step's value, or the Error that stopped it.
template<typename T>
class [[nodiscard]] Result {
public:
    Result(T value)
        : m_state(std::in_place_index<0>, std::move(value))
    {
    }
    Result(Error error)
        : m_state(std::in_place_index<1>, std::move(error))
    {
    }

    bool has_value() const { return m_state.index() == 0; }
    explicit operator bool() const { return has_value(); }

    T& value() & { return std::get<0>(m_state); }
    T&& value() && { return std::get<0>(std::move(m_state)); }
    T& operator*() & { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }

    Error const& error() const { return std::get<1>(m_state); }

private:
    std::variant<T, Error> m_state;
};

// A set-up step with nothing to hand back.
template<>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error)
        : m_error(std::move(error))
    {
    }

    bool has_value() const { return !m_error; }
    explicit operator bool() const { return has_value(); }

    Error const& error() const { return *m_error; }

private:
    std::optional<Error> m_error;
};

}

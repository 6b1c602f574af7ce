#pragma once

#include <QString>

#include <concepts>
#include <type_traits>
#include <utility>
#include <variant>

// What the OS said when an operation failed, in its own words.
struct PlatformError {
    QString description;
};

// A value, or why there is none. The one shape of a failure above the
// Qt-free core: the platform returns Result<T> (its error is the OS's own
// words), an install's steps return Outcome<T> (updates/Outcome.h: the same
// type with a wider error). Nothing here throws, so nothing can escape into
// Qt's event loop.
template <typename T, typename E = PlatformError>
class [[nodiscard]] Result {
public:
    Result(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    Result(E error) : m_state(std::in_place_index<1>, std::move(error)) {}
    // Any kind of error that E is made of (for a variant, each of its kinds).
    template <typename F>
        requires(std::constructible_from<E, F> && !std::same_as<std::remove_cvref_t<F>, E>
                 && !std::constructible_from<T, F>)
    Result(F&& error) : Result(E(std::forward<F>(error)))
    {
    }

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    const T& value() const& { return std::get<0>(m_state); }
    T&& value() && { return std::get<0>(std::move(m_state)); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    const T* operator->() const { return &value(); }

    const E& error() const { return std::get<1>(m_state); }

private:
    std::variant<T, E> m_state;
};

template <typename E>
class [[nodiscard]] Result<void, E> {
public:
    Result() = default;
    Result(E error) : m_error(std::move(error)), m_failed(true) {}
    template <typename F>
        requires(std::constructible_from<E, F> && !std::same_as<std::remove_cvref_t<F>, E>)
    Result(F&& error) : Result(E(std::forward<F>(error)))
    {
    }
    // Whether another step went well, its value left aside.
    template <typename U, typename F>
        requires std::constructible_from<E, const F&>
    Result(const Result<U, F>& other)
    {
        if (!other)
            *this = Result(E(other.error()));
    }

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const E& error() const { return m_error; }

private:
    E m_error{};
    bool m_failed = false;
};

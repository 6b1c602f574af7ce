#pragma once

#include <QString>

#include <utility>
#include <variant>

// What the OS said when an operation failed, in its own words.
struct PlatformError {
    QString description;
};

// A value, or the platform's error. For operations whose failure the caller
// reports to the user with the platform's own description.
template <typename T>
class Result {
public:
    Result(T value) : m_state(std::move(value)) {}
    Result(PlatformError error) : m_state(std::move(error)) {}

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }
    const T& value() const& { return std::get<0>(m_state); }
    T&& value() && { return std::get<0>(std::move(m_state)); }
    const PlatformError& error() const { return std::get<1>(m_state); }

private:
    std::variant<T, PlatformError> m_state;
};

template <>
class Result<void> {
public:
    Result() = default;
    Result(PlatformError error) : m_error(std::move(error)), m_failed(true) {}

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const PlatformError& error() const { return m_error; }

private:
    PlatformError m_error;
    bool m_failed = false;
};

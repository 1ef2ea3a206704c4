#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <variant>

namespace pm {

// A value or the text of what went wrong; host calls that can fail return
// this instead of throwing, so callers turn failures into typed results.
template <typename T>
class Result {
public:
    Result(T value) : m_value(std::move(value)) {} // NOLINT(google-explicit-constructor)
    static Result failure(QString error) { return Result(Error{std::move(error)}); }

    bool ok() const { return std::holds_alternative<T>(m_value); }
    explicit operator bool() const { return ok(); }
    const T& value() const { return std::get<T>(m_value); }
    T& value() { return std::get<T>(m_value); }
    const T* operator->() const { return &value(); }
    const T& operator*() const { return value(); }
    QString error() const { return ok() ? QString() : std::get<Error>(m_value).text; }

private:
    struct Error {
        QString text;
    };
    explicit Result(Error e) : m_value(std::move(e)) {}
    std::variant<T, Error> m_value;
};

struct Unit {
    friend bool operator==(Unit, Unit) { return true; }
};
using Status = Result<Unit>;
inline Status succeeded() { return Status(Unit{}); }
inline Status failed(QString error) { return Status::failure(std::move(error)); }

} // namespace pm

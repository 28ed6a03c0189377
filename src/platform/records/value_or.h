#pragma once

#include "platform/records/result.h"

#include <optional>
#include <ostream>
#include <stdexcept>
#include <utility>

namespace nr4::records {

// A value read from a record file, or the failed Result that says why there is
// none. A failure has no value to read: value() of a failure throws, so a
// storage error can be passed up or shown but never taken for a zero.
template <class T> class [[nodiscard]] ValueOr {
public:
    ValueOr(T value)
        : m_value(std::move(value))
    {
    }
    ValueOr(Result failed)
        : m_result(std::move(failed))
    {
        if (m_result.ok())
            throw std::logic_error("a value or a failure: success without a value");
    }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    // Success when there is a value.
    const Result& result() const { return m_result; }

    const T& value() const&
    {
        require();
        return *m_value;
    }
    T& value() &
    {
        require();
        return *m_value;
    }
    T&& value() &&
    {
        require();
        return std::move(*m_value);
    }
    const T& operator*() const& { return value(); }
    T& operator*() & { return value(); }
    const T* operator->() const { return &value(); }
    T* operator->() { return &value(); }

    // Equal only to a value that is there: a failure equals nothing.
    friend bool operator==(const ValueOr& a, const T& b) { return a.ok() && *a.m_value == b; }
    friend std::ostream& operator<<(std::ostream& out, const ValueOr& v) requires requires(std::ostream& o, const T& t)
    {
        o << t;
    }
    {
        if (v.ok())
            return out << *v.m_value;
        return out << "failure (message " << v.m_result.message() << ": " << v.m_result.value("ErrorText") << ")";
    }

private:
    void require() const
    {
        if (!m_value)
            throw std::logic_error("the value of a failure was read: message " + std::to_string(m_result.message()));
    }

    std::optional<T> m_value;
    Result m_result;
};

}  // namespace nr4::records

#pragma once

#include "platform/text/placeholders.h"

#include <string>

namespace nr4::records {

// What went wrong, as the message to show: the id of a record and file message
// and the values of its placeholders (%File, %Key, %Field, %Message, %ErrorText,
// %ErrorCode). The caller picks the language when it shows it.
struct Failure {
    int message = 0;
    text::Placeholders values;
};

enum class Status {
    Ok,
    NotFound,  // no record with that key value
    EndOfFile,  // reading ran past the last (or first) record
    FileMissing,  // the file does not exist and may not be created
    NotADatabase,  // the file is not a record file at all
    LayoutMismatch,  // a record file of another layout
    KeysInvalid,  // a key was damaged or missing and could not be rebuilt
    Duplicate,  // a unique key refused the record
    Invalid,  // a field value or a file check refused the record
    ChangedElsewhere,  // another owner or station changed the record since it was read
    DeletedElsewhere,  // another owner or station deleted the record since it was read
    Locked,  // another station held the file past the wait
    ReadOnly,  // the file can only be read
    NotOpen,  // the file was used before it was opened
    Error,  // any other failure of the file system or the storage
};

// Success, or a status with its message. A successful open may still carry a
// notice to show (read-only access, a key rebuilt): notice() tells.
class Result {
public:
    Result() = default;
    static Result success() { return {}; }
    static Result failure(Status status, int message, text::Placeholders values = {})
    {
        Result r;
        r.m_status = status;
        r.m_failure = {message, std::move(values)};
        return r;
    }
    static Result withNotice(int message, text::Placeholders values)
    {
        Result r;
        r.m_failure = {message, std::move(values)};
        return r;
    }

    bool ok() const { return m_status == Status::Ok; }
    explicit operator bool() const { return ok(); }
    Status status() const { return m_status; }
    const Failure& failure() const { return m_failure; }
    int message() const { return m_failure.message; }
    bool hasNotice() const { return ok() && m_failure.message != 0; }
    std::string value(const std::string& name) const
    {
        auto it = m_failure.values.find(name);
        return it == m_failure.values.end() ? std::string() : it->second;
    }

private:
    Status m_status = Status::Ok;
    Failure m_failure;
};

}  // namespace nr4::records

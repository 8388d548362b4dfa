// JsonMultiRecordParser cuts a stream of concatenated JSON values (objects,
// arrays, strings or bare scalars, with or without whitespace between them)
// into single records, each returned as its own stream for a JSON input
// archive. It follows strings, brackets and braces only far enough to see
// where a record ends; it does not check that a record is valid JSON.
//
// Pipes and sockets are waited on: "no bytes buffered right now" is not the
// end of input, only end-of-file is. One reader and its stream belong to one
// thread at a time.
#pragma once

#include <qor/serialize/Export.h>

#include <istream>
#include <memory>
#include <sstream>

namespace qor::serialize_utils {

class QOR_SERIALIZE_API JsonMultiRecordParser {
public:
    // Binds the reader to `in`, which must outlive it; reads nothing yet.
    explicit JsonMultiRecordParser(std::istream& in);
    JsonMultiRecordParser(JsonMultiRecordParser&&) noexcept;
    JsonMultiRecordParser& operator=(JsonMultiRecordParser&&) noexcept;
    // Bytes already taken from the stream into the reader's buffer are lost.
    ~JsonMultiRecordParser();

    // The next record. At end of input throws std::system_error (broken pipe,
    // "Read failed"); a record begun by then is discarded.
    std::stringstream ReadNext();

    // True when the stream has its fail or bad state set.
    bool Fail() const;
    explicit operator bool() const { return !Fail(); }

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace qor::serialize_utils

// ServerSentEvent: the fields of one event of a "text/event-stream", each as
// text ("retry" is not read as a number), parsed from the 'name: value'
// lines of the event. Parsing is tolerant: lines it cannot use are skipped.
//
// A plain value; the field-name table is built once and read-only after.
#pragma once

#include <qor/protocol/Export.h>
#include <qor/type/Strings.h>

#include <boost/utility/string_view.hpp>

#include <map>
#include <string>

namespace qor::protocol::network::http {

class QOR_PROTOCOL_API ServerSentEvent {
public:
    enum class FieldType : int {
        Event = 0,
        Data = 1,
        Id = 2,
        Retry = 3,
    };

    explicit ServerSentEvent(std::map<FieldType, std::string> fields);

    bool HasField(FieldType type) const;
    // std::out_of_range "map::at" when absent.
    std::string const& GetField(FieldType type) const;

    // One event's text: lines split at LF; a line's name is read up to ':'
    // by the longest field name it begins with; the first line of each field
    // wins; one space after the ':' is dropped. Throws std::runtime_error
    // "Invalid data" when no line gives a field.
    static ServerSentEvent FromBuffer(boost::string_view text);

private:
    std::map<FieldType, std::string> fields_;
};

} // namespace qor::protocol::network::http

template <>
struct qor::type::Strings<qor::protocol::network::http::ServerSentEvent::FieldType> {
    // "event", "data", "id", "retry".
    QOR_PROTOCOL_API static std::map<qor::protocol::network::http::ServerSentEvent::FieldType, std::string> const&
    GetMap();
};

/*
 * Tests parsing of a server-sent event text into its event, data, id and retry fields through
 * FromBuffer, the error for texts that hold no field, the error from GetField on an absent field,
 * and the conversion of field types to and from their names. FieldsOf turns an event into a map so
 * each case compares all present fields at once.
 */
#include <qor/protocol/network/http/ServerSentEvent.h>

#include <testing/MessageOf.h>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using qor::protocol::network::http::ServerSentEvent;
using Field = ServerSentEvent::FieldType;
using Fields = std::map<Field, std::string>;

Fields FieldsOf(ServerSentEvent const& event)
{
    Fields fields;
    // Only fields that HasField reports are read, since GetField on an absent field throws, as the
    // second test checks.
    for (auto type : {Field::Event, Field::Data, Field::Id, Field::Retry})
        if (event.HasField(type))
            fields.emplace(type, event.GetField(type));
    return fields;
}

TEST(ServerSentEvent, FieldsOfOneEvent)
{
    struct Case {
        char const* text;
        Fields fields;
    } const cases[] = {
        {"event: update\ndata: 42\nid: 7\nretry: 1000",
         {{Field::Event, "update"}, {Field::Data, "42"}, {Field::Id, "7"}, {Field::Retry, "1000"}}},
        {"data: a\r\n", {{Field::Data, "a\r"}}},
        {": keep-alive\ndata: x", {{Field::Data, "x"}}},
        {"data", {{Field::Data, ""}}},
        {"  data  :  x", {{Field::Data, " x"}}},
        {"data:x", {{Field::Data, "x"}}},
        {"data: x \t", {{Field::Data, "x \t"}}},
        {"foo: 1\ndata: 2", {{Field::Data, "2"}}},
        {"data: a\n\ndata: b", {{Field::Data, "a"}}},
        {"\n\n\nid:1\n\n", {{Field::Id, "1"}}},
        {"dataset: 1\nidentity: 2", {{Field::Data, "1"}, {Field::Id, "2"}}},
        {"data: a: b", {{Field::Data, "a: b"}}},
    };
    // The cases pin the parser's rules: only the first event before a blank line counts, comments
    // and unknown names are dropped, a name matches by its prefix ("dataset" gives data), spaces
    // around the name are trimmed, one space after the colon is removed, and a trailing \r or
    // whitespace stays in the value.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FieldsOf(ServerSentEvent::FromBuffer(c.text)), c.fields);
    }
}

TEST(ServerSentEvent, TextsWithoutAFieldAreRefused)
{
    for (char const* text : {"", "\n\n", ": keep-alive", "foo: 1\n: x", "   \n\t"}) {
        SCOPED_TRACE(text);
        // Empty text, blank lines, comments or unknown names alone leave no field, and each must
        // throw "Invalid data".
        EXPECT_EQ(testing_support::MessageOf<std::runtime_error>([&] { ServerSentEvent::FromBuffer(text); }),
                  "Invalid data");
    }
    ServerSentEvent const event({{Field::Data, "d"}});
    // The expected message is the standard library's map::at text, so the lookup of a missing
    // field throws from the map itself.
    EXPECT_EQ(testing_support::MessageOf<std::out_of_range>([&] { event.GetField(Field::Id); }), "map::at");
}

TEST(ServerSentEvent, FieldNames)
{
    EXPECT_EQ(qor::type::ToString(Field::Retry), "retry");
    EXPECT_EQ(qor::type::FromString<Field>("event"), Field::Event);
}

} // namespace

/*
 * Checks CheckXmlNesting, which throws cereal::Exception when elements open deeper than a limit.
 * It also checks that the default limit MaxXmlNesting lets through only what XMLInputArchive can
 * parse.
 */
#include <qor/serialize/XmlNesting.h>

#include <cereal/archives/xml.hpp>

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using qor::serialize::CheckXmlNesting;

// Nested(3) is "<a><a><a></a></a></a>", three levels deep.
std::string Nested(std::size_t depth)
{
    std::string text;
    for (std::size_t i = 0; i < depth; ++i)
        text += "<a>";
    for (std::size_t i = 0; i < depth; ++i)
        text += "</a>";
    return text;
}

// Closing tags are not matched by name: in the stray case "</x>" closes the first "<a>", so the
// last three reach depth 3. Comments, CDATA, declarations, instructions and a quoted ">" are
// skipped, and an unclosed comment stops the scan.
TEST(XmlNesting, CountsOnlyElementsThatStayOpen)
{
    struct Case {
        char const* name;
        std::string text;
        bool refused;
    } const cases[] = {
        {"at the limit", Nested(3), false},
        {"one deeper", Nested(4), true},
        {"siblings do not add up", "<a><b></b><b/><b x='1'/></a><a><b></b></a>", false},
        {"self-closing, also after a quoted >", "<a><b x=\"/>\"/><c y='>'/><d/></a>", false},
        {"comments, CDATA, declarations and instructions", "<?xml version=\"1.0\"?><!DOCTYPE a><a><!-- <b><c><d> -->"
                                                           "<![CDATA[<b><c><d>]]><?pi <b><c><d>?></a>", false},
        {"quoted > does not end the tag", "<a x='>'><b y=\">\"><c><d>", true},
        {"a stray closing tag closes what is open", "</x><a></x><a><a><a>", false},
        {"unclosed comment ends the scan", "<a><!-- <b><c><d>", false},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.refused) {
            try {
                CheckXmlNesting(c.text, 3);
                ADD_FAILURE() << "no exception";
            } catch (cereal::Exception const& error) {
                EXPECT_STREQ(error.what(), "XML Parsing failed - elements nested deeper than 3 levels");
            }
        } else {
            EXPECT_NO_THROW(CheckXmlNesting(c.text, 3));
        }
    }
}

// What passes the check is shallow enough for the archive's recursive parser;
// what is refused would have reached the parser's recursion first.
TEST(XmlNesting, GuardsTheArchiveParser)
{
    // MaxXmlNesting levels inside <cereal> make one level more than the limit, which is refused;
    // one level fewer reaches exactly the limit.
    auto const deep = "<cereal>" + Nested(qor::serialize::MaxXmlNesting) + "</cereal>";
    EXPECT_THROW(CheckXmlNesting(deep), cereal::Exception);
    auto const shallow = "<cereal>" + Nested(qor::serialize::MaxXmlNesting - 1) + "</cereal>";
    CheckXmlNesting(shallow);
    std::istringstream in(shallow);
    // Building the archive parses the accepted text, so constructing it shows the parser handles
    // that depth.
    cereal::XMLInputArchive archive(in);
}

} // namespace

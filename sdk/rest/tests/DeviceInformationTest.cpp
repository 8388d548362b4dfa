/*
 * Tests how DeviceInformation is read from JSON and written back. FromJson takes the document,
 * option flags, a list of known devices and a default id. It fills defaults for optional fields,
 * takes a missing password from a known device with the same id, and generates or defaults the id.
 * It refuses bad or too deeply nested records with specific messages. Writing emits every known
 * field and drops unknown keys, and it can hide the password. The stream form never shows the
 * password.
 */
#include <halvoran/application/core/DeviceInformation.h>

#include <testing/MessageOf.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>
#include <sstream>

namespace {

using namespace Halvoran::Application::Core;
using testing_support::MessageOf;
using Json = nlohmann::json;
using Options = DeviceInformation::DeserializationOptions;

// Builds a complete Onvif record that passes every check; update replaces or adds the extra keys,
// so each test changes only what it probes, e.g. Document({{"port", 0}}) is the same record with
// port 0.
Json Document(Json extra = Json::object())
{
    Json document = {{"type", "Onvif"}, {"ip", "10.0.0.5"}, {"port", 8080}, {"username", "admin"}, {"password", "pw"},
                     {"id", "cam1"}};
    document.update(extra);
    return document;
}

// Returns a copy with one key erased, to probe required fields; erasing an absent key leaves the
// copy as it was.
Json Without(Json document, char const* key)
{
    document.erase(key);
    return document;
}

// A generated id is 22 ASCII letters or digits; the cast to unsigned char keeps isalnum defined
// for bytes above 127.
bool IsGeneratedId(std::string const& id)
{
    return id.size() == 22 && std::ranges::all_of(id, [](unsigned char c) { return std::isalnum(c) != 0; });
}

TEST(DeviceInformation, ReadsWithDefaultsAndWritesBack)
{
    // With an id present, GenerateId keeps it; the empty known list and the empty default id play
    // no part.
    auto const device = DeviceInformation::FromJson(Document(), Options::GenerateId, {}, "");
    EXPECT_EQ(device.Id(), "cam1");
    EXPECT_EQ(device.Type(), DeviceType::Onvif);
    EXPECT_EQ(device.NetAddress().ToString(), "10.0.0.5:8080");
    EXPECT_EQ(device.Password(), "pw");
    // Omitted optional fields read as RtspTcp, Disabled and All, and RequiresFlush stays false
    // because the id came from the document.
    EXPECT_EQ(device.RtspProtocol(), RtspProtocol::RtspTcp);
    EXPECT_EQ(device.EncryptionConfig(), Device::EncryptionConfiguration::Disabled);
    EXPECT_EQ(device.OnvifAuthConfig(), Device::OnvifAuthConfiguration::All);
    EXPECT_FALSE(device.RequiresFlush());
    // nlohmann::json keeps object keys sorted, so the dump is in alphabetical order and includes
    // the defaulted fields, making them explicit after a round trip.
    EXPECT_EQ(Json(device).dump(),
              R"({"data_rate_limit":0,"encryption":"Disabled","id":"cam1","ip":"10.0.0.5","onvif_auth":"All",)"
              R"("password":"pw","port":8080,"profiles":[],"rtsp_protocol":"RtspTcp","type":"Onvif","username":"admin"})");
    EXPECT_TRUE(device.ToJson(DeviceInformation::HidePassword).at("password").is_null());
    // A default-constructed record uses RtspUdp, not the RtspTcp that reading fills in, and has no
    // valid address.
    EXPECT_EQ(DeviceInformation().RtspProtocol(), RtspProtocol::RtspUdp);
    EXPECT_FALSE(DeviceInformation().NetAddress().IsValid());
}

TEST(DeviceInformation, PortZeroAndOverrides)
{
    // Port 0 reads as 80 and is written as 80; a media_port_override of 0 counts as none and is
    // not written, and the unknown key "other" is dropped.
    auto const device = Json(Document({{"port", 0}, {"media_port_override", 0}, {"other", 1}})).get<DeviceInformation>();
    EXPECT_EQ(device.NetAddress().Port(), 80u);
    auto const written = Json(device);
    EXPECT_EQ(written.at("port"), 80);
    EXPECT_FALSE(written.contains("media_port_override"));
    EXPECT_FALSE(written.contains("other"));
    auto const overridden = Json(Document({{"media_port_override", 554}, {"encryption", "Required"},
                                           {"onvif_auth", "Digest"}, {"rtsp_protocol", "RtspHttp"},
                                           {"data_rate_limit", 5000}}))
                                .get<DeviceInformation>();
    EXPECT_EQ(Json(overridden).at("media_port_override"), 554);
    EXPECT_EQ(overridden.DataRateLimitKbps(), 5000u);
    // Reading the written form back gives the same record, compared through the password-hidden
    // output on both sides.
    EXPECT_EQ(Json(overridden).get<DeviceInformation>().ToJson(DeviceInformation::HidePassword),
              overridden.ToJson(DeviceInformation::HidePassword));
}

TEST(DeviceInformation, BadRecordsAreRefused)
{
    std::string const ipv6Invalid = "invalid encryption configuration attribute: \"required\"";
    // Each case expects only the first problem reported, though missing required fields are named
    // together, as with "ip, port".
    struct Case {
        char const* name;
        Json document;
        // A plain int so that 0, meaning no flags, can be listed; it is cast back to Options at
        // the call.
        int options;
        std::string message;
    } const cases[] = {
        {"no type", Without(Document(), "type"), Options::GenerateId,
         "The following fields are missing and are required: type"},
        {"no ip or port", Without(Without(Document(), "ip"), "port"), Options::GenerateId,
         "The following fields are missing and are required: ip, port"},
        {"no password", Without(Document(), "password"), Options::GenerateId,
         "Password field is required for new devices"},
        {"no password, generated id", Without(Without(Document(), "password"), "id"), Options::GenerateId,
         "Password field is required for new devices"},
        {"no id", Without(Document(), "id"), 0, "Id field is required"},
        {"bad encryption", Document({{"encryption", "required"}}), Options::GenerateId, ipv6Invalid},
        {"numeric encryption", Document({{"encryption", 1}}), Options::GenerateId,
         "invalid encryption configuration attribute: 1"},
        {"numeric id", Document({{"id", 7}}), Options::GenerateId,
         "[json.exception.type_error.302] type must be string, but is number"},
        {"text rate", Document({{"data_rate_limit", "1"}}), Options::GenerateId,
         "[json.exception.type_error.302] type must be number, but is string"},
        {"numeric type", Document({{"type", 5}}), Options::GenerateId,
         "[json.exception.type_error.302] type must be string, but is number"},
        {"rtsp without profiles", Document({{"type", "RTSP"}}), Options::RequireRtspProfiles,
         "profiles field is required when device type is RTSP"},
        {"rtsp with no profiles", Document({{"type", "RTSP"}, {"profiles", Json::array()}}),
         Options::RequireRtspProfiles, "profiles list cannot be empty when device type is RTSP"},
        {"profiles not a list", Document({{"type", "RTSP"}, {"profiles", "x"}}), 0,
         "[json.exception.type_error.302] type must be array, but is string"},
        {"profile uri", Document({{"type", "RTSP"}, {"profiles", {{{"name", "p"}, {"uri", "rtsp://x/y"}}}}}), 0,
         "Invalid Profile: Profile Url has invalid format. Should start with a /"},
        {"profile width", Document({{"type", "RTSP"}, {"profiles", {{{"name", "p"}, {"uri", "/y"}, {"width", 0}}}}}),
         0, "Invalid Profile: Profile Width is invalid"},
        {"profile height",
         Document({{"type", "RTSP"}, {"profiles", {{{"name", "p"}, {"uri", "/y"}, {"height", -1}}}}}), 0,
         "Invalid Profile: Profile Height is invalid"},
        {"profile name", Document({{"type", "RTSP"}, {"profiles", {{{"name", ""}, {"uri", "/y"}}}}}), 0,
         "Invalid Profile: Profile name is empty"},
        {"profile uri empty", Document({{"type", "RTSP"}, {"profiles", {{{"name", "p"}, {"uri", ""}}}}}), 0,
         "Invalid Profile: Profile Url is empty"},
        {"profile without uri", Document({{"type", "RTSP"}, {"profiles", {{{"name", "p"}}}}}), 0,
         "[json.exception.out_of_range.403] key 'uri' not found"},
    };
    // Any std::exception is compared by message, so the library's own texts and nlohmann's
    // type_error and out_of_range texts pass through unchanged and are checked alike.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MessageOf<std::exception>([&] {
                      DeviceInformation::FromJson(c.document, static_cast<Options>(c.options), {}, "");
                  }),
                  c.message);
    }
}

TEST(DeviceInformation, PasswordComesFromTheKnownDeviceWithTheSameId)
{
    // The known device holds the password "stored" under the id "cam1".
    DeviceInformation const known("cam1", DeviceType::Onvif, NetworkAddress("10.0.0.5", 80), "u", "stored", 0, {},
                                  Device::EncryptionConfiguration::Disabled, Device::OnvifAuthConfiguration::All,
                                  RtspProtocol::RtspTcp, 0, false);
    auto const document = Without(Document(), "password");
    // The search goes past a default-constructed entry to the one whose id matches exactly, and
    // its password fills the gap.
    EXPECT_EQ(DeviceInformation::FromJson(document, Options::GenerateId, {DeviceInformation(), known}, "").Password(),
              "stored");
    auto upper = document;
    // An id that differs only in case does not match, so the record counts as new and needs its
    // own password.
    upper["id"] = "CAM1";
    EXPECT_EQ(MessageOf<std::runtime_error>([&] { DeviceInformation::FromJson(upper, Options::GenerateId, {known}, ""); }),
              "Password field is required for new devices");
}

TEST(DeviceInformation, IdsAreGeneratedOrDefaulted)
{
    // A null id counts as absent; GenerateId then makes a new id and sets RequiresFlush.
    auto const generated = DeviceInformation::FromJson(Document({{"id", nullptr}}), Options::GenerateId, {}, "");
    EXPECT_TRUE(IsGeneratedId(generated.Id())) << generated.Id();
    EXPECT_TRUE(generated.RequiresFlush());
    // With both flags set, GenerateId wins over the default id "dflt".
    auto const both = static_cast<Options>(Options::GenerateId | Options::UseDefaultId);
    EXPECT_TRUE(IsGeneratedId(DeviceInformation::FromJson(Without(Document(), "id"), both, {}, "dflt").Id()));
    // UseDefaultId alone takes the given default and leaves RequiresFlush false.
    auto const defaulted = DeviceInformation::FromJson(Without(Document(), "id"), Options::UseDefaultId, {}, "dflt");
    EXPECT_EQ(defaulted.Id(), "dflt");
    EXPECT_FALSE(defaulted.RequiresFlush());

    std::set<std::string> ids;
    // Two hundred ids generated in a row must all differ, which the set's size confirms.
    for (int i = 0; i < 200; ++i) {
        auto const id = Detail::GenerateDeviceId();
        EXPECT_TRUE(IsGeneratedId(id)) << id;
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 200u);
}

TEST(DeviceInformation, ProfilesOnlyForRtspDevices)
{
    Json const profiles = {{{"name", "main"}, {"uri", "/stream1"}, {"codec", "h264"}, {"width", 1920}},
                           {{"name", "sub"}, {"uri", "/stream2"}, {"height", 480}}};
    // Profiles on a non-RTSP device are dropped when read and written as an empty list.
    auto const onvif = Json(Document({{"profiles", profiles}})).get<DeviceInformation>();
    EXPECT_TRUE(onvif.Profiles().empty());
    EXPECT_EQ(Json(onvif).at("profiles"), Json::array());

    auto const rtsp = Json(Document({{"type", "RTSP"}, {"profiles", profiles}})).get<DeviceInformation>();
    ASSERT_EQ(rtsp.Profiles().size(), 2u);
    EXPECT_EQ(rtsp.Profiles()[0].codec, MediaType::h264);
    // An optional profile field absent from the input stays empty and is left out when written.
    EXPECT_FALSE(rtsp.Profiles()[1].width.has_value());
    EXPECT_EQ(Json(rtsp).at("profiles").dump(),
              R"([{"codec":"h264","name":"main","uri":"/stream1","width":1920},{"height":480,"name":"sub","uri":"/stream2"}])");
    // Reading through get accepts an RTSP record with no profiles, unlike FromJson with
    // RequireRtspProfiles.
    EXPECT_TRUE(Json(Document({{"type", "RTSP"}})).get<DeviceInformation>().Profiles().empty());
}

// Builds an array nested depth levels deep; depth 3 gives [[[]]].
Json Nested(std::size_t depth)
{
    return Json::parse(std::string(depth, '[') + std::string(depth, ']'));
}

// A member nobody reads is still written out by the field check: a document
// nested deeper than the limit is refused before that.
TEST(DeviceInformation, DeeplyNestedDocumentsAreRefused)
{
    auto document = Document();
    // The outer object adds one level, so Nested(511) makes a 512-deep document, which is read,
    // and Nested(512) makes 513, one past the limit.
    document["extra"] = Nested(511);
    EXPECT_EQ(DeviceInformation::FromJson(document, Options::GenerateId, {}, "").Id(), "cam1");
    document["extra"] = Nested(512);
    EXPECT_EQ(MessageOf<std::runtime_error>([&] { DeviceInformation::FromJson(document, Options::GenerateId, {}, ""); }),
              "JSON nested deeper than 512 levels");
    // from_json applies the same depth check as FromJson.
    DeviceInformation device;
    EXPECT_EQ(MessageOf<std::runtime_error>([&] { from_json(document, device); }),
              "JSON nested deeper than 512 levels");

    // Deep enough to exhaust the stack, in a child process so that a crash
    // fails this test alone.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in a child process; _Exit ends it with 0 only if the depth error was thrown,
    // skipping destructors and exit handlers, and the threadsafe style runs the child as a fresh
    // copy of the test binary.
    EXPECT_EXIT(
        {
            auto deep = Document();
            deep["extra"] = Nested(100000);
            auto const error = MessageOf<std::runtime_error>(
                [&] { DeviceInformation::FromJson(deep, Options::GenerateId, {}, ""); });
            std::_Exit(error == "JSON nested deeper than 512 levels" ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(DeviceInformation, PrintedFormLeavesThePasswordOut)
{
    // The printed form lists id, type, address and username only, so no part of the password
    // appears.
    auto const device = Json(Document({{"password", "s3cret-pass"}})).get<DeviceInformation>();
    std::ostringstream printed;
    printed << device;
    EXPECT_EQ(printed.str(), "DeviceInformation{id = cam1, type = Onvif, address = 10.0.0.5:8080, username = admin}");
    EXPECT_EQ(printed.str().find("s3cret"), std::string::npos);
}

} // namespace

/*
 * Checks the bytes of multipart/form-data bodies built by Multipart. The tests cover a text part,
 * a file part, content types chosen from file names, and the rule that ToString needs Complete and
 * appends do not work after it. Parts are appended in call order, and Complete then adds the
 * closing delimiter. The last test writes a body into the temporary directory and has Python's
 * email parser read it back part by part. This confirms that a standard parser accepts the format,
 * not just the byte layouts pinned by the other tests.
 */
#include <qor/protocol/network/http/Multipart.h>

#include <testing/MessageOf.h>
#include <testing/Subprocess.h>
#include <testing/TempDirTest.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

namespace {

using qor::protocol::network::http::Multipart;
using Bytes = std::vector<std::uint8_t>;

Bytes BytesOf(std::string const& text)
{
    return {text.begin(), text.end()};
}

// The field name given to the constructor becomes the part's form-data name. The data is followed
// by CRLF before the next delimiter.
TEST(Multipart, WritesATextPartByteForByte)
{
    Multipart multipart("field", "XyZ");
    multipart.AppendData("text/plain", "hi");
    multipart.Complete();
    EXPECT_EQ(multipart.ToString(), "--XyZ\r\n"
                                    "Content-Type: text/plain\r\n"
                                    "Content-Disposition: form-data; name=\"field\"\r\n"
                                    "\r\n"
                                    "hi\r\n"
                                    "--XyZ--\r\n");
    EXPECT_EQ(multipart.ContentType(), "multipart/form-data; boundary=XyZ");
}

TEST(Multipart, WritesAFilePartByteForByte)
{
    Multipart multipart("field", "b");
    // The arguments are file name, content type, field name and bytes. The expected header order
    // in the output shows this.
    multipart.AppendNamedData("a.bin", "application/x-test", "upload", Bytes{});
    multipart.Complete();
    // Each Complete call appends another closing delimiter, as the doubled last line shows.
    multipart.Complete();
    EXPECT_EQ(multipart.ToString(), "--b\r\n"
                                    "Content-Type: application/x-test; name=\"a.bin\"\r\n"
                                    "Content-Disposition: form-data; filename=\"a.bin\"; name=\"upload\"\r\n"
                                    "Content-Transfer-Encoding: BINARY\r\n"
                                    "\r\n"
                                    "\r\n"
                                    "--b--\r\n"
                                    "--b--\r\n");
}

// AppendData with bytes derives the content type from the file name. The match is case-sensitive,
// as "PNG" shows. The extension is taken only after the last slash, as "dir.png/file" shows. A
// bare ".json" still matches. Unknown or missing extensions fall back to application/octet-stream.
TEST(Multipart, ContentTypesOfFileNames)
{
    struct Case {
        char const* fileName;
        char const* contentType;
    } const cases[] = {
        {"photo.png", "image/png"},
        {"photo.PNG", "application/octet-stream"},
        {"archive.tar.gz", "application/octet-stream"},
        {"dir.d/page.html", "text/html"},
        {"dir.png/file", "application/octet-stream"},
        {".json", "application/json"},
        {"noextension", "application/octet-stream"},
        {"..", "application/octet-stream"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.fileName);
        Multipart multipart("f", "b");
        multipart.AppendData(c.fileName, Bytes{1});
        multipart.Complete();
        EXPECT_NE(multipart.ToString().find(std::string("Content-Type: ") + c.contentType + "; name=\""
                                            + c.fileName + "\"\r\n"),
                  std::string::npos)
            << multipart.ToString();
    }
}

// ToString throws until Complete is called. After that, both AppendData overloads throw, and the
// finished body stays unchanged.
TEST(Multipart, CompletionGuards)
{
    Multipart multipart("f", "b");
    EXPECT_EQ(testing_support::MessageOf<std::runtime_error>([&] { multipart.ToString(); }),
              "End() not called - required to complete the request");
    multipart.Complete();
    auto const body = multipart.ToString();
    EXPECT_EQ(testing_support::MessageOf<std::runtime_error>([&] { multipart.AppendData("text/plain", "x"); }),
              "Trying to add data after calling end!");
    EXPECT_EQ(testing_support::MessageOf<std::runtime_error>([&] { multipart.AppendData("x.png", Bytes{}); }),
              "Trying to add data after calling end!");
    EXPECT_EQ(multipart.ToString(), body);
}

class MultipartWithPython : public testing_support::TempDirTest {};

// Python's email package reads the body back: each part's content type,
// field name, file name and exact bytes, and no defects.
TEST_F(MultipartWithPython, BodyParsesBackIntoItsParts)
{
    // All 256 byte values, so the round trip shows that bytes such as CR, LF and NUL pass
    // unaltered.
    std::string binary;
    for (int i = 0; i < 256; ++i)
        binary.push_back(static_cast<char>(i));
    Multipart multipart("default", "------qor-boundary-7d1f");
    multipart.AppendData("text/plain", "first line\r\nsecond line");
    multipart.AppendNamedData("application/json", "meta", "{\"a\":1}");
    multipart.AppendData("image.png", BytesOf(binary));
    multipart.AppendNamedData("notes.txt", "text/plain", "notes", BytesOf(""));
    multipart.Complete();
    WriteFile("body", multipart.ToString());

    // The body has no headers of its own, so the script prepends the Content-Type line passed as
    // argv[1]. This supplies the boundary. For each part it then prints the content type,
    // form-data name, file name, decoded bytes as hex, and the defect count.
    char const* script = R"(
import sys
from email import policy
from email.parser import BytesParser
body = open('body', 'rb').read()
message = BytesParser(policy=policy.HTTP).parsebytes(
    b'Content-Type: ' + sys.argv[1].encode() + b'\r\n\r\n' + body)
print('multipart', message.is_multipart(), len(message.defects))
for part in message.iter_parts():
    data = part.get_payload(decode=True)
    print(part.get_content_type(), part.get_param('name', header='content-disposition'),
          part.get_filename(), data.hex(), len(part.defects))
)";
    // The child runs with PATH as its only environment variable, so env can still locate python3.
    auto const path = std::getenv("PATH");
    auto const result = testing_support::RunProcess(
        "/usr/bin/env", {"python3", "-c", script, multipart.ContentType()}, {std::string("PATH=") + (path ? path : "")});
    ASSERT_EQ(result.exit_code, 0) << result.err;

    std::string binaryHex;
    for (unsigned char c : binary) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", c);
        binaryHex += digits;
    }
    // The unnamed parts carry the constructor's field name "default". The image part gets
    // image/png from its extension. The empty notes.txt yields empty hex, hence the two spaces
    // before its defect count.
    EXPECT_EQ(result.out, "multipart True 0\n"
                          "text/plain default None 6669727374206c696e650d0a7365636f6e64206c696e65 0\n"
                          "application/json meta None 7b2261223a317d 0\n"
                          "image/png default image.png "
                              + binaryHex
                              + " 0\n"
                                "text/plain notes notes.txt  0\n");
}

} // namespace

#include <qor/protocol/network/ssl/Certificate.h>

#include "TlsFixture.h"

#include <qor/protocol/network/ssl/Bio.h>

#include <testing/MessageOf.h>
#include <testing/ScopedEnv.h>
#include <testing/TempDirTest.h>

#include <openssl/bio.h>

#include <gtest/gtest.h>

#include <ctime>
#include <string>

namespace {

using qor::protocol::network::ssl::Certificate;
namespace certificate = qor::protocol::network::ssl::certificate;
using tls_test::MakeCertificate;

class CertificateTest : public testing_support::TempDirTest {};

// "notBefore=Dec 13 12:15:58 2026 GMT" as nanoseconds since the epoch.
std::chrono::nanoseconds FromOpensslDate(std::string const& line)
{
    std::tm utc{};
    auto const value = line.substr(line.find('=') + 1);
    EXPECT_NE(::strptime(value.c_str(), "%b %d %H:%M:%S %Y GMT", &utc), nullptr) << value;
    return std::chrono::seconds(::timegm(&utc));
}

TEST_F(CertificateTest, ReadsWhatOpensslPrints)
{
    tls_test::MakeSelfSigned("/C=US/O=Test Org/CN=localhost");
    auto const printed = tls_test::Openssl(
        {"x509", "-in", "cert.pem", "-noout", "-subject", "-dates", "-nameopt", "sep_comma_plus_space"});
    // subject=..., notBefore=..., notAfter=..., one per line.
    std::istringstream lines(printed);
    std::string subject, notBefore, notAfter;
    std::getline(lines, subject);
    std::getline(lines, notBefore);
    std::getline(lines, notAfter);

    Certificate const fromDirectory(Dir().string());
    Certificate const fromFiles(boost::filesystem::path("key.pem"), boost::filesystem::path("cert.pem"));
    Certificate const fromTexts(ReadFile("key.pem"), ReadFile("cert.pem"));
    for (auto const* certificate : {&fromDirectory, &fromFiles, &fromTexts}) {
        ASSERT_TRUE(certificate->HasSubject());
        EXPECT_EQ(certificate->GetSubject(), "C=US, O=Test Org, CN=localhost");
        EXPECT_EQ("subject=" + certificate->GetSubject(), subject);
        EXPECT_EQ(certificate->GetIssueTimestamp().time_since_epoch(), FromOpensslDate(notBefore));
        EXPECT_EQ(certificate->GetExpireTimestamp().time_since_epoch(), FromOpensslDate(notAfter));
        EXPECT_EQ(certificate->GetKey(), ReadFile("key.pem"));
        EXPECT_EQ(certificate->GetCert(), ReadFile("cert.pem"));
    }
}

TEST_F(CertificateTest, TimestampsDoNotDependOnTheTimeZone)
{
    testing_support::ScopedEnv env;
    env.Set("TZ", "America/New_York");
    ::tzset();
    auto const pem = MakeCertificate({{"CN", "zone"}}, "20240101000000Z", "20500101000000Z");
    Certificate const certificate(pem.key, pem.certificate);
    EXPECT_EQ(certificate.GetIssueTimestamp().time_since_epoch().count(), 1'704'067'200LL * 1'000'000'000);
    // 2050 and later are GeneralizedTime in a certificate.
    EXPECT_EQ(certificate.GetExpireTimestamp().time_since_epoch().count(), 2'524'608'000LL * 1'000'000'000);
    env.Unset("TZ");
    ::tzset();
}

TEST_F(CertificateTest, UnusableKeysAndCertificatesAreReported)
{
    auto const pem = MakeCertificate({{"CN", "one"}}, "20240101000000Z", "20340101000000Z");
    auto const other = MakeCertificate({{"CN", "two"}}, "20240101000000Z", "20340101000000Z");
    struct Case {
        char const* name;
        std::string key;
        std::string certificate;
        certificate::error::Type type;
        char const* text;
    } const cases[] = {
        {"empty certificate", pem.key, "", certificate::error::Type::CertificateLoad, "Failed to load certificate"},
        {"key as certificate", pem.key, pem.key, certificate::error::Type::CertificateLoad,
         "Failed to load certificate"},
        {"empty key", "", pem.certificate, certificate::error::Type::PrivateKeyLoad, "Failed to load private key"},
        {"garbage key", "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n", pem.certificate,
         certificate::error::Type::PrivateKeyLoad, "Failed to load private key"},
        {"key of another certificate", other.key, pem.certificate, certificate::error::Type::KeyMismatch,
         "Couldn't authenticate the certificate using the provided key"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            Certificate(c.key, c.certificate);
            ADD_FAILURE() << "accepted";
        } catch (certificate::Error const& e) {
            EXPECT_EQ(e.GetType(), c.type);
            EXPECT_STREQ(e.what(), c.text);
        }
    }
}

TEST_F(CertificateTest, AnEncryptedKeyIsRefusedWithoutAskingForAPassPhrase)
{
    tls_test::Openssl({"genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-aes256",
                       "-pass", "pass:secret", "-out", "key.pem"});
    tls_test::Openssl({"req", "-x509", "-key", "key.pem", "-passin", "pass:secret", "-subj", "/CN=x", "-days", "1",
                       "-out", "cert.pem"});
    EXPECT_EQ(testing_support::MessageOf<certificate::Error>([&] { Certificate{Dir().string()}; }),
              "Failed to load private key");
}

TEST_F(CertificateTest, AMissingFileReachesTheCaller)
{
    EXPECT_ANY_THROW(Certificate{Dir().string()});
}

TEST(CertificateError, UnknownTypesAreRefused)
{
    EXPECT_EQ(testing_support::MessageOf<std::invalid_argument>(
                  [] { certificate::Error(static_cast<certificate::error::Type>(3)); }),
              "Unknown error type");
}

TEST_F(CertificateTest, DescribesTheFirstOfSeveralCertificates)
{
    auto const first = MakeCertificate({{"CN", "first"}}, "20240101000000Z", "20340101000000Z");
    auto const second = MakeCertificate({{"CN", "second"}}, "20250101000000Z", "20350101000000Z");
    Certificate const certificate(first.key, first.certificate + second.certificate);
    EXPECT_EQ(certificate.GetSubject(), "CN=first");
    EXPECT_EQ(certificate.GetIssueTimestamp().time_since_epoch().count(), 1'704'067'200LL * 1'000'000'000);
}

TEST_F(CertificateTest, ALongSubjectIsCutTo4095Bytes)
{
    std::vector<std::pair<std::string, std::string>> subject;
    for (int i = 0; i < 80; ++i)
        subject.emplace_back("OU", std::string(60, static_cast<char>('a' + i % 26)));
    auto const pem = MakeCertificate(subject, "20240101000000Z", "20340101000000Z");
    Certificate const certificate(pem.key, pem.certificate);
    ASSERT_TRUE(certificate.HasSubject());
    ASSERT_EQ(certificate.GetSubject().size(), 4095u);
    EXPECT_EQ(certificate.GetSubject().substr(0, 68), "OU=" + std::string(60, 'a') + ", OU=");
}

TEST(Bio, AnEmptyMemoryObjectIsRefused)
{
    qor::protocol::network::ssl::Bio const bio(BIO_new(BIO_s_mem()));
    EXPECT_EQ(testing_support::MessageOf<std::runtime_error>([&] { qor::protocol::network::ssl::BioToString(bio); }),
              "Failed to parse openssl BIO string");
    BIO_puts(bio.get(), "text");
    EXPECT_EQ(qor::protocol::network::ssl::BioToString(bio), "text");
}

} // namespace

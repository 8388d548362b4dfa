#include <halvoran/application/core/ssl/CertificateStore.h>

#include "testing/TempDirTest.h"

#include <gmock/gmock.h>

#include <boost/asio/ssl/context.hpp>
#include <boost/filesystem/operations.hpp>

#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {
namespace ssl = Halvoran::Application::Core::Ssl;
namespace fs = boost::filesystem;
using testing::HasSubstr;
using testing::StartsWith;

class CertificateStoreTest : public testing_support::TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        saved_ = ssl::GetCertificateStoreSettings();
        ssl::SetCertificateStoreSettings({Dir().string() + "/local/basalt/", Dir().string() + "/root/certs/", "true"});
    }
    void TearDown() override
    {
        ssl::SetCertificateStoreSettings(saved_);
        TempDirTest::TearDown();
    }

    static void SetCommand(std::string command)
    {
        auto settings = ssl::GetCertificateStoreSettings();
        settings.updateCommand = std::move(command);
        ssl::SetCertificateStoreSettings(settings);
    }

    static std::unique_ptr<X509, decltype(&X509_free)> LoadCertificate(std::string const& path)
    {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        X509* certificate = file ? PEM_read_X509(file, nullptr, nullptr, nullptr) : nullptr;
        if (file)
            std::fclose(file);
        return {certificate, &X509_free};
    }

    // Runs a shell command and returns what it printed.
    static std::string Run(std::string const& command)
    {
        EXPECT_EQ(std::system((command + " > out.txt 2>&1").c_str()), 0) << command;
        return ReadFile("out.txt");
    }

    ssl::CertificateStoreSettings saved_;
};

TEST(CertificateStoreDefaultsTest, HostPathsAndCommand)
{
    ssl::CertificateStoreSettings const defaults;
    EXPECT_EQ(defaults.localStorePath, "/usr/local/share/ca-certificates/basalt/");
    EXPECT_EQ(defaults.rootStorePath, "/etc/ssl/certs/");
    EXPECT_EQ(defaults.updateCommand, "update-ca-certificates -f");
    EXPECT_EQ(ssl::LocalStoreExtensionType(), ".crt");
    EXPECT_EQ(ssl::RootStoreExtensionType(), ".pem");
}

TEST_F(CertificateStoreTest, InitialiseCreatesBothStores)
{
    ssl::InitialiseLocalCertificateStore();
    EXPECT_TRUE(fs::is_directory("local/basalt"));
    EXPECT_TRUE(fs::is_directory("root/certs"));
    WriteFile("local/basalt/a.crt", "kept");
    ssl::InitialiseLocalCertificateStore();
    EXPECT_EQ(ReadFile("local/basalt/a.crt"), "kept");
}

TEST_F(CertificateStoreTest, InitialiseStopsAtFirstFailure)
{
    WriteFile("blocker", "");
    std::string const local = Dir().string() + "/blocker/basalt/";
    ssl::SetCertificateStoreSettings({local, Dir().string() + "/root/certs/", "true"});
    try {
        ssl::InitialiseLocalCertificateStore();
        FAIL() << "no exception";
    } catch (std::runtime_error const& e) {
        std::string const prefix = "Failed to create basalt certificate directory at " + local + ". Error message was: ";
        EXPECT_THAT(e.what(), StartsWith(prefix));
        EXPECT_GT(std::strlen(e.what()), prefix.size());
    }
    EXPECT_FALSE(fs::exists("root"));
}

TEST_F(CertificateStoreTest, UpdateCommandResults)
{
    struct Case {
        char const* command;
        char const* error; // nullptr: succeeds
    };
    Case const cases[] = {
        {"true", nullptr},
        {"exit 1", "Failed to update certificate store. Error code was: 1"},
        {"exit 42", "Failed to update certificate store. Error code was: 42"},
        {"kill -9 $$", "Failed to update certificate store. Abnormal process termination."},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.command);
        SetCommand(c.command);
        if (!c.error) {
            EXPECT_NO_THROW(ssl::UpdateOSCertificateStore());
            continue;
        }
        try {
            ssl::UpdateOSCertificateStore();
            ADD_FAILURE() << "no exception";
        } catch (std::runtime_error const& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    }
}

TEST_F(CertificateStoreTest, VerifyPathsPointAtRootStore)
{
    ssl::InitialiseLocalCertificateStore();
    boost::asio::ssl::context context(boost::asio::ssl::context::tls_client);
    EXPECT_TRUE(ssl::SetDefaultVerifyPaths(context));
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> raw(SSL_CTX_new(TLS_method()), &SSL_CTX_free);
    EXPECT_TRUE(ssl::SetDefaultVerifyPaths(raw.get()));
}

TEST_F(CertificateStoreTest, GeneratedCertificateIsSelfSigned)
{
    ASSERT_TRUE(ssl::GenerateX509("out/cert.pem", "keys/key.pem", 365, "device-7"));
    auto const certificate = LoadCertificate("out/cert.pem");
    ASSERT_TRUE(certificate);

    int days = 0;
    int seconds = 0;
    ASSERT_EQ(ASN1_TIME_diff(&days, &seconds, X509_get0_notBefore(certificate.get()),
                             X509_get0_notAfter(certificate.get())),
              1);
    EXPECT_EQ(days * 86400 + seconds, 31536000);
    EXPECT_EQ(X509_NAME_cmp(X509_get_subject_name(certificate.get()), X509_get_issuer_name(certificate.get())), 0);
    EXPECT_EQ(X509_get_version(certificate.get()), 0);

    std::string const text = Run("openssl x509 -in out/cert.pem -noout -subject -text");
    EXPECT_THAT(text, HasSubstr("OU = BASALT, CN = BASALT-device-7"));
    EXPECT_THAT(text, HasSubstr("Signature Algorithm: sha256WithRSAEncryption"));
    EXPECT_THAT(text, HasSubstr("Public-Key: (2048 bit)"));
    EXPECT_THAT(text, HasSubstr("Exponent: 65537"));

    EXPECT_THAT(ReadFile("keys/key.pem"), StartsWith("-----BEGIN PRIVATE KEY-----\n"));
    EXPECT_EQ(fs::status("keys/key.pem").permissions(), fs::owner_read | fs::owner_write);
    EXPECT_EQ(Run("openssl x509 -in out/cert.pem -noout -pubkey"), Run("openssl pkey -in keys/key.pem -pubout"));
    Run("openssl verify -CAfile out/cert.pem out/cert.pem");
}

TEST_F(CertificateStoreTest, SerialsDifferAndAreNonNegative)
{
    ASSERT_TRUE(ssl::GenerateX509("a.pem", "a.key", 1, "a"));
    ASSERT_TRUE(ssl::GenerateX509("b.pem", "b.key", 1, "b"));
    auto const a = LoadCertificate("a.pem");
    auto const b = LoadCertificate("b.pem");
    ASSERT_TRUE(a && b);
    EXPECT_NE(ASN1_INTEGER_cmp(X509_get_serialNumber(a.get()), X509_get_serialNumber(b.get())), 0);
    for (X509* certificate : {a.get(), b.get()}) {
        BIGNUM* serial = ASN1_INTEGER_to_BN(X509_get_serialNumber(certificate), nullptr);
        EXPECT_FALSE(BN_is_negative(serial));
        BN_free(serial);
    }
}

TEST_F(CertificateStoreTest, UnwritableKeyLeavesEmptyCertificate)
{
    fs::create_directories("key-is-a-directory");
    EXPECT_FALSE(ssl::GenerateX509("cert.pem", "key-is-a-directory", 30, "x"));
    EXPECT_EQ(ReadFile("cert.pem"), "");
}

TEST_F(CertificateStoreTest, DerToPem)
{
    ASSERT_TRUE(ssl::GenerateX509("cert.pem", "key.pem", 30, "x"));
    Run("openssl x509 -in cert.pem -outform DER -out cert.der");
    std::string const base64 = Run("openssl base64 -A -in cert.der");
    std::string const pem = ssl::ConvertDerToPem(base64);
    EXPECT_EQ(pem, ReadFile("cert.pem"));
    WriteFile("back.pem", pem);
    Run("openssl x509 -in back.pem -outform DER -out back.der");
    EXPECT_EQ(ReadFile("back.der"), ReadFile("cert.der"));

    EXPECT_EQ(ssl::ConvertDerToPem(""), "");
    EXPECT_EQ(ssl::ConvertDerToPem("bm90IGEgY2VydGlmaWNhdGU="), "");
    EXPECT_EQ(ssl::ConvertDerToPem("%%% not base64 %%%"), "");
    EXPECT_EQ(ssl::ConvertDerToPem(base64.substr(0, base64.size() / 2)), "");
}

} // namespace

/*
 * Holds the "application" settings (version, product type, HTTP and HTTPS ports, certificate file
 * and private key) as six fields, each with its own SetValue, HasChanges, CommitChanges and
 * RollbackChanges. Getters return each field's Value(). Reset blanks every field and commits.
 * CommitChanges commits all six fields and then raises Refreshed through Refresh. RollbackChanges
 * drops pending edits. HasChanges is true while any one field has an uncommitted edit.
 */
#include "halvoran/application/core/DefaultApplicationConfiguration.h"

namespace Halvoran::Application::Core {

std::string const& IApplicationConfiguration::Id()
{
    // A function-local static, so the id string is built once on first call and the returned
    // reference stays valid for the rest of the program.
    static std::string const id = "application";
    return id;
}

DefaultApplicationConfiguration::DefaultApplicationConfiguration(DefaultApplicationConfigurationData const& data)
    : version_(data.version),
      productType_(data.productType),
      httpPort_(data.httpPort),
      httpsPort_(data.httpsPort),
      certificateFile_(data.certificateFile),
      privateKey_(data.privateKey)
{
}

void DefaultApplicationConfiguration::Refresh()
{
    Refreshed();
}

std::string DefaultApplicationConfiguration::Version() const
{
    return version_.Value();
}

std::string DefaultApplicationConfiguration::ProductType() const
{
    return productType_.Value();
}

std::uint16_t DefaultApplicationConfiguration::HttpPort() const
{
    return httpPort_.Value();
}

std::uint16_t DefaultApplicationConfiguration::HttpsPort() const
{
    return httpsPort_.Value();
}

std::string DefaultApplicationConfiguration::CertificateFile() const
{
    return certificateFile_.Value();
}

std::string DefaultApplicationConfiguration::PrivateKey() const
{
    return privateKey_.Value();
}

// Strings become empty and both ports become 0. Because Reset ends in CommitChanges, listeners
// hear of the blanked values at once.
void DefaultApplicationConfiguration::Reset()
{
    version_.SetValue({});
    certificateFile_.SetValue({});
    privateKey_.SetValue({});
    httpPort_.SetValue(0);
    productType_.SetValue({});
    httpsPort_.SetValue(0);
    CommitChanges();
}

bool DefaultApplicationConfiguration::HasChanges() const
{
    return version_.HasChanges() || certificateFile_.HasChanges() || privateKey_.HasChanges() ||
           httpPort_.HasChanges() || productType_.HasChanges() || httpsPort_.HasChanges();
}

// Refresh comes after all six commits, so anything reacting to Refreshed reads only committed
// values.
void DefaultApplicationConfiguration::CommitChanges()
{
    version_.CommitChanges();
    certificateFile_.CommitChanges();
    privateKey_.CommitChanges();
    httpPort_.CommitChanges();
    productType_.CommitChanges();
    httpsPort_.CommitChanges();
    Refresh();
}

// Unlike CommitChanges, a rollback calls no Refresh, so Refreshed is not raised for it.
void DefaultApplicationConfiguration::RollbackChanges()
{
    version_.RollbackChanges();
    certificateFile_.RollbackChanges();
    privateKey_.RollbackChanges();
    httpPort_.RollbackChanges();
    productType_.RollbackChanges();
    httpsPort_.RollbackChanges();
}

} // namespace Halvoran::Application::Core

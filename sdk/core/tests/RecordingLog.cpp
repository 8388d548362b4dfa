#include "RecordingLog.h"

#include "QzPlatformImpl.h"

namespace store_testing {

namespace {

using Halvoran::Application::Core::QzPlatform;

// The one legal way to name a private member from outside: an explicit
// instantiation may take its address.
struct PlatformImplTag {
    using type = std::unique_ptr<QzPlatform::Impl> QzPlatform::*;
    friend type ImplMember(PlatformImplTag);
};
template <typename Tag, typename Tag::type Member>
struct ExposeMember {
    friend typename Tag::type ImplMember(Tag) { return Member; }
};
template struct ExposeMember<PlatformImplTag, &QzPlatform::impl_>;

std::atomic<std::shared_ptr<ILog>>& Slot()
{
    return (QzPlatform::Instance().*ImplMember(PlatformImplTag{}))->log;
}

} // namespace

ScopedPlatformLog::ScopedPlatformLog(std::shared_ptr<ILog> log) { Slot().store(std::move(log)); }

ScopedPlatformLog::~ScopedPlatformLog() { Slot().store(nullptr); }

} // namespace store_testing

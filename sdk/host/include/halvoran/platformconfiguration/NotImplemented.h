// NotImplemented: what a host backend throws for an operation the host does
// not support.
#pragma once

#include <halvoran/platformconfiguration/Exception.h>

namespace Halvoran::PlatformConfiguration {

class NotImplemented : public exception {
public:
    NotImplemented() : exception("Function not yet implemented") {}
};

} // namespace Halvoran::PlatformConfiguration

// The temporary directory is asked for while the library loads, so loading
// it creates "./Temp" in the working directory.
#include "halvoran/application/core/QzPlatform.h"

namespace {

[[maybe_unused]] std::string const loadTimeTempPath =
    Halvoran::Application::Core::QzPlatform::DefaultTempPath();

} // namespace

#include "qor/logging/outputter/System.h"

#include <iostream>

namespace qor::logging::outputter {

class System::Impl {};

System::System() : impl_(std::make_shared<Impl>()) {}

System::~System() = default;

void System::operator()(std::unique_ptr<std::string> line, bool) const
{
    if (!line)
        return;
    // One write for the line and its end keeps concurrent records apart.
    line->push_back('\n');
    std::cerr.write(line->data(), static_cast<std::streamsize>(line->size()));
    std::cerr.flush();
}

} // namespace qor::logging::outputter

// Buffer: a contiguous run of bytes with a size, shared through
// std::shared_ptr between callers, queued operations and callbacks.
//
// The bytes stay at one address for the life of the buffer. A buffer is not
// synchronised: writers through GetWritableData must not race readers.
#pragma once

#include <qor/container/Export.h>

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qor::container {

class QOR_CONTAINER_API Buffer {
public:
    Buffer() = default;
    // `size` zeroed, writable bytes.
    explicit Buffer(unsigned int size);
    // Takes over the bytes without copying them.
    explicit Buffer(std::string&& text) noexcept;
    explicit Buffer(std::vector<unsigned char>&& bytes) noexcept;

    // The whole content of a file; throws std::system_error when it cannot be read.
    static std::shared_ptr<Buffer> FromFile(boost::filesystem::path const& path);

    unsigned char const* GetData() const noexcept;
    unsigned char* GetWritableData() noexcept;
    std::uint64_t GetSize() const noexcept;
    std::string_view ToStringView() const noexcept;

private:
    std::variant<std::vector<unsigned char>, std::string> bytes_;
};

} // namespace qor::container

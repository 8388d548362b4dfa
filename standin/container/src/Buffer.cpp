/*
 * Buffer stores its bytes in a variant holding either a byte vector or a string. Each accessor
 * visits whichever alternative is held, so moved-in storage is used in place. A default buffer
 * holds an empty vector. FromFile reads a file into a vector and throws std::system_error when
 * opening fails or the stream ends bad.
 */
#include "qor/container/Buffer.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>

namespace qor::container {

Buffer::Buffer(unsigned int size) : bytes_(std::vector<unsigned char>(size)) {}

Buffer::Buffer(std::string&& text) noexcept : bytes_(std::move(text)) {}

Buffer::Buffer(std::vector<unsigned char>&& bytes) noexcept : bytes_(std::move(bytes)) {}

std::shared_ptr<Buffer> Buffer::FromFile(boost::filesystem::path const& path)
{
    std::ifstream in(path.string(), std::ios::binary);
    if (!in)
        throw std::system_error(errno, std::system_category(), "Failed to open the file: " + path.string());
    // Reads to end of file; an empty file gives an empty buffer.
    std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        throw std::system_error(errno, std::system_category(), "Failed to read the file: " + path.string());
    return std::make_shared<Buffer>(std::move(bytes));
}

unsigned char const* Buffer::GetData() const noexcept
{
    return std::visit([](auto const& b) { return reinterpret_cast<unsigned char const*>(b.data()); }, bytes_);
}

unsigned char* Buffer::GetWritableData() noexcept
{
    return std::visit([](auto& b) { return reinterpret_cast<unsigned char*>(b.data()); }, bytes_);
}

std::uint64_t Buffer::GetSize() const noexcept
{
    return std::visit([](auto const& b) -> std::uint64_t { return b.size(); }, bytes_);
}

std::string_view Buffer::ToStringView() const noexcept
{
    // Size is narrowed to size_t for the view, which points into the buffer and is valid only
    // while the buffer lives.
    return {reinterpret_cast<char const*>(GetData()), static_cast<std::size_t>(GetSize())};
}

} // namespace qor::container

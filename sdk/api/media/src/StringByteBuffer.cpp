/*
 * Exposes a private copy of a string as a ByteBuffer that points at the copy's characters without
 * owning them, kept behind a pointer to an Impl.
 */
#include "halvoran/application/core/StringByteBuffer.h"

#include <utility>

namespace Halvoran::Application::Core {

struct StringByteBuffer::Impl {
    // Declared before the buffer so the buffer, which borrows it, goes first.
    std::string text;
    ByteBuffer buffer;

    explicit Impl(std::string const& t)
        : text(t), buffer(reinterpret_cast<unsigned char*>(text.data()), text.size(), false, false)
    {
    }
};

StringByteBuffer::StringByteBuffer(std::string const& text) : m_impl(std::make_unique<Impl>(text)) {}

// A new Impl built from the text makes the new buffer point at the new copy rather than at other's
// string.
StringByteBuffer::StringByteBuffer(StringByteBuffer const& other)
    : m_impl(std::make_unique<Impl>(other.m_impl->text))
{
}

StringByteBuffer& StringByteBuffer::operator=(StringByteBuffer other) noexcept
{
    std::swap(m_impl, other.m_impl);
    return *this;
}

StringByteBuffer::~StringByteBuffer() = default;

ByteBuffer const& StringByteBuffer::ToByteBuffer() const { return m_impl->buffer; }

} // namespace Halvoran::Application::Core

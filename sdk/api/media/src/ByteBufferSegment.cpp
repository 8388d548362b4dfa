/*
 * A window of offset and length into a parent buffer. Reset() checks it against the parent's
 * current length and points it at the parent's current bytes. It cannot be resized.
 */
#include "halvoran/application/core/ByteBufferSegment.h"

#include <stdexcept>
#include <utility>

namespace Halvoran::Application::Core {

ByteBufferSegment::ByteBufferSegment(std::shared_ptr<IByteBuffer> parent, std::size_t offset, std::size_t length)
    : m_parent(std::move(parent)), m_offset(offset), m_length(length)
{
    if (!m_parent) {
        throw std::invalid_argument("ByteBufferSegment: null parent buffer");
    }
    Reset();
}

void ByteBufferSegment::Reset()
{
    auto const parentLength = m_parent->BufferLength();
    // Comparing the length with what is left after the offset keeps offset + length from
    // overflowing. For example, offset 6 with length 5 in a 10-byte parent throws.
    if (m_offset > parentLength || m_length > parentLength - m_offset) {
        throw std::out_of_range("ByteBufferSegment: window outside the parent buffer");
    }
    auto* base = m_parent->BufPtr();
    m_view = BufferView{base == nullptr ? nullptr : base + m_offset, m_length};
}

void ByteBufferSegment::Resize(std::size_t)
{
    throw std::runtime_error("Unsupported");
}

} // namespace Halvoran::Application::Core

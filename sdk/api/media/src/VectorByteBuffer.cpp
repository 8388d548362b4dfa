/*
 * Backs a byte buffer with a shared std::vector and keeps a view over it. Both constructors end
 * with Reset, so the view covers the whole vector from the start.
 */
#include "halvoran/application/core/VectorByteBuffer.h"

#include <utility>

namespace Halvoran::Application::Core {

VectorByteBuffer::VectorByteBuffer(std::vector<unsigned char>&& bytes)
    : m_bytes(std::make_shared<std::vector<unsigned char>>(std::move(bytes)))
{
    Reset();
}

VectorByteBuffer::VectorByteBuffer(std::size_t size)
    : m_bytes(std::make_shared<std::vector<unsigned char>>(size))
{
    Reset();
}

unsigned char const* VectorByteBuffer::BufPtr() const
{
    // An empty vector gives nullptr rather than data(), so the view of an empty buffer has no
    // address.
    return m_bytes->empty() ? nullptr : m_bytes->data();
}

unsigned char* VectorByteBuffer::BufPtr()
{
    return m_bytes->empty() ? nullptr : m_bytes->data();
}

// Must be called again after the vector changes size, or the view keeps the old pointer and
// length.
void VectorByteBuffer::Reset() { m_view = BufferView{BufPtr(), m_bytes->size()}; }

} // namespace Halvoran::Application::Core

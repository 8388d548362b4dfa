// A window on part of another buffer, which the segment keeps alive.
//
// The view is taken from the parent when the segment is built and again by
// Reset(), so a parent that reallocates shows through only after Reset().
#pragma once

#include "halvoran/application/core/IByteBuffer.h"

#include <cstddef>
#include <memory>

namespace Halvoran::Application::Core {

class ByteBufferSegment : public IByteBuffer {
public:
    // Throws std::out_of_range when the window does not lie inside the
    // parent's data, std::invalid_argument for a null parent.
    ByteBufferSegment(std::shared_ptr<IByteBuffer> parent, std::size_t offset, std::size_t length);

    BufferView& Buffer() override { return m_view; }
    unsigned char const* BufPtr() const override { return m_view.data; }
    unsigned char* BufPtr() override { return m_view.data; }
    std::size_t BufferLength() const override { return m_view.length; }
    // Recomputes the view from the parent's current memory; throws
    // std::out_of_range when the parent no longer holds the window.
    void Reset() override;
    // Always throws std::runtime_error "Unsupported".
    void Resize(std::size_t size) override;
    bool IsOwner() const override { return m_parent->IsOwner(); }

private:
    std::shared_ptr<IByteBuffer> m_parent;
    std::size_t m_offset;
    std::size_t m_length;
    BufferView m_view;
};

} // namespace Halvoran::Application::Core

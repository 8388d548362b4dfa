// A byte buffer over a shared std::vector<unsigned char>.
//
// BufPtr() and BufferLength() read the vector as it is now; the view record
// of Buffer() changes only at construction and by Reset(), so a holder can
// fill VectorBuf() and then call Reset().
#pragma once

#include "halvoran/application/core/IByteBuffer.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace Halvoran::Application::Core {

class VectorByteBuffer : public IByteBuffer {
public:
    explicit VectorByteBuffer(std::vector<unsigned char>&& bytes);
    // `size` zero bytes.
    explicit VectorByteBuffer(std::size_t size);

    BufferView& Buffer() override { return m_view; }
    unsigned char const* BufPtr() const override;
    unsigned char* BufPtr() override;
    std::size_t BufferLength() const override { return m_bytes->size(); }
    void Reset() override;
    // Grows with zero bytes or shrinks; the view record is left as it was.
    void Resize(std::size_t size) override { m_bytes->resize(size); }
    bool IsOwner() const override { return true; }

    std::shared_ptr<std::vector<unsigned char>> const& VectorBuf() const { return m_bytes; }

private:
    std::shared_ptr<std::vector<unsigned char>> m_bytes;
    BufferView m_view;
};

} // namespace Halvoran::Application::Core

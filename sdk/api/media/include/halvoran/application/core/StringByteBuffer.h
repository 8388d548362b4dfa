// A copy of a text seen as bytes through a ByteBuffer that borrows it.
#pragma once

#include "halvoran/application/core/ByteBuffer.h"

#include <memory>
#include <string>

namespace Halvoran::Application::Core {

class StringByteBuffer {
public:
    explicit StringByteBuffer(std::string const& text);
    StringByteBuffer(StringByteBuffer const& other);
    StringByteBuffer& operator=(StringByteBuffer other) noexcept;
    ~StringByteBuffer();

    // Borrows this object's copy of the text (offset 0, not owner), so its
    // Resize throws "Resize not allowed". Valid while this object lives.
    ByteBuffer const& ToByteBuffer() const;

private:
    struct Impl;
    // A pointer, so the borrowed characters stay put when this object moves.
    std::unique_ptr<Impl> m_impl;
};

} // namespace Halvoran::Application::Core

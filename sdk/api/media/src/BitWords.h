// A read-only copy of a byte-block bit set as 64-bit words, for finding runs
// a word at a time instead of a bit at a time.
#pragma once

#include <boost/dynamic_bitset.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Halvoran::Application::Core::detail {

static_assert(std::endian::native == std::endian::little, "bit sets are read as little-endian words");

class BitWords {
public:
    explicit BitWords(boost::dynamic_bitset<unsigned char> const& bits)
        : m_words((bits.num_blocks() + 7) / 8), m_size(bits.size())
    {
        // Bytes written through unsigned char may alias the words; the tail
        // past the last block stays zero, like the bit set's unused bits.
        boost::to_block_range(bits, reinterpret_cast<unsigned char*>(m_words.data()));
    }

    std::size_t size() const { return m_size; }

    bool Test(std::size_t pos) const { return (m_words[pos >> 6] >> (pos & 63)) & 1u; }

    // The first index at or after `pos` whose bit is not `value`, or size().
    std::size_t NextDifferent(std::size_t pos, bool value) const
    {
        if (pos >= m_size) {
            return m_size;
        }
        std::uint64_t const flip = value ? ~std::uint64_t{0} : 0;
        auto w = pos >> 6;
        auto word = (m_words[w] ^ flip) & (~std::uint64_t{0} << (pos & 63));
        while (word == 0) {
            if (++w == m_words.size()) {
                return m_size;
            }
            word = m_words[w] ^ flip;
        }
        return std::min(m_size, (w << 6) + static_cast<std::size_t>(std::countr_zero(word)));
    }

private:
    std::vector<std::uint64_t> m_words;
    std::size_t m_size;
};

// Builds a bit set run by run. Runs are laid into a small word buffer that
// joins the bit set a whole block range at a time, which is far cheaper
// than setting bit ranges in the byte blocks one block at a time.
class BitAppender {
public:
    // `sizeHint` bits are reserved up front.
    explicit BitAppender(boost::dynamic_bitset<unsigned char>& out, std::size_t sizeHint) : m_out(out)
    {
        m_out.reserve(m_out.size() + sizeHint);
    }
    BitAppender(BitAppender const&) = delete;
    BitAppender& operator=(BitAppender const&) = delete;

    void Append(bool value, std::size_t count)
    {
        while (count != 0) {
            auto const n = std::min(count, kBufferBits - m_used);
            if (value) {
                SetRange(m_used, n);
            }
            m_used += n;
            count -= n;
            if (m_used == kBufferBits) {
                Flush();
            }
        }
    }

    // Hands over the bits still buffered; call once, at the end.
    void Finish()
    {
        auto const bytes = (m_used + 7) / 8;
        auto const padding = bytes * 8 - m_used;
        Flush();
        m_out.resize(m_out.size() - padding);
    }

private:
    static constexpr std::size_t kWords = 64;
    static constexpr std::size_t kBufferBits = kWords * 64;

    void SetRange(std::size_t pos, std::size_t count)
    {
        auto const end = pos + count;
        auto const first = pos >> 6;
        auto const last = (end - 1) >> 6;
        auto const head = ~std::uint64_t{0} << (pos & 63);
        auto const tail = ~std::uint64_t{0} >> (63 - ((end - 1) & 63));
        if (first == last) {
            m_buffer[first] |= head & tail;
            return;
        }
        m_buffer[first] |= head;
        for (auto w = first + 1; w < last; ++w) {
            m_buffer[w] = ~std::uint64_t{0};
        }
        m_buffer[last] |= tail;
    }

    // The target's size stays a whole number of blocks until Finish(), so
    // each append is a plain copy of bytes.
    void Flush()
    {
        auto const* bytes = reinterpret_cast<unsigned char const*>(m_buffer.data());
        m_out.append(bytes, bytes + (m_used + 7) / 8);
        m_buffer.fill(0);
        m_used = 0;
    }

    boost::dynamic_bitset<unsigned char>& m_out;
    std::array<std::uint64_t, kWords> m_buffer{};
    std::size_t m_used = 0;
};

} // namespace Halvoran::Application::Core::detail

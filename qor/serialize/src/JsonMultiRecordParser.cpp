/*
 * Cuts a stream of back-to-back JSON values into one string stream per value by scanning bytes,
 * without a full parse. The public class forwards to Impl. Impl reads blocks of up to 1024 bytes
 * and keeps the string flag and bracket depths in members, so they carry over between ReadNext
 * calls. Objects, arrays and strings end when the depths return to zero outside a string. Numbers
 * and literals end at whitespace or a structural byte. End of input, even in the middle of a
 * record, throws system_error with broken_pipe.
 */
#include <qor/serialize_utils/JsonMultiRecordParser.h>

#include <array>
#include <cstdint>
#include <string>
#include <system_error>

namespace qor::serialize_utils {
namespace {

constexpr bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

constexpr bool IsStructural(char c)
{
    return c == '{' || c == '}' || c == '[' || c == ']' || c == '"' || c == ',';
}

} // namespace

class JsonMultiRecordParser::Impl {
public:
    explicit Impl(std::istream& in) : in_(in) {}

    std::stringstream ReadNext()
    {
        SkipSpace();
        // SkipSpace either throws or leaves next_ on a byte inside the buffer, so this read is in
        // range.
        char const first = buffer_[next_];
        // Depths still open from a record cut off earlier send even a scalar-looking byte down the
        // bracket path.
        if (Complete() && first != '\0' && !IsStructural(first))
            return std::stringstream(ReadScalar());

        std::string record;
        // A NUL where a record begins is dropped, not counted.
        if (first == '\0') {
            ++next_;
            // With nothing open, the NUL alone yields an empty record: input "\0{}" gives "" and
            // then "{}".
            if (Complete())
                return {};
        }
        bool escaped = false;
        for (bool done = false; !done;) {
            // If the input ends before the depths close, this throws and the bytes gathered so far
            // are dropped.
            if (next_ == size_ && !Fill())
                ThrowEnd();
            std::size_t i = next_;
            while (i < size_ && !done) {
                Track(buffer_[i++], escaped);
                done = Complete();
            }
            // Each block's share is appended, so a record longer than the buffer builds up across
            // refills.
            record.append(buffer_.data() + next_, i - next_);
            next_ = i;
        }
        return std::stringstream(std::move(record));
    }

    bool Fail() const { return in_.fail(); }

private:
    bool Complete() const { return !inString_ && arrayDepth_ == 0 && objectDepth_ == 0; }

    void SkipSpace()
    {
        for (;;) {
            if (next_ == size_ && !Fill())
                ThrowEnd();
            if (!IsSpace(buffer_[next_]))
                return;
            ++next_;
        }
    }

    // A number, true, false or null: complete at the next whitespace or
    // structural byte, which stays for the next record, or at end of input.
    std::string ReadScalar()
    {
        std::string record;
        for (;;) {
            std::size_t i = next_;
            while (i < size_ && !IsSpace(buffer_[i]) && !IsStructural(buffer_[i]))
                ++i;
            record.append(buffer_.data() + next_, i - next_);
            next_ = i;
            // Stopping before the buffer's end means a delimiter was found, and it stays unread.
            // At the buffer's end a refill may continue the token, and end of input completes it,
            // so "{} 42" yields "42".
            if (next_ != size_ || !Fill())
                return record;
        }
    }

    void Track(char c, bool& escaped)
    {
        if (escaped) {
            escaped = false;
        } else if (inString_) {
            if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString_ = false;
        } else {
            switch (c) {
            case '"': inString_ = true; break;
            case '[': ++arrayDepth_; break;
            // Depths are signed. A stray "]" drives arrayDepth_ to -1, and "]{}[" is one record
            // because the later "[" brings it back to zero.
            case ']': --arrayDepth_; break;
            case '{': ++objectDepth_; break;
            case '}': --objectDepth_; break;
            default: break;
            }
        }
    }

    // Refills the buffer; false at end of input. An empty pipe or socket is
    // not the end: wait for one byte, then take whatever else is buffered.
    bool Fill()
    {
        next_ = 0;
        size_ = static_cast<std::size_t>(in_.readsome(buffer_.data(), buffer_.size()));
        if (size_ != 0)
            return true;
        // readsome gives only bytes already buffered. peek blocks until a byte arrives or the
        // stream ends, and a stream that is not good counts as the end.
        if (!in_.good() || in_.peek() == std::istream::traits_type::eof())
            return false;
        size_ = static_cast<std::size_t>(in_.readsome(buffer_.data(), buffer_.size()));
        // If the byte that peek loaded is still not reported as buffered, take it alone with get.
        if (size_ == 0 && in_.get(buffer_[0]))
            size_ = 1;
        return size_ != 0;
    }

    [[noreturn]] static void ThrowEnd()
    {
        throw std::system_error(std::make_error_code(std::errc::broken_pipe), "Read failed");
    }

    std::istream& in_;
    std::array<char, 1024> buffer_{};
    std::size_t size_ = 0;
    std::size_t next_ = 0;
    bool inString_ = false;
    std::int32_t arrayDepth_ = 0;
    std::int32_t objectDepth_ = 0;
};

JsonMultiRecordParser::JsonMultiRecordParser(std::istream& in) : impl_(std::make_unique<Impl>(in)) {}
JsonMultiRecordParser::JsonMultiRecordParser(JsonMultiRecordParser&&) noexcept = default;
JsonMultiRecordParser& JsonMultiRecordParser::operator=(JsonMultiRecordParser&&) noexcept = default;
JsonMultiRecordParser::~JsonMultiRecordParser() = default;

std::stringstream JsonMultiRecordParser::ReadNext()
{
    return impl_->ReadNext();
}

bool JsonMultiRecordParser::Fail() const
{
    return impl_->Fail();
}

} // namespace qor::serialize_utils

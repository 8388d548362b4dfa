// Data: a cereal output archive that writes whatever is saved into it as a
// Mustache data tree, the map of mstch nodes that Render takes as context.
//
// Named values become entries of the current map, class-type values nested
// maps, sequences arrays, numbers their decimal text and booleans boolean
// nodes. Unnamed entries are called value0, value1, ... per level. The
// archive keeps a stack of open levels over the caller's map, which must
// outlive it and must not be changed while it is in use. There is no matching
// input archive. One archive and its map belong to one thread at a time.
#pragma once

#include <qor/templating/Export.h>

#include <cereal/cereal.hpp>
#include <mstch/mstch.hpp>

#include <cstdint>
#include <deque>
#include <sstream>
#include <string>
#include <type_traits>

namespace qor::templating::serialize::archive::output {

class QOR_TEMPLATING_API Data : public cereal::OutputArchive<Data, 0>, public cereal::traits::TextArchive {
public:
    enum class NodeType : std::int32_t { Map = 0, Array = 1 };

    // One open level; `node` is null for the root level, which writes into
    // the caller's map itself.
    struct NodeInfo {
        mstch::node* node;
        std::uint32_t counter;
        NodeType type;
        std::uint64_t size;
    };

    // Entries already in `root` stay unless a later write replaces them.
    explicit Data(mstch::map& root);
    Data(Data const&) = delete;
    Data& operator=(Data const&) = delete;
    ~Data() override;

    // The name of the next entry; null or empty for a generated one.
    void SetNextName(char const* name);
    // The pending name, consumed, or else the next generated one.
    std::string GetNextName();
    // Opens a map node at the current level and makes it current.
    void StartNode();
    // Closes the current level. Throws std::logic_error at the root level.
    void FinishNode();
    // Turns the map node StartNode has just opened into an array, or appends
    // an array to the current array; the array becomes current. A `size` of
    // 0 makes the next StartNode close the array instead of filling it.
    void MakeArray(unsigned long size);

    // Stores a number as its decimal text (written as by a default output
    // string stream; characters as numbers) and a boolean as a boolean node.
    template <class T, std::enable_if_t<std::is_arithmetic_v<T>, int> = 0>
    void SaveValue(T value)
    {
        Store(MakeNode(value));
    }
    void SaveValue(std::string const& text) { Store(mstch::node(text)); }

private:
    template <class T>
    static mstch::node MakeNode(T value)
    {
        if constexpr (std::is_same_v<T, bool>) {
            return mstch::node(value);
        } else {
            std::ostringstream out;
            if constexpr (std::is_floating_point_v<T>)
                out << static_cast<std::conditional_t<std::is_same_v<T, float>, double, T>>(value);
            else if constexpr (std::is_signed_v<T>)
                out << static_cast<long long>(value);
            else
                out << static_cast<unsigned long long>(value);
            return mstch::node(std::move(out).str());
        }
    }

    mstch::map& MapOf(NodeInfo const& level) { return level.node ? boost::get<mstch::map>(*level.node) : root_; }

    void Store(mstch::node&& node)
    {
        NodeInfo const& level = levels_.back();
        if (level.type == NodeType::Array) {
            boost::get<mstch::array>(*level.node).push_back(std::move(node));
            return;
        }
        mstch::map& map = MapOf(level);
        // Assigning keeps the entry's node when it is of the same kind.
        map[GetNextName()] = std::move(node);
    }

    mstch::map& root_;
    std::deque<NodeInfo> levels_;
    std::string pendingName_;
    std::string lastName_;
};

} // namespace qor::templating::serialize::archive::output

// How cereal drives the archive: name-value pairs name the next entry, size
// tags make arrays, class types open a node of their own, numbers, booleans
// and texts are single values.
namespace cereal {

namespace detail_data {
using Data = ::qor::templating::serialize::archive::output::Data;
template <class T>
constexpr bool IsNode = !std::is_arithmetic_v<T> &&
    !traits::has_minimal_base_class_serialization<T, traits::has_minimal_output_serialization, Data>::value &&
    !traits::has_minimal_output_serialization<T, Data>::value;
} // namespace detail_data

template <class T, traits::EnableIf<detail_data::IsNode<T>> = traits::sfinae>
inline void prologue(detail_data::Data& archive, T const&)
{
    archive.StartNode();
}

template <class T, traits::EnableIf<detail_data::IsNode<T>> = traits::sfinae>
inline void epilogue(detail_data::Data& archive, T const&)
{
    archive.FinishNode();
}

template <class T>
inline void prologue(detail_data::Data&, NameValuePair<T> const&)
{
}

template <class T>
inline void epilogue(detail_data::Data&, NameValuePair<T> const&)
{
}

template <class T>
inline void prologue(detail_data::Data&, SizeTag<T> const&)
{
}

template <class T>
inline void epilogue(detail_data::Data&, SizeTag<T> const&)
{
}

template <class T, traits::EnableIf<std::is_arithmetic_v<T>> = traits::sfinae>
inline void prologue(detail_data::Data&, T const&)
{
}

template <class T, traits::EnableIf<std::is_arithmetic_v<T>> = traits::sfinae>
inline void epilogue(detail_data::Data&, T const&)
{
}

template <class Traits, class Alloc>
inline void prologue(detail_data::Data&, std::basic_string<char, Traits, Alloc> const&)
{
}

template <class Traits, class Alloc>
inline void epilogue(detail_data::Data&, std::basic_string<char, Traits, Alloc> const&)
{
}

template <class T>
inline void CEREAL_SAVE_FUNCTION_NAME(detail_data::Data& archive, NameValuePair<T> const& pair)
{
    archive.SetNextName(pair.name);
    archive(pair.value);
}

template <class T>
inline void CEREAL_SAVE_FUNCTION_NAME(detail_data::Data& archive, SizeTag<T> const& tag)
{
    archive.MakeArray(static_cast<unsigned long>(tag.size));
}

template <class T, traits::EnableIf<std::is_arithmetic_v<T>> = traits::sfinae>
inline void CEREAL_SAVE_FUNCTION_NAME(detail_data::Data& archive, T const& value)
{
    archive.SaveValue(value);
}

template <class Traits, class Alloc>
inline void CEREAL_SAVE_FUNCTION_NAME(detail_data::Data& archive, std::basic_string<char, Traits, Alloc> const& text)
{
    if constexpr (std::is_same_v<std::basic_string<char, Traits, Alloc>, std::string>)
        archive.SaveValue(text);
    else
        archive.SaveValue(std::string(text.data(), text.size()));
}

} // namespace cereal

CEREAL_REGISTER_ARCHIVE(qor::templating::serialize::archive::output::Data)

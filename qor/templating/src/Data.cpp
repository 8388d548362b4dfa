/*
 * Keeps the archive's stack of open levels: each open map or array has one entry, and the bottom
 * entry, with a null node, stands for the caller's map. StartNode and MakeArray push levels,
 * FinishNode pops them, and GetNextName supplies either the pending name or the current level's
 * counter name.
 */
#include <qor/templating/serialize/archive/output/Data.h>

#include <stdexcept>

namespace qor::templating::serialize::archive::output {

Data::Data(mstch::map& root) : cereal::OutputArchive<Data, 0>(this), root_(root)
{
    // FinishNode refuses to pop this root level, and MakeArray throws before popping it, so
    // levels_ is never empty.
    levels_.push_back({nullptr, 0, NodeType::Map, 0});
}

Data::~Data() = default;

void Data::SetNextName(char const* name)
{
    if (name == nullptr)
        pendingName_.clear();
    else
        pendingName_ = name;
}

std::string Data::GetNextName()
{
    if (!pendingName_.empty()) {
        // The swap avoids a copy; clearing then drops the old last name, so each given name is
        // used once.
        lastName_.swap(pendingName_);
        pendingName_.clear();
        return lastName_;
    }
    // Only generated names advance the counter: a, then two unnamed values, gives a, value0,
    // value1.
    return "value" + std::to_string(levels_.back().counter++);
}

void Data::StartNode()
{
    NodeInfo const& level = levels_.back();
    if (level.type == NodeType::Array) {
        if (level.size != 0) {
            auto& array = boost::get<mstch::array>(*level.node);
            array.emplace_back(mstch::map{});
            levels_.push_back({&array.back(), 0, NodeType::Map, 0});
            return;
        }
        // An array announced empty takes no elements: the node is the next
        // entry of the enclosing map instead.
        levels_.pop_back();
        // Inside an enclosing array nothing new is opened, and that array becomes current again.
        if (levels_.back().type == NodeType::Array)
            return;
    }
    mstch::map& map = MapOf(levels_.back());
    mstch::node& entry = map[GetNextName()];
    // An existing map entry is cleared in place; an entry of any other kind is replaced.
    if (auto* inner = boost::get<mstch::map>(&entry))
        inner->clear();
    else
        entry = mstch::map{};
    levels_.push_back({&entry, 0, NodeType::Map, 0});
}

void Data::FinishNode()
{
    if (levels_.size() == 1)
        throw std::logic_error("Calling FinishNode() without corresponding StartNode()");
    levels_.pop_back();
}

void Data::MakeArray(unsigned long size)
{
    NodeInfo const& level = levels_.back();
    if (level.type == NodeType::Array) {
        auto& array = boost::get<mstch::array>(*level.node);
        array.emplace_back(mstch::array{});
        levels_.push_back({&array.back(), 0, NodeType::Array, size});
        return;
    }
    if (levels_.size() == 1)
        throw std::runtime_error("Cannot make top level node an array");
    mstch::node* const node = level.node;
    levels_.pop_back();
    // Only a map opened inside a map may become an array; when this throws, the map's level has
    // already been popped.
    if (levels_.back().type != NodeType::Map)
        throw std::logic_error("Expected map node");
    // The map node just opened becomes the array, in place and under the
    // name it was opened with, generated or given.
    *node = mstch::array{};
    levels_.push_back({node, 0, NodeType::Array, size});
}

} // namespace qor::templating::serialize::archive::output

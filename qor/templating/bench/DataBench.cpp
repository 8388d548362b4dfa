// Filling a Mustache data tree from a 1,000-element structure through the
// archive, beside building the same tree by hand, and rendering it.
#include <qor/templating/serialize/archive/output/Data.h>
#include <qor/templating/Render.h>

#include <cereal/types/string.hpp>
#include <cereal/types/vector.hpp>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using qor::templating::serialize::archive::output::Data;

struct Item {
    std::string name;
    int count = 0;
    bool active = false;
    template <class Archive>
    void CEREAL_SERIALIZE_FUNCTION_NAME(Archive& archive)
    {
        archive(CEREAL_NVP(name), CEREAL_NVP(count), CEREAL_NVP(active));
    }
};

// Built once on first call and shared by every benchmark: 1,000 items named item-0 to item-999,
// each with count equal to its index and active for even indices.
std::vector<Item> const& Items()
{
    static std::vector<Item> const items = [] {
        std::vector<Item> list;
        for (int i = 0; i < 1000; ++i)
            list.push_back({"item-" + std::to_string(i), i, i % 2 == 0});
        return list;
    }();
    return items;
}

// Goes through cereal: the name opens a map under items, the vector's size tag turns it into an
// array, and each Item adds one map of name, count and active.
mstch::map Fill()
{
    mstch::map root;
    Data archive(root);
    archive(cereal::make_nvp("items", Items()));
    return root;
}

void FillArchive(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Fill());
    // Counts items rather than trees, so rates compare per element across the three benchmarks.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * Items().size()));
}
BENCHMARK(FillArchive);

void FillByHand(benchmark::State& state)
{
    for (auto _ : state) {
        mstch::array array;
        array.reserve(Items().size());
        // Mirrors what the archive stores: count as decimal text and active as a boolean node.
        for (auto const& item : Items())
            array.emplace_back(mstch::map{
                {"name", item.name}, {"count", std::to_string(item.count)}, {"active", item.active}});
        mstch::map root{{"items", std::move(array)}};
        benchmark::DoNotOptimize(root);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * Items().size()));
}
BENCHMARK(FillByHand);

void RenderTree(benchmark::State& state)
{
    // The tree is built once outside the timed loop and converted to a node, so only rendering is
    // measured.
    mstch::node const context = Fill();
    std::string const text = "{{#items}}{{name}}: {{count}}{{#active}} (active){{/active}}\n{{/items}}";
    for (auto _ : state)
        benchmark::DoNotOptimize(qor::templating::Render(text, context));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * Items().size()));
}
BENCHMARK(RenderTree);

} // namespace

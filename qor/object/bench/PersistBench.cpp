// Save and load of object graphs per archive. The peer of a graph of typed
// objects is cereal saving the same values as a vector of shared pointers to
// polymorphic classes (cereal's own registration); cereal writing the plain
// standard containers runs beside both for reference.
#include <qor/serialize/JsonArchive.h>

#include <cereal/archives/portable_binary.hpp>
#include <cereal/archives/xml.hpp>
#include <cereal/types/memory.hpp>
#include <cereal/types/polymorphic.hpp>
#include <cereal/types/string.hpp>
#include <cereal/types/unordered_map.hpp>
#include <cereal/types/vector.hpp>

#include <qor/object/Objects.h>

#include <benchmark/benchmark.h>

#include <sstream>

namespace bench_peer {

// Abstract, as the base of a type hierarchy is: cereal then never saves a Base itself.
struct Base {
    // The pure virtual destructor makes Base abstract even though it has no other virtual member.
    virtual ~Base() = 0;
};
// A definition is still required because every derived destructor calls it.
Base::~Base() = default;

// The peer of an Int32 object. It is saved through a shared_ptr<Base>, so cereal writes its
// registered type with it.
struct Int32Value : Base {
    std::int32_t value = 0;

    // A single member function serves both saving and loading.
    template <class Archive>
    void CEREAL_SERIALIZE_FUNCTION_NAME(Archive& archive)
    {
        // The NVP gives the field its name in JSON and XML. The portable binary archive writes
        // only the value.
        archive(CEREAL_NVP(value));
    }
};

struct KeyedString : Base {
    std::string key;
    std::string value;

    template <class Archive>
    void CEREAL_SERIALIZE_FUNCTION_NAME(Archive& archive)
    {
        // Key comes before value, and loading reads them back in that same order.
        archive(CEREAL_NVP(key), CEREAL_NVP(value));
    }
};

} // namespace bench_peer

// Registering the types and their relation to Base lets cereal save a shared_ptr<Base> under the
// derived type's name and make the right derived class again on load.
CEREAL_REGISTER_TYPE(bench_peer::Int32Value)
CEREAL_REGISTER_TYPE(bench_peer::KeyedString)
CEREAL_REGISTER_POLYMORPHIC_RELATION(bench_peer::Base, bench_peer::Int32Value)
CEREAL_REGISTER_POLYMORPHIC_RELATION(bench_peer::Base, bench_peer::KeyedString)

namespace {

using namespace qor::object;
using Polymorphic = std::vector<std::shared_ptr<bench_peer::Base>>;

// Holds 10000 values, the same as MakeInts and PlainInts, so the objects/s counters of the three
// kinds can be compared.
Polymorphic PolymorphicInts()
{
    Polymorphic values;
    for (int i = 0; i < 10000; ++i) {
        auto value = std::make_shared<bench_peer::Int32Value>();
        value->value = i;
        values.push_back(std::move(value));
    }
    return values;
}

// Holds the same 1000 key/value texts as MakeStrings and PlainStrings.
Polymorphic PolymorphicStrings()
{
    Polymorphic values;
    for (int i = 0; i < 1000; ++i) {
        auto value = std::make_shared<bench_peer::KeyedString>();
        value->key = "key" + std::to_string(i);
        value->value = "value " + std::to_string(i);
        values.push_back(std::move(value));
    }
    return values;
}

// The elements go straight into GetObjects(), which skips the array's constraint checks. This is
// only setup, because the graph is built before the timed loop.
std::shared_ptr<Object> MakeInts()
{
    auto array = std::make_shared<Array<Object>>();
    for (int i = 0; i < 10000; ++i)
        array->GetObjects().push_back(std::make_shared<Int32>(i));
    return array;
}

// Holds keys "key0" to "key999" mapped to String objects "value 0" to "value 999".
std::shared_ptr<Object> MakeStrings()
{
    auto dictionary = std::make_shared<Dictionary<Object>>();
    for (int i = 0; i < 1000; ++i)
        dictionary->GetObjects().emplace("key" + std::to_string(i), std::make_shared<String>("value " + std::to_string(i)));
    return dictionary;
}

std::vector<int> PlainInts()
{
    std::vector<int> values(10000);
    for (int i = 0; i < 10000; ++i)
        values[i] = i;
    return values;
}

std::unordered_map<std::string, std::string> PlainStrings()
{
    std::unordered_map<std::string, std::string> values;
    for (int i = 0; i < 1000; ++i)
        values.emplace("key" + std::to_string(i), "value " + std::to_string(i));
    return values;
}

// Each iteration saves the graph into a fresh stream and then loads it back.
template <typename Out, typename In>
void SaveLoadObjects(benchmark::State& state, std::shared_ptr<Object> const& graph, std::size_t objects)
{
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::stringstream stream;
        {
            // The archive lives in its own block so that its destructor finishes the output before
            // the input archive reads it. The JSON and XML output archives complete their text
            // only when destroyed.
            Out archive(stream);
            // Converts to a pointer-to-const so that the exported Save instance for Object const
            // is the one called.
            Save(archive, std::shared_ptr<Object const>(graph));
        }
        // Bytes add up over all iterations: 100 iterations of a 50000-byte stream report 5000000
        // bytes processed.
        bytes += stream.str().size();
        // Starts empty, and Load puts a new object into it.
        std::shared_ptr<Object> loaded;
        {
            In archive(stream);
            Load(archive, loaded);
        }
        benchmark::DoNotOptimize(loaded);
    }
    // kIsRate divides by elapsed time: 10000 objects over 50 iterations in one second gives 500000
    // objects/s.
    state.counters["objects/s"] = benchmark::Counter(double(objects * state.iterations()), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

// The same loop through cereal alone, with the value written under the name "value". It serves
// both the plain containers and the polymorphic vectors.
template <typename Out, typename In, typename Value>
void SaveLoadPlain(benchmark::State& state, Value const& value, std::size_t objects)
{
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::stringstream stream;
        {
            Out archive(stream);
            archive(cereal::make_nvp("value", value));
        }
        bytes += stream.str().size();
        // A fresh default value each iteration, so a load never starts from the previous result.
        Value loaded;
        {
            In archive(stream);
            archive(cereal::make_nvp("value", loaded));
        }
        benchmark::DoNotOptimize(loaded);
    }
    state.counters["objects/s"] = benchmark::Counter(double(objects * state.iterations()), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

// Defines and registers six benchmarks for one pair of archives. The registration order puts the
// object graph, the polymorphic peer and the plain containers side by side for each data set.
#define QOR_OBJECT_BENCH(Kind, Out, In)                                                                          \
    void Ints##Kind(benchmark::State& state) { SaveLoadObjects<Out, In>(state, MakeInts(), 10000); }             \
    void Strings##Kind(benchmark::State& state) { SaveLoadObjects<Out, In>(state, MakeStrings(), 1000); }        \
    void PlainInts##Kind(benchmark::State& state) { SaveLoadPlain<Out, In>(state, PlainInts(), 10000); }         \
    void PlainStrings##Kind(benchmark::State& state) { SaveLoadPlain<Out, In>(state, PlainStrings(), 1000); }    \
    void PolymorphicInts##Kind(benchmark::State& state)                                                          \
    {                                                                                                            \
        SaveLoadPlain<Out, In>(state, PolymorphicInts(), 10000);                                                 \
    }                                                                                                            \
    void PolymorphicStrings##Kind(benchmark::State& state)                                                       \
    {                                                                                                            \
        SaveLoadPlain<Out, In>(state, PolymorphicStrings(), 1000);                                               \
    }                                                                                                            \
    BENCHMARK(Ints##Kind);                                                                                       \
    BENCHMARK(PolymorphicInts##Kind);                                                                            \
    BENCHMARK(PlainInts##Kind);                                                                                  \
    BENCHMARK(Strings##Kind);                                                                                    \
    BENCHMARK(PolymorphicStrings##Kind);                                                                         \
    BENCHMARK(PlainStrings##Kind);

QOR_OBJECT_BENCH(Json, cereal::JSONOutputArchive, cereal::JSONInputArchive)
QOR_OBJECT_BENCH(Xml, cereal::XMLOutputArchive, cereal::XMLInputArchive)
QOR_OBJECT_BENCH(Binary, cereal::PortableBinaryOutputArchive, cereal::PortableBinaryInputArchive)

} // namespace

// The C handle layer beside the same work done through the C++ interface:
// the ratio is what a C caller pays for handles and status codes.
#include <qor/object/c/Array.h>
#include <qor/object/c/Scalar.h>

#include <qor/object/Array.h>
#include <qor/object/Primitive.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace qor::object;

constexpr int handleCount = 1'000'000;
constexpr int elementCount = 100'000;

// Make, read and release a million Int32 values.
void Int32HandlesC(benchmark::State& state)
{
    std::vector<QorObject*> handles(handleCount);
    for (auto _ : state) {
        for (int i = 0; i < handleCount; ++i)
            handles[i] = QorObjectInt32Create(i);
        long sum = 0;
        for (auto* handle : handles) {
            int32_t value;
            QorObjectInt32Get(handle, &value);
            sum += value;
        }
        for (auto* handle : handles)
            QorObjectRelease(handle);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * handleCount);
}

void Int32HandlesCpp(benchmark::State& state)
{
    std::vector<std::shared_ptr<Object>> objects(handleCount);
    for (auto _ : state) {
        for (int i = 0; i < handleCount; ++i)
            objects[i] = std::make_shared<Int32>(i);
        long sum = 0;
        for (auto const& object : objects)
            sum += object->As<Int32>().value;
        for (auto& object : objects)
            object.reset();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * handleCount);
}

// Fill an array with a hundred thousand new Int32 values and release it.
void FillArrayC(benchmark::State& state)
{
    for (auto _ : state) {
        QorObject* array = QorObjectArrayCreateObjects(nullptr);
        for (int i = 0; i < elementCount; ++i)
            QorObjectArrayAppendObject(array, QorObjectInt32Create(i));
        benchmark::DoNotOptimize(QorObjectArraySize(array));
        QorObjectRelease(array);
    }
    state.SetItemsProcessed(state.iterations() * elementCount);
}

void FillArrayCpp(benchmark::State& state)
{
    for (auto _ : state) {
        auto array = std::make_shared<Array<Object>>();
        for (int i = 0; i < elementCount; ++i)
            array->Append(std::make_shared<Int32>(i));
        benchmark::DoNotOptimize(array->GetObjects().size());
    }
    state.SetItemsProcessed(state.iterations() * elementCount);
}

BENCHMARK(Int32HandlesCpp)->Unit(benchmark::kMillisecond);
BENCHMARK(Int32HandlesC)->Unit(benchmark::kMillisecond);
BENCHMARK(FillArrayCpp)->Unit(benchmark::kMillisecond);
BENCHMARK(FillArrayC)->Unit(benchmark::kMillisecond);

} // namespace

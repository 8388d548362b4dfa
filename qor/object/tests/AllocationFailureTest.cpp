// The C functions when memory runs out: a program of its own, because it
// replaces the global allocation functions to make one chosen allocation fail.
#include <qor/object/Convert.h>

#include <qor/object/Primitive.h>
#include <qor/object/c/Array.h>
#include <qor/object/c/Dictionary.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <new>

namespace {

// How many of this thread's allocations to let through before one fails;
// negative: none fails. Per thread, since the libraries' own threads (the
// log's writer among them) allocate at their own pace.
thread_local long allowed = -1;

} // namespace

void* operator new(std::size_t size)
{
    if (allowed == 0) {
        allowed = -1;
        throw std::bad_alloc();
    }
    if (allowed > 0)
        --allowed;
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

namespace {

using namespace qor::object;

std::shared_ptr<Object> Int32Of(int value)
{
    return std::make_shared<Primitive<int, Object>>(value);
}

// A list-making function given two handles; the first one read is consumed
// even when the list cannot hold it, the one after it is never read.
TEST(AllocationFailure, AFailedListConsumesWhatItRead)
{
    struct Case {
        char const* name;
        std::function<QorObject*(QorObject*, QorObject*)> make;
    };
    Case const cases[] = {
        {"array", [](QorObject* a, QorObject* b) { return QorObjectArrayCreateObjects(a, b, nullptr); }},
        {"dictionary",
         [](QorObject* a, QorObject* b) {
             return QorObjectDictCreatePairs("a", a, "b", b, static_cast<char const*>(nullptr));
         }},
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.name);
        auto const first = Int32Of(1);
        auto const second = Int32Of(2);
        auto* const secondHandle = Convert(second);
        auto* const firstHandle = Convert(first);

        allowed = 0;
        EXPECT_EQ(test.make(firstHandle, secondHandle), nullptr);
        allowed = -1;

        EXPECT_EQ(first.use_count(), 1);
        EXPECT_EQ(QorObjectReferenceCount(secondHandle), 2);
        QorObjectRelease(secondHandle);
    }
}

} // namespace

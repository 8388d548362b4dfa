// Test doubles for the record pipeline: an outputter that keeps what it was
// given, and a fixture that installs it and puts every hook back afterwards.
#pragma once

#include "qor/logging/Filter.h"
#include "qor/logging/Formatter.h"
#include "qor/logging/Outputter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qor::logging::testing {

// Loggers live for the whole process: a test that runs again (--gtest_repeat)
// must not meet the logger, and the levels, of its previous run.
inline std::string Unique(std::string const& base)
{
    static std::atomic<int> counter{0};
    return base + ".run" + std::to_string(counter++);
}

struct Captured {
    std::string line;
    bool flush;
};

class Capture {
public:
    OutputterFunction Outputter()
    {
        return [records = records_](std::unique_ptr<std::string> line, bool flush) {
            std::lock_guard lock(records->mutex);
            records->list.push_back({std::move(*line), flush});
        };
    }

    std::vector<Captured> Records() const
    {
        std::lock_guard lock(records_->mutex);
        return records_->list;
    }

private:
    struct Store {
        std::mutex mutex;
        std::vector<Captured> list;
    };
    std::shared_ptr<Store> records_ = std::make_shared<Store>();
};

// Installs a capturing outputter and restores the filter, formatter and
// outputter that were in place.
class PipelineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_filter_ = GetFilter();
        saved_formatter_ = GetFormatter();
        saved_outputter_ = GetOutputter();
        SetOutputter(capture_.Outputter());
    }

    void TearDown() override
    {
        SetFilter(saved_filter_);
        SetFormatter(saved_formatter_);
        SetOutputter(saved_outputter_);
    }

    Capture capture_;

private:
    FilterFunction saved_filter_;
    FormatterFunction saved_formatter_;
    OutputterFunction saved_outputter_;
};

} // namespace qor::logging::testing

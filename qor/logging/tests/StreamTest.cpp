/*
 * Tests the Stream and System outputters. Stream writes each string plus a line end to one
 * std::ostream, and copies of it share that stream. Lines written concurrently through per-thread
 * copies must come out whole. System writes the same way to std::cerr, including after a move.
 */
#include "qor/logging/outputter/Stream.h"

#include "qor/logging/outputter/System.h"

#include <gtest/gtest.h>

#include <iostream>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

namespace {

using qor::logging::outputter::Stream;
using qor::logging::outputter::System;

TEST(Stream, WritesEachLineWithALineEnd)
{
    std::ostringstream stream;
    Stream const outputter(stream);
    outputter(std::make_unique<std::string>("first"), false);
    outputter(std::make_unique<std::string>("second"), true);
    // The copy writes to the same stream as the original.
    Stream copy = outputter;
    // An empty string still gets its line end, which gives the trailing "\n\n".
    copy(std::make_unique<std::string>(""), false);
    EXPECT_EQ(stream.str(), "first\nsecond\n\n");
}

TEST(Stream, ConcurrentLinesNeverInterleave)
{
    std::ostringstream stream;
    Stream const outputter(stream);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // Every thread captures its own copy, so the no-interleaving guarantee must hold across
        // copies that share one stream.
        threads.emplace_back([outputter, t] {
            for (int n = 0; n < 2000; ++n)
                outputter(std::make_unique<std::string>(std::string(50, static_cast<char>('a' + t))), false);
        });
    }
    for (auto& thread : threads)
        thread.join();
    std::istringstream lines(stream.str());
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count)
        ASSERT_EQ(line, std::string(50, line.front()));
    EXPECT_EQ(count, 8 * 2000);
}

TEST(System, WritesEachLineToStandardError)
{
    std::ostringstream captured;
    // std::cerr is redirected into a local buffer.
    auto* const previous = std::cerr.rdbuf(captured.rdbuf());
    System outputter;
    outputter(std::make_unique<std::string>("to standard error"), false);
    System moved = std::move(outputter);
    moved(std::make_unique<std::string>("again"), true);
    // Restored before `captured` is destroyed and before the checks run, so std::cerr never points
    // at a dead buffer.
    std::cerr.rdbuf(previous);
    EXPECT_EQ(captured.str(), "to standard error\nagain\n");
}

} // namespace

// Sending a 64 MiB file through SendFile and SendResource (4096-byte chunks
// handed to a transport that continues at once) beside copying the same file
// with `os << file.rdbuf()` onto the same kind of stream.
#include <halvoran/application/core/RestfulUtilities.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

using namespace Halvoran::Application::Core;

// 64 << 20 = 67,108,864 bytes. That is 64 writes of the 1 MiB block, and 16,384 chunks of 4096
// bytes.
constexpr std::size_t fileSize = std::size_t{64} << 20;

// Builds the file on the first call only, in a new directory made by mkdtemp, and aborts if the
// directory cannot be made. Later calls return the same path.
std::filesystem::path const& File()
{
    static std::filesystem::path const path = [] {
        std::string folder = (std::filesystem::temp_directory_path() / "restbench-XXXXXX").string();
        if (::mkdtemp(folder.data()) == nullptr)
            std::abort();
        auto const file = std::filesystem::path(folder) / "data.gz";
        std::ofstream out(file, std::ios::binary);
        // Byte i of the block is i * 131 truncated to char, so the data is not all zeros.
        std::string block(1 << 20, '\0');
        for (std::size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>(i * 131);
        for (std::size_t written = 0; written < fileSize; written += block.size())
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        // Removes the directory and the file at process exit.
        std::atexit([] { std::filesystem::remove_all(File().parent_path()); });
        return file;
    }();
    return path;
}

// The response goes to /dev/null, so the timings cover reading and chunking, not storing the
// output.
class NullRequest : public IWebRequest {
public:
    boost::beast::http::request<boost::beast::http::string_body>& HttpRequest() override { return message_; }
    std::string Url() override { return "/data.gz"; }
    Halvoran::Web::HttpMethod Method() override { return Halvoran::Web::HttpMethod::GET; }
    std::ostream& OutputStream() override { return out_; }
    std::string UniqueId() override { return "bench"; }

private:
    boost::beast::http::request<boost::beast::http::string_body> message_;
    std::ofstream out_{"/dev/null", std::ios::binary};
};

// Continues the transfer in a loop rather than by recursion.
class LoopingTransport : public IWebTransport, public std::enable_shared_from_this<LoopingTransport> {
public:
    // Stores the next chunk's arguments and marks them pending instead of sending at once. Drain
    // then continues the transfer iteratively, so 16,384 chunks do not nest 16,384 calls deep.
    void SendChunk(std::shared_ptr<IWebRequest> request, std::shared_ptr<std::istream> source,
                   std::shared_ptr<std::vector<char>> buffer,
                   std::shared_ptr<IWebChunkCompletionHandler> completion) override
    {
        next_ = {std::move(request), std::move(source), std::move(buffer), std::move(completion)};
        pending_ = true;
    }

    void Drain()
    {
        // exchange clears the flag before SendResource runs. A chunk that SendResource queues sets
        // it again, and the loop ends once no chunk is queued.
        while (std::exchange(pending_, false)) {
            // Moving the stored arguments out lets a SendChunk call made during SendResource fill
            // next_ again.
            auto [request, source, buffer, completion] = std::move(next_);
            RestfulUtilities::SendResource(shared_from_this(), request, source, buffer, completion);
        }
    }

private:
    struct Next {
        std::shared_ptr<IWebRequest> request;
        std::shared_ptr<std::istream> source;
        std::shared_ptr<std::vector<char>> buffer;
        std::shared_ptr<IWebChunkCompletionHandler> completion;
    } next_;
    bool pending_ = false;
};

// Each iteration starts a whole transfer with SendFile (no completion handler) and Drain runs it
// to the end. Bytes per iteration is the file size.
void BM_SendFile(benchmark::State& state)
{
    auto const request = std::make_shared<NullRequest>();
    auto const transport = std::make_shared<LoopingTransport>();
    for (auto _ : state) {
        RestfulUtilities::SendFile(transport, request, File().string(), nullptr);
        transport->Drain();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fileSize));
}
BENCHMARK(BM_SendFile)->Unit(benchmark::kMillisecond);

// The copy cost without chunking. The input is reopened on each iteration so every copy reads the
// whole file from the start.
void BM_StreamCopyBaseline(benchmark::State& state)
{
    std::ofstream out("/dev/null", std::ios::binary);
    for (auto _ : state) {
        std::ifstream in(File(), std::ios::binary);
        out << in.rdbuf();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fileSize));
}
BENCHMARK(BM_StreamCopyBaseline)->Unit(benchmark::kMillisecond);

} // namespace

// nvrlink_recorder: the test recorder as a small program, for trying the
// SDK by hand. Prints its port and serves until stdin closes.
//
//   nvrlink_recorder [user [password [device-id]]]
//
// It lists one channel, "<device-id>/inputs/cam" (listed to the SDK as
// "cam"), and while a playback runs and is not paused it pushes a small
// packet every 40 ms to the session that plays, its time advancing from the
// play position by 40 ms times the speed.
#include <recorder/TestRecorder.h>

#include <halvoran/websocketapi/WebSocketApi.pb.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

namespace {

namespace api = Halvoran::WebSocketApi;

// Pushes the running playback until told to stop.
class Pusher {
public:
    explicit Pusher(test_recorder::TestRecorder& recorder) : recorder_(recorder), thread_([this] { Run(); }) {}

    ~Pusher()
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

private:
    void Run()
    {
        std::unique_lock lock(mutex_);
        while (!wake_.wait_for(lock, std::chrono::milliseconds(40), [this] { return stop_; })) {
            recorder_.PushPlaybackPackets(1, std::string("\0\0\0\1frame", 9));
        }
    }

    test_recorder::TestRecorder& recorder_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_;
};

} // namespace

int main(int argc, char** argv)
{
    test_recorder::Options options;
    if (argc > 1)
        options.user = argv[1];
    if (argc > 2)
        options.password = argv[2];
    std::string const device = argc > 3 ? argv[3] : "dev1";

    test_recorder::TestRecorder recorder(options);
    api::MediaChannel channel;
    channel.set_id(device + "/inputs/cam");
    channel.set_is_active(true);
    channel.add_tracks("device-manager/" + device + "/h264/0");
    recorder.SetChannels({channel});
    Pusher pusher(recorder);

    std::cout << recorder.Port() << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}

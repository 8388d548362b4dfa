// nvrlink_recorder: the test recorder as a small program, for trying the
// SDK by hand. Prints its port, serves until stdin closes.
#include <recorder/TestRecorder.h>

#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    test_recorder::Options options;
    if (argc > 1) {
        options.user = argv[1];
    }
    if (argc > 2) {
        options.password = argv[2];
    }
    test_recorder::TestRecorder recorder(options);
    std::cout << recorder.Port() << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}

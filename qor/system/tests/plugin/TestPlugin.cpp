// A tiny plugin for the plugin loading tests.
extern "C" __attribute__((visibility("default"))) int QorTestPluginAnswer()
{
    return 42;
}

// A second plugin with a different symbol, to tell plugins apart.
extern "C" __attribute__((visibility("default"))) int QorTestPluginOther()
{
    return 7;
}

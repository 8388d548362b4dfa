/* A C consumer of the SDK's C interface. */
#include <halvoran/NvrLinkC.h>

int main(void)
{
    PlaybackOptions const options = Halvoran_SDK_DefaultPlaybackOptions();
    return options.startTime == 0 && options.flags == 0 && Halvoran_SDK_GetLastErrorMessage()[0] == '\0' ? 0 : 1;
}

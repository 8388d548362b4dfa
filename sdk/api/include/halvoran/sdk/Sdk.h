// The SDK's entry: initialisation, the calling thread's error text and the
// default playback options.
//
// Every int-returning operation of the SDK returns 0 on success, 1 for any
// other failure, 2 when its object was never created, 3 when the connection
// to the recorder was refused or lost, 4 when the recorder refused the login
// and 5 when an H.264 record check failed. Codes 1, 3, 4 and 5 leave a text
// for the calling thread; a success never clears it.
#pragma once

#include <halvoran/sdk/Export.h>
#include <halvoran/sdk/Types.h>

namespace Halvoran::SDK {

// Sets up the log in logDirectory and the platform with its configurations
// in configDirectory. Call once, before anything else. 0 or 1.
NVRLINK_API int InitializeSDK(const char* logDirectory, const char* configDirectory);

// The calling thread's last error text; never null, "" before any failure.
// Valid until the same thread's text next changes.
NVRLINK_API const char* GetLastErrorMessage();

// Start 0, end MAX_TIME, flags 0.
NVRLINK_API PlaybackOptions DefaultPlaybackOptions();

namespace Helpers::Time {
// The current UTC time in milliseconds since the epoch.
NVRLINK_API TimeType DateTimeAsMillisecondsFromEpoch();
} // namespace Helpers::Time

} // namespace Halvoran::SDK

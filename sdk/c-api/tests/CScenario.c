/* A C program over libnvrlink_c, one scenario per run (the library's state
 * is process-wide). Prints one line per observation for the test driver:
 *   scenario <name> <recorder port> [packets to wait for] */
#include <halvoran/NvrLinkC.h>

#include <errno.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* Guards the two counters and the output of both callbacks, which run on library threads; changed
   is broadcast after every count change so WaitFor can check again. */
static pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t changed = PTHREAD_COND_INITIALIZER;
/* Count of OnPacket calls, read by WaitFor under the mutex. */
static int packets;
/* Count of OnError calls; the "lost" scenario waits for the first one. */
static int errors;
/* Only its address is used: passed as userData to OnPacket outside "before", so a printed 1 shows
   the library handed back the same pointer. */
static int marker;

static void OnPacket(PacketMetadata metadata, const unsigned char* data, unsigned int length, void* userData)
{
    pthread_mutex_lock(&mutex);
    /* %.*s prints exactly length bytes, so the payload needs no terminating zero; the trailing
       number is 1 only when userData is &marker. */
    printf("packet %llu %u %.*s %d\n", (unsigned long long)metadata.timestamp, length, (int)length,
           (const char*)data, userData == &marker);
    /* Flushing each line keeps the driver's view complete and in order even though stdout is a
       pipe. */
    fflush(stdout);
    ++packets;
    pthread_cond_broadcast(&changed);
    pthread_mutex_unlock(&mutex);
}

static void OnError(const char* text, void* userData)
{
    pthread_mutex_lock(&mutex);
    printf("error %s %d\n", text, userData == &marker);
    fflush(stdout);
    ++errors;
    pthread_cond_broadcast(&changed);
    pthread_mutex_unlock(&mutex);
}

/* Waits up to 5 s until *counter reaches count; 1 when it did. */
static int WaitFor(int* counter, int count)
{
    struct timespec deadline;
    int reached;
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += 5;
    pthread_mutex_lock(&mutex);
    while (*counter < count) {
        /* The loop absorbs spurious wake-ups; the deadline is absolute on CLOCK_REALTIME, the
           default clock of a statically initialised condition variable, and the loop breaks only
           on timeout. */
        if (pthread_cond_timedwait(&changed, &mutex, &deadline) == ETIMEDOUT) {
            break;
        }
    }
    /* Checked again under the lock, so a count that arrived just at the deadline still counts as
       reached. */
    reached = *counter >= count;
    pthread_mutex_unlock(&mutex);
    return reached;
}

static void Report(const char* what, int code)
{
    /* Codes 0 and 2 print an empty text after the trailing space, as in "init 0 " and "channel 2
       "; any other code appends the library's last error text. */
    printf("%s %d %s\n", what, code, code == 0 || code == 2 ? "" : Halvoran_SDK_GetLastErrorMessage());
    fflush(stdout);
}

static int Connect(unsigned short port, const char* password)
{
    /* Only port and password vary between calls; the host is loopback and the other arguments are
       fixed. */
    return Halvoran_SDK_BasaltNVR_Create("127.0.0.1", port, "admin", password, "dev1", "10.0.0.9");
}

int main(int argc, char** argv)
{
    const char* scenario;
    unsigned short port;
    PlaybackOptions options;
    if (argc < 3) {
        fprintf(stderr, "usage: %s scenario port\n", argv[0]);
        return 2;
    }
    scenario = argv[1];
    /* A non-numeric argument gives port 0, which the FIFO test passes with the "init" scenario. */
    port = (unsigned short)atoi(argv[2]);

    if (strcmp(scenario, "init") == 0) {
        Report("init", Halvoran_SDK_InitializeSDK());
        return 0;
    }
    /* Library calls with no NVR created: the driver expects 2 from each channel call, then checks
       that a refused login replaces the error text. */
    if (strcmp(scenario, "before") == 0) {
        printf("text [%s]\n", Halvoran_SDK_GetLastErrorMessage());
        options = Halvoran_SDK_DefaultPlaybackOptions();
        printf("defaults %llu %llu %d\n", (unsigned long long)options.startTime,
               (unsigned long long)options.endTime, options.flags);
        Report("init", Halvoran_SDK_InitializeSDK());
        Report("channel", BasaltNVR_CreateH264PlaybackChannel("cam"));
        Report("onplayback", PlaybackChannel_OnPlayback(OnPacket, NULL));
        Report("onerror", PlaybackChannel_OnError(OnError));
        Report("play", PlaybackChannel_AsyncPlay(&options));
        Report("pause", PlaybackChannel_Pause(true));
        Report("seek", PlaybackChannel_Seek(1));
        Report("direction", PlaybackChannel_ChangeDirection(Backward));
        Report("speed", PlaybackChannel_ChangeSpeed(2));
        Report("nulloptions", PlaybackChannel_AsyncPlay(NULL));
        Report("wrongpassword", Connect(port, "wrong"));
        printf("text [%s]\n", Halvoran_SDK_GetLastErrorMessage());
        return 0;
    }

    /* The remaining scenarios share this set-up: connect with the right password, open channel
       "cam", register both callbacks, start playing. */
    Report("init", Halvoran_SDK_InitializeSDK());
    Report("create", Connect(port, "secret"));
    Report("channel", BasaltNVR_CreateH264PlaybackChannel("cam"));
    Report("onplayback", PlaybackChannel_OnPlayback(OnPacket, &marker));
    Report("onerror", PlaybackChannel_OnError(OnError));
    options = Halvoran_SDK_DefaultPlaybackOptions();
    /* The driver expects the first packet's timestamp to be this start time, 1000. */
    options.startTime = 1000;
    Report("play", PlaybackChannel_AsyncPlay(&options));

    if (strcmp(scenario, "play") == 0) {
        /* Prints 1 once three packets arrived, 0 after five seconds without them. */
        printf("waited %d\n", WaitFor(&packets, 3));
        Report("pause", PlaybackChannel_Pause(true));
        /* The driver then checks the recorder's position and speed against this seek and the speed
           of 4 below. */
        Report("seek", PlaybackChannel_Seek(2000));
        Report("direction", PlaybackChannel_ChangeDirection(Backward));
        Report("speed", PlaybackChannel_ChangeSpeed(4));
        /* Exit tears the channel down first: its dispose request reaches
         * the recorder while the sessions are open. */
        return 0;
    }
    if (strcmp(scenario, "lost") == 0) {
        /* The driver resets the sessions after the play command, so this waits for the error
           callback; the calls after it show the codes and texts a lost connection gives. */
        printf("waited %d\n", WaitFor(&errors, 1));
        Report("pause", PlaybackChannel_Pause(true));
        Report("speed", PlaybackChannel_ChangeSpeed(1));
        return 0;
    }
    fprintf(stderr, "unknown scenario %s\n", scenario);
    /* An unknown name exits with 2, like a usage error. */
    return 2;
}

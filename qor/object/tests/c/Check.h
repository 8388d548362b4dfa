/* Checks for the C test programs: a failed check is printed and makes the
 * program exit non-zero. The records of "qor.object" reach standard error
 * (the tests run with QOR_LOGGING_PATH=-), which is captured between
 * StartRecords and the record checks. */
#ifndef QOR_OBJECT_TEST_CHECK_H
#define QOR_OBJECT_TEST_CHECK_H

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* All checks in one program share this count, which Finish reads. */
static int failures = 0;

/* The do/while(0) makes the macro one statement. Failures go to stdout, so they are never captured
   with the stderr records. */
#define CHECK(condition)                                                                \
    do {                                                                                \
        if (!(condition)) {                                                             \
            fprintf(stdout, "%s:%d: failed: %s\n", __FILE__, __LINE__, #condition);     \
            ++failures;                                                                 \
        }                                                                               \
    } while (0)

static FILE* recordFile = NULL;
static int savedStderr = -1;
/* Captured records are read into this buffer, up to 8191 bytes plus the terminator; anything
   longer is cut off. */
static char records[8192];

static void StartRecords(void)
{
    /* Flushing first keeps earlier buffered stderr output out of the capture. Each StartRecords
       must be matched by exactly one StopRecords, or the saved descriptor and file are
       overwritten. */
    fflush(stderr);
    recordFile = tmpfile();
    /* The real stderr is kept in savedStderr while fd 2 points at the temporary file. */
    savedStderr = dup(2);
    dup2(fileno(recordFile), 2);
}

/* The records written since StartRecords. */
static char const* StopRecords(void)
{
    size_t length;
    /* Flushing pushes pending stderr writes into the file before fd 2 is restored and the file is
       read from the start. */
    fflush(stderr);
    dup2(savedStderr, 2);
    close(savedStderr);
    rewind(recordFile);
    length = fread(records, 1, sizeof records - 1, recordFile);
    records[length] = '\0';
    fclose(recordFile);
    return records;
}

/* Checks that one record holding `text` was written since StartRecords. */
#define CHECK_RECORD(text)                                                                          \
    do {                                                                                            \
        char const* written = StopRecords();                                                        \
        if (strstr(written, (text)) == NULL || strchr(written, '\n') != written + strlen(written) - 1) { \
            fprintf(stdout, "%s:%d: failed: one record with \"%s\", got \"%s\"\n", __FILE__, __LINE__, \
                    (text), written);                                                               \
            ++failures;                                                                             \
        }                                                                                           \
    } while (0)

/* This passes only on empty output. CHECK_RECORD, by contrast, needs the text present and the only
   newline to be the last character, which means exactly one record. */
#define CHECK_NO_RECORD()                                                                           \
    do {                                                                                            \
        char const* written = StopRecords();                                                        \
        if (written[0] != '\0') {                                                                   \
            fprintf(stdout, "%s:%d: failed: no record, got \"%s\"\n", __FILE__, __LINE__, written);  \
            ++failures;                                                                             \
        }                                                                                           \
    } while (0)

static int Finish(char const* program)
{
    /* The summary line is printed only when checks failed. */
    if (failures != 0)
        fprintf(stdout, "%s: %d checks failed\n", program, failures);
    return failures == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}

#endif

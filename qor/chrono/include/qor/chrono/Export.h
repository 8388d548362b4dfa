/*
 * Gives marked declarations default visibility, exporting their symbols from shared objects.
 */
#pragma once

#define QOR_CHRONO_API __attribute__((visibility("default")))

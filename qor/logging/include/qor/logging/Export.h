/*
 * Marks the library's public functions for export with default symbol visibility.
 */
#pragma once

#define QOR_LOGGING_API __attribute__((visibility("default")))

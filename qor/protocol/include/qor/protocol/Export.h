/*
 * Marks a symbol for export from the shared library.
 */
#pragma once

#define QOR_PROTOCOL_API __attribute__((visibility("default")))

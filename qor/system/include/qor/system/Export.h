/*
 * Marks the library's exported symbols with default visibility.
 */
#pragma once

#define QOR_SYSTEM_API __attribute__((visibility("default")))

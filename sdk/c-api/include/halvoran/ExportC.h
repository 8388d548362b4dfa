/*
 * Gives C API functions and objects default visibility for export.
 */
#pragma once

#define NVRLINK_C_API __attribute__((visibility("default")))

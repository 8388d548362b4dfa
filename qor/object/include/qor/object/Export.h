/*
 * Gives exported symbols default visibility in the shared library.
 */
#pragma once

#define QOR_OBJECT_API __attribute__((visibility("default")))

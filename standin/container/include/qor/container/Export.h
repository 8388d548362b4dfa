/*
 * Marks container symbols as exported from the shared library under GCC-style visibility.
 */
#pragma once

#define QOR_CONTAINER_API __attribute__((visibility("default")))

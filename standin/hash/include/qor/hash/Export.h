/*
 * Defines QOR_HASH_API, giving exported hash library symbols default visibility.
 */
#pragma once

#define QOR_HASH_API __attribute__((visibility("default")))

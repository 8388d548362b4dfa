/*
 * Gives the library's declared functions and classes default symbol visibility.
 */
#pragma once

#define QOR_SERIALIZE_API __attribute__((visibility("default")))

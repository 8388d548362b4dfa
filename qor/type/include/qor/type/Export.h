/*
 * Gives the declarations marked QOR_TYPE_API default symbol visibility, exporting them from the
 * shared library.
 */
#pragma once

#define QOR_TYPE_API __attribute__((visibility("default")))

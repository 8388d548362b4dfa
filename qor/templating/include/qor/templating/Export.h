/*
 * Defines the attribute giving exported declarations default symbol visibility.
 */
#pragma once

#define QOR_TEMPLATING_API __attribute__((visibility("default")))

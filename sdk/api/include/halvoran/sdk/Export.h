#pragma once

#define NVRLINK_API __attribute__((visibility("default")))
// For the hidden halves of exported classes (nested implementation types).
#define NVRLINK_LOCAL __attribute__((visibility("hidden")))

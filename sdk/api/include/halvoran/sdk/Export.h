#pragma once

#define NVRLINK_API __attribute__((visibility("default")))

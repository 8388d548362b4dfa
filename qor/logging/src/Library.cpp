#include "qor/logging/Export.h"

#include "qor/chrono/Export.h"

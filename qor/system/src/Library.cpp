#include "qor/system/Export.h"

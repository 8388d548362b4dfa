#include "qor/type/Export.h"

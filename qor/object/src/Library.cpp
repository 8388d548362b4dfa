#include "qor/object/Export.h"

#include "qor/serialize/Export.h"

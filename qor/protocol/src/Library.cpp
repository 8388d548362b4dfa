#include "qor/protocol/Export.h"

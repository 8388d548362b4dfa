#include "qor/templating/Export.h"

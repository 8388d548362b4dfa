#include "halvoran/sdk/Export.h"

#include "halvoran/ExportC.h"

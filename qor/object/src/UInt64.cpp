/*
 * Instantiates and registers the scalar object class for unsigned long.
 */
#include <qor/object/Primitive.h>

#include "PrimitiveImpl.h"

QOR_OBJECT_PRIMITIVE(unsigned long)

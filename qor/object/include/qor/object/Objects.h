// Every value class of the object model.
#pragma once

#include <qor/object/Adaptor.h>
#include <qor/object/Array.h>
#include <qor/object/Dictionary.h>
#include <qor/object/Enum.h>
#include <qor/object/Object.h>
#include <qor/object/Pointer.h>
#include <qor/object/Primitive.h>
#include <qor/object/Required.h>
#include <qor/object/dictionary/Property.h>
#include <qor/object/registry/Info.h>

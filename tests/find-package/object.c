/* A C consumer of the runtime's object library through its C interface. */
#include <qor/object/c/String.h>

#include <string.h>

int main(void)
{
    char text[8];
    QorObject* object = QorObjectStringCreate("abc");
    return object != NULL && QorObjectStringConvertBuffer(object, text, sizeof text, NULL) == QOR_OBJECT_SUCCESS
                   && strcmp(text, "abc") == 0
               ? 0
               : 1;
}

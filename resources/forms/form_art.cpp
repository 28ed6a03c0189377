/*
 * Finds artwork by walking the constant image table; the pointers it returns point into that
 * table.
 */
#include "resources/forms/form_art.h"

namespace nr4::forms::art {

const FormImage* findFormImage(std::string_view nameOrResource)
{
    for (const FormImage& image : formImages) {
        if (image.name == nameOrResource || image.resource == nameOrResource)
            return &image;
    }
    return nullptr;
}

}  // namespace nr4::forms::art

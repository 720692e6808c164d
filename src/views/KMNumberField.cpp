/*
 * Sets the field's keyboard, adding the digits edit filter for number and phone pads and an empty
 * filter otherwise.
 */
#include "KMNumberField.h"

#include "KMRegularExpressionHelper.h"

#include "TextField.h"

void km_setKeyboardType(ui::TextField *field, ui::KeyboardType type)
{
    field->setKeyboardType(type);
    if (type == ui::KeyboardType::NumberPad || type == ui::KeyboardType::PhonePad)
        field->setEditFilter(&KMRegularExpressionHelper::digitsOfNumber);
    else
        field->setEditFilter({});
}

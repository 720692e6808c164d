#pragma once

#include "TextInput.h"

namespace ui {
class TextField;
}

// Gives the field its keyboard, and a field for a string of digits (a number
// or phone pad: a phone number, a code, an employee, ID or ticket number) the
// one rule every such field follows: a person's edit, typed or pasted, keeps
// its digits when the rest is only spaces, tabs, line breaks or dashes that
// group them, and is refused when anything else is in it, a typed letter too.
// A keyboard is only a hint, and a paste brings anything. The cleaning comes
// before the field's length limit, which would otherwise count the spaces of
// "139 1234 0202" and cut its last digits off; so the field holds the number
// it is sent as. Any other keyboard takes the rule off again: a reused cell
// may have shown a number row before.
void km_setKeyboardType(ui::TextField *field, ui::KeyboardType type);

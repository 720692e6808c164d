#pragma once

#include <QString>
#include <Qt>

namespace ui {

// A range of text in UTF-16 code units, as the change hooks receive it.
struct TextRange
{
    int location = 0;
    int length = 0;
    bool operator==(const TextRange &) const = default;
};

// Only hints to the input method; nothing is filtered by them.
enum class KeyboardType { Default, Ascii, NumberPad, DecimalPad, PhonePad, Email, Url };
Qt::InputMethodHints inputHints(KeyboardType type);

// The keyboard in use. Screens cut texts differently while a Chinese
// keyboard composes; tests switch the language here.
class InputMethod
{
public:
    // "en-US" unless set; "zh-Hans" for the Chinese keyboard.
    static QString primaryLanguage();
    static void setPrimaryLanguage(const QString &language);
};

} // namespace ui

#include "TextInput.h"

namespace ui {

namespace {
QString s_language = QStringLiteral("en-US");
} // namespace

Qt::InputMethodHints inputHints(KeyboardType type)
{
    switch (type) {
    case KeyboardType::Default:
        return Qt::ImhNone;
    case KeyboardType::Ascii:
        return Qt::ImhPreferLatin;
    case KeyboardType::NumberPad:
        return Qt::ImhDigitsOnly;
    case KeyboardType::DecimalPad:
        return Qt::ImhFormattedNumbersOnly;
    case KeyboardType::PhonePad:
        return Qt::ImhDialableCharactersOnly;
    case KeyboardType::Email:
        return Qt::ImhEmailCharactersOnly;
    case KeyboardType::Url:
        return Qt::ImhUrlCharactersOnly;
    }
    return Qt::ImhNone;
}

QString InputMethod::primaryLanguage()
{
    return s_language;
}

void InputMethod::setPrimaryLanguage(const QString &language)
{
    s_language = language;
}

} // namespace ui

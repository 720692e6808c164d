/*
 * Declares the password row cell, whose parts are reached through accessors and filled in through
 * configTextInputCell.
 */
#pragma once

#include "Label.h"
#include "TableView.h"
#include "TextField.h"

// A row with a title and a secure text field; the change-password rows.
class KMTextInputCell : public ui::TableViewCell
{
    Q_OBJECT

public:
    // The default identifier is the same one KMUpdatePwVC dequeues by.
    explicit KMTextInputCell(Style style = Style::Value1,
                             const QString &reuseIdentifier = QStringLiteral("KMTextInputCell"));

    ui::Label *titleLabel() const { return m_titleLabel; }
    ui::TextField *inputTextView() const { return m_inputTextView; }
    ui::View *lineView() const { return m_lineView; }

    // hideLine true hides the bottom line.
    void configTextInputCell(const QString &title, const QString &placeholder, bool hideLine);
    // Returns the field's current text.
    QString getInputText() const;

protected:
    void layoutSubviews() override;

private:
    ui::Label *m_titleLabel;
    ui::TextField *m_inputTextView;
    ui::View *m_lineView;
};

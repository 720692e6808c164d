#pragma once

#include "KMCustomerInputCell.h"

class PlaceholderTextView;

// A multi-line note row of a form, with the row's placeholder while empty.
class KMMarkInputCell : public ui::TableViewCell
{
    Q_OBJECT
public:
    static inline const QString kIdentifier = QStringLiteral("KMMarkInputCell");
    // From the bordered box to the text view in it; the text view's own
    // insets come on top.
    static constexpr ui::EdgeInsets kTextMargins{8, 5, 8, 5};

    explicit KMMarkInputCell(const QString &reuseIdentifier = kIdentifier);

    // The index path is not kept: a note row has no operation to ask for.
    void configMarkInputCell(const KMCustomerInputModelPtr &model, const ui::IndexPath &path);

    ui::View *boxView() const { return m_boxView; }
    PlaceholderTextView *textView() const { return m_textView; }
    KMCustomerInputModelPtr inputModel() const { return m_inputModel; }

signals:
    // After the note went into the row model.
    void didInputEndEditingBlock(KMMarkInputCell *cell);
    void didInputBeginEditingBlock(KMMarkInputCell *cell);

protected:
    void layoutSubviews() override;

private:
    void createUI();
    void textViewDidBeginEditing();
    void textViewDidEndEditing();

    ui::View *m_boxView = nullptr;
    PlaceholderTextView *m_textView = nullptr;
    KMCustomerInputModelPtr m_inputModel;
};

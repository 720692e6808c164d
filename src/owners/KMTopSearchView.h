#pragma once

#include "Controls.h"
#include "View.h"

// The search strip at the top of the community search and the map chooser:
// a rounded search field in a white strip. Each call-back of the field is
// passed on as a signal with the text.
class KMTopSearchView : public ui::View
{
    Q_OBJECT
public:
    explicit KMTopSearchView(const QRectF &frame, ui::View *superview = nullptr);

    ui::SearchBar *searchBar() const { return m_searchBar; }

signals:
    void searchBarTextDidChangedBlcok(const QString &text);
    void searchBarBeginEditingBlock(const QString &text);
    void searchBarCancelClickBlock(const QString &text);
    // After the field has given up the keyboard.
    void searchBarSearchClickBlock(const QString &text);
    void searchBarEndEditingBlock(const QString &text);

protected:
    void layoutSubviews() override;

private:
    void createUI();

    ui::SearchBar *m_searchBar = nullptr;
};

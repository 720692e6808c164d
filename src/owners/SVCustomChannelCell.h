#pragma once

#include "Label.h"
#include "TableView.h"

// The row of the source and channel lists: a title and a hairline under it.
class SVCustomChannelCell : public ui::TableViewCell
{
    Q_OBJECT
public:
    static inline const QString kIdentifier = QStringLiteral("SVCustomChannelCell");

    SVCustomChannelCell();

    ui::Label *titleLabel() const { return m_titleLabel; }
    void configTitle(const QString &title);

protected:
    void layoutSubviews() override;

private:
    ui::Label *m_titleLabel = nullptr;
    ui::View *m_lineView = nullptr;
};

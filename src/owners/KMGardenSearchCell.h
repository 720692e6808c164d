#pragma once

#include "KMCustomerModels.h"

#include "Label.h"
#include "TableView.h"

// One community of the search: its name, and its area on the right.
class KMGardenSearchCell : public ui::TableViewCell
{
    Q_OBJECT
public:
    static inline const QString kIdentifier = QStringLiteral("KMGardenSearchCell");

    KMGardenSearchCell();

    ui::Label *titleLabel() const { return m_titleLabel; }
    ui::Label *locationLabel() const { return m_locationLabel; }
    void configGardenSearchCell(const KMGardenModel &model);

protected:
    void layoutSubviews() override;

private:
    ui::Label *m_titleLabel;
    ui::Label *m_locationLabel;
};

#pragma once

#include "Button.h"
#include "TableView.h"

// A colleague admitted to follow up: the name and a delete button.
class KMAssignOtherCell : public ui::TableViewCell
{
    Q_OBJECT
public:
    static inline const QString kIdentifier = QStringLiteral("kKMAssignOtherCellIdentifier");

    KMAssignOtherCell();

    ui::Button *deleteButton() const { return m_deleteButton; }

signals:
    void deleteHandle(KMAssignOtherCell *cell);

protected:
    void layoutSubviews() override;

private:
    ui::Button *m_deleteButton;
};

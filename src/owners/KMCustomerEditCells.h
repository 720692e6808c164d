#pragma once

#include "KMCustomerEditCellModel.h"

#include "Controls.h"
#include "Label.h"
#include "TableView.h"

// The rows of the owner record form: a grey title on the left, then the
// value. Each configure replaces the model and every text, so a reused cell
// shows nothing of its former row.

// The count of ticked renovation stages: "n/N" and a bar, "n/?" with an empty
// bar while the stages are not known; the bar is full from n >= N on.
void kmShowProgressCount(ui::ProgressView *bar, ui::Label *label, int ticked, int total);

class KMCustomerEditTextCell : public ui::TableViewCell
{
    Q_OBJECT
public:
    static inline const QString kIdentifier = QStringLiteral("KMCustomerEditTextCell");

    explicit KMCustomerEditTextCell(Style style = Style::Default,
                                    const QString &reuseIdentifier = kIdentifier);

    ui::Label *titleLabel() const { return m_titleLabel; }
    ui::Label *contentLabel() const { return m_contentLabel; }
    KMCustomerEditCellModelPtr cellModel() const { return m_cellModel; }
    void configCustomerEditTextCell(const KMCustomerEditCellModelPtr &model);

protected:
    void layoutSubviews() override;

    ui::Label *m_titleLabel = nullptr;
    ui::Label *m_contentLabel = nullptr;
    KMCustomerEditCellModelPtr m_cellModel;
};

class KMCustomerEditSubTextCell : public KMCustomerEditTextCell
{
    Q_OBJECT
public:
    static inline const QString kIdentifier = QStringLiteral("KMCustomerEditSubTextCell");

    explicit KMCustomerEditSubTextCell(Style style = Style::Default,
                                       const QString &reuseIdentifier = kIdentifier);

    ui::Label *subContentLabel() const { return m_subContentLabel; }
    void configCustomerEditSubTextCell(const KMCustomerEditCellModelPtr &model);

protected:
    void layoutSubviews() override;

private:
    ui::Label *m_subContentLabel = nullptr;
};

class KMCustomerEditProgressCell : public ui::TableViewCell
{
    Q_OBJECT
public:
    static inline const QString kIdentifier = QStringLiteral("KMCustomerEditProgressCell");

    explicit KMCustomerEditProgressCell(Style style = Style::Default,
                                        const QString &reuseIdentifier = kIdentifier);

    ui::Label *titleLabel() const { return m_titleLabel; }
    ui::Label *progressLabel() const { return m_progressLabel; }
    ui::ProgressView *progressView() const { return m_progressView; }
    KMCustomerEditCellModelPtr cellModel() const { return m_cellModel; }
    // `totalCount`: the number of stages the server knows, 0 while unknown.
    void configCustomerEditProgressCell(const KMCustomerEditCellModelPtr &model, qint64 totalCount);

protected:
    void layoutSubviews() override;

private:
    ui::Label *m_titleLabel = nullptr;
    ui::Label *m_progressLabel = nullptr;
    ui::ProgressView *m_progressView = nullptr;
    KMCustomerEditCellModelPtr m_cellModel;
};

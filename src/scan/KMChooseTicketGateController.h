#pragma once

#include "KMCheckTicketModels.h"

#include "CollectionView.h"
#include "ViewController.h"

#include <QList>
#include <QPointer>

#include <functional>

namespace ui {
class Button;
class Label;
} // namespace ui

// One gate of the chooser's grid.
class KMTicketGateCell : public ui::CollectionViewCell
{
    Q_OBJECT
public:
    static inline const QString kIdentifier = QStringLiteral("KMTicketGateCell");

    explicit KMTicketGateCell(const QString &reuseIdentifier = kIdentifier);

    ui::Label *titleLabel() const { return m_titleLabel; }
    void setSelected(bool selected) override;
    void configEntranceItem(const KMTicketEntrance &gate);

protected:
    void layoutSubviews() override;

private:
    ui::Label *m_titleLabel;
};

// The panel where gate staff name the gate they stand at: the gates as a
// grid, the first chosen. It only reports the choice; its presenter
// dismisses it and opens the scanner.
class KMChooseTicketGateController : public ui::ViewController, private ui::CollectionViewSource
{
    Q_OBJECT
public:
    explicit KMChooseTicketGateController(const QList<KMTicketEntrance> &entrances,
                                          QObject *parent = nullptr);
    ~KMChooseTicketGateController() override;

    QList<KMTicketEntrance> entrances() const { return m_entrances; }
    int selectedGatePath() const { return m_selectedGatePath; }
    ui::CollectionView *gateCollectionView() const { return m_gateCollectionView; }
    ui::View *panelView() const { return m_panel; }

signals:
    // "确定" with a gate chosen.
    void sureHandle(KMChooseTicketGateController *chooser, const KMTicketEntrance &gate);

public:
    void closeClicked();
    void sureClicked();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    int numberOfItems(ui::CollectionView *) override;
    ui::CollectionViewCell *cellForItem(ui::CollectionView *view, int item) override;
    void didSelectItem(ui::CollectionView *, int item) override;
    void setupViews();
    void layoutPanel();

    QList<KMTicketEntrance> m_entrances;
    int m_selectedGatePath = 0;
    QPointer<ui::CollectionView> m_gateCollectionView;
    ui::View *m_panel = nullptr;
    ui::Label *m_titleLabel = nullptr;
    ui::Button *m_closeButton = nullptr;
    ui::Button *m_sureButton = nullptr;
    bool m_closing = false;
};

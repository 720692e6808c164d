#pragma once

#include "KMGiftModels.h"

#include "ViewController.h"

#include <QString>

namespace ui {
class Button;
class Label;
} // namespace ui

// "确认发放当前礼品吗？": hands one gift out when confirmed. Presented
// without animation over the screen that found the gift, which stays visible
// through the dimmed background. It closes itself on "取消" and after the
// success toast; a refused hand-out leaves it open for another try.
class KMGiftDistributionController : public ui::ViewController
{
    Q_OBJECT
public:
    explicit KMGiftDistributionController(const KMGiftItem &giftItem, QObject *parent = nullptr);

    KMGiftItem giftItem() const { return m_giftItem; }
    QString sourceBarCode() const { return m_sourceBarCode; }
    // The code that found the gift: the hand-out's "gift_code".
    void setSourceBarCode(const QString &code) { m_sourceBarCode = code; }

    ui::View *cardView() const { return m_cardView; }
    ui::Label *questionLabel() const { return m_questionLabel; }
    ui::Button *cancelButton() const { return m_cancelButton; }
    ui::Button *sureButton() const { return m_sureButton; }

signals:
    // The hand-out's outcome, told before its toast shows.
    void distributeResultHandle(bool ok);

protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    void setupViews();
    void cancelClicked();
    void sureClicked();

    KMGiftItem m_giftItem;
    QString m_sourceBarCode;
    ui::View *m_cardView = nullptr;
    ui::Label *m_questionLabel = nullptr;
    ui::View *m_line = nullptr;
    ui::Button *m_cancelButton = nullptr;
    ui::Button *m_sureButton = nullptr;
};

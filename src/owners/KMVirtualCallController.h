#pragma once

#include "Button.h"
#include "TextField.h"
#include "ViewController.h"

#include <QPointer>
#include <QString>

// Calls an owner through a virtual number: the owner's real number is bound
// to a virtual one, which the phone dials; the same button then releases the
// binding. The binding lives only in this screen: leaving it releases nothing.
// Opened by the main screen.
class KMVirtualCallController : public ui::ViewController
{
    Q_OBJECT
public:
    explicit KMVirtualCallController(QObject *parent = nullptr);

    ui::TextField *textField() const { return m_textField; }
    ui::Button *callBtn() const { return m_callBtn; }
    ui::Button *clearBtn() const { return m_clearBtn; }
    // Empty while no number is bound.
    QString currentBindId() const { return m_currentBindId; }
    QString bindPlatform() const { return m_bindPlatform; }

    void callBtnClicked();
    void clearBtnClicked();
    void getVirtualNumberForPhone(const QString &phone);
    void unBindCurrentVirturalNum();

protected:
    void viewDidLoad() override;

private:
    void setupViews();
    void setBound(const QString &bindId);

    QPointer<ui::TextField> m_textField;
    QPointer<ui::Button> m_callBtn;
    QPointer<ui::Button> m_clearBtn;
    QString m_currentBindId;
    QString m_bindPlatform;
};

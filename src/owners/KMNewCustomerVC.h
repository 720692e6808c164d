#pragma once

#include "ViewController.h"

// Registers an owner with an outreach ticket. The main screen opens it with
// an empty ticket row; the scanner hands it the scanned ticket code first.
class KMNewCustomerVC : public ui::ViewController
{
    Q_OBJECT
public:
    explicit KMNewCustomerVC(QObject *parent = nullptr);

    QString qrScanCodeS() const { return m_qrScanCodeS; }
    // Read when the view loads: a code becomes the ticket row's text.
    void setQrScanCodeS(const QString &code) { m_qrScanCodeS = code; }

protected:
    void viewDidLoad() override;

private:
    QString m_qrScanCodeS;
};

#pragma once

#include "KMPoiInfo.h"
#include "ViewController.h"

#include <QJsonValue>
#include <QString>

// Picks a place on the map: an owner's residence, or the site of a new
// community that it then registers with the server.
class KMLocationChooseVC : public ui::ViewController
{
    Q_OBJECT
public:
    explicit KMLocationChooseVC(QObject *parent = nullptr);

    // 1: new-community mode; anything else: residence mode.
    quint64 chooseType() const { return m_chooseType; }
    void setChooseType(quint64 type) { m_chooseType = type; }

signals:
    // Residence mode: the picked place; the screen then pops itself.
    void didFinishChooseLocationBlock(const QString &name, const KMCoordinate &point);
    // New-community mode: what was sent and the id the server gave it.
    void didFinishCreateGardenBlock(const QString &name, const QString &address,
                                    const QJsonValue &communityId);

protected:
    void viewDidLoad() override;

private:
    quint64 m_chooseType = 0;
};

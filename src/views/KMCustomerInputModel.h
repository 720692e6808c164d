/*
 * Declares the operations a row's action button can ask for and the value class that holds one
 * input-form row. KMRowAction is declared a Qt meta type, so the input cell's signal can carry it
 * to the owning screen. The model is private fields behind getter and setter pairs. Display and
 * editing settings sit beside optional slots for what the row's pickers chose. The input cell
 * reads the placeholder, text, keyboard, limit, action pictures and operation, and writes back
 * only the text.
 */
#pragma once

#include "KMCheckTicketModels.h"
#include "KMCustomerModels.h"
#include "KMGiftModels.h"
#include "KMPayTypeModel.h"
#include "KMPoiInfo.h"

#include <QMetaType>
#include <QString>

#include <optional>

// The screen operation a row's action button asks for; each names the owning
// screen's handler of that name.
enum class KMRowAction {
    // The input cell emits nothing for a row with this operation, even when its button is shown.
    None, // the button runs nothing
    didClickActivityListBtn,
    didClickSannerBtn,
    didClickLocationBtn,
    didClickPayTypeBtn,
    didClickGiftSelectBtn,
    didClickTypeListBtn,
    didClickVoteCountBtn,
};
// Lets QVariant and Qt's meta-type system hold the enum, as a signal argument needs.
Q_DECLARE_METATYPE(KMRowAction)

// One row of an input form: what it shows, how it is edited, which screen
// operation its action button runs, and what was picked for it. Screen data:
// the forms keep their values here, never in the reusable cells.
class KMCustomerInputModel
{
public:
    // No buttons, default keyboard (0), no length limit, an empty activity.
    KMCustomerInputModel() = default;

    // Short form: right button off, keyboard 0, no length limit, nothing picked.
    static KMCustomerInputModel factoryCustomerInputModel(const QString &placeholderS,
                                                          const QString &text, bool isExistActBtn,
                                                          const QString &actNormalImageS,
                                                          const QString &actHighImageS,
                                                          KMRowAction methodS);
    // Long form: the short form plus the right button's settings.
    static KMCustomerInputModel factoryCustomerInputModel(const QString &placeholderS,
                                                          const QString &text, bool isExistActBtn,
                                                          const QString &actNormalImageS,
                                                          const QString &actHighImageS,
                                                          KMRowAction methodS, bool isExistRightBtn,
                                                          const QString &rightBtnNormalImageS,
                                                          const QString &rightBtnHighImageS);

    // Owning screens also recognise a row by its placeholder.
    QString placeholderS() const { return m_placeholderS; }
    // The placeholder also decides typing: a row with an action button takes typing only if its
    // placeholder equals the constant in KMInputActButton.cpp.
    void setPlaceholderS(const QString &value) { m_placeholderS = value; }
    QString text() const { return m_text; }
    // The input cell calls this when editing ends, so the model holds the last typed text even
    // after its cell is reused.
    void setText(const QString &value) { m_text = value; }
    bool isExistActBtn() const { return m_isExistActBtn; }
    // False hides the button on configure and lets a tap into the field start typing.
    void setIsExistActBtn(bool value) { m_isExistActBtn = value; }
    QString actNormalImageS() const { return m_actNormalImageS; }
    void setActNormalImageS(const QString &value) { m_actNormalImageS = value; }
    QString actHighImageS() const { return m_actHighImageS; }
    void setActHighImageS(const QString &value) { m_actHighImageS = value; }
    KMCoordinate pt() const { return m_pt; }
    void setPt(const KMCoordinate &value) { m_pt = value; }
    // The owning screen's handler that the action button runs.
    KMRowAction methodS() const { return m_methodS; }
    // The cell emits this value with the row's index path, on a button tap or on a tap into a row
    // that takes no typing.
    void setMethodS(KMRowAction value) { m_methodS = value; }
    qint64 keyboardType() const { return m_keyboardType; }
    // km_keyboardType maps 1 to ASCII, 3 to URL, 4 to number pad, 5 to phone pad, 7 to e-mail and
    // 8 to decimal pad. Any other value, 0 included, gives the default keyboard.
    void setKeyboardType(qint64 value) { m_keyboardType = value; }
    // 0: no limit.
    qint64 maxLimit() const { return m_maxLimit; }
    // The cell passes this through int() as the text field's maximum length when it fills the row.
    void setMaxLimit(qint64 value) { m_maxLimit = value; }
    bool isExistRightBtn() const { return m_isExistRightBtn; }
    void setIsExistRightBtn(bool value) { m_isExistRightBtn = value; }
    QString rightBtnNormalImageS() const { return m_rightBtnNormalImageS; }
    void setRightBtnNormalImageS(const QString &value) { m_rightBtnNormalImageS = value; }
    QString rightBtnHighImageS() const { return m_rightBtnHighImageS; }
    void setRightBtnHighImageS(const QString &value) { m_rightBtnHighImageS = value; }

    // Always present: an empty record until a screen puts the picked expo in.
    KMActivityListModel activityItem() const { return m_activityItem; }
    void setActivityItem(const KMActivityListModel &value) { m_activityItem = value; }
    std::optional<KMPayTypeModel> payTypeItem() const { return m_payTypeItem; }
    // nullopt means nothing has been picked yet; the same holds for the other optional picks
    // below.
    void setPayTypeItem(const std::optional<KMPayTypeModel> &value) { m_payTypeItem = value; }
    std::optional<KMChannelTypeModel> channelTypeItem() const { return m_channelTypeItem; }
    void setChannelTypeItem(const std::optional<KMChannelTypeModel> &value)
    {
        m_channelTypeItem = value;
    }
    std::optional<KMChannelDataModel> channelDataItem() const { return m_channelDataItem; }
    void setChannelDataItem(const std::optional<KMChannelDataModel> &value)
    {
        m_channelDataItem = value;
    }
    std::optional<KMGiftActivityModel> giftItem() const { return m_giftItem; }
    void setGiftItem(const std::optional<KMGiftActivityModel> &value) { m_giftItem = value; }
    std::optional<KMCheckTicketBlackListModel> ck_blackItem() const { return m_ck_blackItem; }
    void setCk_blackItem(const std::optional<KMCheckTicketBlackListModel> &value)
    {
        m_ck_blackItem = value;
    }
    std::optional<KMCheckTicketCountModel> ck_countItem() const { return m_ck_countItem; }
    void setCk_countItem(const std::optional<KMCheckTicketCountModel> &value)
    {
        m_ck_countItem = value;
    }

private:
    QString m_placeholderS;
    QString m_text;
    bool m_isExistActBtn = false;
    QString m_actNormalImageS;
    QString m_actHighImageS;
    KMCoordinate m_pt;
    // None until a factory or a screen sets an operation, so a default row's button runs nothing.
    KMRowAction m_methodS = KMRowAction::None;
    qint64 m_keyboardType = 0;
    qint64 m_maxLimit = 0;
    bool m_isExistRightBtn = false;
    QString m_rightBtnNormalImageS;
    QString m_rightBtnHighImageS;
    // Default-constructed, which is the empty record activityItem() returns until a screen sets
    // one.
    KMActivityListModel m_activityItem;
    std::optional<KMPayTypeModel> m_payTypeItem;
    std::optional<KMChannelTypeModel> m_channelTypeItem;
    std::optional<KMChannelDataModel> m_channelDataItem;
    std::optional<KMGiftActivityModel> m_giftItem;
    std::optional<KMCheckTicketBlackListModel> m_ck_blackItem;
    std::optional<KMCheckTicketCountModel> m_ck_countItem;
};

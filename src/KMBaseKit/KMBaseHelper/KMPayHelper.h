#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>

// Holds the payment call-backs the deposit screen sets and the app delegate
// runs: the payment client's result, and a push message's payment state.
class KMPayHelper
{
public:
    // An empty map stands for "no result".
    using PayHelperBlock = std::function<void(const QVariantMap &result)>;
    using CodePayHelperBlock =
        std::function<void(const QString &orderId, const QString &payState, const QString &party)>;

    static KMPayHelper *sharedInstance();

    PayHelperBlock payHelperBlock() const { return m_payHelperBlock; }
    void setPayHelperBlock(PayHelperBlock block) { m_payHelperBlock = std::move(block); }
    CodePayHelperBlock codePayHelperBlock() const { return m_codePayHelperBlock; }
    void setCodePayHelperBlock(CodePayHelperBlock block)
    {
        m_codePayHelperBlock = std::move(block);
    }

private:
    KMPayHelper() = default;

    PayHelperBlock m_payHelperBlock;
    CodePayHelperBlock m_codePayHelperBlock;
};

/*
 * Builds alert actions and hands each one out under shared ownership.
 */
#include "CKAlertAction.h"

std::shared_ptr<CKAlertAction> CKAlertAction::actionWithTitle(const QString &title, Handler handler)
{
    // Plain new is used because std::make_shared cannot reach the private constructor.
    return std::shared_ptr<CKAlertAction>(new CKAlertAction(title, std::move(handler)));
}

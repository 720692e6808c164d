#pragma once

#include <QtGlobal>

// Refusal codes of the ticket review ("sorvan.erp.scene.tickets_review")
// that the scan screen tells apart from the rest.
enum KMTicketsReviewCode : qint64 {
    // The check stands, but the ticket's deposit may be refunded: the answer
    // carries the check's record so that the refund can be offered.
    KMTicketsReviewCodeRefundPending = 97,
    // At the card gate: a known ticket that may not pass (already through);
    // the message says why and is shown like a pass.
    KMTicketsReviewCodeCardGateRefused = 98,
    // A suspected problem ticket; the message gives the reason.
    KMTicketsReviewCodeProblemTicket = 100,
};

#pragma once

// How the code-entry screen tells its opener that a code was asked for.
class KMVerifyCodeVCDelegate
{
public:
    virtual ~KMVerifyCodeVCDelegate() = default;
    virtual void didUserRequestedSmscode() = 0;
};

#pragma once
// What the login screen and the online features say to each other. The screen hands over the
// account and password and asks for the login operations of Ydrin::IOnlineFeatures; the online
// features answer through the screen it registered, on the update thread, from inside their
// per-frame update.

#include <cstdint>

namespace YDBase
{
class YDString;
}

// One entry of the list that comes with result code 21 (account or persona data refused): the
// offending field's name, as the service wrote it, and what is wrong with it.
struct FieldError
{
    const char* name = nullptr;
    int32_t kind = 0;
};

namespace Ydrin
{
class ILoginScreen
{
public:
    virtual ~ILoginScreen() = default;
    // A failure for the player: the code, and for code 21 the field errors (count entries; none
    // when count is 0).
    virtual void ShowErrorResult(int32_t code, int32_t count, const FieldError* fields) = 0;
    // The login succeeded: the account's name is shown and the screen reaches its signed-in state.
    virtual void ShowSignedIn(const YDBase::YDString& accountName) = 0;
    // The account was logged out: the screen empties its account fields.
    virtual void HandleLogout() = 0;

    // What the account service delivers while an account is made. A state: 1 signed in, 5 the
    // connection was refused or lost, 6 the service is closed, 7 not connected.
    virtual void HandleLoginState(int32_t /*state*/) {}
    // The terms of service as UTF-8 text.
    virtual void SetTOSText(const char* /*utf8*/) {}
    virtual void ClearCountryList() {}
    virtual void ClearLanguageList() {}
    // The name is UTF-8 text; with select, the new entry becomes the chosen country.
    virtual void AddCountry(const YDBase::YDString& /*isoCode*/, const char* /*nameUtf8*/, bool /*select*/) {}
    virtual void BuildLanguageList() {}
    // The country list of a new account arrived (true), or the account flow ended.
    virtual void SetCreatingAccount(bool /*creating*/) {}
    virtual bool IsCreatingAccount() const { return false; }
    // The service confirmed the terms: the account goes out.
    virtual bool SubmitAccount() { return false; }
};
}

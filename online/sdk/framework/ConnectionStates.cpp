/*
 * Drives a connection from idle through link, login, persona, lobby and clients to online, and
 * back down through teardown. Each step is a state object with a number, and the ConnectionContext
 * owns them all, holds the data they share and makes one current at a time. Calls from the game,
 * server replies and transport stages reach the current state, which answers by sending a request,
 * telling listeners or calling GoTo. A record passed to GoTo carries data from one state to the
 * next. Errors that end the attempt go through Report, which leads to the teardown state; its
 * Update does the closing and announces the result.
 */
#include "online/sdk/framework/AccountReplies.h"
#include "online/sdk/framework/AccountService.h"
#include "online/sdk/framework/ConnectionContext.h"
#include "online/sdk/framework/ConnectionTransport.h"
#include "online/sdk/framework/FrameworkService.h"
#include "online/sdk/framework/ServiceHubImpl.h"
#include "online/sdk/framework/TelemetryManager.h"
#include "online/sdk/framework/TitleParameters.h"
#include "online/sdk/framework/Txn.h"
#include "online/sdk/framework/UserManager.h"
#include "online/sdk/framework/VoskFrame.h"
#include "online/sdk/kit/KitBase.h"
#include "online/sdk/kit/KitLink.h"

#include <cstring>

namespace Vosk
{
namespace
{
constexpr uint32_t ConnectionLoginTimeout = 20000;
constexpr uint32_t ConnectionAccountTimeout = 20000;
constexpr uint32_t ConnectionTermsTimeout = 30000;
constexpr uint32_t ConnectionRequestTimeout = 10000;
// Sent with the suggestion request as the number of names wanted, and used again to reserve room
// for the answer.
constexpr int32_t ConnectionMaxSuggestions = 4;
// How long a teardown gives the Goodbye to leave before the connection is cut.
constexpr uint32_t ConnectionGoodbyeFlush = 500;
// Request bodies: the largest is an account creation or a login with its token.
constexpr int32_t ConnectionRequestSize = 2048;

// The field errors of a reply, copied for a callback.
struct ConnectionFieldErrors
{
    FieldErrorPair pairs[FieldErrorLimit];
    int32_t count = 0;

    // Entries beyond FieldErrorLimit are dropped and count is clamped to the same limit, so a
    // listener that walks count pairs stays inside the array.
    explicit ConnectionFieldErrors(const FieldErrorList& list)
    {
        for (int32_t i = 0; i < list.count && i < FieldErrorLimit; ++i)
        {
            pairs[i].field = list.entries[i].fieldName;
            pairs[i].code = list.entries[i].code;
        }
        count = list.count < FieldErrorLimit ? list.count : FieldErrorLimit;
    }
};

// A request record on the stack whose body is wiped when it goes, since logins and account
// creations carry secrets.
struct ConnectionRequest
{
    char buffer[ConnectionRequestSize];
    Txn record;
    ConnectionRequest() : record(buffer, sizeof buffer) {}
    // Being a destructor, this covers each way out of a sending method, including a refused send.
    // Its body runs before the record member is destroyed.
    ~ConnectionRequest() { WipeSecret(buffer, sizeof buffer); }
};
}

// --- State base ---

void ConnectionState::Back()
{
    // The default for states that have no earlier step of their own. Those inside the account and
    // persona screens override it to go back one screen instead.
    Context().Abandon();
}

// Unlike Back, this gives up the whole attempt from whichever login screen is showing; only the
// online state overrides it, to do nothing.
void ConnectionState::Cancel()
{
    Context().Abandon();
}

// Decides whether a reply may be handled; reply handlers call it first. The state must be current,
// a request must be pending, and the transaction id must match or be 0. With marker 57, a reply
// with tid 57 or 0 is taken, while one with tid 56 is refused and leaves the marker at 57, so the
// real reply can still come.
bool ConnectionState::Accept(uint32_t& marker, const Txn& reply)
{
    const bool current = Context().Current() == this;
    const bool ours = marker != 0 && (reply.tid == 0 || reply.tid == marker);
    if (current && ours)
    {
        // Cleared before the handler runs, so the handler or a listener it calls can send the next
        // request without being turned away as a duplicate.
        marker = 0;
        return true;
    }
    // A state that is no longer current waits for nothing, so its marker must not block a request
    // after the state is entered again.
    if (!current)
        marker = 0;
    // The flag stays set after the first message, which keeps a run of stray replies from filling
    // the log.
    if (!m_strayLogged)
    {
        Printf("ConnMgr: a reply for state %d came %s; it is ignored\n", m_number,
               current ? "out of order" : "after the state was left");
        m_strayLogged = true;
    }
    return false;
}

// Sends a state's request on the login connection and returns the marker that Accept later
// compares with the reply. 0 means nothing is pending, so a caller that stores it can try again at
// once.
uint32_t ConnectionState::SendWith(Txn& request, const Functor& callback, uint32_t timeout)
{
    TransactorImpl* transactor = Context().LoginTransactor();
    if (!transactor)
    {
        Printf("ConnMgr: state %d has no login connection to send on\n", m_number);
        return 0;
    }
    // Zeroed so that a nonzero id after the call can only be one given to this request.
    request.tid = 0;
    if (transactor->NonblockCallback(request, callback, nullptr, timeout) < 0)
        return 0;
    // A request refused before it left still answers through the error queue: it is pending.
    return request.tid != 0 ? request.tid : 0xFFFFFFFFu;
}

namespace
{
// --- The states ---

class IdleState final : public ConnectionState
{
public:
    using ConnectionState::ConnectionState;
    // Connecting runs through states 1, 3 and 6 to the login, while starting services alone runs
    // through 2, 4 and 5 and never asks for an account.
    void Connect() override { Context().GoTo(1); }
    void StartServices() override { Context().GoTo(2); }
};

// Creates the connect-time services before the link is tried, then moves on within the same call.
// Teardown destroys the same list, so the two must stay paired.
class BeginConnectState final : public ConnectionState
{
public:
    using ConnectionState::ConnectionState;
    void Enter(const StateRecord* record) override
    {
        if (TitleParameters* parameters = TitleParameters::Get())
            parameters->registrar.CreateAll(ServiceRegistrar::List::ConnectTime);
        // GoTo enters the next state before it returns, so this state has already been left by
        // then and nothing that relies on it may follow. The record is handed on unchanged.
        Context().GoTo(3, record);
    }
};

// Makes the same preparations as state 1 but goes on to state 4, the path without a login.
class BeginServicesState final : public ConnectionState
{
public:
    using ConnectionState::ConnectionState;
    void Enter(const StateRecord*) override
    {
        if (TitleParameters* parameters = TitleParameters::Get())
            parameters->registrar.CreateAll(ServiceRegistrar::List::ConnectTime);
        Context().GoTo(4);
    }
};

// Brings up the network link. Enter only starts it; Update then polls on each pass until the link
// answers, so the caller is never blocked here.
class LinkConnectState final : public ConnectionState
{
public:
    using ConnectionState::ConnectionState;
    void Enter(const StateRecord*) override
    {
        Context().status = StatusConnectingLink;
        // The flag from an earlier visit is cleared first, so that Update polls only after
        // LinkConnect has accepted the start.
        m_connecting = false;
        if (LinkConnect() < 0)
            Context().Report(ConnectionLinkFailed, 2, DisconnectCauseClient, "");
        else
            m_connecting = true;
    }
    void Update() override
    {
        if (!m_connecting)
            return;
        // The answer is a four-character code read as a number. "+onl" means the link is up, a
        // code with '-' in its top byte means failure, and any other value leaves the state
        // polling until the next Update.
        const uint32_t answer = static_cast<uint32_t>(LinkQuery(KitCode("conn"), 0, nullptr, 0));
        if (answer == KitCode("+onl"))
        {
            // Polling stops before the state changes, so a later Update cannot act on the same
            // answer again.
            m_connecting = false;
            Context().GoTo(6);
        }
        else if ((answer >> 24) == '-')
        {
            m_connecting = false;
            Context().Report(ConnectionLinkFailed, 2, DisconnectCauseClient, "");
        }
    }
    void Exit(int32_t) override { m_connecting = false; }

private:
    bool m_connecting = false;
};

// Reached from state 2 and also from the online state when the game asks for services later. In
// that second case the status may already be online, and then the link is left as it is.
class ServicesLinkState final : public ConnectionState
{
public:
    using ConnectionState::ConnectionState;
    void Enter(const StateRecord*) override
    {
        if (Context().status != StatusOnline)
            LinkConnect();
        Context().GoTo(5);
    }
};

// Starts the clients' services and, once every client counts as ready, announces them and goes
// online. It touches servicesStatus and leaves the login status alone.
class StartingServicesState final : public ConnectionState
{
public:
    using ConnectionState::ConnectionState;
    void Enter(const StateRecord*) override
    {
        ConnectionContext& context = Context();
        context.servicesStatus = 1;
        context.TellClients([](ConnectionClient& client) { client.OnServicesStart(); });
        bool ready = true;
        bool failed = false;
        int32_t code = 0;
        context.TellClients([&](ConnectionClient& client) {
            // The walk stops looking at the first client that is not ready, so the code kept is
            // that of the first unready client and not of a later one.
            if (!ready)
                return;
            const int32_t state = client.GetServicesState();
            if (state == 0 || state == 3)
                return;
            ready = false;
            if (state == ConnectionClient::StateFailed)
            {
                failed = true;
                code = client.GetServicesError();
            }
        });
        // Done after the walk over the clients has ended. Phase 3 travels in the failure record to
        // teardown, where AnnounceFailure turns it into OnServicesFailed with this code.
        if (failed)
            context.Report(code, 3, DisconnectCauseClient, "");
        if (!ready)
            return;
        context.servicesStatus = 2;
        context.Tell([](ConnectionListener& listener) { listener.OnServicesReady(); });
        context.GoTo(17);
    }
};

// Opens the login connection and then waits. There is no Update: the context hears the greeting as
// a stage change and calls TransportConnected, which moves on to the login.
class LoginServiceState final : public ConnectionState
{
public:
    using ConnectionState::ConnectionState;
    void Enter(const StateRecord*) override
    {
        ConnectionContext& context = Context();
        context.status = StatusConnectingLogin;
        ServiceHubImpl* hub = context.Hub();
        // The order matters, since the transactor is asked for only after the connection has been
        // opened. A missing hub, a failed open and a missing transactor all end as the same link
        // failure.
        if (!hub || !hub->OpenLoginConnection() || !hub->GetLoginTransactor())
        {
            context.Report(ConnectionLinkFailed, 2, DisconnectCauseClient, "");
            return;
        }
        ConnectionStateBroadcaster& broadcaster = hub->GetLoginTransactor()->Broadcaster();
        // Removed before it is added, so that entering this state again on a later attempt does
        // not leave the context registered twice and hearing each stage change twice.
        broadcaster.RemoveStateListener(&context);
        // The transactor goes along as the user value, which is how OnStageChanged tells the login
        // connection from the lobby. Registering comes before the start so that no early stage is
        // missed.
        broadcaster.AddStateListener(&context, hub->GetLoginTransactor());
        hub->StartLoginConnection();
    }
    void TransportConnected() override { Context().GoTo(7); }
};

// Logs the account in. The credentials come from the connect parameters, from a record left by
// another state, or from the game after OnLoginRequired; all three end in SendLogin and share
// OnReply.
class LoginState final : public ConnectionState
{
public:
    using ConnectionState::ConnectionState;
    void Enter(const StateRecord* record) override
    {
        ConnectionContext& context = Context();
        m_pending = 0;
        // Until the player has been brought in, stored credentials are tried first. RetryLogin
        // sets interactiveLogin and re-enters this state, which then skips the block and asks the
        // player.
        if (!context.interactiveLogin)
        {
            if (context.connect.encryptedLoginInfo[0])
            {
                SendLogin("", "", context.connect.encryptedLoginInfo, true, true);
                return;
            }
            // Modes 0 and 1 may not prompt here. Mode 1 goes to state 16 and mode 0 reports a
            // failure; in both cases the state has already been left when the call returns true.
            // Mode 2 falls through and prompts.
            if ((context.connect.mode == 0 || context.connect.mode == 1) && context.NeedsInteraction(ConnectionNeedsInteraction))
                return;
        }
        // The kind must be checked before the cast below, because any state may be entered with no
        // record or with one of another type.
        if (!record || record->kind != StateRecordKind::LoginArguments)
        {
            context.Tell([](ConnectionListener& listener) { listener.OnLoginRequired(); });
            return;
        }
        const LoginArguments& arguments = static_cast<const LoginArgumentsRecord*>(record)->arguments;
        SendLogin(arguments.accountName, arguments.password, arguments.encryptedLoginInfo,
                  arguments.returnEncryptedInfo, true);
    }
    void Login(const char* name, const char* password, const char* token, bool flag) override
    {
        SendLogin(name, password, token, flag, false);
    }
    // A reply that comes after the state was left finds no marker and is dropped.
    void Exit(int32_t) override { m_pending = 0; }
    void BeginAccountCreation() override { Context().GoTo(9); }
    void Refresh() override
    {
        Context().Tell([](ConnectionListener& listener) { listener.OnLoginRequired(); });
    }

private:
    void SendLogin(const char* name, const char* password, const char* token, bool flag, bool withVersion)
    {
        ConnectionContext& context = Context();
        // One login at a time: a second call is dropped while the first waits for its reply.
        if (m_pending)
            return;
        AccountService* account = context.Account();
        if (!account)
        {
            Printf("ConnMgr: no account service to log in with\n");
            return;
        }
        // The version comes from the terms last fetched. It goes along when Enter sends the login,
        // as happens after the player accepts the terms, but not when the game calls Login
        // directly.
        const char* version = withVersion && context.serverVersion[0] ? context.serverVersion : nullptr;
        ConnectionRequest request;
        account->BuildLogin(request.record, name, password, flag, token, version);
        // Kept because the server may demand the terms first; the same arguments then travel to
        // state 10 and come back here once the terms are accepted.
        m_last.Set(name, password, token, flag);
        m_pending = Send(request.record, &LoginState::OnReply,
                         ConnectionLoginTimeout);
    }
    void OnReply(Txn& reply, void*, int32_t)
    {
        if (!Accept(m_pending, reply))
            return;
        ConnectionContext& context = Context();
        if (reply.error != 0)
        {
            const int32_t code = reply.error;
            context.RecordAccountError(code);
            if (code == AccountErrorTermsFirst)
            {
                // Purpose 0 marks terms that interrupted a login. The record holds a copy of the
                // arguments, and the terms state takes its own copy in Enter, so this local may go
                // out of scope afterwards.
                TermsRecord terms;
                terms.purpose = 0;
                terms.arguments = m_last;
                context.GoTo(10, &terms);
                return;
            }
            // True means that the context has already changed state, so the listeners must not
            // also be told of a failed login.
            if (context.NeedsInteraction(code))
                return;
            if (code == AccountErrorFieldErrors)
            {
                FieldErrorList list;
                list.Read(reply);
                const ConnectionFieldErrors errors(list);
                context.Tell([&](ConnectionListener& listener) { listener.OnLoginFailed(code, errors.count, errors.pairs); });
                return;
            }
            context.Tell([code](ConnectionListener& listener) { listener.OnLoginFailed(code, 0, nullptr); });
            return;
        }
        LoginResult result;
        result.Read(reply);
        // Stays in the context until the clients are ready, when it is handed to the listeners
        // with OnLoggedIn.
        ConnectionCopy(context.encryptedLoginInfo, result.encryptedLoginInfo);
        if (UserManager* users = context.Users())
            users->SetAccount(result.accountName, result.userId);
        ConnectionCopy(context.accountLoginKey, result.loginKey);
        if (!context.interactiveLogin)
        {
            // A persona named in the connect parameters is logged in without showing the list.
            // Without one, modes 0 and 1 stop here, because choosing a persona needs the player.
            if (context.connect.automaticPersona[0])
            {
                PersonaOperationRecord persona;
                persona.operation = PersonaOperationRecord::LogIn;
                ConnectionCopy(persona.personaName, context.connect.automaticPersona);
                context.GoTo(12, &persona);
                return;
            }
            if ((context.connect.mode == 0 || context.connect.mode == 1) && context.NeedsInteraction(ConnectionNeedsInteraction))
                return;
        }
        // With no record, state 12 fetches the list of personas for the player to choose from.
        context.GoTo(12);
    }

    uint32_t m_pending = 0;
    LoginArguments m_last;
};

// First step of creating an account: starts from an empty account record and offers the countries.
// The choice leads to the terms and from there to the account details.
class CountryListState final : public ConnectionState
{
public:
    using ConnectionState::ConnectionState;
    void Enter(const StateRecord*) override
    {
        Context().account.Reset();
        Request();
    }
    void Exit(int32_t) override
    {
        m_pending = 0;
        // This empties the list that OnCountryList handed out, so a listener must not go on using
        // it once the state is left.
        Context().countries.List().Clear();
    }
    void SelectCountry(const char* isoCode) override
    {
        ConnectionContext& context = Context();
        ConnectionCopy(context.account.countryCode, isoCode);
        // Has to happen before GoTo, since Exit empties the list. A country that is not in the
        // list leaves the mail choice as it was.
        if (const CountryRecord* country = context.countries.List().Find(context.account.countryCode))
            context.account.publisherMails = country->allowEmailsDefault ? 1 : 0;
        // Purpose 1 tells the terms state that an account is being created, so acceptance leads to
        // the details and a failure is told as a failed request.
        TermsRecord terms;
        terms.purpose = 1;
        ConnectionCopy(terms.countryCode, context.account.countryCode);
        context.GoTo(10, &terms);
    }
    void RequestTermsOfService(const char* locale) override
    {
        TermsRecord terms;
        terms.purpose = 1;
        ConnectionCopy(terms.locale, locale);
        Context().GoTo(10, &terms);
    }
    void Refresh() override { Request(); }
    void Back() override { Context().GoTo(7); }

private:
    void Request()
    {
        if (m_pending)
            return;
        ConnectionRequest request;
        AccountService::BuildGetCountryList(request.record);
        m_pending = Send(request.record,
                         &CountryListState::OnReply,
                         ConnectionRequestTimeout);
    }
    void OnReply(Txn& reply, void*, int32_t)
    {
        if (!Accept(m_pending, reply))
            return;
        ConnectionContext& context = Context();
        if (reply.error != 0)
        {
            const int32_t code = reply.error;
            context.RecordAccountError(code);
            context.Tell([code](ConnectionListener& listener) { listener.OnRequestFailed(code); });
            return;
        }
        context.countries.List().Read(reply);
        context.Tell([&context](ConnectionListener& listener) { listener.OnCountryList(context.countries); });
    }

    uint32_t m_pending = 0;
};

// Fetches and shows the terms of service for two callers, told apart by purpose: 1 for an account
// being created, otherwise a login that was interrupted. The purpose decides where acceptance
// leads and which failure call the listeners get.
class TermsState final : public ConnectionState
{
public:
    using ConnectionState::ConnectionState;
    void Enter(const StateRecord* record) override
    {
        m_pending = 0;
        if (record && record->kind == StateRecordKind::TermsOfService)
        {
            // The record belongs to the caller's stack frame, so what is needed after Enter is
            // copied into the state.
            const auto& terms = *static_cast<const TermsRecord*>(record);
            m_record.purpose = terms.purpose;
            m_record.arguments = terms.arguments;
            ConnectionCopy(m_record.countryCode, terms.countryCode);
            ConnectionCopy(m_record.locale, terms.locale);
        }
        else
        {
            m_record.purpose = 0;
            // Login arguments left by an earlier visit must not be used when this one came without
            // a record.
            m_record.arguments.Wipe();
            m_record.countryCode[0] = 0;
            m_record.locale[0] = 0;
        }
        Request();
    }
    void Exit(int32_t) override
    {
        m_pending = 0;
        // Swapping with an empty string lets go of the text's memory, which clear() need not do.
        // The pointer given to OnTermsOfService is no longer valid after this.
        std::string().swap(Context().terms);
        m_record.arguments.Wipe();
    }
    void AcceptTermsOfService(bool accepted) override
    {
        ConnectionContext& context = Context();
        if (!accepted)
        {
            Back();
            return;
        }
        if (m_record.purpose == 1)
        {
            AccountDetailsRecord details;
            context.GoTo(11, &details);
            return;
        }
        LoginArgumentsRecord login;
        // Copied out before GoTo, because Exit wipes m_record.arguments before the login state is
        // entered.
        login.arguments = m_record.arguments;
        context.GoTo(7, &login);
    }
    void Refresh() override { Request(); }
    void Back() override { Context().GoTo(7); }

private:
    void Request()
    {
        if (m_pending)
            return;
        ConnectionRequest request;
        // A locale wins over the country: with locale "en_GB" and country "FR" the request carries
        // "en_GB". If neither is set, null is passed.
        const char* code = m_record.locale[0] ? m_record.locale : m_record.countryCode;
        AccountService::BuildGetTos(request.record, code[0] ? code : nullptr);
        m_pending = Send(request.record, &TermsState::OnReply,
                         ConnectionTermsTimeout);
    }
    void OnReply(Txn& reply, void*, int32_t)
    {
        if (!Accept(m_pending, reply))
            return;
        ConnectionContext& context = Context();
        if (reply.error != 0)
        {
            const int32_t code = reply.error;
            context.RecordAccountError(code);
            // A player who was logging in hears of a failed login, and one creating an account
            // hears of a failed request, though the request behind both is the same.
            if (m_record.purpose == 1)
                context.Tell([code](ConnectionListener& listener) { listener.OnRequestFailed(code); });
            else
                context.Tell([code](ConnectionListener& listener) { listener.OnLoginFailed(code, 0, nullptr); });
            return;
        }
        TosResult terms;
        terms.Read(reply);
        // Outlives this state on purpose: the login and the account creation send it back to the
        // server, and teardown wipes it.
        ConnectionCopy(context.serverVersion, terms.version);
        context.terms = terms.text;
        context.Tell([&context](ConnectionListener& listener) { listener.OnTermsOfService(context.terms.c_str()); });
    }

    uint32_t m_pending = 0;
    TermsRecord m_record;
};

// Collects the details of a new account and sends them. The data lives in the context's account
// record, which the listeners receive by reference. A success goes straight to a login with the
// new name and password.
class AccountDetailsState final : public ConnectionState
{
public:
    using ConnectionState::ConnectionState;
    void Enter(const StateRecord* record) override
    {
        m_pending = 0;
        m_parental = false;
        if (record && record->kind == StateRecordKind::AccountDetails)
        {
            const auto& details = *static_cast<const AccountDetailsRecord*>(record);
            m_value = details.value;
            if (details.createNow)
            {
                // The details are already in the context, so the request goes out without asking
                // the player first.
                CreateAccount(Context().account, details.remember);
                return;
            }
        }
        AnnounceDetails(false);
    }
    void CreateAccount(AccountRecord& account, bool remember) override
    {
        ConnectionContext& context = Context();
        if (m_pending)
            return;
        // Set only once the request is certain to be tried, so a call dropped as a duplicate
        // cannot change the choice used by the pending one.
        m_remember = remember;
        // Enter passes the context's own record, as may a listener that edits the one it was
        // given; copying it onto itself is skipped.
        if (&account != &context.account)
            context.account = account;
        const AccountRecord& stored = context.account;
        AccountFields fields;
        fields.name = stored.accountName;
        fields.password = stored.password;
        fields.globalOptin = stored.publisherMails != 0;
        fields.thirdPartyOptin = stored.partnerMails != 0;
        fields.parentalEmail = stored.parentalEmail;
        fields.dateOfBirth = &stored.dateOfBirth;
        fields.zipCode = stored.postalCode;
        fields.country = stored.countryCode;
        fields.language = stored.language;
        fields.tosVersion = context.serverVersion[0] ? context.serverVersion : nullptr;
        ConnectionRequest request;
        AccountService::BuildAddAccount(request.record, fields);
        m_pending = Send(request.record,
                         &AccountDetailsState::OnReply,
                         ConnectionAccountTimeout);
    }
    void Exit(int32_t) override { m_pending = 0; }
    void Refresh() override { AnnounceDetails(m_parental); }
    // Two steps share this state. From the request for a parent's address, Back returns to the
    // details; from the details it returns to the login.
    void Back() override
    {
        if (!m_parental)
        {
            Context().GoTo(7);
            return;
        }
        Context().account.parentalEmail[0] = 0;
        // Cleared before Refresh, which uses this flag to choose the callback.
        m_parental = false;
        Refresh();
    }

private:
    void AnnounceDetails(bool parental)
    {
        AccountRecord& account = Context().account;
        if (parental)
            Context().Tell([&account](ConnectionListener& listener) { listener.OnParentalEmailRequired(account); });
        else
            Context().Tell([&account](ConnectionListener& listener) { listener.OnAccountDetailsRequired(account); });
    }
    void OnReply(Txn& reply, void*, int32_t)
    {
        if (!Accept(m_pending, reply))
            return;
        ConnectionContext& context = Context();
        if (reply.error == 0)
        {
            LoginArgumentsRecord login;
            login.arguments.Set(context.account.accountName, context.account.password, "", m_remember);
            context.GoTo(7, &login);
            return;
        }
        const int32_t code = reply.error;
        context.RecordAccountError(code);
        if (code != AccountErrorFieldErrors)
        {
            context.Tell([code](ConnectionListener& listener) { listener.OnRequestRefused(code, 0, nullptr); });
            return;
        }
        AccountCreationErrors walk;
        walk.Read(reply);
        // This does not end the handling: the same reply may also hold field errors, which are
        // told after the request for the parent's address.
        if (walk.parentalEmailNeeded)
        {
            m_parental = true;
            AnnounceDetails(true);
        }
        // Being too young is told alone. Returning here keeps the list of field errors from being
        // reported as a second refusal.
        if (walk.result == AccountErrorTooYoung)
        {
            context.Tell([](ConnectionListener& listener) { listener.OnRequestRefused(AccountErrorTooYoung, 0, nullptr); });
            return;
        }
        if (walk.reportList)
        {
            const ConnectionFieldErrors errors(walk.collected);
            context.Tell([&](ConnectionListener& listener) {
                listener.OnRequestRefused(AccountErrorFieldErrors, errors.count, errors.pairs);
            });
        }
    }

    uint32_t m_pending = 0;
    int32_t m_value = 0;
    bool m_parental = false;
    bool m_remember = false;
};

// Lists, logs in, adds and disables the account's personas. A record can ask for an add or a login
// on entry; otherwise the list is fetched. A finished login leads to the lobby, and a finished add
// or disable re-enters the state to fetch a new list.
class PersonaState final : public ConnectionState
{
public:
    using ConnectionState::ConnectionState;
    void Enter(const StateRecord* record) override
    {
        m_name[0] = 0;
        if (record && record->kind == StateRecordKind::PersonaOperation)
        {
            const auto& operation = *static_cast<const PersonaOperationRecord*>(record);
            if (operation.operation == PersonaOperationRecord::Add)
            {
                AddPersona(operation.request);
                return;
            }
            if (operation.operation == PersonaOperationRecord::LogIn)
            {
                LoginPersona(operation.personaName);
                return;
            }
        }
        RequestList();
    }
    void Exit(int32_t) override
    {
        // The markers go as well, so replies to requests from this visit are refused if they come
        // later, even when the state has been entered again by then.
        m_request.reset();
        m_listPending = m_loginPending = m_addPending = m_disablePending = 0;
        Context().personas.Clear();
    }
    void LoginPersona(const char* name) override
    {
        if (m_loginPending)
            return;
        // Kept until the reply arrives, since OnLoginReply takes the persona's name from here and
        // not from the server's answer.
        ConnectionCopy(m_name, name);
        ConnectionRequest request;
        AccountService::BuildLoginPersona(request.record, m_name);
        m_loginPending = Send(request.record,
                              &PersonaState::OnLoginReply,
                              ConnectionRequestTimeout);
    }
    void AddPersona(const PersonaRequest& request) override
    {
        if (m_addPending)
            return;
        // The request is kept because a refusal may need it again: if the name is taken, it is
        // passed on as the basis for suggestions.
        if (!m_request)
            m_request = std::make_unique<PersonaRequest>();
        *m_request = request;
        ConnectionRequest txn;
        AccountService::BuildAddPersona(txn.record, m_request->name);
        m_addPending = Send(txn.record,
                            &PersonaState::OnAddReply,
                            ConnectionRequestTimeout);
    }
    void DisablePersona(const char* name) override
    {
        if (m_disablePending)
            return;
        ConnectionRequest request;
        AccountService::BuildDisablePersona(request.record, name);
        m_disablePending = Send(request.record,
                                &PersonaState::OnDisableReply,
                                ConnectionRequestTimeout);
    }
    void Refresh() override
    {
        ConnectionContext& context = Context();
        context.Tell([&context](ConnectionListener& listener) { listener.OnPersonaList(context.personas); });
    }
    void Back() override { Context().GoTo(7); }

private:
    void RequestList()
    {
        if (m_listPending)
            return;
        ConnectionRequest request;
        AccountService::BuildGetOwnPersonas(request.record);
        m_listPending = Send(request.record,
                             &PersonaState::OnListReply,
                             ConnectionRequestTimeout);
    }
    void OnListReply(Txn& reply, void*, int32_t)
    {
        if (!Accept(m_listPending, reply))
            return;
        ConnectionContext& context = Context();
        // Cleared on both paths, so after an error the listeners still get OnPersonaList, with an
        // empty list, instead of a failure call.
        context.personas.Clear();
        if (reply.error != 0)
        {
            context.RecordAccountError(reply.error);
            if (Debug* debug = Debug::Get())
                debug->Printf(128, "ConnMgr: Error enumerating Personas (%d)\n", reply.error);
        }
        else
        {
            TextListReader reader(reply, "personas");
            context.personas.Reserve(reader.Count());
            char name[256];
            while (reader.Next(name, sizeof name))
                context.personas.Add(name);
        }
        context.Tell([&context](ConnectionListener& listener) { listener.OnPersonaList(context.personas); });
    }
    void OnLoginReply(Txn& reply, void*, int32_t)
    {
        if (!Accept(m_loginPending, reply))
            return;
        ConnectionContext& context = Context();
        if (reply.error != 0)
        {
            const int32_t code = reply.error;
            context.RecordAccountError(code);
            if (context.NeedsInteraction(code))
                return;
            context.Tell([code](ConnectionListener& listener) { listener.OnPersonaLoginFailed(code); });
            return;
        }
        PersonaLoginResult result;
        result.Read(reply);
        // Has to be stored before GoTo: the user manager is given the context's copy, and
        // OnLoggedIn sends it to the listeners at the end.
        ConnectionCopy(context.personaName, m_name);
        ConnectionCopy(context.personaLoginKey, result.loginKey);
        if (UserManager* users = context.Users())
            users->SetCurrentUser(result.userId, context.personaName);
        context.GoTo(14);
    }
    void OnAddReply(Txn& reply, void*, int32_t)
    {
        if (!Accept(m_addPending, reply))
            return;
        ConnectionContext& context = Context();
        if (reply.error == 0)
        {
            // Going to the state that is already current still runs its Exit and then its Enter.
            // That drops the old list and markers and requests the personas afresh.
            context.GoTo(12);
            return;
        }
        const int32_t code = reply.error;
        context.RecordAccountError(code);
        if (code == AccountErrorNameTaken && m_request && m_request->suggestWhenTaken)
        {
            SuggestionsRecord suggestions;
            // Copied before GoTo, because Exit releases m_request.
            suggestions.request = *m_request;
            context.GoTo(13, &suggestions);
            return;
        }
        context.Tell([code](ConnectionListener& listener) { listener.OnAddPersonaFailed(code); });
    }
    void OnDisableReply(Txn& reply, void*, int32_t)
    {
        if (!Accept(m_disablePending, reply))
            return;
        ConnectionContext& context = Context();
        if (reply.error == 0)
        {
            context.GoTo(12);
            return;
        }
        const int32_t code = reply.error;
        context.RecordAccountError(code);
        context.Tell([code](ConnectionListener& listener) { listener.OnDisablePersonaFailed(code); });
    }

    std::unique_ptr<PersonaRequest> m_request;
    // Each operation has its own marker, so a list and a login, for example, can be under way
    // together, while a second request of the same kind is dropped.
    uint32_t m_listPending = 0;
    uint32_t m_loginPending = 0;
    uint32_t m_addPending = 0;
    uint32_t m_disablePending = 0;
    char m_name[64] = {};
};

// Asks the server for free names after a wanted one was taken. Choosing a name sends the request
// back to state 12, which does the actual add, so adding is handled in one place.
class SuggestionsState final : public ConnectionState
{
public:
    using ConnectionState::ConnectionState;
    void Enter(const StateRecord* record) override
    {
        m_pending = 0;
        m_request = PersonaRequest();
        if (record && record->kind == StateRecordKind::PersonaSuggestions)
            m_request = static_cast<const SuggestionsRecord*>(record)->request;
        const char* keywords[4] = {};
        // Clamped to the size of the array: a count of 6 becomes 4 and a count of -1 becomes 0.
        // Without this the loop could write past keywords.
        const int32_t count = m_request.keywordCount < 0 ? 0 : m_request.keywordCount > 4 ? 4 : m_request.keywordCount;
        for (int32_t i = 0; i < count; ++i)
            keywords[i] = m_request.keywords[i];
        ConnectionRequest request;
        AccountService::BuildSuggestPersonas(request.record, m_request.name, keywords, count, ConnectionMaxSuggestions);
        m_pending = Send(request.record,
                         &SuggestionsState::OnReply,
                         ConnectionRequestTimeout);
    }
    void Exit(int32_t) override
    {
        m_pending = 0;
        m_request = PersonaRequest();
        Context().suggestions.Clear();
    }
    void AddPersona(const PersonaRequest& request) override
    {
        // Ignored while the suggestions are still on their way.
        if (m_pending)
            return;
        PersonaOperationRecord add;
        add.operation = PersonaOperationRecord::Add;
        // The listener was given m_request by OnPersonaSuggestions and may pass that same object
        // back. Copying it here matters, because Exit resets m_request before state 12 reads the
        // record.
        add.request = request;
        Context().GoTo(12, &add);
    }
    // Tells the listeners the names already held; unlike the country list, nothing is requested
    // again.
    void Refresh() override { Announce(); }
    void Back() override { Context().GoTo(12); }

private:
    void Announce()
    {
        ConnectionContext& context = Context();
        context.Tell([&](ConnectionListener& listener) { listener.OnPersonaSuggestions(context.suggestions, m_request); });
    }
    void OnReply(Txn& reply, void*, int32_t)
    {
        if (!Accept(m_pending, reply))
            return;
        ConnectionContext& context = Context();
        if (reply.error != 0)
        {
            const int32_t code = reply.error;
            context.RecordAccountError(code);
            context.Tell([code](ConnectionListener& listener) { listener.OnRequestRefused(code, 0, nullptr); });
            return;
        }
        context.suggestions.Clear();
        context.suggestions.Reserve(ConnectionMaxSuggestions);
        TextListReader reader(reply, "names");
        char name[256];
        while (reader.Next(name, sizeof name))
            context.suggestions.Add(name);
        Announce();
    }

    uint32_t m_pending = 0;
    PersonaRequest m_request;
};

// Connects to the lobby when the hub uses one, and listens to that connection itself until it is
// up. After that the context takes over as listener.
class LobbyState final : public ConnectionState, public ConnectionStateListener
{
public:
    using ConnectionState::ConnectionState;
    void Enter(const StateRecord*) override
    {
        ConnectionContext& context = Context();
        context.status = StatusConnectingLobby;
        ServiceHubImpl* hub = context.Hub();
        // Ready unless a lobby transactor turns up below, so without a lobby the first Update
        // moves straight on.
        m_ready = true;
        if (hub && hub->UseLobby())
        {
            hub->StartLobbyConnection();
            if (TransactorImpl* lobby = hub->GetLobbyTransactor())
            {
                lobby->Broadcaster().AddStateListener(this, lobby);
                m_ready = false;
            }
        }
    }
    void Update() override
    {
        if (m_ready)
            Context().GoTo(15);
    }
    void OnStageChanged(int32_t stage, void* userValue, const int32_t* error) override
    {
        // The registration can outlast the state, for example when teardown begins while the lobby
        // is still connecting. Such late calls must not change the state.
        if (Context().Current() != this)
            return;
        if (stage == 0)
        {
            Context().Report(error ? *error : ConnectionLinkFailed, 2, DisconnectCauseClient, "");
            return;
        }
        if (stage == TxnStageConnected)
        {
            // Only noted here; the change of state waits for Update and does not happen inside the
            // transport's callback.
            m_ready = true;
            if (auto* lobby = static_cast<TransactorImpl*>(userValue))
            {
                // From here a broken lobby is a lost connection and not a failed connect, so the
                // context's OnStageChanged has to hear of it. The lobby as user value lets it see
                // that this is not the login connection.
                lobby->Broadcaster().RemoveStateListener(this);
                lobby->Broadcaster().AddStateListener(&Context(), lobby);
            }
        }
    }

private:
    bool m_ready = false;
};

// Tells the clients of the login, then checks them on each Update until all are at login state 3
// or 4, and only then goes online.
class StartingClientsState final : public ConnectionState
{
public:
    using ConnectionState::ConnectionState;
    void Enter(const StateRecord*) override
    {
        Context().TellClients([](ConnectionClient& client) { client.OnLogin(); });
    }
    void Update() override
    {
        ConnectionContext& context = Context();
        bool ready = true;
        bool failed = false;
        int32_t code = 0;
        const uint32_t now = Platform::GetTickCount();
        context.TellClients([&](ConnectionClient& client) {
            // Clients are brought up in order: only the first unfinished one is ticked. With the
            // first at 3, the second still starting and the third failed, the second gets the
            // Tick, and the failure is seen once the second is done.
            if (!ready)
                return;
            const int32_t state = client.GetLoginState();
            if (state == 3 || state == 4)
                return;
            ready = false;
            if (state == ConnectionClient::StateFailed)
            {
                failed = true;
                code = client.GetLoginError();
            }
            else
                client.Tick(now);
        });
        if (failed)
            context.Report(code, 2, DisconnectCauseClient, "");
        // This covers the failed case too, since ready is false whenever failed is set; by then
        // Report has already moved to teardown.
        if (!ready)
            return;
        context.status = StatusOnline;
        // The state changes before the listeners hear of the login, so a call they make from
        // OnLoggedIn, such as StartServices, is answered by the online state.
        context.GoTo(17);
        if (context.encryptedLoginInfo[0])
        {
            // Lives only for the length of the call, so a listener that wants the login
            // information later must copy it.
            LoggedInRecord login;
            ConnectionCopy(login.encryptedLoginInfo, context.encryptedLoginInfo);
            ConnectionCopy(login.personaName, context.personaName);
            context.Tell([&login](ConnectionListener& listener) { listener.OnLoggedIn(&login); });
        }
        else
            context.Tell([](ConnectionListener& listener) { listener.OnLoggedIn(nullptr); });
    }
};

// Waits for the player in connect mode 1, after an automatic login could not finish or a login was
// abandoned. RetryLogin returns to the login with prompting allowed.
class CredentialsState final : public ConnectionState
{
public:
    using ConnectionState::ConnectionState;
    void Enter(const StateRecord*) override
    {
        Context().status = StatusWaitingForCredentials;
        // The call to the listeners waits for the next Update, so they do not hear it from inside
        // the call that led here, which may itself be one of theirs.
        m_announce = true;
    }
    void Update() override
    {
        if (!m_announce)
            return;
        m_announce = false;
        Context().Tell([](ConnectionListener& listener) { listener.OnCredentialsRequired(); });
    }
    void RetryLogin() override
    {
        // Set before GoTo, because the login state reads it on entry. It also makes
        // NeedsInteraction return false from now on, so further login errors are told to the
        // player instead of leading back here.
        Context().interactiveLogin = true;
        Context().GoTo(7);
    }

private:
    bool m_announce = false;
};

// The resting state of both paths. Services can still be started from here, after which state 5
// returns to it.
class OnlineState final : public ConnectionState
{
public:
    using ConnectionState::ConnectionState;
    void StartServices() override { Context().GoTo(4); }
    void Back() override {}
    void Cancel() override {}
};

// Closes everything down and announces why. Enter only notes the failure, because it can run
// inside a reply or a transport callback; the closing is left to Update.
class TeardownState final : public ConnectionState
{
public:
    using ConnectionState::ConnectionState;
    void Enter(const StateRecord* record) override
    {
        // Without a failure record the phase stays 0, which is announced as a plain
        // OnDisconnected.
        m_phase = 0;
        m_code = 0;
        if (record && record->kind == StateRecordKind::Failure)
        {
            m_phase = static_cast<const FailureRecord*>(record)->phase;
            m_code = static_cast<const FailureRecord*>(record)->code;
        }
        m_pending = true;
    }
    void Connect() override { Context().GoTo(1); }
    void StartServices() override { Context().GoTo(2); }
    void Update() override
    {
        if (!m_pending)
            return;
        // A second pass of the idle must not tear down twice, whatever the callbacks do.
        m_pending = false;
        ConnectionContext& context = Context();
        context.TellClients([](ConnectionClient& client) { client.OnDisconnected(); });
        if (context.status != 0 || context.servicesStatus != 0)
        {
            if (ServiceHubImpl* hub = context.Hub())
            {
                // The Goodbye that Report sent may still be queued, so it gets its time to leave
                // before the abort cuts the connection.
                if (ConnectionTransport* transport = hub->GetLoginTransport())
                    transport->Flush(ConnectionGoodbyeFlush);
                hub->AbortConnections();
            }
            context.status = 0;
            context.servicesStatus = 0;
        }
        context.loginServiceConnected = false;
        LinkDisconnect();
        // Undoes the CreateAll of states 1 and 2, so that the next attempt creates these services
        // anew.
        if (TitleParameters* parameters = TitleParameters::Get())
            parameters->registrar.DestroyAll(ServiceRegistrar::List::ConnectTime);
        // Comes after the connections, link and services are down, so listeners hear the result
        // only when the closing is done.
        context.AnnounceFailure(m_phase, m_code);
        WipeSecret(context.serverVersion, sizeof context.serverVersion);
        // Set since Report, the flag has kept errors caused by the closing itself from being
        // reported. Clearing it lets a later attempt report its own.
        context.reportingError = false;
    }

private:
    int32_t m_phase = 0;
    int32_t m_code = 0;
    bool m_pending = false;
};
}

// The case labels are the numbers that GoTo takes. A number without a case gives null, which
// BuildStates treats as a failure, so a new state needs its case here and must lie below
// StateCount.
std::unique_ptr<ConnectionState> MakeConnectionState(int32_t number, ConnectionContext& context)
{
    switch (number)
    {
    case 0:
        return std::make_unique<IdleState>(number, context);
    case 1:
        return std::make_unique<BeginConnectState>(number, context);
    case 2:
        return std::make_unique<BeginServicesState>(number, context);
    case 3:
        return std::make_unique<LinkConnectState>(number, context);
    case 4:
        return std::make_unique<ServicesLinkState>(number, context);
    case 5:
        return std::make_unique<StartingServicesState>(number, context);
    case 6:
        return std::make_unique<LoginServiceState>(number, context);
    case 7:
        return std::make_unique<LoginState>(number, context);
    case 9:
        return std::make_unique<CountryListState>(number, context);
    case 10:
        return std::make_unique<TermsState>(number, context);
    case 11:
        return std::make_unique<AccountDetailsState>(number, context);
    case 12:
        return std::make_unique<PersonaState>(number, context);
    case 13:
        return std::make_unique<SuggestionsState>(number, context);
    case 14:
        return std::make_unique<LobbyState>(number, context);
    case 15:
        return std::make_unique<StartingClientsState>(number, context);
    case 16:
        return std::make_unique<CredentialsState>(number, context);
    case 17:
        return std::make_unique<OnlineState>(number, context);
    case 18:
        return std::make_unique<TeardownState>(number, context);
    default:
        return nullptr;
    }
}

// --- The context ---

ConnectionContext::ConnectionContext(ConnectionManager& manager, ServiceHubImpl* hub, int32_t opts)
    : options(opts), m_manager(manager), m_hub(hub)
{
}

ConnectionContext::~ConnectionContext()
{
    // Replies still queued for a state must not reach it once it is gone.
    if (TransactorImpl* transactor = LoginTransactor())
    {
        // Pending callbacks are bound to the state objects, so each state is cancelled as an owner
        // before the objects go.
        for (auto& state : m_states)
            if (state)
                transactor->CancelOwner(state.get());
        transactor->Broadcaster().RemoveStateListener(this);
    }
    if (m_hub)
        if (TransactorImpl* lobby = m_hub->GetLobbyTransactor())
        {
            lobby->Broadcaster().RemoveStateListener(this);
            // The lobby state registered itself through its second base class. The cast to
            // LobbyState is needed so that the compiler finds that base and removes the same
            // pointer that was added.
            if (m_states[14])
                lobby->Broadcaster().RemoveStateListener(static_cast<LobbyState*>(m_states[14].get()));
        }
    WipeSecret(personaLoginKey, sizeof personaLoginKey);
    WipeSecret(accountLoginKey, sizeof accountLoginKey);
    WipeSecret(encryptedLoginInfo, sizeof encryptedLoginInfo);
}

// Builds all the states before any is entered, so GoTo never has to create one. It stops at the
// first that cannot be made.
bool ConnectionContext::BuildStates()
{
    for (int32_t i = 0; i < StateCount; ++i)
    {
        // State 8 does not exist: an operation never leads there.
        if (i == 8)
            continue;
        m_states[i] = MakeConnectionState(i, *this);
        if (!m_states[i])
            return false;
    }
    return true;
}

// Leaves the current state and enters the given one, all before returning. Enter may call GoTo
// again: connecting from idle passes through 1 and reaches 3 in a single call. The record needs to
// live only that long, so a state copies what it keeps. A number with no state behind it is
// ignored.
void ConnectionContext::GoTo(int32_t number, const StateRecord* record)
{
    if (number < 0 || number >= StateCount || !m_states[number])
        return;
    if (m_current)
    {
        m_current->Exit(number);
        m_previous = m_current->Number();
    }
    const bool first = m_current == nullptr;
    // Set before Enter runs, so that Accept and any nested GoTo already see the new state as the
    // current one.
    m_current = m_states[number].get();
    if (first)
        Printf("ConnMgr: state %d\n", number);
    else
        Printf("ConnMgr: state %d -> %d\n", m_previous, number);
    // Kept last: when Enter returns, m_current may already be a later state.
    m_current->Enter(record);
}

// Gives up a login at the player's wish. Only states 7 to 15 can be abandoned, so the call does
// nothing while the link is coming up, when waiting for credentials or once online. Mode 1 waits
// for a new try in state 16; other modes tear down without a failure record.
void ConnectionContext::Abandon()
{
    const int32_t state = CurrentNumber();
    if (state < 7 || state > 15)
        return;
    if (connect.mode == 1)
        GoTo(16);
    else
        GoTo(TeardownState);
}

// Handles an automatic login that cannot go on without the player. False means the caller should
// deal with the error itself, as in mode 2 or after RetryLogin. True means the state has changed
// and the caller must return at once. In mode 0 the given code is replaced by
// ConnectionNeedsInteraction.
bool ConnectionContext::NeedsInteraction(int32_t code)
{
    if (interactiveLogin || (connect.mode != 0 && connect.mode != 1))
        return false;
    if (connect.mode == 1)
    {
        const CredentialsRecord record(code);
        GoTo(16, &record);
    }
    else
        Report(ConnectionNeedsInteraction, 2, DisconnectCauseClient, "");
    return true;
}

// Ends the attempt with an error: says goodbye to the server if it can, enters teardown with the
// phase and code, and clears the login data. The phase later selects the listeners' callback.
void ConnectionContext::Report(int32_t code, int32_t phase, int32_t cause, const char* text)
{
    // The first error wins. Those that follow from it are ignored until teardown has finished and
    // cleared the flag.
    if (reportingError)
        return;
    reportingError = true;
    // A Goodbye is sent only after the greeting; before that stage the failure is handled on this
    // side alone.
    if (m_hub && m_hub->GetService(ServiceHubImpl::FrameworkService))
        if (TransactorImpl* transactor = LoginTransactor(); transactor && transactor->GetStage() == TxnStageGreeted)
        {
            char message[128];
            // With no text given, phase 2 and code -203 produce "ErrType=2 ErrCode=-203".
            if (text && text[0])
                KitCopy(message, text, sizeof message);
            else
                KitFormat(message, sizeof message, "ErrType=%d ErrCode=%d", phase, code);
            char buffer[256];
            Txn goodbye(buffer, sizeof buffer);
            FrameworkService::BuildGoodbye(goodbye, cause, message);
            transactor->Send(goodbye);
        }
    WipeSecret(personaLoginKey, sizeof personaLoginKey);
    const FailureRecord record(phase, code);
    GoTo(TeardownState, &record);
    ResetLoginData();
    // The next attempt begins with the stored credentials again, even if this one had turned to
    // the player.
    interactiveLogin = false;
}

// Empties what the login screens gathered. The terms version is not touched here; teardown wipes
// it in its Update.
void ConnectionContext::ResetLoginData()
{
    account.Reset();
    countries.List().Clear();
    suggestions.Clear();
    personas.Clear();
    std::string().swap(terms);
    personaName[0] = 0;
    WipeSecret(encryptedLoginInfo, sizeof encryptedLoginInfo);
}

// Maps the phase of a failure to one callback. For example, phase 4 with code -300 becomes
// OnConnectionLost(-300). A phase without a case, such as 1, is announced to nobody.
void ConnectionContext::AnnounceFailure(int32_t phase, int32_t code)
{
    switch (phase)
    {
    case 0:
        Tell([](ConnectionListener& listener) { listener.OnDisconnected(); });
        break;
    case 2:
        Tell([code](ConnectionListener& listener) { listener.OnConnectFailed(code); });
        break;
    case 3:
        Tell([code](ConnectionListener& listener) { listener.OnServicesFailed(code); });
        break;
    case 4:
        Tell([code](ConnectionListener& listener) { listener.OnConnectionLost(code); });
        break;
    case 5:
        Tell([code](ConnectionListener& listener) { listener.OnRequestFailed(code); });
        break;
    case 6:
        Tell([code](ConnectionListener& listener) { listener.OnRequestRefused(code, 0, nullptr); });
        break;
    case 7:
        Tell([code](ConnectionListener& listener) { listener.OnLoginFailed(code, 0, nullptr); });
        break;
    case 8:
        Tell([code](ConnectionListener& listener) { listener.OnAddPersonaFailed(code); });
        break;
    case 9:
        Tell([code](ConnectionListener& listener) { listener.OnPersonaLoginFailed(code); });
        break;
    case 10:
        Tell([code](ConnectionListener& listener) { listener.OnDisablePersonaFailed(code); });
        break;
    default:
        break;
    }
}

void ConnectionContext::RecordAccountError(int32_t code)
{
    // Only these two account errors are counted; others pass without a record.
    if (code != AccountErrorNameTaken && code != AccountErrorTooManyPersonas)
        return;
    // Without a telemetry manager on the hub the log is the only record of it.
    if (RecordTelemetryNumber(KitCode("ACCT"), KitCode("ERRR"), code) < 0)
        Printf("ConnMgr: account error %d (ACCT/ERRR)\n", code);
}

// Hears the stages of both connections. A break becomes a report, and the login connection's
// greeting moves the current state on; the lobby's greeting is ignored.
void ConnectionContext::OnStageChanged(int32_t stage, void* userValue, const int32_t* error)
{
    const bool login = m_hub && userValue == m_hub->GetLoginTransactor();
    if (stage == 0)
    {
        // Once a failure is being handled, a connection breaking is part of the closing and is not
        // even logged.
        if (reportingError)
            return;
        // -205 is the hub closing its own connections: nothing broke.
        if (error && *error == ConnectionNotConnected)
            return;
        Printf(login ? "VoskConn broken\n" : "DunmereConn broken\n");
        if (!error)
        {
            Report(ConnectionNotConnected, 4, DisconnectCauseClient, "");
            return;
        }
        const int32_t code = *error;
        // These three codes count as a failed connect and the rest as a lost connection: -202
        // gives phase 2 and OnConnectFailed, while -300 gives phase 4 and OnConnectionLost.
        const int32_t phase = code == -203 || code == -202 || code == -201 ? 2 : 4;
        Report(code, phase, DisconnectCauseClient, "");
        return;
    }
    if (stage == TxnStageGreeted && login)
    {
        loginServiceConnected = true;
        if (m_current)
            m_current->TransportConnected();
    }
}

// Null without a hub, and otherwise whatever the hub holds, which may be null before the login
// connection is opened; callers check before use.
TransactorImpl* ConnectionContext::LoginTransactor() const
{
    return m_hub ? m_hub->GetLoginTransactor() : nullptr;
}

AccountService* ConnectionContext::Account() const
{
    if (!m_hub)
        return nullptr;
    return static_cast<AccountService*>(static_cast<Service*>(m_hub->GetService(ServiceHubImpl::AccountService)));
}

UserManager* ConnectionContext::Users() const
{
    return m_hub ? static_cast<UserManager*>(m_hub->GetManager(ServiceHubImpl::UserManager)) : nullptr;
}
}
